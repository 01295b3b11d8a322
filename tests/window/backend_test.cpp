// The window backend in a real window on a private Xvfb: host keys, the
// mouse and the close button reach the machine side as they should, and the
// picture is letterboxed when the window changes shape.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <memory>
#include <thread>
#include <vector>

#include "pc/backend.h"
#include "pc/pc.h"
#include "tests/window/xfixture.h"

namespace {

using namespace std::chrono_literals;

struct Recorder : pc::InputSink {
  std::vector<uint8_t> bytes;
  std::vector<std::pair<int, int>> moves;
  std::vector<std::pair<int, bool>> buttons;
  bool quitted = false;
  void keyByte(uint8_t byte) override { bytes.push_back(byte); }
  void mouseTo(int x, int y) override { moves.emplace_back(x, y); }
  void mouseButton(int button, bool down) override { buttons.emplace_back(button, down); }
  void quit() override { quitted = true; }
};

class WindowBackend : public XTest {
 protected:
  static void SetUpTestSuite() {
    XTest::SetUpTestSuite();
    if (!server) return;
    setenv("DISPLAY", server->display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
  }

  void SetUp() override {
    XTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    pc::WindowSettings settings;
    settings.scaling = scaling;
    settings.keymap = keymap;
    settings.presentation = presentation;
    backend = pc::makeSdlBackend(TITLE, settings);
    ASSERT_TRUE(backend) << "no window on " << server->display();
    // The window shows with its first picture.
    show(320, 200);
    window = xsession::findWindow(display(), TITLE, 20000);
    ASSERT_FALSE(window.empty()) << "xdotool found no window named " << TITLE;
    ASSERT_TRUE(shownUntil([](const xsession::Shot& shot) {
      return shot.at(10, 360) == 0xFF0000u && shot.at(950, 360) == 0x0000FFu;
    })) << "the first picture is not shown";
  }
  void TearDown() override {
    if (backend) backend->close();
  }

  // Shows a width x height picture: left half DAC colour 1 (red), right half 2 (blue).
  void show(int width, int height) {
    pixels.assign(size_t(width) * height, 0);
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++) pixels[size_t(y) * width + x] = x < width / 2 ? 1 : 2;
    showPixels(width, height);
  }
  void showPixels(int width, int height) {
    dac[1 * 3] = 63;
    dac[2 * 3 + 2] = 63;
    dac[3 * 3] = dac[3 * 3 + 1] = dac[3 * 3 + 2] = 63;  // 3: white
    monitor.kind = pc::Monitor::Kind::graphics;
    monitor.width = width, monitor.height = height, monitor.pitch = width;
    monitor.pixels = pixels.data(), monitor.dac = dac;
    monitor.frame++;
    backend->present(monitor);
  }

  // Passes host events to the recorder for `time`.
  void pumpFor(std::chrono::milliseconds time) {
    const uint64_t end = backend->hostClock() + uint64_t(time.count()) * pc::TIMER_HZ / 1000;
    while (backend->hostClock() < end) backend->waitUntil(end, sink);
  }
  // Passes host events until `done` holds, at most 5 s.
  template <class Done>
  bool pumpUntil(Done done) {
    for (int i = 0; i < 500 && !done(); i++) pumpFor(10ms);
    return done();
  }
  // Passes host events and takes screenshots until `seen` holds for one, at
  // most about 10 s; the last one is left in `last`.
  template <class Seen>
  bool shownUntil(Seen seen) {
    for (int i = 0; i < 200; i++) {
      pumpFor(10ms);
      last = shoot();
      if (seen(last)) return true;
    }
    return false;
  }
  // Sends `key`, then a key no case uses, and passes host events until the
  // latter's bytes have come: what the first sent is all before them.
  std::vector<uint8_t> bytesOf(const std::string& key) {
    sink.bytes.clear();
    EXPECT_TRUE(xsession::sendKeys(display(), window, {key, "c"}, 0));
    const std::vector<uint8_t> marker{0x2E, 0xAE};
    EXPECT_TRUE(pumpUntil([&] {
      return sink.bytes.size() >= 2 && std::equal(marker.begin(), marker.end(), sink.bytes.end() - 2);
    })) << key << ": the key sent after it never came";
    std::vector<uint8_t> bytes = sink.bytes;
    if (bytes.size() >= 2) bytes.resize(bytes.size() - 2);
    return bytes;
  }
  int xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return xsession::run(display(), argv, nullptr, 10000);
  }
  xsession::Shot shoot() {
    xsession::Shot shot;
    std::string error;
    EXPECT_TRUE(xsession::screenshot(display(), window, folder, shot, error)) << error;
    return shot;
  }

