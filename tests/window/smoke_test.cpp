// The real-window smoke test: a small program on the emulated PC runs in an
// SDL window on a private Xvfb, gets its keys from xdotool, and screenshots
// show what it draws.
#include <memory>

#include "tests/window/xfixture.h"

namespace {

constexpr const char* TITLE = "Fuse-Brat window test";
constexpr uint32_t BLACK = 0x000000, GREY = 0xAAAAAA, BLUE = 0x0000AA, YELLOW = 0xFFFF55;

class SmokeWindow : public XTest {
 protected:
  // Starts the program with the port's settings cleared but for `settings`.
  void start(std::vector<std::string> settings = {}) {
    std::vector<std::string> env{"DISPLAY=" + display(), "SDL_VIDEODRIVER=x11",
                                 "FUSEBRAT_DISPLAY=sdl", "FUSEBRAT_SETTINGS=/dev/null", "FUSEBRAT_SCALE=", "FUSEBRAT_FULLSCREEN=",
                                 "FUSEBRAT_KEYS=",       "FUSEBRAT_SHOTS=", "FUSEBRAT_SHOT_FRAMES=",
                                 "FUSEBRAT_MAX_FRAMES="};
    for (const std::string& setting : settings) {
      const std::string name = setting.substr(0, setting.find('=') + 1);
      for (std::string& e : env)
        if (e.compare(0, name.size(), name) == 0) e = setting;
    }
        std::string error;
    program = std::make_unique<xsession::Program>();
    ASSERT_TRUE(program->start({SMOKE}, env, folder + "/smoke.out", folder + "/smoke.err", error)) << error;
    ASSERT_TRUE(program->waitForOutput("press a key", 20000))
        << "no prompt; stdout:\n" << program->output() << "stderr:\n" << program->errors();
    window = xsession::findWindow(display(), TITLE, 20000);
    ASSERT_FALSE(window.empty()) << "xdotool found no window named " << TITLE << "; stdout:\n"
                                 << program->output() << "stderr:\n" << program->errors();
  }

  // Screenshots until `seen` holds for one, at most about 10 s.
  template <class Seen>
  bool screenUntil(Seen seen) {
    return XTest::screenUntil(window, shot, seen);
  }

  // Counts the pixels of `colour` in a rectangle of the screenshot.
  int count(uint32_t colour, int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = y0; y < y1; y++)
      for (int x = x0; x < x1; x++) n += shot.at(x, y) == colour;
    return n;
  }

  std::unique_ptr<xsession::Program> program;
  std::string window;
  xsession::Shot shot;
};

