// The game in a real window on a private Xvfb: the banner in blue and white,
// the prompt, the game picture, after Escape the help window driven by the
// arrow keys, and after its Escape the credits, which stay up until a key is
// pressed or the window is closed.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

#include "tests/window/xfixture.h"

namespace {

constexpr const char* TITLE = "Fuse-Brat";
constexpr uint32_t BLUE = 0x0000AA, WHITE = 0xFFFFFF, GREY = 0xAAAAAA, BLACK = 0x000000, CYAN = 0x00AAAA,
                   YELLOW = 0xFFFF55;
// 960 x 720 by default: a text row is 28.8 window pixels, a column 12.
constexpr int ROW = 29, COLUMN = 12;

class GameWindow : public XTest {
 protected:
  // Keys are held until the game has seen them: no repeats meanwhile.
  static void SetUpTestSuite() { startServer(false); }

  // Starts the game with the port's settings cleared but for `settings`.
  void launch(std::vector<std::string> args, const std::vector<std::string>& settings = {}) {
    std::vector<std::string> env{"DISPLAY=" + display(), "SDL_VIDEODRIVER=x11", "FUSEBRAT_DISPLAY=sdl",
                                 "FUSEBRAT_SCALE=",      "FUSEBRAT_FULLSCREEN=", "FUSEBRAT_KEYS=",
                                 "FUSEBRAT_SHOTS=",      "FUSEBRAT_SHOT_FRAMES=", "FUSEBRAT_MAX_FRAMES=",
                                 "FUSEBRAT_SCALING=",    "FUSEBRAT_GAMEPADS=",   "FUSEBRAT_SETTINGS=/dev/null",
                                 "FUSEBRAT_DATA="};
    for (const std::string& setting : settings) {
      const std::string name = setting.substr(0, setting.find('=') + 1);
      bool replaced = false;
      for (std::string& e : env)
        if (e.compare(0, name.size(), name) == 0) e = setting, replaced = true;
      if (!replaced) env.push_back(setting);
    }
    std::string error;
    program = std::make_unique<xsession::Program>();
    args.insert(args.begin(), std::string(FUSEBRAT_BIN_DIR) + "/game");
    ASSERT_TRUE(program->start(args, env, folder + "/game.out", folder + "/game.err", error)) << error;
  }

  void start(std::vector<std::string> args = {}, const char* waitfor = "Hit any key to start or ESCAPE to quit.",
             const std::vector<std::string>& settings = {}) {
    ASSERT_NO_FATAL_FAILURE(launch(args, settings));
    ASSERT_TRUE(program->waitForOutput(waitfor, 20000))
        << "no prompt; stdout:\n" << program->output() << "stderr:\n" << program->errors();
    window = xsession::findWindow(display(), TITLE, 20000);
    ASSERT_FALSE(window.empty()) << "xdotool found no window named " << TITLE;
  }

  // Screenshots until `seen` holds for one, at most about 10 s. With
  // FUSEBRAT_E2E_KEEP set, the last one is kept as `name`.ppm in the
  // working folder, to look at.
  template <class Seen>
  bool screenUntil(const char* name, Seen seen) {
    const bool held = XTest::screenUntil(window, shot, seen);
    if (std::getenv("FUSEBRAT_E2E_KEEP")) {
      std::error_code ignored;
      std::filesystem::copy_file(folder + "/shot.ppm", std::string(name) + ".ppm",
                                 std::filesystem::copy_options::overwrite_existing, ignored);
    }
    return held;
  }

  int count(uint32_t colour, int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = y0; y < y1; y++)
      for (int x = x0; x < x1; x++) n += shot.at(x, y) == colour;
    return n;
  }

  // The selected link's cyan in text row `row` (1 to 25) of the help
  // window's interior.
  int selectionIn(int row) const { return count(CYAN, 4 * COLUMN, (row - 1) * ROW + 4, 76 * COLUMN, row * ROW - 4); }