  static constexpr const char* TITLE = "Fuse-Brat backend test";
  pc::Scaling scaling = pc::Scaling::nearest;
  pc::KeyMap keymap = pc::defaultKeyMap();
  pc::Presentation presentation = pc::Presentation::automatic;
  std::unique_ptr<pc::Backend> backend;
  std::string window;
  Recorder sink;
  pc::Monitor monitor;
  std::vector<uint8_t> pixels;
  uint8_t dac[768] = {};
  xsession::Shot last;
};

// Right-hand modifiers go by X keycode: by name xdotool presses the left one.
TEST_F(WindowBackend, KeysArriveAsScancodeBytes) {
  struct Case {
    const char* key;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"Control_L", {0x1D, 0x9D}},
      {"105", {0xE0, 0x1D, 0xE0, 0x9D}},  // right Ctrl
      {"Alt_L", {0x38, 0xB8}},
      {"108", {0xE0, 0x38, 0xE0, 0xB8}},  // right Alt
      {"62", {0x36, 0xB6}},               // right Shift
      {"Left", {0xE0, 0x4B, 0xE0, 0xCB}},
      {"83", {0x4B, 0xCB}},               // keypad 4
      {"Escape", {0x01, 0x81}},
      {"a", {0x1E, 0x9E}},
  };
  for (const Case& c : cases) EXPECT_EQ(bytesOf(c.key), c.bytes) << c.key;
}

// A held key repeats as make codes; its break comes once, at the end.
TEST_F(WindowBackend, HeldKeyRepeatsItsMakeCode) {
  ASSERT_EQ(xdotool({"windowfocus", "--sync", window}), 0);
  ASSERT_EQ(xdotool({"keydown", "b"}), 0);
  const bool repeated = pumpUntil([&] { return sink.bytes.size() >= 3; });
  ASSERT_EQ(xdotool({"keyup", "b"}), 0);
  ASSERT_TRUE(repeated) << "no repeat within 5 s";
  ASSERT_TRUE(pumpUntil([&] { return !sink.bytes.empty() && sink.bytes.back() == 0xB0; }));
  for (size_t i = 0; i + 1 < sink.bytes.size(); i++) EXPECT_EQ(sink.bytes[i], 0x30) << i;
}

// The pointer is reported in picture pixels of the mode shown, clamped into
// the picture; the buttons come as left 0 and right 1.
TEST_F(WindowBackend, MouseInPicturePixels) {
  struct Case {
    int width, height;  // the picture
    int x, y;           // window point (960 x 720 window)
    int px, py;
  };
  const Case cases[] = {
      {320, 200, 600, 300, 200, 83},
      {320, 200, 959, 719, 319, 199},
      {640, 480, 300, 450, 200, 300},
      {640, 400, 3, 7, 2, 3},
  };
  for (const Case& c : cases) {
    show(c.width, c.height);
    sink.moves.clear();
    ASSERT_EQ(xdotool({"mousemove", "--window", window, std::to_string(c.x), std::to_string(c.y)}), 0);
    EXPECT_TRUE(pumpUntil([&] { return !sink.moves.empty(); })) << c.x << "," << c.y;
    if (!sink.moves.empty()) {
      EXPECT_EQ(sink.moves.back(), std::make_pair(c.px, c.py)) << c.x << "," << c.y;
    }
  }
  ASSERT_EQ(xdotool({"click", "--window", window, "1"}), 0);
  ASSERT_EQ(xdotool({"click", "--window", window, "3"}), 0);
  EXPECT_TRUE(pumpUntil([&] { return sink.buttons.size() >= 4; }));
  const std::vector<std::pair<int, bool>> buttons{{0, true}, {0, false}, {1, true}, {1, false}};
  EXPECT_EQ(sink.buttons, buttons);
}

