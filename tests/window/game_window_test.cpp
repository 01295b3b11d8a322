// The game itself in a real window: the blue banner and the prompt, the
// arena after a key, the credits after Escape, which stay up until a key.
#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "tests/window/xfixture.h"

namespace {

constexpr uint32_t BLUE = 0x0000AA, WHITE = 0xFFFFFF, GREY = 0xAAAAAA;

class GameWindow : public XTest {
 protected:
  template <class Seen>
  bool screenUntil(Seen seen) {
    for (int i = 0; i < 100; i++) {
      std::string error;
      if (!xsession::screenshot(display(), window, folder, shot, error)) {
        ADD_FAILURE() << error;
        return false;
      }
      if (seen()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  int count(uint32_t colour, int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = y0; y < y1; y++)
      for (int x = x0; x < x1; x++) n += shot.at(x, y) == colour;
    return n;
  }
  // Distinct colours in the picture: text screens have a few, the arena many.
  int colours() const {
    std::vector<uint32_t> seen;
    for (int y = 0; y < shot.height; y += 7)
      for (int x = 0; x < shot.width; x += 7) {
        const uint32_t c = shot.at(x, y);
        if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
      }
    return int(seen.size());
  }

  xsession::Program program;
  std::string window;
  xsession::Shot shot;
};

TEST_F(GameWindow, BannerArenaCreditsThenAKeyEndsIt) {
  const std::vector<std::string> env{"DISPLAY=" + display(), "SDL_VIDEODRIVER=x11", "FUSEBRAT_DISPLAY=sdl",
                                     "FUSEBRAT_SCALE=",      "FUSEBRAT_FULLSCREEN=", "FUSEBRAT_KEYS=",
                                     "FUSEBRAT_SHOTS=",      "FUSEBRAT_SHOT_FRAMES=", "FUSEBRAT_MAX_FRAMES=",
                                     "FUSEBRAT_DATA="};
  std::string error;
  ASSERT_TRUE(program.start({GAME}, env, folder + "/game.out", folder + "/game.err", error)) << error;
  ASSERT_TRUE(program.waitForOutput("Hit any key to start or ESCAPE to quit.", 20000))
      << program.output() << program.errors();
  window = xsession::findWindow(display(), "Fuse-Brat", 20000);
  ASSERT_FALSE(window.empty()) << program.errors();

  // The title row: white letters on a blue bar across the whole width (a
  // text row is 28.8 window pixels high at 960 x 720).
  EXPECT_TRUE(screenUntil([&] { return count(BLUE, 0, 0, 960, 28) > 960 * 20 && count(WHITE, 0, 0, 960, 28) > 100; }))
      << "no blue and white title bar";
  EXPECT_GT(count(GREY, 0, 29, 960, 720), 1000) << "the start-up lines and the prompt";

  ASSERT_TRUE(xsession::sendKeys(display(), window, {"space"}, 20));
  EXPECT_TRUE(screenUntil([&] { return colours() > 20; })) << "the arena is not shown";

  // Held for a while: the frame loop looks at Escape once a frame, and a
  // press and release sent at once can fall between two looks.
  ASSERT_EQ(xsession::run(display(), {"xdotool", "keydown", "--window", window, "Escape"}, nullptr, 10000), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  xsession::run(display(), {"xdotool", "keyup", "--window", window, "Escape"}, nullptr, 10000);
  ASSERT_TRUE(program.waitForOutput("Number of IRQ-overruns: ", 20000)) << program.output() << program.errors();
  EXPECT_TRUE(screenUntil([&] { return colours() <= 4 && count(GREY, 0, 0, 960, 720) > 1000; }))
      << "the credits are not shown";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(program.running()) << "the last text screen waits for a key";

  // The press ends the program and its window, so xdotool may fail to send
  // the release; it goes to the screen afterwards, or the key stays down.
  xsession::sendKeys(display(), window, {"space"}, 20);
  EXPECT_EQ(program.wait(10000), 0) << program.errors();
  xsession::run(display(), {"xdotool", "keyup", "space"}, nullptr, 10000);
  const std::string out = program.output();
  EXPECT_NE(out.find("Fuse-Brat V0.0"), std::string::npos);
  EXPECT_NE(out.find("\nTotal number of frames: "), std::string::npos);
}

}  // namespace
