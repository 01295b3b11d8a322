// Game controllers as more keyboards: a pad plugged in takes the first free
// pad of the order (the game: the first two; fusebrat: its players' pads), and
// pad N drives control set N. Buttons and the d-pad
// send the PC keys of their pad's map; the left stick acts as the d-pad. A PC
// key held by several buttons (or pads) goes up when the last one lets go.
#pragma once

#include <SDL.h>

#include "pc/backend.h"

namespace pc {

// The left stick counts as pushed beyond half way and as let go again below
// three eighths: no direction in the dead zone round the middle, and no
// flicker at the edge of it.
constexpr int STICK_PUSHED = 16384, STICK_RELEASED = 12288;

class Gamepads {
 public:
  ~Gamepads() { close(); }
  // Starts SDL's game-controller subsystem; pads already plugged in arrive as
  // device events like those plugged in later. False (with SDL's reason in
  // SDL_GetError) when there is none to be had.
  bool open(const std::array<PadMap, MAX_PADS>& maps,
            const std::array<int8_t, MAX_PADS>& order = WindowSettings{}.padorder);
  void close();
  // Takes a controller event; returns whether it was one.
  bool handle(const SDL_Event& event, InputSink& sink);
  // Lets go of every key the pads hold (the window lost the keyboard).
  void releaseAll(InputSink& sink);
  // After open with a new order: a controller on a pad no longer in it lets
  // go of its keys and waits; the waiting ones take the order's free pads
  // (pc/padseat.h).
  void reseat(InputSink& sink);
  // The pad driving control set `slot`, or null.
  SDL_GameController* pad(int slot) const { return pads[slot].controller; }

 private:
  struct Pad {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID id = -1;
    bool button[PAD_BUTTONS] = {};  // buttons and d-pad as reported
    bool stick[4] = {};             // left stick: up, down, left, right
    bool sent[PAD_BUTTONS] = {};    // what this pad holds down now
  };
  void attach(int deviceindex);
  void detach(SDL_JoystickID id, InputSink& sink);
  int slotOf(SDL_JoystickID id) const;
  void update(int slot, InputSink& sink);
  void key(uint8_t code, bool down, InputSink& sink);

  std::array<PadMap, MAX_PADS> maps{};
  std::array<int8_t, MAX_PADS> order{};
  Pad pads[MAX_PADS];
  uint8_t holders[256] = {};  // per PC key: pad buttons holding it
  bool up = false;
};

}  // namespace pc
