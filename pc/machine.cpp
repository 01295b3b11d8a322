// The machine: its clock, the interrupt flag and vectors, the ports, the
// software interrupts, and the link to the backend (host time, the window or
// the pictures, scripted input).
#include "pc/machine.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "pc/script.h"
#include "pc/soundcard.h"

namespace pc {
namespace {

// 1 MB of conventional memory and the high memory area.
constexpr size_t LOWMEM_SIZE = 0x110000;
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
  uint64_t hostlag = 0;  // host clocks the machine has dropped
  uint64_t countedframes = 0;  // frames that count toward FUSEBRAT_MAX_FRAMES
  bool paced = false;          // headless, keeping host time for the network
  uint64_t paceorigin = 0;     // host clock at machine time 0 while paced
};
State m;

void Sink::quit() { pc::exit(m.closecode); }

// The screen as it stands when the program ends, whatever frame it is.
void takeLastShot() {
  if (m.settings.shots.empty()) return;
  Monitor shown = vga::monitor();
  shown.frame = m.frames;
  shown.bands = nullptr;  // a frame only partly scanned: the DAC as it is now
  shown.nbands = 0;
  std::string error;
  if (!shots::take(m.settings.shots, shown, error, shots::LAST_SHOT))
    std::fprintf(stderr, "fusebrat: %s\n", error.c_str());
}

// The BIOS's timer handler: the tick count at 0040:006C and end of interrupt.
void biosTimer() {
  uint8_t* ticks = lowmemory + 0x46C;
  uint32_t count;
  std::memcpy(&count, ticks, 4);
  ++count;
  std::memcpy(ticks, &count, 4);
  outp(0x20, 0x20);
}

uint64_t nextEvent() {
  return std::min({timer::next(), vga::next(), keyboard::next(), dsp::next(), audio::next()});
}

// The sound card's ports, and the DMA controller's. The card answers at
// once: a read of them is a delivery point that takes no machine time.
bool dspPort(uint16_t port) { return port >= 0x220 && port <= 0x22F; }
bool fmPort(uint16_t port) { return port >= 0x388 && port <= 0x389; }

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
    }
  }
}

void resetDevices() {
  std::memset(lowmemory, 0, sizeof lowmemory);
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

bool parseNumber(const char* text, uint64_t max, uint64_t& value) {
  if (!text || !*text) return false;
  value = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    uint64_t digit = uint64_t(*p - '0');
    if (value > (max - digit) / 10) return false;
    value = value * 10 + digit;
  }
  return true;
}

}  // namespace

// ---- Settings ------------------------------------------------------------------