TEST_F(SmokeWindow, TextThenKeysThenMode13h) {
  ASSERT_NO_FATAL_FAILURE(start());
  // 960 x 720 by default; text mode's 640 x 400 fills it, a row is 28.8
  // window pixels high.
  const bool text = screenUntil([&] {
    return count(GREY, 0, 0, 480, 28) > 100 && count(YELLOW, 0, 29, 240, 57) > 50 &&
           count(BLUE, 0, 29, 240, 57) > 500;
  });
  EXPECT_EQ(shot.width, 960);
  EXPECT_EQ(shot.height, 720);
  ASSERT_TRUE(text) << "the text screen does not show the first two lines";
  EXPECT_EQ(count(BLACK, 0, 360, 960, 720), 960 * 360) << "the empty rows are not black";

  ASSERT_TRUE(xsession::sendKeys(display(), window, {"a"}, 20));
  ASSERT_TRUE(program->waitForOutput("mode 13h", 10000)) << program->output() << program->errors();
  EXPECT_NE(program->output().find("key 97\n"), std::string::npos) << program->output();

  // Red left, blue right, green bottom quarter, each 3 x 3.6 window pixels a
  // picture pixel.
  EXPECT_TRUE(screenUntil([&] {
    return shot.at(10, 10) == 0xFF0000 && shot.at(470, 530) == 0xFF0000 &&
           shot.at(490, 10) == 0x0000FF && shot.at(950, 530) == 0x0000FF &&
           shot.at(10, 545) == 0x00FF00 && shot.at(950, 715) == 0x00FF00;
  })) << "mode 13h picture not shown; pixel at 10,10 is " << std::hex << shot.at(10, 10);
  // No blended colours where red meets blue or green: at 3 x 3.6 those edges
  // fall on whole window pixels.
  EXPECT_EQ(count(0xFF0000, 0, 300, 960, 301) + count(0x0000FF, 0, 300, 960, 301), 960);
  EXPECT_EQ(count(0xFF0000, 200, 0, 201, 720) + count(0x00FF00, 200, 0, 201, 720), 720);

  // Right Ctrl, keypad 4 and the cursor block's Left by X keycode and name,
  // the pointer to picture pixel (200, 83), then Escape.
  ASSERT_TRUE(xsession::sendKeys(display(), window, {"105", "83", "Left"}, 20));
  ASSERT_EQ(xsession::run(display(), {"xdotool", "mousemove", "--window", window, "600", "300"},
                          nullptr, 10000),
            0);
  // The X server hands the move on before the key sent after it.
  // The program ends on the press, and its window with it, so xdotool may
  // not get to send the release; it is sent afterwards, to the screen, or
  // the key would stay down for the next program.
  xsession::sendKeys(display(), window, {"Escape"}, 20);
  EXPECT_EQ(program->wait(10000), 0) << program->errors();
  xsession::run(display(), {"xdotool", "keyup", "Escape"}, nullptr, 10000);
  const std::string out = program->output();
  // The break of the first key may come after the handler took over.
  const size_t bytes = out.find("bytes ");
  ASSERT_NE(bytes, std::string::npos) << out;
  const std::string line = out.substr(bytes, out.find('\n', bytes) - bytes);
  EXPECT_TRUE(line == "bytes E0 1D E0 9D 4B CB E0 4B E0 CB 01" ||
              line == "bytes 9E E0 1D E0 9D 4B CB E0 4B E0 CB 01")
      << line;
  // The driver's mode 13h columns are doubled: 0..639.
  EXPECT_NE(out.find("mouse 400 83 buttons 0\n"), std::string::npos) << out;
}

TEST_F(SmokeWindow, ClosingTheWindowEndsTheProgram) {
  ASSERT_NO_FATAL_FAILURE(start());
  std::string error;
  ASSERT_TRUE(xsession::closeWindow(display(), window, error)) << error;
  EXPECT_EQ(program->wait(5000), 0) << program->errors();
}

// FUSEBRAT_SCALE=N opens 320N x 240N, but never smaller than the text
// screen's 640 x 480 nor larger than the 1024 x 768 screen; full screen fills
// the screen, the picture 4:3 in it.
TEST_F(SmokeWindow, ScaleAndFullScreen) {
  struct Case {
    std::vector<std::string> settings;
    int width, height;
  };
  const Case cases[] = {
      {{"FUSEBRAT_SCALE=1"}, 640, 480},
      {{"FUSEBRAT_SCALE=2"}, 640, 480},
      {{"FUSEBRAT_SCALE=16"}, 1024, 768},
      {{"FUSEBRAT_FULLSCREEN=1"}, 1024, 768},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings[0]);
    ASSERT_NO_FATAL_FAILURE(start(c.settings));
    // The first text row's grey letters, wherever the scale puts them.
    const int row = c.height / 25;
    EXPECT_TRUE(screenUntil([&] { return count(GREY, 0, 0, c.width / 2, row) > 10; }));
    EXPECT_EQ(shot.width, c.width);
    EXPECT_EQ(shot.height, c.height);
    std::string error;
    ASSERT_TRUE(xsession::closeWindow(display(), window, error)) << error;
    EXPECT_EQ(program->wait(5000), 0) << program->errors();
  }
}

}  // namespace
