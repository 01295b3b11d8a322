// Gadget interaction through the event step: a modal window in front of a
// window with its own button, the press that belongs to one gadget, the
// focus and default frames, radio groups, check boxes, tags, pop-up lists.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/toolkit/toolkit_test.h"
#include "toolkit/events.h"
#include "toolkit/fonts.h"
#include "toolkit/gadgets.h"
#include "toolkit/interaction.h"
#include "toolkit/messages.h"
#include "toolkit/pointer.h"
#include "toolkit/tags.h"
#include "toolkit/windows.h"

namespace {

using tktest::TestScreen;

using Sent = std::vector<std::pair<int, int>>;  // (message, id) of gadget messages, in order

// Every printable character 5 pixels wide and blank, 8 rows high, in fonts
// 0 and 1: the tests look at frames and boxes, not at letters.
void loadBlankFonts() {
  tktest::FontBuilder font;
  font.height = 8;
  font.spacing = 1;
  for (int c = 32; c < 127; c++) font.blankwidths.push_back({uint8_t(c), 5});
  font.glyphs.push_back({127, std::vector<std::string>(8, "#####")});  // a bitmap to hold
  ASSERT_NE(tktest::loadTestFont(font), nullptr);
  const std::vector<uint8_t> bytes = font.bytes();
  ASSERT_NE(loadFontFromMemory(bytes.data(), long(bytes.size())), nullptr);
}

class Dialog : public testing::Test {
 protected:
  TestScreen screen{640, 480};

  // Behind: a full-screen window with one button of its own.
  BUTTON backbutton{{GADGET_BUTTON, nullptr, nullptr}, 90, 10, 400, 80, 420, BUT_NODEFAULT, "Back", 0};  // (10, 421) on screen
  WINDOW back{1, 0, 0, 639, 479, "Back", WIN_BORDERLESS | WIN_NOTDRAGABLE | WIN_DONOTSAVEBACKGROUND, &backbutton};

  // In front, modal: (100, 100) to (500, 400), body from (102, 121).
  TAG oktag{"Confirm", 0, nullptr};
  TAG canceltag{"Abort", 0, nullptr};
  BUTTON flat{{GADGET_BUTTON, nullptr, nullptr}, 30, 130, 115, 170, 139, BUT_NODEFAULT | BUT_FLAT, "1", 0};
  STRINGGADGET text{{GADGET_STRING, nullptr, &flat}, 20, 30, 180, 120, 21, STR_POPUP, "_Name", 0, STR_LABELLEFT};
  RADIOGROUP group{{GADGET_RADIOGROUP, nullptr, &text}, 0, nullptr};
  RADIOBUTTON second{{GADGET_RADIO, nullptr, &group}, 12, &group, 200, 60, "Two", 0, 0};
  RADIOBUTTON first{{GADGET_RADIO, nullptr, &second}, 11, &group, 41, 60, "One", 0, 0};
  CHECKBOX box{{GADGET_CHECKBOX, nullptr, &first}, 10, 40, 40, "_Box", 0, 0};
  BUTTON cancel{{GADGET_BUTTON, &canceltag, &box}, 3, 300, 115, 386, 139, 0, "_Cancel", 0};
  BUTTON ok{{GADGET_BUTTON, &oktag, &cancel}, 2, 210, 115, 296, 139, BUT_DEFAULT, "_OK", 0};
  CLOSEGADGET close{{GADGET_CLOSE, nullptr, &ok}, 1, 0};
  WINDOW front{5, 100, 100, 500, 400, "Front", WIN_CLOSEBUTTON | WIN_LASTWINDOW, &close};

  void SetUp() override {
    tktest::freshMachine();
    ASSERT_NO_FATAL_FAILURE(loadBlankFonts());
    for (WINDOW*& w : windows) w = nullptr;
    tr.nrofwindows = 0;
    activegadget = hovergadget = focusgadget = nullptr;
    defaultbutton = nullptr;
    pressoutside = wantibeam = false;
    hovertag = showntag = nullptr;
    pointershown = 0;
    initMouse();
    resetMessages();
    mouseEvent(0x01, 0, 0);
    openWindow(&back);
    showPointer();
    openWindow(&front);
  }
  void TearDown() override {
    removeTag();
    if (tr.nrofwindows == 2) closeWindow(&front);
    if (tr.nrofwindows == 1) closeWindow(&back);
    hidePointer();
    freeFonts();
  }

