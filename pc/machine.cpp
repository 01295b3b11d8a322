// The machine: its clock, the interrupt flag and vectors, the ports, the
// software interrupts, and the link to the backend (host time, the window or
// the pictures, scripted input).
#include "pc/machine.h"
#include "pc/padseat.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/script.h"
#include "pc/soundcard.h"

namespace pc {
namespace {

// 1 MB of conventional memory and the high memory area.
constexpr size_t LOWMEM_SIZE = 0x110000;
// The highest real-mode address, FFFF:FFFF, is 0xFFFF0 + 0xFFFF = 0x10FFEF, so a byte at any
// segment:offset pair falls inside this array.
uint8_t lowmemory[LOWMEM_SIZE];

// A port access takes about a microsecond on the ISA bus.
constexpr uint64_t PORT_CLOCKS = 1;

// How far the machine may fall behind the host clock in a window before it
// gives the difference up.
constexpr uint64_t MAX_LAG = TIMER_HZ / 4;

struct Sink final : InputSink {
  void keyByte(uint8_t byte) override { keyboard::hostByte(byte); }
  void mouseTo(int x, int y) override { mouse::moveTo(x, y); }
  void mouseButton(int button, bool down) override { mouse::button(button, down); }
  void mouseWheel(int steps) override { mouse::wheel(steps); }
  void quit() override;
};

struct State {
  Settings settings;
  std::unique_ptr<Backend> backend;
  std::vector<ScriptEvent> script;
  size_t scriptpos = 0;
  uint64_t now = 0;
  uint64_t frames = 0;
  bool iflag = true;
  int mousedepth = 0;  // a mouse callback is running
  Handler vectors[256] = {};
  Sink sink;
  int closecode = 0;
  bool holdclose = false;    // a close only tells the program (closeRequested)
  bool closepending = false;
  uint64_t hostlag = 0;  // host clocks the machine has dropped
  uint64_t countedframes = 0;  // frames that count toward FUSEBRAT_MAX_FRAMES
  bool paced = false;          // headless, keeping host time for the network
  uint64_t paceorigin = 0;     // host clock at machine time 0 while paced
  bool shotfailed = false;     // a picture could not be written: the run did not do its job
  // The script's virtual pads: how many of their buttons hold each PC key
  // down (two buttons may send one key), as a window's pads count them.
  uint8_t padholders[256] = {};
  // The script's game controllers: the pad each drives, or SEAT_WAITING, SEAT_UNPLUGGED.
  std::array<int8_t, MAX_PADS> controllerseats{};
};
// Never destroyed. A process can end from anywhere: exit() from inside a
// library (Xlib's default error handler, when the window is destroyed under
// the program), or after pc::exit closed the window. A static State would
// then destroy the backend among the exit-time destructors, after those of
// the graphics driver's own libraries (LLVM, loaded later, is torn down
// first), and its close would call into them: a segmentation fault at the end.
State& m = *new State;

// A closed window, or a signal caught (128 + its number): the program ends
// as it ends anyway, unless it takes the close itself.
void closed(int code) {
  if (m.holdclose) m.closepending = true;
  else pc::exit(code);
}

void Sink::quit() { closed(m.closecode); }

// The handler only notes the signal: the machine acts on it at its next frame.
volatile std::sig_atomic_t caughtsignal = 0;
extern "C" void noteSignal(int signal) { caughtsignal = signal; }

void takeShot(const Monitor& shown, const char* base) {
  std::string error;
  if (shots::take(m.settings.shots, shown, error, base)) return;
  std::fprintf(stderr, "fusebrat: %s\n", error.c_str());
  m.shotfailed = true;
}

// The screen as it stands when the program ends, whatever frame it is.
void takeLastShot() {
  if (m.settings.shots.empty()) return;
  Monitor shown = vga::monitor();
  shown.frame = m.frames;
  shown.bands = nullptr;  // a frame only partly scanned: the DAC as it is now
  shown.nbands = 0;
  takeShot(shown, shots::LAST_SHOT);
}

// The exit code of a run that ends with `code`: a run whose pictures or
// sound were asked for and not all written has failed, though the program
// did not.
int endCode(int code) {
  if (code != 0 || (!m.shotfailed && !audio::wavFailed())) return code;
  if (m.shotfailed)
    std::fprintf(stderr, "fusebrat: not every picture could be written into %s (FUSEBRAT_SHOTS)\n",
                 m.settings.shots.c_str());
  return 1;
}

// The BIOS's timer handler: the tick count at 0040:006C and end of interrupt.
void biosTimer() {
  // 0040:006C is 0x40 * 16 + 0x6C = 0x46C. The count goes through memcpy because the memory is a
  // plain byte array.
  uint8_t* ticks = lowmemory + 0x46C;
  uint32_t count;
  std::memcpy(&count, ticks, 4);
  ++count;
  std::memcpy(ticks, &count, 4);
  // Without the end of interrupt the controller would keep IRQ 0 in service and hold back further
  // timer ticks.
  outp(0x20, 0x20);
}

uint64_t nextEvent() {
  return std::min({timer::next(), vga::next(), keyboard::next(), dsp::next(), audio::next()});
}

// The sound card's ports, and the DMA controller's. The card answers at
// once: a read of them is a delivery point that takes no machine time.
bool dspPort(uint16_t port) { return port >= 0x220 && port <= 0x22F; }
bool fmPort(uint16_t port) { return port >= 0x388 && port <= 0x389; }

// A virtual pad's button: the key its padN row maps it to goes down with the
// first button that holds it and up with the last, without the keyboard's
// repeat (a pad has none); nothing while gamepads are off.
void padKey(int pad, int button, bool down) {
  const uint8_t code = m.settings.window.pads[size_t(pad)][size_t(button)];
  if (code == 0) return;
  uint8_t& n = m.padholders[code];
  if (down ? n++ != 0 : (n == 0 || --n != 0)) return;
  uint8_t bytes[2];
  const int count = scancodeBytes(code, down, bytes);
  for (int i = 0; i < count; i++) keyboard::hostByte(bytes[i]);
}

// A controller's buttons held down, for its unplugging and its move to another pad.
std::array<std::array<bool, PAD_BUTTONS>, MAX_PADS> controllerheld{};

// The controllers take their pads anew; one that moves lets go of its buttons first.
void seatAnew() {
  std::array<int8_t, MAX_PADS> seats = m.controllerseats;
  seatControllers(m.settings.window.padorder, seats);
  for (size_t c = 0; c < MAX_PADS; ++c) {
    if (seats[c] == m.controllerseats[c]) continue;
    for (int b = 0; b < PAD_BUTTONS; ++b)
      if (controllerheld[c][size_t(b)]) {
        controllerheld[c][size_t(b)] = false;
        if (m.controllerseats[c] >= 0) padKey(m.controllerseats[c], b, false);
      }
  }
  m.controllerseats = seats;
}

// Plugged in, a controller takes the first free pad of the order; out, it
// lets go of its buttons, and a waiting one may take its pad.
void plugController(int c, bool in) {
  int8_t& seat = m.controllerseats[size_t(c)];
  if (in == (seat != SEAT_UNPLUGGED)) return;
  if (!in) {
    for (int b = 0; b < PAD_BUTTONS; ++b)
      if (controllerheld[size_t(c)][size_t(b)]) {
        controllerheld[size_t(c)][size_t(b)] = false;
        if (seat >= 0) padKey(seat, b, false);
      }
  }
  seat = in ? SEAT_WAITING : SEAT_UNPLUGGED;
  seatAnew();
}

// A virtual pad's button (or a controller's, on the pad it is seated at).
void padButton(const ScriptEvent& e) {
  if (!m.settings.window.gamepads) return;
  const bool down = e.action == ScriptEvent::Action::paddown;
  int pad = e.pad;
  if (e.controller) {
    plugController(e.pad, true);
    if (controllerheld[size_t(e.pad)][size_t(e.button)] == down) return;
    controllerheld[size_t(e.pad)][size_t(e.button)] = down;
    pad = m.controllerseats[size_t(e.pad)];
    if (pad < 0) return;  // waiting for a pad of the order
  }
  padKey(pad, e.button, down);
}

void applyScript() {
  while (m.scriptpos < m.script.size() && m.script[m.scriptpos].frame <= m.frames) {
    const ScriptEvent& e = m.script[m.scriptpos++];
    switch (e.action) {
      // Script keys are host keys: the settings file's key map applies to them.
      case ScriptEvent::Action::down:
        if (const uint8_t key = m.settings.window.keymap[e.key]) keyboard::keyDown(key);
        break;
      case ScriptEvent::Action::up:
        if (const uint8_t key = m.settings.window.keymap[e.key]) keyboard::keyUp(key);
        break;
      case ScriptEvent::Action::move: mouse::moveTo(e.x, e.y); break;
      case ScriptEvent::Action::press: mouse::button(e.button, true); break;
      case ScriptEvent::Action::release: mouse::button(e.button, false); break;
      case ScriptEvent::Action::wheel: mouse::wheel(e.y); break;
      case ScriptEvent::Action::paddown:
      case ScriptEvent::Action::padup: padButton(e); break;
      case ScriptEvent::Action::plug:
      case ScriptEvent::Action::unplug: plugController(e.pad, e.action == ScriptEvent::Action::plug); break;
      case ScriptEvent::Action::close: m.sink.quit(); break;
    }
  }
}

void resetDevices() {
  // Zero from the start: the first boot leaves its pages untouched.
  static bool used = false;
  if (used) std::memset(lowmemory, 0, sizeof lowmemory);
  used = true;
  m.now = 0;
  m.frames = 0;
  m.iflag = true;
  m.mousedepth = 0;
  m.scriptpos = 0;
  m.closecode = 0;
  m.hostlag = 0;
  m.countedframes = 0;
  m.paced = false;
  m.paceorigin = 0;
  m.shotfailed = false;
  std::fill(std::begin(m.padholders), std::end(m.padholders), uint8_t(0));
  std::fill(std::begin(m.vectors), std::end(m.vectors), nullptr);
  m.vectors[8] = biosTimer;
  m.vectors[9] = keyboard::biosHandler;
  pic::reset();
  timer::reset();
  vga::reset();
  keyboard::reset();
  mouse::reset();
  console::reset();
  dos::reset();
  ipx::reset();
}

}  // namespace

// ---- The machine ------------------------------------------------------------------

namespace machine {

void start(const Settings& settings, std::unique_ptr<Backend> backend, std::vector<ScriptEvent> script) {
  m.settings = settings;
  m.backend = std::move(backend);
  m.script = std::move(script);
  m.controllerseats.fill(SEAT_UNPLUGGED);
  for (auto& held : controllerheld) held.fill(false);
  resetDevices();
  audio::reset();
  vga::int10mode(3);
  applyScript();
}

bool start(const Settings& settings, std::unique_ptr<Backend> backend, std::string& error) {
  std::vector<ScriptEvent> script;
  if (!settings.keys.empty() && !loadScript(settings.keys, script, error)) return false;
  if (!settings.shots.empty() && !shots::prepare(settings.shots, error)) return false;
  start(settings, std::move(backend), std::move(script));
  return settings.audioout.empty() || audio::openWav(settings.audioout, error);
}

uint64_t now() { return m.now; }

void service() {
  for (;;) {
    uint64_t t = nextEvent();
    if (t > m.now) return;
    if (t == timer::next()) timer::event();
    else if (t == vga::next()) vga::event();
    else if (t == keyboard::next()) keyboard::event();
    else if (t == dsp::next()) dsp::event();
    else audio::event();
  }
}

// Runs handlers until nothing is pending or interrupts are off, and tells whether any ran.
// Hardware interrupts go before the mouse callback, and the controller is asked again after each
// one.
bool deliver() {
  bool any = false;
  while (m.iflag) {
    int irq = pic::next();
    if (irq >= 0) {
      pic::accept(irq);
      Handler h = m.vectors[pic::vector(irq) & 0xFF];
      // Handlers start with interrupts off, as on the processor. Their own port reads come back
      // here through pass() and must find the flag clear, or a second handler would start inside
      // the first; one that wants nesting calls enable().
      m.iflag = false;
      if (h) h();
      m.iflag = true;  // the interrupt return restores the flag
      any = true;
      continue;
    }
    // A callback may turn interrupts on again, so the depth count keeps a second one from starting
    // inside it. The callback also waits while the controller holds the cascade line, through
    // which a PS/2 mouse's IRQ arrives.
    if (m.mousedepth == 0 && !pic::holds(pic::CASCADE_IRQ)) {
      ++m.mousedepth;
      m.iflag = false;
      bool called = mouse::deliver();
      m.iflag = true;
      --m.mousedepth;
      if (called) {
        any = true;
        continue;
      }
    }
    break;
  }
  return any;
}

// The clock moves first so that events falling within these clocks are due, and handlers run last
// so that they see devices and network up to date. Any caller must therefore expect the program's
// interrupt handlers to run inside this call; with interrupts off they stay pending.
void pass(uint64_t clocks) {
  m.now += clocks;
  service();
  ipx::pumpSometimes();
  deliver();
}

InputSink& input() { return m.sink; }

void retraceStarted() {
  if (const int signal = caughtsignal) {
    caughtsignal = 0;
    closed(128 + signal);
  }
  ++m.frames;
  applyScript();
  Monitor shown = vga::monitor();
  shown.frame = m.frames;
  if (!m.settings.shots.empty() &&
      std::binary_search(m.settings.shotframes.begin(), m.settings.shotframes.end(), m.frames)) {
    takeShot(shown, nullptr);
  }
  if (m.backend) m.backend->present(shown);
  // Frames in host time for the network are bounded by the clock on the
  // wall, not by the count: a station waiting for others is not a runaway.
  if (!m.paced) ++m.countedframes;
  if (m.settings.maxframes && m.countedframes >= m.settings.maxframes && m.settings.headless) {
    console::flushOutput();
    audio::finish();
    std::fprintf(stderr, "fusebrat: stopped after %llu frames (FUSEBRAT_MAX_FRAMES)\n",
                 static_cast<unsigned long long>(m.countedframes));
    takeLastShot();
    if (m.backend) m.backend->close();
    std::exit(3);
  }
}

const Settings& settings() { return m.settings; }

Backend* backend() { return m.backend.get(); }

void setDataFolder(const std::string& folder) { m.settings.data = folder; }

}  // namespace machine

// ---- The programs' view ---------------------------------------------------------

namespace {
std::array<int8_t, MAX_PADS> padorder = WindowSettings{}.padorder;
}  // namespace

void setPadOrder(const int8_t* pads, int count) {
  padorder.fill(-1);
  for (int i = 0, n = 0; i < count && n < MAX_PADS; ++i)
    if (pads[i] >= 0 && pads[i] < MAX_PADS) padorder[size_t(n++)] = pads[i];
  if (!m.backend || m.settings.window.padorder == padorder) return;
  // The machine runs: the controllers plugged in take their pads anew.
  m.settings.window.padorder = padorder;
  seatAnew();
  m.backend->changeWindow(m.settings.window);
}

bool boot(const char* title, int scale) {
  Settings settings;
  std::string error;
  if (!readSettings(settings, error, [](const char* name) -> const char* { return std::getenv(name); })) {
    std::fprintf(stderr, "fusebrat: %s\n", error.c_str());
    return false;
  }
  if (settings.window.scale < 1) settings.window.scale = scale;
  settings.window.padorder = padorder;
  std::unique_ptr<Backend> backend;
  if (settings.headless) {
    backend = makeHeadlessBackend();
  } else {
    backend = makeSdlBackend(title, settings.window);
    if (!backend) {
      std::fprintf(stderr, "fusebrat: no window could be opened; FUSEBRAT_DISPLAY=headless runs without one\n");
      return false;
    }
  }
  if (!machine::start(settings, std::move(backend), error)) {
    std::fprintf(stderr, "fusebrat: %s\n", error.c_str());
    return false;
  }
  return true;
}

void exit(int code) {
  console::flushOutput();
  audio::finish();
  takeLastShot();
  if (m.backend) m.backend->close();
  std::exit(endCode(code));
}

bool windowed() { return m.backend && m.backend->realtime(); }

void setCloseCode(int code) { m.closecode = code; }

void endOnSignals() {
  struct sigaction action{};
  action.sa_handler = noteSignal;
  sigemptyset(&action.sa_mask);
  // A second one ends the program at once, as without this.
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old{};
    // A signal the program was started to ignore (nohup, a background job) stays ignored.
    if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

void holdClose() { m.holdclose = true; }

bool closeRequested() {
  const bool pending = m.closepending;
  m.closepending = false;
  return pending;
}

uint8_t inp(uint16_t port) {
  if (dma::isPort(port)) {
    machine::pass(0);
    return dma::read(port);
  }
  if (m.settings.sound && (dspPort(port) || fmPort(port))) {
    machine::pass(0);
    if (port == 0x228 || port == 0x229) return fm::read(port);
    return dspPort(port) ? dsp::read(port) : fm::read(port);
  }
  machine::pass(PORT_CLOCKS);
  switch (port) {
    case 0x20: case 0x21: return pic::read(port);
    case 0x40: case 0x41: case 0x42: case 0x43: return timer::read(port);
    case 0x60: case 0x61: case 0x64: return keyboard::read(port);
    default:
      if (port >= 0x3C0 && port <= 0x3DF) return vga::read(port);
      return 0xFF;
  }
}

void outp(uint16_t port, uint8_t value) {
  if (dma::isPort(port)) return dma::write(port, value);
  if (m.settings.sound && (dspPort(port) || fmPort(port))) {
    if (port == 0x228 || port == 0x229 || fmPort(port)) return fm::write(port, value);
    return dsp::write(port, value);
  }
  switch (port) {
    case 0x20: case 0x21: pic::write(port, value); break;
    case 0x40: case 0x41: case 0x42: case 0x43: timer::write(port, value); break;
    case 0x60: case 0x61: case 0x64: keyboard::write(port, value); break;
    default:
      if (port >= 0x3C0 && port <= 0x3DF) vga::write(port, value);
      break;
  }
}

Handler getVector(int vector) { return (vector >= 0 && vector < 256) ? m.vectors[vector] : nullptr; }

void setVector(int vector, Handler handler) {
  if (vector >= 0 && vector < 256) m.vectors[vector] = handler;
}

void disable() { m.iflag = false; }

// Interrupts held back while the flag was off run before this returns, including those of device
// events that were already due. Whatever the handlers use must be consistent before the call.
void enable() {
  m.iflag = true;
  machine::service();
  machine::deliver();
}

bool interruptsEnabled() { return m.iflag; }

namespace {
uint64_t steadyClocks() {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count();
  // Goes through microseconds to keep the product smaller: 1000000 ns become 1000 us, and 1000 *
  // TIMER_HZ / 1000000 is a thousandth of a second in timer clocks.
  return uint64_t(ns) / 1000 * TIMER_HZ / 1000000;
}

// Headless with a network socket open: machine time follows the host's, so
// that stations started apart, or in other processes, get real time to
// answer. Waits until the next event `t` or until a datagram arrives.
void pacedWait(uint64_t t) {
  if (!m.paced) {
    m.paced = true;
    // Lines the two clocks up at this moment, so pacing starts without a jump: at machine time
    // 5000 and host 900000 the origin is 895000, and `reached` comes out as 5000.
    m.paceorigin = steadyClocks() - m.now;
  }
  uint64_t reached = steadyClocks() - m.paceorigin;
  if (reached < t) {
    // Rounded up, so that being a single clock short still waits 1 ms rather than 0, which would
    // spin. No single wait is longer than 50 ms.
    const uint64_t ms = ((t - reached) * 1000 + TIMER_HZ - 1) / TIMER_HZ;
    ipx::waitHost(int(std::min<uint64_t>(ms, 50)));
    ipx::pump();
    reached = steadyClocks() - m.paceorigin;
  }
  if (reached > t + MAX_LAG && t != NEVER) {
    // Moving the origin forward drops the excess for good. A delay within MAX_LAG leaves it alone,
    // and the machine catches up because its next events are due at once.
    m.paceorigin += reached - t;
    reached = t;
  }
  // Stops at `t` so that no event is overrun, and never goes back. If a datagram ended the wait
  // early the clock halts short of `t`, and the caller's next idle() goes on from there.
  m.now = std::max(m.now, std::min(t, reached));
}
}  // namespace

// One step of waiting, meant to be called in a loop as int16() does. It returns at once when a
// handler has run, so that the caller can test its condition again; otherwise the clock moves at
// most to the next device event.
void idle() {
  machine::service();
  const bool network = ipx::active();
  if (network) ipx::pump();
  else m.paced = false;
  if (machine::deliver()) return;
  uint64_t t = nextEvent();
  if (network && !(m.backend && m.backend->realtime())) {
    pacedWait(t);
  } else if (m.backend && m.backend->realtime()) {
    // Host events are taken on every pass, also while the machine is behind
    // the host and so does not wait at all.
    const uint64_t host = m.backend->hostClock() - m.hostlag;
    // `t` is machine time, so the dropped clocks are added back for the host: with a lag of 300,
    // event 1000 is due at host clock 1300.
    m.backend->waitUntil(host < t ? t + m.hostlag : 0, m.sink);
    uint64_t reached = m.backend->hostClock() - m.hostlag;
    if (reached > t + MAX_LAG) {
      // Far behind (a stopped process, a slow host): the time lost is
      // dropped rather than made up in a rush of frames.
      m.hostlag += reached - t;
      reached = t;
    }
    m.now = std::max(m.now, std::min(t, reached));
  } else if (t != NEVER) {
    // Headless without a network nothing needs waiting for, so the clock jumps straight to the
    // event. With none due it stands still.
    m.now = std::max(m.now, t);
  }
  machine::service();
  machine::deliver();
}

uint64_t clock() { return m.now; }

const char* getenv(const char* name) {
  if (name && m.settings.sound && std::strcmp(name, "BLASTER") == 0) return "A220 I7 D1 T3";
  return nullptr;
}

void setSoundVolumes(int dsp, int fm) { audio::setVolumes(dsp, fm); }
int dspVolume() { return audio::dspVolume(); }
int fmVolume() { return audio::fmVolume(); }
uint64_t soundUnderruns() { return m.backend ? m.backend->audioUnderruns() : 0; }
uint64_t frames() { return m.frames; }

uint8_t* lowmem() { return lowmemory; }

int videoMode() { return vga::mode(); }

const uint8_t* dacEntries() { return vga::dacEntries(); }

// Each call costs time, so a program that polls through an interrupt, such as the key check of
// 16h, still lets devices advance. Numbers without a case of their own go to the DOS side.
void int386(uint8_t number, REGS& regs) {
  machine::pass(PORT_CLOCKS);
  switch (number) {
    case 0x10: vga::int10(regs); break;
    case 0x16: keyboard::int16(regs); break;
    case 0x33: mouse::int33(regs); break;
    default: dos::interrupt(number, regs); break;
  }
}

}  // namespace pc

namespace pc {

namespace {
const char* hostEnv(const char* name) { return std::getenv(name); }
}  // namespace

std::string settingsFileName() {
  bool named = false;
  return settingsPath(hostEnv, named);
}

namespace {
// `changes` into the running machine; false (nothing changed) when one is refused.
bool takeSettings(std::span<const SettingChange> changes, std::string& error) {
  // Every change is taken on a copy first: a refused one changes nothing.
  Settings next = m.settings;
  for (const SettingChange& c : changes)
    if (!takeSettingChange(c, next, hostEnv, error)) return false;
  const bool window = !(next.window == m.settings.window);
  const bool volumes = next.effectsvolume != m.settings.effectsvolume || next.musicvolume != m.settings.musicvolume;
  const bool network = std::any_of(changes.begin(), changes.end(),
                                   [](const SettingChange& c) { return c.name.starts_with("net_"); });
  // What the devices took at boot stays so until the next start.
  next.sound = m.settings.sound;
  m.settings = std::move(next);
  if (window && m.backend) m.backend->changeWindow(m.settings.window);
  if (volumes) setSoundVolumes(m.settings.effectsvolume, m.settings.musicvolume);
  // The IPX driver loads afresh on its next use, with the new network, unless a socket is open.
  if (network && !ipx::active()) ipx::reset();
  return true;
}
}  // namespace

bool useSettings(std::span<const SettingChange> changes, std::string& error) { return takeSettings(changes, error); }

bool saveSettings(std::span<const SettingChange> changes, std::string& error) {
  if (!takeSettings(changes, error)) return false;
  const std::string path = settingsFileName();
  if (path.empty()) {
    error = "cannot save the settings: neither XDG_CONFIG_HOME nor HOME is set";
    return false;
  }
  if (!writeSettingsFile(path, changes, error)) return false;
  m.settings.file = path;
  return true;
}

void useKeyMap(const KeyMap& map) {
  if (map == m.settings.window.keymap) return;
  m.settings.window.keymap = map;
  if (m.backend) m.backend->changeWindow(m.settings.window);
}

const KeyMap& currentKeyMap() { return m.settings.window.keymap; }
const std::array<PadMap, MAX_PADS>& currentPads() { return m.settings.window.pads; }

}  // namespace pc
