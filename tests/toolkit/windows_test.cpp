// Windows: body and frame fields by flags, the title bar, the stack of ten,
// saving and restoring what lies under them.
#include <gtest/gtest.h>

#include <vector>

#include "tests/toolkit/toolkit_test.h"
#include "toolkit/fonts.h"
#include "toolkit/pointer.h"
#include "toolkit/screen.h"
#include "toolkit/windows.h"

using tktest::TestScreen;

namespace {

// The stack is a global separate from tr, so constructing a TestScreen resets the count but not
// these pointers; both must be emptied together.
void clearStack() {
  for (WINDOW*& w : windows) w = nullptr;
  tr.nrofwindows = 0;
}

// Values run from 10 to 209, clear of both 0 and the guard byte 0xEE. Horizontal neighbours
// differ, so a background restored one column off is noticed.
void patterned(TestScreen& s) {
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) s.at(x, y) = uint8_t(10 + (x * 5 + y * 3) % 200);
}

TEST(Windows, BodyAndFrameFieldsByFlags) {
  struct Case {
    uint16_t flags;
    int16_t body[4], frame[4];
  } const cases[] = {
      {0, {2, 21, 98, 58}, {0, 0, 100, 60}},
      {WIN_CLOSEBUTTON, {2, 21, 98, 58}, {0, 0, 100, 60}},
      {WIN_BORDERLESS, {0, 21, 100, 60}, {0, 0, 100, 60}},
      {WIN_NOTITLEBAR, {2, 2, 98, 58}, {0, 0, 100, 60}},
      {WIN_NOTITLEBAR | WIN_BORDERLESS, {0, 0, 100, 60}, {0, 0, 100, 60}},
      {WIN_NOBODY, {-1, -1, -1, -1}, {0, 0, 100, 19}},
      {WIN_NOBODY | WIN_BORDERLESS | WIN_NOTITLEBAR, {-1, -1, -1, -1}, {0, 0, 100, 19}},
  };
  // Expected fields are relative to the window's start and include both ends, so x 10 to 110
  // becomes 0 to 100. With a title bar the body starts at row 21, and a border takes two pixels
  // from each remaining side. Without a body its fields are -1 and the frame ends at row 19.
  for (const Case& c : cases) {
    TestScreen s(200, 120);
    clearStack();
    WINDOW win{0, 10, 20, 110, 80, "", c.flags, nullptr};
    ASSERT_EQ(openWindow(&win), 0);
    const int16_t body[4] = {win.bodyXstart, win.bodyYstart, win.bodyXend, win.bodyYend};
    const int16_t frame[4] = {win.frameXstart, win.frameYstart, win.frameXend, win.frameYend};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(body[i], c.body[i]) << "flags " << c.flags << " body " << i;
      EXPECT_EQ(frame[i], c.frame[i]) << "flags " << c.flags << " frame " << i;
    }
    // These are the body fields moved to screen coordinates: with no flags 12, 41, 108 and 78. The
    // -1 of a window without a body is added like any other value, giving 9 and 19.
    EXPECT_EQ(tr.bodyorigin[0], 10 + c.body[0]);
    EXPECT_EQ(tr.bodyorigin[1], 20 + c.body[1]);
    EXPECT_EQ(tr.bodyorigin[2], 10 + c.body[2]);
    EXPECT_EQ(tr.bodyorigin[3], 20 + c.body[3]);
    EXPECT_EQ(tr.curwindow[0], 20);  // starty, startx, endy, endx
    EXPECT_EQ(tr.curwindow[1], 10);
    EXPECT_EQ(tr.curwindow[2], 80);
    EXPECT_EQ(tr.curwindow[3], 110);
    // The window is local to this pass, so it has to leave the stack before the next one begins.
    closeWindow(&win);
    EXPECT_TRUE(s.outsideUntouched());
  }
}