// The driver learns where the host pointer is without waiting for it to
// move: when the picture changes size (a mode change), and when the pointer
// was over the window before the first picture.
TEST_F(WindowBackend, PointerPlaceIsSentWhenThePictureChanges) {
  sink.moves.clear();
  ASSERT_EQ(xdotool({"mousemove", "--window", window, "300", "450"}), 0);
  ASSERT_TRUE(pumpUntil([&] { return !sink.moves.empty() && sink.moves.back() == std::make_pair(100, 125); }));
  sink.moves.clear();
  show(640, 480);
  ASSERT_TRUE(pumpUntil([&] { return !sink.moves.empty(); })) << "no position in the new picture's pixels";
  EXPECT_EQ(sink.moves.back(), std::make_pair(200, 300));

  // A new window opens under a pointer that then stays still.
  backend->close();
  backend.reset();
  ASSERT_EQ(xdotool({"mousemove", "150", "75"}), 0);
  pc::WindowSettings again;
  again.scale = 3;
  again.scaling = scaling;
  backend = pc::makeSdlBackend(TITLE, again);
  ASSERT_TRUE(backend);
  show(320, 200);  // the window shows with its first picture
  window = xsession::findWindow(display(), TITLE, 20000);
  ASSERT_FALSE(window.empty());
  std::string geometry;
  ASSERT_EQ(xsession::run(display(), {"xdotool", "getwindowgeometry", "--shell", window}, &geometry, 10000), 0);
  auto field = [&](const char* name) {
    const size_t at = geometry.find(name);
    return at == std::string::npos ? -1 : std::atoi(geometry.c_str() + at + std::strlen(name));
  };
  const int wx = field("X="), wy = field("Y=");
  ASSERT_TRUE(wx >= 0 && wx <= 150 && wy >= 0 && wy <= 75) << geometry;
  // The place under the still pointer comes with the first picture.
  ASSERT_TRUE(pumpUntil([&] { return !sink.moves.empty(); })) << "no place with the first picture";
  sink.moves.clear();
  show(640, 480);
  ASSERT_TRUE(pumpUntil([&] { return !sink.moves.empty(); })) << "the pointer's place never came";
  // 960 x 720 window: 1.5 window pixels a picture pixel.
  EXPECT_EQ(sink.moves.back(), std::make_pair((150 - wx) * 640 / 960, (75 - wy) * 480 / 720)) << geometry;
}

// A wide window keeps the picture 4:3 in the middle, black bars beside it.
TEST_F(WindowBackend, ResizedWindowIsLetterboxed) {
  xsession::Shot shot = shoot();
  ASSERT_EQ(shot.width, 960);
  ASSERT_EQ(shot.height, 720);
  EXPECT_EQ(shot.at(10, 360), 0xFF0000u);
  EXPECT_EQ(shot.at(950, 360), 0x0000FFu);

  // Within the 1024 x 768 screen, where import sees all of it.
  ASSERT_EQ(xdotool({"windowmove", "--sync", window, "0", "0"}), 0);
  ASSERT_EQ(xdotool({"windowsize", "--sync", window, "1000", "500"}), 0);
  // Shown again in the new size: a bar at the left.
  EXPECT_TRUE(shownUntil([](const xsession::Shot& s) {
    return s.width == 1000 && s.height == 500 && s.at(100, 250) == 0x000000u;
  })) << "no picture in the new size";
  shot = last;
  ASSERT_EQ(shot.width, 1000);
  ASSERT_EQ(shot.height, 500);
  // 500 high: the picture is 666 x 500 from x = 167.
  EXPECT_EQ(shot.at(100, 250), 0x000000u);
  EXPECT_EQ(shot.at(170, 250), 0xFF0000u);
  EXPECT_EQ(shot.at(820, 250), 0x0000FFu);
  EXPECT_EQ(shot.at(900, 250), 0x000000u);
  // The pointer over a bar is held at the picture's edge.
  sink.moves.clear();
  ASSERT_EQ(xdotool({"mousemove", "--window", window, "50", "499"}), 0);
  EXPECT_TRUE(pumpUntil([&] { return !sink.moves.empty(); }));
  if (!sink.moves.empty()) {
    EXPECT_EQ(sink.moves.back(), std::make_pair(0, 199));
  }
}