  // One event step with the mouse at (x, y) and the left button as given.
  void step(int x, int y, bool left) {
    mouseEvent(0x01, int16_t(x), int16_t(y));
    if (left != leftbutton) mouseEvent(left ? 0x02 : 0x04, int16_t(x), int16_t(y));
    handleEvents();
  }
  // Press and release at (x, y), with a step before, between and after.
  void click(int x, int y) {
    step(x, y, false);
    step(x, y, true);
    step(x, y, false);
  }
  Sent sent() {
    Sent out;
    while (MESSAGE* m = getMessage()) {
      if (m->type == MSGTYPE_GADGET) out.push_back({m->message, m->id});
      releaseMessage();
    }
    return out;
  }
  // Screen middle of a button of the front window.
  static std::pair<int, int> middle(const BUTTON& b) { return {102 + (b.x1 + b.x2) / 2, 121 + (b.y1 + b.y2) / 2}; }
};

// The modal window keeps the pointer from the window behind it; without the
// flag the same click reaches the button behind.
TEST_F(Dialog, ModalWindowStopsTheWalk) {
  for (const bool modal : {true, false}) {
    SCOPED_TRACE(modal ? "modal" : "not modal");
    front.flags = uint16_t(modal ? (front.flags | WIN_LASTWINDOW) : (front.flags & ~WIN_LASTWINDOW));
    step(40, 430, false);
    EXPECT_EQ(hovergadget, modal ? nullptr : &backbutton);
    step(40, 430, true);
    EXPECT_EQ(bool(backbutton.flags & BUT_PRESSED), !modal);
    step(40, 430, false);
    EXPECT_EQ(sent(), (modal ? Sent{} : Sent{{MSG_GADGETUP, 90}}));
  }
}

// A press where no gadget is taken belongs to no gadget until released, even
// when the pointer then moves onto one.
TEST_F(Dialog, PressOutsideReachesNoGadget) {
  const auto [x, y] = middle(cancel);
  step(300, 380, false);
  step(300, 380, true);
  EXPECT_TRUE(pressoutside);
  step(x, y, true);
  EXPECT_FALSE(cancel.flags & BUT_PRESSED);
  EXPECT_EQ(activegadget, nullptr);
  step(x, y, false);
  EXPECT_FALSE(pressoutside);
  EXPECT_EQ(sent(), Sent{});
  click(x, y);
  EXPECT_EQ(sent(), (Sent{{MSG_GADGETUP, 3}}));
}

// Sliding off a pressed button cancels it; it keeps the focus frame.
TEST_F(Dialog, SlidingOffCancelsThePress) {
  const auto [x, y] = middle(flat);
  step(x, y, false);
  step(x, y, true);
  EXPECT_TRUE(flat.flags & BUT_PRESSED);
  EXPECT_EQ(activegadget, &flat);
  step(x, y + 40, true);
  EXPECT_FALSE(flat.flags & BUT_PRESSED);
  step(x, y + 40, false);
  step(x, y, false);
  EXPECT_EQ(sent(), Sent{});
  EXPECT_TRUE(flat.flags & BUT_FOCUS);
  EXPECT_EQ(focusgadget, &flat);
}

// Pressing a button that may be the default takes the heavy frame from the
// default button; a BUT_NODEFAULT button leaves it where it is. The focus
// frame goes with every press.
TEST_F(Dialog, DefaultFrameMovesToAPressedButton) {
  auto heavy0 = [&](const BUTTON& b) { return screen.at(102 + b.x2 - 1, 121 + b.y1 + 5) == COL_DARK; };
  EXPECT_EQ(defaultbutton, &ok);
  EXPECT_TRUE(heavy0(ok));
  const auto [cx, cy] = middle(cancel);
  click(cx, cy);
  EXPECT_EQ(defaultbutton, &cancel);
  EXPECT_TRUE(cancel.flags & BUT_DEFAULT);
  EXPECT_FALSE(ok.flags & BUT_DEFAULT);
  EXPECT_EQ(focusgadget, &cancel);
  // the heavy frame's second dark column: Cancel's now, OK raised again
  auto heavy = [&](const BUTTON& b) { return screen.at(102 + b.x2 - 1, 121 + b.y1 + 5) == COL_DARK; };
  EXPECT_TRUE(heavy(cancel));
  EXPECT_FALSE(heavy(ok));
  const std::vector<uint8_t> before = screen.pixels();
  const auto [fx, fy] = middle(flat);
  click(fx, fy);
  EXPECT_EQ(defaultbutton, &cancel);
  EXPECT_TRUE(cancel.flags & BUT_DEFAULT);
  EXPECT_EQ(focusgadget, &flat);
  EXPECT_FALSE(cancel.flags & BUT_FOCUS);
  EXPECT_TRUE(flat.flags & BUT_FOCUS);
  EXPECT_EQ(sent(), (Sent{{MSG_GADGETUP, 3}, {MSG_GADGETUP, 30}}));
  EXPECT_NE(screen.pixels(), before);
  EXPECT_TRUE(heavy(cancel));
}

// The group's first button starts selected. Choosing the other queues the
// old one's deselection before the new one's selection; choosing the selected
// one again queues nothing.
TEST_F(Dialog, RadioGroupDeselectsThenSelects) {
  EXPECT_EQ(group.selected, &first);
  const int x = 102 + second.x + 3, y = 121 + second.y + 3;
  click(x, y);
  EXPECT_EQ(sent(), (Sent{{MSG_DESELECTED, 11}, {MSG_SELECTED, 12}}));
  EXPECT_EQ(group.selected, &second);
  EXPECT_TRUE(second.flags & RAD_SELECTED);
  EXPECT_FALSE(first.flags & RAD_SELECTED);
  click(x, y);
  EXPECT_EQ(sent(), Sent{});
  EXPECT_TRUE(second.flags & RAD_SELECTED);
  // the label counts: the rectangle reaches 17 pixels past the label's width
  click(102 + second.x + hotkeyTextWidth(0, second.text) + 17, y);
  EXPECT_EQ(sent(), Sent{});
  click(102 + first.x + hotkeyTextWidth(0, first.text) + 18, 121 + first.y + 13);
  EXPECT_EQ(sent(), Sent{}) << "one column past the right edge";
  click(102 + first.x + hotkeyTextWidth(0, first.text) + 17, 121 + first.y + 13);
  EXPECT_EQ(sent(), (Sent{{MSG_DESELECTED, 12}, {MSG_SELECTED, 11}}));
}

TEST_F(Dialog, CheckBoxTogglesWithItsMessages) {
  const int x = 102 + box.x + 5, y = 121 + box.y + 5;
  click(x, y);
  EXPECT_TRUE(box.flags & CHK_SELECTED);
  click(x, y);
  EXPECT_FALSE(box.flags & CHK_SELECTED);
  EXPECT_EQ(sent(), (Sent{{MSG_SELECTED, 10}, {MSG_DESELECTED, 10}}));
}

// A tag shows in the 101st step after arrival; then quick mode shows the
// next one a step after arrival. A gadget without a tag takes the tag away
// but keeps quick mode; leaving all gadgets ends it. The screen comes back.
TEST_F(Dialog, TagsWaitThenComeQuickly) {
  const auto [ox, oy] = middle(ok);
  const auto [cx, cy] = middle(cancel);
  step(300, 380, false);
  const std::vector<uint8_t> clean = screen.pixels();
  for (int i = 0; i < 101; i++) step(ox, oy, false);
  EXPECT_EQ(showntag, nullptr) << "not yet after 101 steps";
  step(ox, oy, false);
  EXPECT_EQ(showntag, &oktag);
  EXPECT_TRUE(tr.QuickTag);
  // the box: below the button, in COL_SHADE
  EXPECT_EQ(screen.at(102 + ok.x1 + 9, 121 + ok.y2 + 5), COL_SHADE);

  step(cx, cy, false);
  EXPECT_EQ(showntag, nullptr) << "the first tag goes as the pointer arrives";
  step(cx, cy, false);
  EXPECT_EQ(showntag, &canceltag) << "quick: one step after arrival";

  step(102 + box.x + 3, 121 + box.y + 3, false);
  EXPECT_EQ(showntag, nullptr);
  EXPECT_TRUE(tr.QuickTag) << "a gadget without a tag keeps quick mode";
  step(cx, cy, false);
  step(cx, cy, false);
  EXPECT_EQ(showntag, &canceltag);

  step(300, 380, false);
  EXPECT_EQ(showntag, nullptr);
  EXPECT_FALSE(tr.QuickTag);
  EXPECT_EQ(screen.pixels(), clean);
  for (int i = 0; i < 50; i++) step(ox, oy, false);
  EXPECT_EQ(showntag, nullptr) << "the delay again";

  // A press takes the tag away and ends quick mode.
  for (int i = 0; i < 60; i++) step(ox, oy, false);
  EXPECT_EQ(showntag, &oktag);
  step(ox, oy, true);
  EXPECT_EQ(showntag, nullptr);
  EXPECT_FALSE(tr.QuickTag);
}

// The tag box stays on the screen: moved left at the right edge, above the
// gadget at the bottom.
TEST(TagPlacement, KeptInsideTheScreen) {
  TestScreen screen(640, 480);
  struct Case {
    int16_t gx1, gy1, gy2;
    int width;
    int16_t box[4];
  };
  const Case cases[] = {
      {100, 100, 124, 40, {108, 128, 152, 142}},   // below, 8 in from the left
      {600, 100, 124, 40, {595, 128, 639, 142}},   // right edge
      {100, 440, 470, 40, {108, 422, 152, 436}},   // bottom: above the gadget
      {10, 5, 475, 700, {0, 465, 639, 479}},       // neither fits: the last rows
  };
  for (const Case& c : cases) {
    int16_t box[4];
    placeTagBox(c.gx1, c.gy1, c.gy2, c.width, box);
    EXPECT_EQ(std::vector<int16_t>(box, box + 4), std::vector<int16_t>(c.box, c.box + 4)) << c.gx1 << "," << c.gy1;
  }
}

// The pop-up button opens an empty list; the next press anywhere only closes
// it, even on a button, and the screen is as it was.
TEST_F(Dialog, PopupListOpensAndTheNextPressOnlyClosesIt) {
  step(300, 380, false);
  const std::vector<uint8_t> clean = screen.pixels();
  const int px = (text.popupx1 + text.popupx2) / 2, py = (text.popupy1 + text.popupy2) / 2;
  click(px, py);
  EXPECT_TRUE(tr.popupopen);
  EXPECT_TRUE(text.flags & STR_LISTOPEN);
  EXPECT_FALSE(text.flags & STR_POPUPDOWN);
  EXPECT_EQ(screen.at(text.listx1, text.listy1), COL_DARK);
  EXPECT_EQ(screen.at(text.listx1 + 5, text.listy1 + 5), COL_LIGHT);
  EXPECT_EQ(text.listy2, text.framey2 + 100);

  const auto [ox, oy] = middle(ok);
  step(ox, oy, false);
  step(ox, oy, true);
  EXPECT_FALSE(tr.popupopen);
  EXPECT_FALSE(text.flags & STR_LISTOPEN);
  EXPECT_FALSE(ok.flags & BUT_PRESSED) << "the closing press does nothing else";
  step(ox, oy, false);
  EXPECT_EQ(sent(), Sent{});
  step(300, 380, false);
  EXPECT_EQ(screen.pixels(), clean);

  // a second click on the pop-up button while the list is open only closes it
  click(px, py);
  EXPECT_TRUE(tr.popupopen);
  click(px, py);
  EXPECT_FALSE(tr.popupopen);
  step(300, 380, false);
  EXPECT_EQ(screen.pixels(), clean);
}

// Over the text area the pointer turns into the I-beam, and back outside.
TEST_F(Dialog, TextAreaWantsTheIBeam) {
  step((text.textx1 + text.textx2) / 2, (text.texty1 + text.texty2) / 2, false);
  EXPECT_EQ(currentPointer(), &textpointer);
  step(300, 380, false);
  EXPECT_EQ(currentPointer(), &arrowpointer);

  // The press that closes an open list in the text area keeps the I-beam:
  // it stays through that step, with no frame of the arrow in between.
  const int px = (text.popupx1 + text.popupx2) / 2, py = (text.popupy1 + text.popupy2) / 2;
  click(px, py);
  ASSERT_TRUE(text.flags & STR_LISTOPEN);
  const int tx = (text.textx1 + text.textx2) / 2, ty = (text.texty1 + text.texty2) / 2;
  step(tx, ty, false);
  ASSERT_EQ(currentPointer(), &textpointer);
  step(tx, ty, true);
  EXPECT_FALSE(text.flags & STR_LISTOPEN);
  EXPECT_EQ(currentPointer(), &textpointer);
  step(tx, ty, false);
  EXPECT_EQ(currentPointer(), &textpointer);
}

// Every kind of pressable gadget: the press is taken, dropped when the
// pointer slides off, taken again when it slides back with the button still
// down, and released on the gadget with the kind's message. The pointer is
// shown between the steps all along.
TEST_F(Dialog, APressSlidesOffAndBackOnEveryKind) {
  struct Case {
    const char* name;
    GADGET* gadget;
    const uint8_t* flags;
    uint8_t pressed;
    int x, y;  // on the gadget
    Sent released;
  };
  const auto [bx, by] = middle(cancel);
  const Case cases[] = {
      {"button", &cancel, &cancel.flags, BUT_PRESSED, bx, by, {{MSG_GADGETUP, 3}}},
      {"check box", &box, &box.flags, CHK_PRESSED, 102 + 40 + 5, 121 + 40 + 5, {{MSG_SELECTED, 10}}},
      {"radio button", &second, &second.flags, RAD_PRESSED, 102 + 200 + 5, 121 + 60 + 5,
       {{MSG_DESELECTED, 11}, {MSG_SELECTED, 12}}},
      {"close gadget", &close, &close.flags, CLOSE_PRESSED, 105, 105, {{MSG_GADGETUP, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int shown = pointershown;
    step(c.x, c.y, false);
    step(c.x, c.y, true);
    EXPECT_TRUE(*c.flags & c.pressed);
    EXPECT_EQ(activegadget, c.gadget);
    step(c.x, c.y + 60, true);
    EXPECT_FALSE(*c.flags & c.pressed) << "slid off";
    EXPECT_EQ(activegadget, c.gadget) << "the press is still its own";
    step(c.x, c.y, true);
    EXPECT_TRUE(*c.flags & c.pressed) << "slid back";
    EXPECT_EQ(sent(), Sent{});
    step(c.x, c.y, false);
    EXPECT_FALSE(*c.flags & c.pressed);
    EXPECT_EQ(activegadget, nullptr);
    EXPECT_EQ(sent(), c.released);
    EXPECT_EQ(pointershown, shown);
  }
}

TEST_F(Dialog, CloseGadgetSendsGadgetUp) {
  click(105, 105);
  EXPECT_EQ(sent(), (Sent{{MSG_GADGETUP, 1}}));
  // pressed, slid off and released: nothing
  step(105, 105, false);
  step(105, 105, true);
  EXPECT_TRUE(close.flags & CLOSE_PRESSED);
  step(150, 150, true);
  EXPECT_FALSE(close.flags & CLOSE_PRESSED);
  step(150, 150, false);
  EXPECT_EQ(sent(), Sent{});
}

}  // namespace
