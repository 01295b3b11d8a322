/*
 * Turns SDL game controller events into keyboard scancode bytes for an InputSink. handle() seats
 * or removes controllers and records raw button and stick state per slot; update() compares that
 * state with what was last sent and passes the changes to key(), which counts the holders of each
 * code across all pads. Wherever a controller is let go with a sink at hand, its state is cleared
 * and update() run before the slot is reset, or its keys would stay down.
 */
#include "pc/sdl/gamepads.h"

#include "pc/padseat.h"
#include "pc/script.h"

namespace pc {

// Event button numbers index the pad arrays directly, so SDL's numbering has to agree with PAD_*.
static_assert(int(SDL_CONTROLLER_BUTTON_A) == PAD_A && int(SDL_CONTROLLER_BUTTON_START) == PAD_START &&
              int(SDL_CONTROLLER_BUTTON_DPAD_UP) == PAD_UP && int(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) == PAD_RIGHT);

bool Gamepads::open(const std::array<PadMap, MAX_PADS>& padmaps, const std::array<int8_t, MAX_PADS>& padorder) {
  maps = padmaps;
  order = padorder;
  // A repeated call only swaps the maps and the order; reseat() then applies the new order to
  // controllers already open.
  if (up) return true;
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
  up = true;
  return true;
}

// There is no sink here, so no key releases are sent; releaseAll() must come first if keys may be
// down.
void Gamepads::close() {
  for (Pad& pad : pads) {
    if (pad.controller) SDL_GameControllerClose(pad.controller);
    pad = Pad{};
  }
  std::fill(std::begin(holders), std::end(holders), 0);
  if (up) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  up = false;
}

int Gamepads::slotOf(SDL_JoystickID id) const {
  for (int i = 0; i < MAX_PADS; i++)
    if (pads[i].controller && pads[i].id == id) return i;
  return -1;
}

void Gamepads::attach(int deviceindex) {
  if (!SDL_IsGameController(deviceindex)) return;
  // A controller already seated is skipped, so detach() and reseat() can offer the whole device
  // list again.
  if (slotOf(SDL_JoystickGetDeviceInstanceID(deviceindex)) >= 0) return;
  for (int8_t slot : order) {
    // The first entry out of range ends the order.
    if (slot < 0 || slot >= MAX_PADS) break;
    Pad& pad = pads[slot];
    if (pad.controller) continue;
    pad.controller = SDL_GameControllerOpen(deviceindex);
    if (pad.controller) pad.id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad.controller));
    return;
  }
  // Every pad that plays has its controller: this one waits until one goes.
}

void Gamepads::detach(SDL_JoystickID id, InputSink& sink) {
  const int slot = slotOf(id);
  if (slot < 0) return;
  Pad& pad = pads[slot];
  std::fill(std::begin(pad.button), std::end(pad.button), false);
  std::fill(std::begin(pad.stick), std::end(pad.stick), false);
  update(slot, sink);
  SDL_GameControllerClose(pad.controller);
  pad = Pad{};
  // A pad that found no free set before takes this one.
  for (int i = 0; i < SDL_NumJoysticks(); i++) attach(i);
}

void Gamepads::key(uint8_t code, bool down, InputSink& sink) {
  if (code == 0) return;
  // With two buttons on one code, the count goes 0, 1, 2, 1, 0: only the first press and the last
  // release send bytes. The zero test keeps a stray release from wrapping the count.
  uint8_t& n = holders[code];
  if (down ? n++ != 0 : (n == 0 || --n != 0)) return;
  uint8_t bytes[2];
  const int count = scancodeBytes(code, down, bytes);
  for (int i = 0; i < count; i++) sink.keyByte(bytes[i]);
}

void Gamepads::update(int slot, InputSink& sink) {
  Pad& pad = pads[slot];
  for (int b = 0; b < PAD_BUTTONS; b++) {
    bool down = pad.button[b];
    // The stick doubles the direction buttons, in the order up, down, left, right. Holding both
    // counts as one press.
    if (b >= PAD_UP) down = down || pad.stick[b - PAD_UP];
    if (down == pad.sent[b]) continue;
    pad.sent[b] = down;
    key(maps[slot][b], down, sink);
  }
}

bool Gamepads::handle(const SDL_Event& event, InputSink& sink) {
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
      attach(event.cdevice.which);
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      // Here `which` is an instance id, while for an added device it is a device index.
      detach(event.cdevice.which, sink);
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      const int slot = slotOf(event.cbutton.which);
      // True even when ignored: the event was a gamepad's.
      if (slot < 0 || event.cbutton.button >= PAD_BUTTONS) return true;
      pads[slot].button[event.cbutton.button] = event.type == SDL_CONTROLLERBUTTONDOWN;
      update(slot, sink);
      return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
      const int slot = slotOf(event.caxis.which);
      if (slot < 0) return true;
      const int axis = event.caxis.axis;
      if (axis != SDL_CONTROLLER_AXIS_LEFTX && axis != SDL_CONTROLLER_AXIS_LEFTY) return true;
      const int v = event.caxis.value;
      // Up and left are the negative halves.
      bool* minus = &pads[slot].stick[axis == SDL_CONTROLLER_AXIS_LEFTY ? 0 : 2];
      bool* plus = minus + 1;
      // Between STICK_RELEASED and STICK_PUSHED the old state stays, so a stick trembling near one
      // threshold does not repeat the key.
      auto set = [](bool& pushed, int along) {
        if (along >= STICK_PUSHED) pushed = true;
        else if (along < STICK_RELEASED) pushed = false;
      };
      set(*minus, -v);
      set(*plus, v);
      update(slot, sink);
      return true;
    }
    default:
      return false;
  }
}

void Gamepads::reseat(InputSink& sink) {
  for (int slot = 0; slot < MAX_PADS; slot++) {
    Pad& pad = pads[slot];
    // Controllers whose slot is still in the order keep their seat.
    if (!pad.controller || inPadOrder(order, slot)) continue;
    std::fill(std::begin(pad.button), std::end(pad.button), false);
    std::fill(std::begin(pad.stick), std::end(pad.stick), false);
    update(slot, sink);
    SDL_GameControllerClose(pad.controller);
    pad = Pad{};
  }
  for (int i = 0; i < SDL_NumJoysticks(); i++) attach(i);
}

// The controllers stay open, and a stick still pushed presses its key again at its next motion
// event.
void Gamepads::releaseAll(InputSink& sink) {
  for (int slot = 0; slot < MAX_PADS; slot++) {
    Pad& pad = pads[slot];
    std::fill(std::begin(pad.button), std::end(pad.button), false);
    std::fill(std::begin(pad.stick), std::end(pad.stick), false);
    update(slot, sink);
  }
}

}  // namespace pc
