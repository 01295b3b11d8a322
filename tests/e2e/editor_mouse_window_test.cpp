// The editor in a real window on a private Xvfb, driven by xdotool's mouse:
// the toolkit's pointer where the host pointer is from the start, the tag,
// a drag by the title bar, a check box, and _OK ending the run; at 1:1 and
// at one and a half times the picture's size.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "tests/window/xfixture.h"

namespace {

constexpr const char* TITLE = "Map Editor V0.0";
constexpr uint32_t TITLEBLUE = 0x000082, DARK = 0x000000;

class EditorWindow : public XTest {
 protected:
  // Starts the editor with the pointer already at screen point (px, py).
  void start(const std::string& scale, int px, int py, const std::string& scaling = "") {
    ASSERT_EQ(xsession::run(display(), {"xdotool", "mousemove", std::to_string(px), std::to_string(py)},
                            nullptr, 10000),
              0);
    std::vector<std::string> env{"DISPLAY=" + display(),    "SDL_VIDEODRIVER=x11",  "FUSEBRAT_DISPLAY=sdl", "FUSEBRAT_SETTINGS=/dev/null",
                                 "FUSEBRAT_SCALE=" + scale, "FUSEBRAT_FULLSCREEN=", "FUSEBRAT_KEYS=",
                                 "FUSEBRAT_SHOTS=",         "FUSEBRAT_SHOT_FRAMES=", "FUSEBRAT_MAX_FRAMES=",
                                 "FUSEBRAT_SCALING=" + scaling};
    std::string error;
    program = std::make_unique<xsession::Program>();
    ASSERT_TRUE(program->start({std::string(FUSEBRAT_BIN_DIR) + "/editor"}, env, folder + "/editor.out",
                               folder + "/editor.err", error))
        << error;
    window = xsession::findWindow(display(), TITLE, 20000);
    ASSERT_FALSE(window.empty()) << "no window named " << TITLE << "\n" << program->output() << program->errors();
    std::string geometry;
    ASSERT_EQ(xsession::run(display(), {"xdotool", "getwindowgeometry", "--shell", window}, &geometry, 10000), 0);
    auto field = [&](const char* name) {
      const size_t at = geometry.find(name);
      return at == std::string::npos ? 0 : std::atoi(geometry.c_str() + at + std::strlen(name));
    };
    wx = field("X="), wy = field("Y="), ww = field("WIDTH=");
    ASSERT_GT(ww, 0) << geometry;
    // Where the picture is in the window: all of the 4:3 window, or with
    // integer scaling the largest whole multiple in its middle.
    boxw = ww;
    if (scaling == "integer") boxw = std::max(1, ww / 640) * 640;
    boxx = (ww - boxw) / 2, boxy = (ww - boxw) * 3 / 8;
    ASSERT_TRUE(screenUntil([&] { return at(130, 110) == TITLEBLUE; })) << "the dialog never showed";
  }
  void TearDown() override {
    if (program && program->running()) program->wait(100);
  }

  // Window point over picture pixel (x, y).
  int wxOf(int x) const { return boxx + int(std::ceil(x * boxw / 640.0)); }
  int wyOf(int y) const { return boxy + int(std::ceil(y * boxw / 640.0)); }
  // The screenshot's colour of picture pixel (x, y).
  uint32_t at(int x, int y) const { return shot.at(wxOf(x), wyOf(y)); }

  template <class Seen>
  bool screenUntil(Seen seen) {
    return XTest::screenUntil(window, shot, seen);
  }
  int xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    return xsession::run(display(), args, nullptr, 10000);
  }
  // Does `action`, then waits until the toolkit has shown that it took it:
  // the picture changes (the pointer drawn at its new place, a gadget drawn
  // pressed or released, a drag's outline).
  template <class Action>
  void untilTheScreenChanges(const char* what, Action action) {
    xsession::Shot before;
    std::string error;
    ASSERT_TRUE(xsession::screenshot(display(), window, folder, before, error)) << error;
    ASSERT_NO_FATAL_FAILURE(action());
    ASSERT_TRUE(screenUntil([&] { return shot.rgb != before.rgb; })) << what << " changed nothing on the screen";
  }
  // Moves the host pointer over picture pixel (x, y).
  void moveTo(int x, int y) {
    untilTheScreenChanges("the move", [&] {
      ASSERT_EQ(xdotool({"mousemove", "--window", window, std::to_string(wxOf(x)), std::to_string(wyOf(y))}), 0);
    });
  }
  // Presses or releases the left button where the pointer is; `seen`: the
  // toolkit shows the change (else the next steps show whether it took it).
  void button(const char* action, bool seen = true) {
    auto act = [&] { ASSERT_EQ(xdotool({action, "--window", window, "1"}), 0); };
    if (seen) untilTheScreenChanges(action, act);
    else act();
  }
  // A click as a hand makes it: the button held until the toolkit shows the
  // press; `ends`: the release ends the editor.
  void click(bool ends = false) {
    ASSERT_NO_FATAL_FAILURE(button("mousedown"));
    ASSERT_NO_FATAL_FAILURE(button("mouseup", !ends));
  }

  std::unique_ptr<xsession::Program> program;
  std::string window;
  int wx = 0, wy = 0, ww = 0;
  int boxx = 0, boxy = 0, boxw = 0;
  xsession::Shot shot;
};