TEST(Windows, TitleBarAndBorder) {
  TestScreen s(200, 120);
  clearStack();
  WINDOW win{0, 10, 20, 110, 80, "", WIN_CLOSEBUTTON, nullptr};
  ASSERT_EQ(openWindow(&win), 0);
  // the corner of the title bar, the 19 columns left for the close gadget,
  // then the bar's own light edge
  EXPECT_EQ(tktest::roleMap(s, 10, 20, 32, 22),
            "DDDDDDDDDDDDDDDDDDDDDDD\n"
            "DBBBBBBBBBBBBBBBBBBBLLL\n"
            "DBBBBBBBBBBBBBBBBBBBLTT");
  // Right end of the bar: shadow in row 38, the dark line in row 39 (20 + 19), the border's light
  // edge in row 40 and the body from row 41 (20 + 21). The body's last column is 108, followed by
  // shadow and dark.
  EXPECT_EQ(tktest::roleMap(s, 106, 37, 110, 42),
            "TTTWD\n"
            "WWWWD\n"
            "DDDDD\n"
            "LLLWD\n"
            "BBBWD\n"
            "BBBWD");
  EXPECT_EQ(tktest::roleMap(s, 10, 76, 14, 80),
            "DLBBB\n"
            "DLBBB\n"
            "DLBBB\n"
            "DLWWW\n"
            "DDDDD");
  // Closed while tr still points at s; constructing t redirects drawing, and the saved background
  // would then be put back on the wrong screen.
  closeWindow(&win);

  // without a title bar the border starts at the top; no body: no fill
  TestScreen t(200, 120);
  WINDOW bare{0, 10, 20, 110, 80, "", WIN_NOTITLEBAR | WIN_NOBODY, nullptr};
  ASSERT_EQ(openWindow(&bare), 0);
  EXPECT_EQ(tktest::roleMap(t, 10, 20, 13, 23), "DDDD\nDLLL\nDL..\nDL..");
  closeWindow(&bare);
}

TEST(Windows, TitleIsCentredInFontOne) {
  tktest::FontBuilder b;
  b.height = 5;
  b.spacing = 1;
  b.glyphs = {{'I', {"##", "##", "##", "##", "##"}}};
  freeFonts();
  const std::vector<uint8_t> data = b.bytes();
  // The same font is loaded twice because the title is drawn with the second one, font 1.
  ASSERT_NE(loadFontFromMemory(data.data(), long(data.size())), nullptr);
  ASSERT_NE(loadFontFromMemory(data.data(), long(data.size())), nullptr);
  TestScreen s(200, 120);
  clearStack();
  // "III" is 8 wide; the bar is x1 + cb .. x2, 101 - 19 = 82 columns: (82 - 8) / 2 = 37
  WINDOW win{0, 10, 20, 110, 80, "III", WIN_CLOSEBUTTON, nullptr};
  ASSERT_EQ(openWindow(&win), 0);
  // The map starts one column before the text and ends one after it. Each two-pixel stem is
  // followed by one column of spacing, and the text covers columns 66 to 73.
  EXPECT_EQ(tktest::roleMap(s, 10 + 19 + 37 - 1, 25, 10 + 19 + 37 + 8, 25), "TLLTLLTLLT");
  EXPECT_EQ(tktest::roleMap(s, 10 + 19 + 37, 24, 10 + 19 + 37, 30), "T\nL\nL\nL\nL\nL\nT");  // rows y1 + 5 on
  closeWindow(&win);
  freeFonts();
}

TEST(Windows, EleventhWindowRefused) {
  TestScreen s(300, 200);
  patterned(s);
  clearStack();
  WINDOW wins[11];
  for (int i = 0; i < 11; ++i)
    wins[i] = WINDOW{int16_t(i), int16_t(5 + i * 10), int16_t(5 + i * 8), int16_t(100 + i * 10), int16_t(90 + i * 8),
                     "", 0, nullptr};
  for (int i = 0; i < 10; ++i) ASSERT_EQ(openWindow(&wins[i]), 0) << i;
  EXPECT_EQ(tr.nrofwindows, 10);
  // The newest window is at index 0 and older ones move up.
  EXPECT_EQ(windows[0], &wins[9]);
  EXPECT_EQ(windows[9], &wins[0]);
  const std::vector<uint8_t> before = s.pixels();
  EXPECT_EQ(openWindow(&wins[10]), TRERR_TOOMANYWINDOWS);
  // The second attempt pins the constant's number and shows that a refusal can be repeated without
  // side effects.
  EXPECT_EQ(openWindow(&wins[10]), 0xE02);
  EXPECT_EQ(s.pixels(), before);
  EXPECT_EQ(tr.nrofwindows, 10);
  EXPECT_EQ(wins[10].background, nullptr);
  // Newest first, because each window saved what lay under it, including parts of the windows
  // opened before it.
  for (int i = 9; i >= 0; --i) closeWindow(&wins[i]);
  EXPECT_EQ(tr.nrofwindows, 0);
}