// Without a renderer: the picture scaled on the processor into the window's
// surface, letterboxed the same way, in every scaling.
class SurfaceBackend : public WindowBackend, public testing::WithParamInterface<pc::Scaling> {
 protected:
  void SetUp() override {
    presentation = pc::Presentation::surface;
    scaling = GetParam();
    WindowBackend::SetUp();
  }
};

TEST_P(SurfaceBackend, ShowsTheLetterboxedPictureAndFollowsTheWindowsSize) {
  xsession::Shot shot = shoot();
  ASSERT_EQ(shot.width, 960);
  ASSERT_EQ(shot.height, 720);
  EXPECT_EQ(shot.at(10, 360), 0xFF0000u);
  EXPECT_EQ(shot.at(470, 100), 0xFF0000u);
  EXPECT_EQ(shot.at(490, 620), 0x0000FFu);
  EXPECT_EQ(shot.at(950, 360), 0x0000FFu);

  ASSERT_EQ(xdotool({"windowmove", "--sync", window, "0", "0"}), 0);
  ASSERT_EQ(xdotool({"windowsize", "--sync", window, "1000", "500"}), 0);
  EXPECT_TRUE(shownUntil([](const xsession::Shot& s) {
    return s.width == 1000 && s.height == 500 && s.at(100, 250) == 0x000000u;
  })) << "no picture in the new size";
  shot = last;
  ASSERT_EQ(shot.width, 1000);
  ASSERT_EQ(shot.height, 500);
  // 666 x 500 from x = 167 (integer scaling: 640 x 400 from 180, 50).
  const bool whole = GetParam() == pc::Scaling::integer;
  EXPECT_EQ(shot.at(100, 250), 0x000000u);
  EXPECT_EQ(shot.at(whole ? 185 : 170, 250), 0xFF0000u);
  EXPECT_EQ(shot.at(whole ? 815 : 820, 250), 0x0000FFu);
  EXPECT_EQ(shot.at(900, 250), 0x000000u);
  if (whole) {
    EXPECT_EQ(shot.at(500, 20), 0x000000u);
  }

  // A new picture shows in the new size: blue becomes cyan.
  dac[2 * 3 + 1] = 63;
  show(320, 200);
  EXPECT_TRUE(shownUntil([&](const xsession::Shot& s) { return s.at(whole ? 815 : 820, 250) != 0x0000FFu; }))
      << "the new picture is not shown";
  shot = last;
  EXPECT_EQ(shot.at(whole ? 815 : 820, 250), 0x00FFFFu);
  EXPECT_EQ(shot.at(whole ? 185 : 170, 250), 0xFF0000u);
}

INSTANTIATE_TEST_SUITE_P(Scalings, SurfaceBackend,
                         testing::Values(pc::Scaling::sharp, pc::Scaling::nearest, pc::Scaling::integer),
                         [](const testing::TestParamInfo<pc::Scaling>& info) {
                           return std::string(info.param == pc::Scaling::sharp     ? "sharp"
                                              : info.param == pc::Scaling::nearest ? "nearest"
                                                                                   : "integer");
                         });

TEST_F(WindowBackend, CloseButtonQuits) {
  std::string error;
  ASSERT_TRUE(xsession::closeWindow(display(), window, error)) << error;
  EXPECT_TRUE(pumpUntil([&] { return sink.quitted; }));
}

class DefaultWindow : public WindowBackend {
 protected:
  DefaultWindow() { scaling = pc::WindowSettings{}.scaling; }
};