bool readSettings(Settings& s, std::string& error, GetEnv get) {
  s = Settings{};
  bool named = false;
  const std::string path = settingsPath(get, named);
  if (!path.empty() && !readSettingsFile(path, named, s, error)) return false;
  auto value = [&](const char* name) -> const char* {
    const char* v = get(name);
    return (v && *v) ? v : nullptr;
  };
  if (const char* d = value("FUSEBRAT_DISPLAY")) {
    if (std::strcmp(d, "headless") == 0) s.headless = true;
    else if (std::strcmp(d, "sdl") == 0) s.headless = false;
    else {
      error = std::string("FUSEBRAT_DISPLAY must be sdl or headless, not \"") + d + "\"";
      return false;
    }
  }
  if (const char* v = value("FUSEBRAT_SCALE")) {
    uint64_t n;
    if (!parseNumber(v, 1000, n) || n < 1 || n > 16) {
      error = std::string("FUSEBRAT_SCALE must be a whole number from 1 to 16, not \"") + v + "\"";
      return false;
    }
    s.window.scale = int(n);
  }
  if (const char* v = value("FUSEBRAT_FULLSCREEN")) {
    if (std::strcmp(v, "1") == 0) s.window.fullscreen = true;
    else if (std::strcmp(v, "0") == 0) s.window.fullscreen = false;
    else {
      error = std::string("FUSEBRAT_FULLSCREEN must be 0 or 1, not \"") + v + "\"";
      return false;
    }
  }
  if (const char* v = value("FUSEBRAT_SCALING")) {
    if (std::strcmp(v, "sharp") == 0) s.window.scaling = Scaling::sharp;
    else if (std::strcmp(v, "nearest") == 0) s.window.scaling = Scaling::nearest;
    else if (std::strcmp(v, "integer") == 0) s.window.scaling = Scaling::integer;
    else {
      error = std::string("FUSEBRAT_SCALING must be sharp, nearest or integer, not \"") + v + "\"";
      return false;
    }
  }
  if (const char* v = value("FUSEBRAT_PRESENTER")) {
    if (std::strcmp(v, "auto") == 0) s.window.presentation = Presentation::automatic;
    else if (std::strcmp(v, "renderer") == 0) s.window.presentation = Presentation::renderer;
    else if (std::strcmp(v, "surface") == 0) s.window.presentation = Presentation::surface;
    else {
      error = std::string("FUSEBRAT_PRESENTER must be auto, renderer or surface, not \"") + v + "\"";
      return false;
    }
  }
  if (const char* v = value("FUSEBRAT_GAMEPADS")) {
    if (std::strcmp(v, "1") == 0) s.window.gamepads = true;
    else if (std::strcmp(v, "0") == 0) s.window.gamepads = false;
    else {
      error = std::string("FUSEBRAT_GAMEPADS must be 0 or 1, not \"") + v + "\"";
      return false;
    }
  }
  if (const char* v = value("FUSEBRAT_DATA")) {
    // Every data file would be missing; say why once, not as a missing file.
    std::error_code ec;
    if (!std::filesystem::is_directory(v, ec)) {
      error = std::string("FUSEBRAT_DATA must name the folder of the data files, not \"") + v +
              "\" (no such folder)";
      return false;
    }
  }
  if (const char* v = value("FUSEBRAT_KEYS")) s.keys = v;
  if (const char* v = value("FUSEBRAT_SHOTS")) s.shots = v;
  if (const char* v = value("FUSEBRAT_SHOT_FRAMES")) {
    std::string_view list = v;
    while (!list.empty()) {
      size_t comma = list.find(',');
      std::string item(list.substr(0, comma));
      list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
      while (!item.empty() && item.front() == ' ') item.erase(item.begin());
      while (!item.empty() && item.back() == ' ') item.pop_back();
      uint64_t n;
      if (!parseNumber(item.c_str(), UINT64_MAX - 1, n)) {
        error = "FUSEBRAT_SHOT_FRAMES must be a comma list of frame numbers, not \"" + std::string(v) + "\"";
        return false;
      }
      s.shotframes.push_back(n);
    }
    std::sort(s.shotframes.begin(), s.shotframes.end());
    s.shotframes.erase(std::unique(s.shotframes.begin(), s.shotframes.end()), s.shotframes.end());
    if (s.shots.empty()) {
      error = "FUSEBRAT_SHOT_FRAMES needs FUSEBRAT_SHOTS, the folder for the pictures";
      return false;
    }
  }
  if (const char* v = value("FUSEBRAT_MAX_FRAMES")) {
    uint64_t n;
    if (!parseNumber(v, UINT64_MAX - 1, n) || n == 0) {
      error = std::string("FUSEBRAT_MAX_FRAMES must be a whole number above 0, not \"") + v + "\"";
      return false;
    }
    s.maxframes = n;
  }
  if (const char* v = value("FUSEBRAT_IPX")) {
    if (std::strcmp(v, "1") == 0) s.ipx = true;
    else if (std::strcmp(v, "0") == 0) s.ipx = false;
    else {
      error = std::string("FUSEBRAT_IPX must be 0 (no IPX driver) or 1, not \"") + v + "\"";
      return false;
    }
  }
  if (const char* v = value("FUSEBRAT_NET_BROADCAST")) {
    in_addr a{};
    const uint32_t ip = inet_pton(AF_INET, v, &a) == 1 ? ntohl(a.s_addr) : 0;
    // Never the limited broadcast, never multicast (or the reserved class E).
    if (ip == 0 || ip == 0xFFFFFFFFu || ip >> 28 >= 0xE) {
      error = std::string("FUSEBRAT_NET_BROADCAST must be the IPv4 broadcast address of a network "
                          "(for example 192.168.1.255; not 255.255.255.255, not multicast), not \"") +
              v + "\"";
      return false;
    }
    s.netbroadcast = ip;
  }
  if (const char* v = value("FUSEBRAT_NET_PORT")) {
    uint64_t n;
    if (!parseNumber(v, 100000, n) || n < 1024 || n > 65535) {
      error = std::string("FUSEBRAT_NET_PORT must be a UDP port from 1024 to 65535, not \"") + v + "\"";
      return false;
    }
    s.netport = uint16_t(n);
  }
  if (const char* v = value("FUSEBRAT_NET_DROP")) {
    uint64_t n;
    if (!parseNumber(v, 1000, n) || (n != 0 && n < 2)) {
      error = std::string("FUSEBRAT_NET_DROP must be 0 or a whole number from 2 to 1000 (every Nth datagram "
                          "sent is lost), not \"") + v + "\"";
      return false;
    }
    s.netdrop = uint16_t(n);
  }
  if (const char* v = value("FUSEBRAT_SOUND")) {
    if (std::strcmp(v, "1") == 0) s.sound = true;
    else if (std::strcmp(v, "0") == 0) s.sound = false;
    else {
      error = std::string("FUSEBRAT_SOUND must be 0 (no sound card) or 1, not \"") + v + "\"";
      return false;
    }
  }
  for (auto [name, to] : {std::pair{"FUSEBRAT_EFFECTS_VOLUME", &s.effectsvolume},
                          std::pair{"FUSEBRAT_MUSIC_VOLUME", &s.musicvolume}}) {
    if (const char* v = value(name)) {
      uint64_t n;
      if (!parseNumber(v, 1000, n) || n > 10) {
        error = std::string(name) + " must be a whole number from 0 to 10, not \"" + v + "\"";
        return false;
      }
      *to = int(n);
    }
  }
  if (const char* v = value("FUSEBRAT_AUDIO_OUT")) s.audioout = v;
  if (s.headless && s.maxframes == 0) s.maxframes = HEADLESS_MAX_FRAMES;
  return true;
}