TEST_F(EditorWindow, MouseDrivesTheDialogAtOneToOne) {
  ASSERT_NO_FATAL_FAILURE(start("2", 560, 400));
  // The pointer was over the window before it opened and has not moved.
  EXPECT_TRUE(screenUntil([&] { return at(560 - wx, 400 - wy) == DARK && at(565 - wx, 400 - wy) == DARK; }))
      << "the toolkit's arrow is not where the host pointer is";

  // Resting on _OK: its tag after 100 frames.
  ASSERT_NO_FATAL_FAILURE(moveTo(350, 248));
  const uint32_t shade = at(410, 236);
  EXPECT_TRUE(screenUntil([&] { return at(321, 265) == shade && at(321, 278) == shade; })) << "no tag";

  // Dragged by the title bar 50 left and 40 down.
  ASSERT_NO_FATAL_FAILURE(moveTo(300, 110));
  ASSERT_NO_FATAL_FAILURE(button("mousedown"));
  ASSERT_NO_FATAL_FAILURE(moveTo(280, 130));
  ASSERT_NO_FATAL_FAILURE(moveTo(250, 150));
  ASSERT_NO_FATAL_FAILURE(button("mouseup"));
  EXPECT_TRUE(screenUntil([&] { return at(80, 150) == TITLEBLUE && at(50, 140) == DARK; }))
      << "the dialog did not move to (50, 140)";

  // The check box "Preserve sys colors", now at (92, 201): checked.
  const uint32_t face = at(92 + 3, 201 + 8);
  ASSERT_NO_FATAL_FAILURE(moveTo(100, 208));
  ASSERT_NO_FATAL_FAILURE(click());
  EXPECT_TRUE(screenUntil([&] { return at(92 + 3, 201 + 8) != face; })) << "no check mark";
  EXPECT_TRUE(program->running());

  // _OK, now at (262, 276) to (348, 300), ends the run.
  ASSERT_NO_FATAL_FAILURE(moveTo(300, 288));
  ASSERT_NO_FATAL_FAILURE(click(true));
  EXPECT_EQ(program->wait(10000), 0) << program->errors();
  EXPECT_NE(program->output().find("Trellis V0.0"), std::string::npos) << program->output();
}

// At 960 x 720 a picture pixel is one and a half window pixels; the host
// pointer still lands on the right picture pixel.
TEST_F(EditorWindow, MouseDrivesTheDialogAtOneAndAHalf) {
  ASSERT_NO_FATAL_FAILURE(start("3", 900, 700));
  ASSERT_EQ(ww, 960);
  ASSERT_NO_FATAL_FAILURE(moveTo(239, 248));  // "3": disabled, it shows nothing
  ASSERT_NO_FATAL_FAILURE(button("mousedown", false));
  ASSERT_NO_FATAL_FAILURE(button("mouseup", false));
  // The move after it shows, so the click before it has been taken.
  ASSERT_NO_FATAL_FAILURE(moveTo(109, 109));  // the close gadget
  EXPECT_TRUE(program->running()) << "\"3\" ended the run";
  const uint32_t lit = at(101, 110);  // its left edge, COL_LIGHT until pressed
  ASSERT_NO_FATAL_FAILURE(button("mousedown"));
  EXPECT_TRUE(screenUntil([&] { return at(101, 110) != lit; })) << "the close gadget does not look pressed";
  ASSERT_NO_FATAL_FAILURE(button("mouseup", false));
  EXPECT_EQ(program->wait(10000), 0) << program->errors();
}

// With integer scaling the picture sits 1:1 in the middle of the 960 x 720
// window, black around it; the mouse still meets the right pixels.
TEST_F(EditorWindow, MouseDrivesTheDialogWithIntegerScaling) {
  ASSERT_NO_FATAL_FAILURE(start("3", 900, 700, "integer"));
  ASSERT_EQ(boxx, 160);
  EXPECT_EQ(shot.at(100, 20), DARK) << "the black bar above the picture";
  EXPECT_EQ(at(100, 10), TITLEBLUE);
  const uint32_t mark = at(302 + 3, 161 + 8);  // Autosave's check mark
  ASSERT_NO_FATAL_FAILURE(moveTo(310, 168));
  ASSERT_NO_FATAL_FAILURE(click());
  EXPECT_TRUE(screenUntil([&] { return at(302 + 3, 161 + 8) != mark; })) << "Autosave still checked";
  ASSERT_NO_FATAL_FAILURE(moveTo(440, 248));  // _Cancel
  ASSERT_NO_FATAL_FAILURE(click(true));
  EXPECT_EQ(program->wait(10000), 0) << program->errors();
}

// xdotool's click sends the press and the release at once, as a touchpad's
// tap does. The event step looks at the button once a frame, so the window
// holds the release back until the press has been seen: the click counts.
TEST_F(EditorWindow, AClickAsQuickAsATapCounts) {
  ASSERT_NO_FATAL_FAILURE(start("2", 560, 400));
  const uint32_t mark = at(302 + 3, 161 + 8);  // Autosave's check mark
  ASSERT_NO_FATAL_FAILURE(moveTo(310, 168));
  ASSERT_EQ(xdotool({"click", "--window", window, "1"}), 0);
  EXPECT_TRUE(screenUntil([&] { return at(302 + 3, 161 + 8) != mark; })) << "Autosave still checked";
  EXPECT_TRUE(program->running());
  ASSERT_NO_FATAL_FAILURE(moveTo(440, 248));  // _Cancel
  ASSERT_EQ(xdotool({"click", "--window", window, "1"}), 0);
  EXPECT_EQ(program->wait(10000), 0) << program->errors();
}

}  // namespace