  // The help window after the game: blue, its title in yellow in the top
  // frame, the first link selected.
  bool helpShown() const {
    return count(BLUE, 4 * COLUMN, 2 * ROW + 4, 76 * COLUMN, 23 * ROW - 4) > 70 * COLUMN * 15 * ROW / 2 &&
           count(YELLOW, 5 * COLUMN, ROW + 4, 30 * COLUMN, 2 * ROW - 4) > 100 && selectionIn(11) > 100;
  }

  // Escape held until the game has ended and shows the help (the frame loop
  // looks at it once a frame), then let go; sent to the window, or with
  // `focused` through XTEST to the window that has the focus.
  void escapeToTheHelp(bool focused = false) {
    std::vector<std::string> down{"xdotool", "keydown", "--window", window, "Escape"};
    if (focused) down.erase(down.begin() + 2, down.begin() + 4);
    std::vector<std::string> up = down;
    up[1] = "keyup";
    ASSERT_EQ(xsession::run(display(), down, nullptr, 10000), 0);
    EXPECT_TRUE(screenUntil("help", [&] { return helpShown(); })) << "no help window with the first link selected";
    xsession::run(display(), up, nullptr, 10000);
  }

  // In the help, Down moves the selection a row down, Enter follows it, Left
  // comes back with the same link selected.
  void browseTheHelp() {
    EXPECT_TRUE(screenUntil("help", [&] { return helpShown(); })) << "no help window with the first link selected";
    ASSERT_TRUE(xsession::sendKeys(display(), window, {"Down"}, 20));
    EXPECT_TRUE(screenUntil("help-down", [&] { return selectionIn(11) == 0 && selectionIn(12) > 100; }))
        << "Down did not move the selection to the next link";
    ASSERT_TRUE(xsession::sendKeys(display(), window, {"Return"}, 20));
    EXPECT_TRUE(screenUntil("help-link", [&] { return selectionIn(12) == 0; })) << "Enter showed no other page";
    ASSERT_TRUE(xsession::sendKeys(display(), window, {"Left"}, 20));
    EXPECT_TRUE(screenUntil("help-back", [&] { return selectionIn(11) == 0 && selectionIn(12) > 100; }))
        << "Left did not come back to the contents with the second link selected";
  }

  // Start the game from the prompt, end it with Escape, leave the help with
  // Escape: the credits show.
  void playToTheCredits() {
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_TRUE(screenUntil("banner", [&] {
      // Row 0 a blue bar across the window with white letters in the middle
      // only; the rule below it grey on black; the prompt's letters on row 16.
      return count(BLUE, 0, 0, 960, ROW - 4) > 960 * (ROW - 4) * 3 / 4 &&
             count(WHITE, 33 * COLUMN, 0, 47 * COLUMN, ROW) > 100 &&
             count(WHITE, 0, 0, 30 * COLUMN, ROW) == 0 && count(GREY, 0, 2 * ROW, 960, 3 * ROW) > 1000 &&
             count(GREY, 0, 16 * ROW, 40 * COLUMN, 17 * ROW) > 200;
    })) << "no blue and white banner over the prompt";
    ASSERT_TRUE(xsession::sendKeys(display(), window, {"Return"}, 20));
    // The arena in mode 13h: no text screen's blue bar, and colours all over.
    EXPECT_TRUE(screenUntil("game", [&] {
      return count(BLUE, 0, 0, 960, ROW) == 0 && count(BLACK, 0, 0, 960, 720) < 960 * 720 / 2;
    })) << "no game picture";
    ASSERT_NO_FATAL_FAILURE(escapeToTheHelp());
    ASSERT_NO_FATAL_FAILURE(browseTheHelp());
    ASSERT_TRUE(xsession::sendKeys(display(), window, {"Escape"}, 20));
    ASSERT_TRUE(program->waitForOutput("Number of IRQ-overruns: 0\n", 10000))
        << program->output() << program->errors();
    EXPECT_TRUE(screenUntil("credits", [&] {
      // Text mode again: the title line in grey at the top, the feature list below.
      return count(BLUE, 0, 0, 960, 720) == 0 && count(GREY, 0, 0, 15 * COLUMN, ROW) > 100 &&
             count(GREY, 0, 6 * ROW, 60 * COLUMN, 12 * ROW) > 2000;
    })) << "the credits are not shown";
    // They wait for a key: the program does not end meanwhile.
    EXPECT_FALSE(program->endsWithin(300)) << "the credits did not stay up";
  }