// ---- The machine ------------------------------------------------------------------

namespace machine {

void start(const Settings& settings, std::unique_ptr<Backend> backend, std::vector<ScriptEvent> script) {
  m.settings = settings;
  m.backend = std::move(backend);
  m.script = std::move(script);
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

bool deliver() {
  bool any = false;
  while (m.iflag) {
    int irq = pic::next();
    if (irq >= 0) {
      pic::accept(irq);
      Handler h = m.vectors[pic::vector(irq) & 0xFF];
      m.iflag = false;
      if (h) h();
      m.iflag = true;  // the interrupt return restores the flag
      any = true;
      continue;
    }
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

void pass(uint64_t clocks) {
  m.now += clocks;
  service();
  ipx::pumpSometimes();
  deliver();
}

InputSink& input() { return m.sink; }

void retraceStarted() {
  ++m.frames;
  applyScript();
  Monitor shown = vga::monitor();
  shown.frame = m.frames;
  if (!m.settings.shots.empty() &&
      std::binary_search(m.settings.shotframes.begin(), m.settings.shotframes.end(), m.frames)) {
    std::string error;
    if (!shots::take(m.settings.shots, shown, error)) std::fprintf(stderr, "fusebrat: %s\n", error.c_str());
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

}  // namespace machine

// ---- The programs' view ---------------------------------------------------------

bool boot(const char* title, int scale) {
  Settings settings;
  std::string error;
  if (!readSettings(settings, error, [](const char* name) -> const char* { return std::getenv(name); })) {
    std::fprintf(stderr, "fusebrat: %s\n", error.c_str());
    return false;
  }
  if (settings.window.scale < 1) settings.window.scale = scale;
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
  std::exit(code);
}

bool windowed() { return m.backend && m.backend->realtime(); }

void setCloseCode(int code) { m.closecode = code; }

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
  return uint64_t(ns) / 1000 * TIMER_HZ / 1000000;
}

// Headless with a network socket open: machine time follows the host's, so
// that stations started apart, or in other processes, get real time to
// answer. Waits until the next event `t` or until a datagram arrives.
void pacedWait(uint64_t t) {
  if (!m.paced) {
    m.paced = true;
    m.paceorigin = steadyClocks() - m.now;
  }
  uint64_t reached = steadyClocks() - m.paceorigin;
  if (reached < t) {
    const uint64_t ms = ((t - reached) * 1000 + TIMER_HZ - 1) / TIMER_HZ;
    ipx::waitHost(int(std::min<uint64_t>(ms, 50)));
    ipx::pump();
    reached = steadyClocks() - m.paceorigin;
  }
  if (reached > t + MAX_LAG && t != NEVER) {
    m.paceorigin += reached - t;
    reached = t;
  }
  m.now = std::max(m.now, std::min(t, reached));
}
}  // namespace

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