TEST(Windows, ClosingInReverseOrderRestoresTheScreen) {
  // A pitch of 320 for 300 visible pixels leaves 20 padding bytes a row, so saving and restoring
  // must step by the pitch.
  TestScreen s(300, 200, 320);
  patterned(s);
  clearStack();
  const std::vector<uint8_t> start = s.pixels();
  WINDOW a{1, 20, 20, 200, 150, "", WIN_CLOSEBUTTON, nullptr};
  WINDOW b{2, 100, 60, 290, 190, "", WIN_NOTITLEBAR, nullptr};
  ASSERT_EQ(openWindow(&a), 0);
  ASSERT_NE(a.background, nullptr);
  const std::vector<uint8_t> witha = s.pixels();
  ASSERT_EQ(openWindow(&b), 0);
  EXPECT_EQ(windows[0], &b);
  EXPECT_EQ(windows[1], &a);
  // Proves that opening b changed the screen; otherwise the comparison after closing it would pass
  // without anything having been restored.
  EXPECT_NE(s.pixels(), witha);
  closeWindow(&b);
  EXPECT_EQ(s.pixels(), witha);
  EXPECT_EQ(b.background, nullptr);
  EXPECT_EQ(windows[0], &a);
  EXPECT_EQ(windows[1], nullptr);
  closeWindow(&a);
  EXPECT_EQ(s.pixels(), start);
  EXPECT_EQ(tr.nrofwindows, 0);
  EXPECT_EQ(windows[0], nullptr);
  EXPECT_TRUE(s.outsideUntouched());

  // a window that does not save its background leaves itself behind
  WINDOW c{3, 10, 10, 50, 50, "", WIN_DONOTSAVEBACKGROUND, nullptr};
  ASSERT_EQ(openWindow(&c), 0);
  EXPECT_EQ(c.background, nullptr);
  const std::vector<uint8_t> withc = s.pixels();
  closeWindow(&c);
  EXPECT_EQ(s.pixels(), withc);
}

TEST(Windows, Dragability) {
  // The window is never opened, so the answer has to come from its flags.
  WINDOW w{0, 0, 0, 10, 10, "", 0, nullptr};
  EXPECT_TRUE(isDragable(&w));
  w.flags = WIN_CLOSEBUTTON | WIN_BORDERLESS;
  EXPECT_TRUE(isDragable(&w));
  w.flags = WIN_NOTITLEBAR;
  EXPECT_FALSE(isDragable(&w));
  w.flags = WIN_NOTDRAGABLE;
  EXPECT_FALSE(isDragable(&w));
}

TEST(Windows, DragNeedsThePointerOnTheTitleBar) {
  tktest::freshMachine();
  TestScreen s(640, 480);
  patterned(s);
  clearStack();
  WINDOW win{0, 100, 100, 300, 250, "", WIN_CLOSEBUTTON, nullptr};
  ASSERT_EQ(openWindow(&win), 0);
  const std::vector<uint8_t> before = s.pixels();
  struct {
    int16_t x, y;
  } const misses[] = {{100, 105}, {118, 110}, {150, 120}, {301, 105}, {150, 99}};
  for (auto m : misses) {  // the close gadget's columns, the body, outside
    // Each miss lies just past an edge or on it: 118 is the gadget's last column (100 + 18), 120
    // the first row below the bar, 301 and 99 one pixel outside the window. The button is held, so
    // only the position can explain the refusal.
    mousex = m.x;
    mousey = m.y;
    leftbutton = true;
    EXPECT_EQ(dragWindow(&win), 0);
    EXPECT_EQ(win.startx, 100);
    EXPECT_EQ(tr.dragrect[0], -1);
  }
  EXPECT_EQ(s.pixels(), before);
  // a press released where it started moves nothing and leaves no outline
  mousex = 119;
  // Column 119 is the first after the close gadget and row 119 the last of the bar, so this point
  // counts as a hit. With the button already up, the drag ends without a move.
  mousey = 119;
  leftbutton = false;
  EXPECT_EQ(dragWindow(&win), 0);
  EXPECT_EQ(win.startx, 100);
  EXPECT_EQ(win.starty, 100);
  EXPECT_EQ(s.pixels(), before);
  closeWindow(&win);
}

}  // namespace