// The default window, 960 x 720, shows mode 13h's 320 x 200 at 3 x 3.6: its
// sharp scaling gives every picture row 3.6 window rows' worth (rows of the
// picture row's colour and blends at its edges, never rows of 3 and 4), and
// every column 3.
TEST_F(DefaultWindow, EveryPictureRowAndColumnHasTheSameSize) {
  for (const bool across : {false, true}) {
    SCOPED_TRACE(across ? "columns" : "rows");
    const int lines = across ? 320 : 200, window = across ? 960 : 720;
    // Every third row (or column) white, the rest black, in three turns.
    std::vector<double> shares(size_t(lines), -1);
    for (int phase = 0; phase < 3; phase++) {
      pixels.assign(320 * 200, 0);
      for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++) pixels[size_t(y) * 320 + x] = (across ? x : y) % 3 == phase ? 3 : 0;
      showPixels(320, 200);
      // Shown: the middle of a line of this phase is white, of the next black.
      auto middle = [&](int line) { return (line * window + window / 2) / lines; };
      EXPECT_TRUE(shownUntil([&](const xsession::Shot& s) {
        auto at = [&](int line) { return s.at(across ? middle(line) : 480, across ? 360 : middle(line)) & 0xFF; };
        return at(phase) > 200 && at(phase + 1) < 50;
      })) << "phase " << phase << " is not shown";
      const xsession::Shot shot = last;
      ASSERT_EQ(shot.width, 960);
      ASSERT_EQ(shot.height, 720);
      for (int line = phase; line < lines; line += 3) {
        const int from = line * window / lines, to = ((line + 1) * window + lines - 1) / lines;
        double sum = 0;
        for (int i = from; i < to; i++) sum += (shot.at(across ? i : 480, across ? 360 : i) & 0xFF) / 255.0;
        shares[size_t(line)] = sum;
      }
    }
    const double want = double(window) / lines;
    for (int line = 0; line < lines; line++) EXPECT_NEAR(shares[size_t(line)], want, 0.05) << line;
  }
}

// Alt+Enter (through XTEST, so that the server's keyboard state has the Alt
// down) fills the screen and gives the window back; the program sees the Alt
// but never the Enter.
TEST_F(WindowBackend, AltEnterTogglesFullScreenAndKeepsTheEnter) {
  ASSERT_EQ(xdotool({"windowfocus", "--sync", window}), 0);
  sink.bytes.clear();
  for (const std::pair<int, int>& size : {std::pair{1024, 768}, std::pair{960, 720}}) {
    // Plain names, not a structured binding: the lambda below captures them.
    const int w = size.first, h = size.second;
    ASSERT_EQ(xdotool({"key", "alt+Return"}), 0);
    shownUntil([&](const xsession::Shot& s) {
      return s.width == w && s.height == h && s.at(2, h / 2) == 0xFF0000u && s.at(w - 3, h / 2) == 0x0000FFu;
    });
    const xsession::Shot shot = last;
    EXPECT_EQ(shot.width, w);
    EXPECT_EQ(shot.height, h);
    // 4:3 fills it: red at the left edge, blue at the right.
    EXPECT_EQ(shot.at(2, h / 2), 0xFF0000u);
    EXPECT_EQ(shot.at(w - 3, h / 2), 0x0000FFu);
    EXPECT_EQ(sink.bytes, (std::vector<uint8_t>{0x38, 0xB8})) << "only the Alt reaches the program";
    sink.bytes.clear();
  }
}

class RemappedWindow : public WindowBackend {
 protected:
  RemappedWindow() {
    keymap[0x1E] = 0xC8;  // A sends the cursor key Up
    keymap[0xCB] = 0;     // the cursor key Left sends nothing
  }
};

// The settings file's key map: a host key sends the PC key it is given, or nothing.
TEST_F(RemappedWindow, KeysSendTheirMappedPCKeys) {
  const std::pair<const char*, std::vector<uint8_t>> cases[] = {
      {"a", {0xE0, 0x48, 0xE0, 0xC8}},
      {"Left", {}},
      {"b", {0x30, 0xB0}},  // not named: as it is
  };
  for (const auto& [key, bytes] : cases) EXPECT_EQ(bytesOf(key), bytes) << key;
}

}  // namespace