  std::unique_ptr<xsession::Program> program;
  std::string window;
  xsession::Shot shot;
};

TEST_F(GameWindow, BannerPromptGameCreditsUntilAKey) {
  ASSERT_NO_FATAL_FAILURE(playToTheCredits());
  // The program ends on the press, and its window with it, so xdotool may
  // fail to send the release; it is sent afterwards, to the screen, since a
  // Space left down would hold the next game in its pause.
  xsession::sendKeys(display(), window, {"space"}, 20);
  EXPECT_EQ(program->wait(10000), 0) << program->errors();
  xsession::run(display(), {"xdotool", "keyup", "space"}, nullptr, 10000);
  const std::string out = program->output();
  EXPECT_NE(out.find("Game-engine features:"), std::string::npos) << out;
  EXPECT_NE(out.find("\nTotal number of frames: "), std::string::npos) << out;
}

// The end of a windowed run, hit at its moments: the window destroyed under
// the program (Xlib then reports the error and ends it with 1) at the prompt,
// in the game and at the credits, and at the credits a key with a close and
// a burst of pointer motion at once. No moment ends in a signal: a process
// that ended from inside Xlib once tore the window down among the exit-time
// destructors, after the graphics driver's own, and died of it.
TEST_F(GameWindow, TheEndSurvivesAWindowDestroyedKeysAndClosesAtEveryMoment) {
  const std::string keys = folder + "/credits.txt";
  std::ofstream(keys) << "10 tap Enter\n20 tap Escape\n40 tap Escape\n";
  struct Case {
    const char* what;
    const char* waitfor;  // on standard output before the blow
    int afterms;          // and then
    bool destroy;         // XDestroyWindow; else a key, a close and motion together
  } cases[] = {
      {"destroyed at the prompt", "Hit any key", 0, true},
      {"destroyed in the game", "Hit any key", 300, true},
      {"destroyed at the credits", "IRQ-overruns", 200, true},
      {"a key, a close and motion at the credits", "IRQ-overruns", 200, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(launch({}, {"FUSEBRAT_KEYS=" + keys}));
    ASSERT_TRUE(program->waitForOutput(c.waitfor, 20000)) << program->output() << program->errors();
    window = xsession::findWindow(display(), TITLE, 20000);
    ASSERT_FALSE(window.empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(c.afterms));
    if (c.destroy) {
      xsession::run(display(), {"xdotool", "windowclose", window}, nullptr, 10000);
    } else {
      std::string motion = "xdotool";
      for (int i = 0; i < 20; ++i) motion += " mousemove --window " + window + " " + std::to_string(40 * i) + " 300";
      std::thread moving([&] { xsession::run(display(), {"sh", "-c", motion + " 2>/dev/null"}, nullptr, 10000); });
      xsession::sendKeys(display(), window, {"space"}, 0);
      std::string error;
      xsession::closeWindow(display(), window, error);
      moving.join();
    }
    const int code = program->wait(10000);
    EXPECT_TRUE(code == 0 || code == 1) << "exit code " << code << "\n" << program->errors();
  }
}

TEST_F(GameWindow, ClosingTheWindowAtTheCreditsEndsTheProgram) {
  ASSERT_NO_FATAL_FAILURE(playToTheCredits());
  std::string error;
  ASSERT_TRUE(xsession::closeWindow(display(), window, error)) << error;
  EXPECT_EQ(program->wait(5000), 0) << program->errors();
}

TEST_F(GameWindow, ClosingTheWindowOnAFailureKeepsItsExitCode) {
  // Without its data files the game fails with exit code 1; its message waits
  // for a key, and closing the window instead must not turn the failure into
  // success.
  const std::string empty = folder + "/nodata";
  std::filesystem::create_directory(empty);
  ASSERT_NO_FATAL_FAILURE(start({}, "Unable to open file", {"FUSEBRAT_DATA=" + empty}));
  std::string error;
  ASSERT_TRUE(xsession::closeWindow(display(), window, error)) << error;
  EXPECT_EQ(program->wait(5000), 1) << program->errors();
}

// A refused command line prints its message and ends at once, with no window
// waiting for a key.
TEST_F(GameWindow, RefusedCommandLineEndsAtOnce) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"x"}, {"--help"}, {"2", "3"}}) {
    SCOPED_TRACE(args[0]);
    ASSERT_NO_FATAL_FAILURE(launch(args));
    EXPECT_EQ(program->wait(5000), 1) << program->errors();
    EXPECT_NE(program->output().find("Bad number of"), std::string::npos) << program->output();
    EXPECT_FALSE(xsession::windowShown(display(), TITLE)) << "a window stayed open";
  }
}

