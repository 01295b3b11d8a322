// The editor's dialog driven by the mouse, headless: input scripts with
// mouse lines, checked on exit codes, the leftover-message report and the
// pictures. Screen places: the dialog's body starts at (102, 121).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/runner.h"

namespace {

using e2e::Picture;
using Rgb = Picture::Rgb;

constexpr uint64_t START = 10;  // the dialog is up by then

// Runs the editor with `script`; pictures at `shots`.
e2e::Result editor(const std::string& script, std::vector<uint64_t> shots = {}, uint64_t maxframes = 2000) {
  e2e::Run run;
  run.program = "editor";
  run.script = script;
  run.shotframes = std::move(shots);
  run.maxframes = maxframes;
  return e2e::run(run);
}

// A click: move at f, press at f + 2, release at f + 4.
std::string click(uint64_t f, int x, int y) {
  const std::string at = std::to_string(x) + " " + std::to_string(y);
  return std::to_string(f) + " move " + at + "\n" + std::to_string(f + 2) + " press left\n" +
         std::to_string(f + 4) + " release left\n";
}

// Colours of the toolkit's roles, read off places of the start-up screen
// whose role is known: the map window's title bar and _Cancel's raised frame.
struct Roles {
  Rgb dark, light, title, shade;
  explicit Roles(const Picture& p)
      : dark(p.at(300, 0)), light(p.at(300, 1)), title(p.at(50, 10)), shade(p.at(410, 236)) {}
};

// Pressing and releasing one of these ends the run; "3" is disabled.
TEST(EditorMouse, ReleasingAnIdZeroGadgetEndsTheRun) {
  struct Case {
    const char* name;
    int x, y;
  };
  const Case cases[] = {
      {"_OK", 350, 248}, {"_Cancel", 440, 248}, {"1", 157, 248},
      {"2", 198, 248},   {"4", 280, 248},       {"close gadget", 109, 109},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const e2e::Result r = editor(click(START, c.x, c.y));
    EXPECT_EQ(r.exitcode, 0) << r.describe();
    EXPECT_EQ(r.out.find("Messages in queue:"), std::string::npos) << r.describe();
    EXPECT_NE(r.out.find("Trellis V0.0"), std::string::npos) << r.describe();
  }
  const e2e::Result r = editor(click(START, 239, 248), {}, 200);
  EXPECT_EQ(r.exitcode, 3) << "\"3\" does nothing: the run goes on to the frame bound\n" << r.describe();
}

// Hovering _OK shows "Confirm" in a COL_SHADE box below it in the 101st
// step after the step of arrival; a picture shows a frame's steps from the
// next frame on.
TEST(EditorMouse, HoveringOkShowsItsTag) {
  const uint64_t arrive = START;
  const e2e::Result r = editor(std::to_string(arrive) + " move 350 248\n200 tap Escape\n",
                               {arrive + 101, arrive + 102, arrive + 150});
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  const Picture before = r.picture(arrive + 101), shown = r.picture(arrive + 102), later = r.picture(arrive + 150);
  ASSERT_TRUE(before.valid() && shown.valid() && later.valid()) << r.describe();
  const Roles roles(before);
  // The box: from (312 + 8, 260 + 4), 15 rows.
  EXPECT_NE(before.at(321, 265), roles.shade);
  EXPECT_EQ(shown.at(321, 265), roles.shade);
  EXPECT_EQ(shown.at(321, 278), roles.shade);
  EXPECT_NE(shown.at(321, 279), roles.shade);
  const int text = shown.count(roles.light, 320, 264, 60, 15);
  EXPECT_GT(text, 20) << "the text \"Confirm\" in COL_LIGHT";
  EXPECT_EQ(later.count(roles.light, 320, 264, 60, 15), text) << "it stays while the pointer rests";
}

// Pressing _Cancel gives it the heavy default frame and takes it from _OK;
// sliding off before the release cancels the press and the run goes on.
TEST(EditorMouse, CancelTakesTheDefaultFrameAndSlidingOffCancels) {
  const std::string script = "10 move 440 248\n12 press left\n14 move 440 300\n16 release left\n"
                             "18 move 600 450\n40 tap Escape\n";
  const e2e::Result r = editor(script, {11, 13, 30});
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  EXPECT_EQ(r.out.find("Messages in queue:"), std::string::npos);
  const Picture start = r.picture(11), pressed = r.picture(13), after = r.picture(30);
  const Roles roles(start);
  // The heavy frame's second dark column, one inside the right edge.
  auto heavy = [&](const Picture& p, int x2) { return p.at(x2 - 1, 245) == roles.dark; };
  EXPECT_TRUE(heavy(start, 398));
  EXPECT_FALSE(heavy(start, 488));
  EXPECT_EQ(pressed.at(410, 236), roles.dark) << "_Cancel pressed in the default look";
  EXPECT_FALSE(heavy(pressed, 398)) << "_OK raised again";
  EXPECT_TRUE(heavy(after, 488)) << "released off the button: default look, not pressed";
  EXPECT_FALSE(heavy(after, 398));
}

// Check boxes and radio buttons change without ending the run; what the
// last step queued is reported at the end.
TEST(EditorMouse, CheckBoxesAndRadioButtonsChangeAndAreReported) {
  std::string script = click(10, 150, 168) + click(20, 310, 168) + click(30, 150, 204);
  script += "40 move 310 204\n42 press left\n44 release left\n44 tap Space\n";
  const e2e::Result r = editor(script, {9, 39});
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  EXPECT_NE(r.out.find("Messages in queue:\ntype=3, message=5, id=0\ntype=3, message=4, id=0\n"),
            std::string::npos)
      << "Option 3 deselected, then Option 4 selected\n"
      << r.describe();
  const Picture start = r.picture(9), changed = r.picture(39);
  // Check mark pixel (box + 2 + 1, box + 2 + 6) is 0, the face around it not.
  const Rgb mark = start.at(302 + 3, 161 + 8), face = start.at(142 + 3, 161 + 8);
  ASSERT_NE(mark, face);
  EXPECT_EQ(changed.at(142 + 3, 161 + 8), mark) << "Preserve sys colors checked";
  EXPECT_EQ(changed.at(302 + 3, 161 + 8), face) << "Autosave cleared";
  // A selected radio button has a dot in its middle.
  const Rgb dot = start.at(143 + 6, 181 + 6), nodot = start.at(143 + 6, 198 + 6);
  ASSERT_NE(dot, nodot);
  EXPECT_EQ(changed.at(143 + 6, 181 + 6), nodot) << "_Radiobutton lost the selection";
  EXPECT_EQ(changed.at(143 + 6, 198 + 6), dot) << "Option 3 selected";
}

// The pop-up button opens an empty list below the field; the next press,
// elsewhere, only closes it and the screen under it is as it was.
TEST(EditorMouse, PopupListOpensAndTheNextPressClosesIt) {
  const std::string script = click(10, 452, 311) + click(30, 470, 270) + "50 tap Escape\n";
  const e2e::Result r = editor(script, {9, 20, 40});
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  const Picture before = r.picture(9), open = r.picture(20), closed = r.picture(40);
  const Roles roles(before);
  EXPECT_EQ(open.count(roles.light, 200, 330, 200, 80), 200 * 80) << "the empty list, filled with COL_LIGHT";
  EXPECT_EQ(open.at(300, 422), roles.dark) << "its outline, 100 rows below the field";
  for (int y = 330; y < 430; y++)
    for (int x = 180; x < 470; x += 7) ASSERT_EQ(closed.at(x, y), before.at(x, y)) << x << "," << y;
}

// The dialog dragged by its title bar moves there; dragged far, it stops at
// the screen's edge. The window-moved messages are ignored.
TEST(EditorMouse, DraggingTheTitleBarMovesTheDialog) {
  const std::string script = "10 move 300 110\n12 press left\n14 move 250 150\n16 move 250 151\n"
                             "18 release left\n30 move 260 160\n32 press left\n34 move 639 479\n"
                             "36 release left\n50 tap Escape\n";
  const e2e::Result r = editor(script, {9, 25, 45});
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  const Picture start = r.picture(9), moved = r.picture(25), edge = r.picture(45);
  const Roles roles(start);
  EXPECT_EQ(start.at(130, 110), roles.title);
  // Moved by (-50, +41): the title bar from row 141, the dialog from column 50.
  EXPECT_EQ(moved.at(80, 150), roles.title);
  EXPECT_EQ(moved.at(50, 141), roles.dark);
  EXPECT_NE(moved.at(130, 110), roles.title) << "the old place shows what was under it";
  // At the edge: the corner is (639 - 400, 479 - 300).
  EXPECT_EQ(edge.at(639, 300), roles.dark);
  EXPECT_EQ(edge.at(239, 179), roles.dark);
  EXPECT_EQ(edge.at(270, 190), roles.title);
  EXPECT_EQ(r.out.find("Messages in queue:"), std::string::npos);
}

// The pointer stands where the mouse is from the first picture on, though
// the mouse moved only before the screen was set up: at frame 0 the screen is
// in text mode, whose picture is 640 x 400, so (560, 300) there is (560, 360)
// of the editor's 640 x 480.
TEST(EditorMouse, PointerShowsWhereTheMouseIsFromTheStart) {
  const e2e::Result r = editor("0 move 560 300\n40 tap Escape\n", {5});
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  const Picture p = r.picture(5);
  ASSERT_TRUE(p.valid()) << r.describe();
  const Roles roles(p);
  for (int x = 560; x < 572; x++) EXPECT_EQ(p.at(x, 360), roles.dark) << "the arrow's top row, " << x;
  EXPECT_EQ(p.at(560, 371), roles.dark) << "its left edge";
  EXPECT_NE(p.at(320, 240), roles.dark) << "not in the middle, where a driver reset puts it";
}

}  // namespace
