// The editor in a real window on a private Xvfb: at FUSEBRAT_SCALE=2 the
// window shows the 640 x 480 screen one to one, the same picture as a
// headless run, and a key ends the editor with its closing line.
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "tests/e2e/runner.h"
#include "tests/window/xfixture.h"

namespace {

constexpr const char* TITLE = "Map Editor V0.0";

class EditorWindow : public XTest {
 protected:
  std::unique_ptr<xsession::Program> program;
  std::string window;
};

TEST_F(EditorWindow, ShowsTheHeadlessPictureAndEndsOnAKey) {
  // The reference: the same screen headless.
  e2e::Run run;
  run.program = "editor";
  // The toolkit draws the pointer where the mouse is: the same place in both.
  run.script = "1 move 100 100\n30 tap Space\n";
  run.shotframes = {20};
  const e2e::Result reference = e2e::run(run);
  ASSERT_EQ(reference.exitcode, 0) << reference.describe();
  const e2e::Picture want = reference.picture(20);
  ASSERT_TRUE(want.valid());

  std::vector<std::string> env{"DISPLAY=" + display(), "SDL_VIDEODRIVER=x11", "FUSEBRAT_DISPLAY=sdl", "FUSEBRAT_SETTINGS=/dev/null",
                               "FUSEBRAT_SCALE=2",     "FUSEBRAT_FULLSCREEN=", "FUSEBRAT_KEYS=",
                               "FUSEBRAT_SHOTS=",      "FUSEBRAT_SHOT_FRAMES=", "FUSEBRAT_MAX_FRAMES="};
  std::string error;
  program = std::make_unique<xsession::Program>();
  ASSERT_TRUE(program->start({std::string(FUSEBRAT_BIN_DIR) + "/editor"}, env, folder + "/editor.out",
                             folder + "/editor.err", error))
      << error;
  ASSERT_TRUE(program->waitForOutput("Map Editor V0.0\n", 20000)) << program->errors();
  window = xsession::findWindow(display(), TITLE, 20000);
  ASSERT_FALSE(window.empty()) << "xdotool found no window named " << TITLE;

  ASSERT_EQ(xsession::run(display(), {"xdotool", "mousemove", "--window", window, "100", "100"}, nullptr, 10000), 0);

  // Screenshots until one matches the reference. Only a mouse pointer (at
  // most 32 x 32 pixels) may differ: the host's pointer position is the X
  // server's, not the script's.
  xsession::Shot shot;
  int minx = 0, miny = 0, maxx = 0, maxy = 0, differing = 0;
  bool same = false;
  for (int i = 0; i < 100 && !same; i++) {
    ASSERT_TRUE(xsession::screenshot(display(), window, folder, shot, error)) << error;
    if (shot.width == 640 && shot.height == 480) {
      minx = miny = 1 << 20;
      maxx = maxy = -1;
      differing = 0;
      for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
          const e2e::Picture::Rgb p = want.at(x, y);
          if (shot.at(x, y) == (uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b)) continue;
          ++differing;
          minx = std::min(minx, x), maxx = std::max(maxx, x);
          miny = std::min(miny, y), maxy = std::max(maxy, y);
        }
      same = differing == 0 || (maxx - minx < 32 && maxy - miny < 32);
    }
    if (!same) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (std::getenv("FUSEBRAT_E2E_KEEP")) {
    std::error_code ignored;
    std::filesystem::copy_file(folder + "/shot.ppm", "editor-window.ppm",
                               std::filesystem::copy_options::overwrite_existing, ignored);
  }
  EXPECT_EQ(shot.width, 640);
  EXPECT_EQ(shot.height, 480);
  EXPECT_TRUE(same) << differing << " pixels differ from the headless picture, within (" << minx << ", " << miny
                    << ") to (" << maxx << ", " << maxy << ")";

  // The editor ends on the press, its window with it, so the release may
  // find no window: it is sent afterwards, to the screen.
  ASSERT_EQ(xsession::run(display(), {"xdotool", "keydown", "--window", window, "space"}, nullptr, 10000), 0);
  EXPECT_EQ(program->wait(10000), 0) << program->errors();
  xsession::run(display(), {"xdotool", "keyup", "space"}, nullptr, 10000);
  const std::string out = program->output();
  EXPECT_NE(out.find("\nTrellis V0.0 windowing toolkit\n"), std::string::npos) << out;
}

}  // namespace