// Alt+Enter through XTEST, as a keyboard sends it: Alt must be down in the
// server's own keyboard state, which SDL checks.
void altEnter(const std::string& display, const std::string& window) {
  ASSERT_EQ(xsession::run(display, {"xdotool", "windowfocus", "--sync", window}, nullptr, 10000), 0);
  ASSERT_EQ(xsession::run(display, {"xdotool", "key", "alt+Return"}, nullptr, 10000), 0);
}

// Alt+Enter switches to full screen and back while the game plays (at the
// prompt the Alt alone would be the key that starts the game).
TEST_F(GameWindow, AltEnterTogglesFullScreen) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_TRUE(xsession::sendKeys(display(), window, {"Return"}, 20));
  ASSERT_TRUE(screenUntil("game", [&] {
    return count(BLUE, 0, 0, 960, ROW) == 0 && count(BLACK, 0, 0, 960, 720) < 960 * 720 / 2;
  })) << "no game picture";
  // The window's class names the program, as the desktop entry says.
  std::string classed;
  xsession::run(display(), {"xdotool", "search", "--onlyvisible", "--class", "fusebrat"}, &classed, 10000);
  EXPECT_EQ(classed.substr(0, classed.find('\n')), window) << "no window of class fusebrat";
  ASSERT_NO_FATAL_FAILURE(altEnter(display(), window));
  EXPECT_TRUE(screenUntil("fullscreen", [&] {
    // The whole 1024 x 768 screen, the arena filling it (4:3 on a 4:3 screen).
    return shot.width == 1024 && shot.height == 768 && count(BLACK, 0, 0, 1024, 768) < 1024 * 768 / 2 &&
           count(BLACK, 0, 0, 40, 768) < 40 * 768 / 2;
  })) << "not full screen: " << shot.width << " x " << shot.height;
  ASSERT_NO_FATAL_FAILURE(altEnter(display(), window));
  EXPECT_TRUE(screenUntil("windowed-again", [&] {
    return shot.width == 960 && shot.height == 720 && count(BLACK, 0, 0, 960, 720) < 960 * 720 / 2;
  })) << "not back in a window: " << shot.width << " x " << shot.height;
  // The game played on: Escape ends it, a second one leaves the help, and the credits follow.
  ASSERT_NO_FATAL_FAILURE(escapeToTheHelp(true));
  ASSERT_EQ(xsession::run(display(), {"xdotool", "key", "Escape"}, nullptr, 10000), 0);
  EXPECT_TRUE(program->waitForOutput("Number of IRQ-overruns: 0\n", 10000)) << program->output() << program->errors();
  std::string error;
  ASSERT_TRUE(xsession::closeWindow(display(), window, error)) << error;
  EXPECT_EQ(program->wait(5000), 0) << program->errors();
}

}  // namespace
