// Gadget drawing: radio groups, the derived radio bitmaps, string gadget
// layout, button labels, group boxes, the close gadget and custom hooks.
#include <gtest/gtest.h>

#include <vector>

#include "tests/toolkit/toolkit_test.h"
#include "toolkit/fonts.h"
#include "toolkit/gadgets.h"
#include "toolkit/interaction.h"
#include "toolkit/screen.h"
#include "toolkit/windows.h"

using tktest::TestScreen;

namespace {

// Font 0: every glyph used is a 3 x 4 block, spacing 1; '_' is 3 wide too.
void loadBlockFont() {
  tktest::FontBuilder b;
  b.height = 4;
  b.spacing = 1;
  for (char c : std::string("AgeOKHI_Q1 ")) b.glyphs.push_back({uint8_t(c), {"###", "###", "###", "###"}});
  tktest::loadTestFont(b);
}

// Makes a window current with its body at (bx, by).
void bodyAt(int bx, int by) {
  tr.bodyorigin[0] = bx;
  tr.bodyorigin[1] = by;
  tr.curwindow[0] = by - 21;
  tr.curwindow[1] = bx - 2;
}

class Gadgets : public testing::Test {
 protected:
  void SetUp() override { loadBlockFont(); }
  void TearDown() override { freeFonts(); }
};

TEST_F(Gadgets, FirstRadioButtonOfAGroupStartsSelected) {
  TestScreen s(200, 100, 0, COL_BODY);
  bodyAt(10, 10);
  RADIOGROUP group{{GADGET_RADIOGROUP, nullptr, nullptr}, 0, nullptr};
  RADIOBUTTON r2{{GADGET_RADIO, nullptr, &group}, 0, &group, 60, 0, "A", 0, 0};
  RADIOBUTTON r1{{GADGET_RADIO, nullptr, &r2}, 0, &group, 0, 0, "A", 0, 0};
  drawGadgetList(&r1);
  EXPECT_EQ(group.selected, &r1);
  EXPECT_TRUE(r1.flags & RAD_SELECTED);
  EXPECT_FALSE(r2.flags & RAD_SELECTED);
  EXPECT_EQ(s.at(10 + 6, 10 + 6), 0);  // r1 shows the dot
  EXPECT_EQ(s.at(70 + 6, 10 + 6), 2);  // r2 does not

  // a group whose selected is set keeps it, and the flags stay as they are
  group.selected = &r2;
  r1.flags = 0;
  r2.flags = 0;
  drawGadgetList(&r1);
  EXPECT_EQ(group.selected, &r2);
  EXPECT_EQ(r1.flags, 0);
  EXPECT_EQ(r2.flags, 0);
}

TEST(GadgetBitmaps, RadioBitmapsDeriveFromTheReleasedOne) {
  const BITMAP& plain = radiobitmaps[0];
  const BITMAP& selected = radiobitmaps[1];
  const BITMAP& pressed = radiobitmaps[2];
  const BITMAP& both = radiobitmaps[3];
  auto px = [](const BITMAP& b, int x, int y) { return b.data[y * b.width + x]; };
  for (const BITMAP* b : {&plain, &selected, &pressed, &both}) {
    EXPECT_EQ(b->width, 13);
    EXPECT_EQ(b->height, 13);
    EXPECT_EQ(b->depth, 8);
  }
  int changed = 0;
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 13; ++x) {
      const bool inner = x >= 2 && x <= 10 && y >= 2 && y <= 10;
      const uint8_t p = px(plain, x, y);
      EXPECT_EQ(px(pressed, x, y), inner && p == 2 ? 5 : p) << x << "," << y;
      changed += px(pressed, x, y) != p;
      const bool dot = x >= 5 && x <= 8 && y >= 5 && y <= 8;
      const bool corner = dot && (x == 5 || x == 8) && (y == 5 || y == 8);
      EXPECT_EQ(px(selected, x, y), dot ? (corner ? 5 : 0) : p) << x << "," << y;
      EXPECT_EQ(px(both, x, y), dot ? (corner ? 5 : 0) : px(pressed, x, y)) << x << "," << y;
    }
  EXPECT_GT(changed, 50);
  EXPECT_EQ(px(plain, 11, 3), 2);  // outside rows/columns 2..10 a 2 stays
  EXPECT_EQ(px(pressed, 11, 3), 2);
  EXPECT_EQ(checkmarkbitmap.width, 11);
  EXPECT_EQ(checkmarkbitmap.data[2 * 11 + 9], 0);
  EXPECT_EQ(popuparrowbitmap.width, 7);
  EXPECT_EQ(popuparrowbitmap.height, 4);
  EXPECT_EQ(popuparrowbitmap.data[3 * 7 + 3], 0);
  EXPECT_EQ(popuparrowbitmap.data[3 * 7 + 2], 5);
}

TEST_F(Gadgets, StringGadgetLayout) {
  TestScreen s(300, 100, 0, COL_BODY);
  bodyAt(10, 20);
  STRINGGADGET age{{GADGET_STRING, nullptr, nullptr}, 0, 30, 15, 60, 21, STR_POPUP, "_Age", 0, STR_LABELLEFT};
  drawGadget(&age);
  const int w = hotkeyTextWidth(0, "_Age");
  EXPECT_EQ(w, 11);
  EXPECT_EQ(age.framex1, 10 + 30 + w + 4);
  EXPECT_EQ(age.framey1, 20 + 15);
  EXPECT_EQ(age.framex2, age.framex1 + 60);
  EXPECT_EQ(age.framey2, 20 + 15 + 21);
  EXPECT_EQ(age.popupx1, age.framex1 + 60 - 21 + 3);
  EXPECT_EQ(age.popupy1, age.framey1 + 2);
  EXPECT_EQ(age.popupx2, age.framex1 + 60 - 2);
  EXPECT_EQ(age.popupy2, age.framey1 + 21 - 2);
  EXPECT_EQ(age.textx1, age.framex1 + 2);
  EXPECT_EQ(age.texty2, age.framey2 - 2);
  EXPECT_EQ(age.textx2, age.popupx1 - 1);
  // label vertically centred on the field, its A underlined
  const int ly = 35 + (21 - 4) / 2;
  EXPECT_EQ(s.at(40, ly), COL_DARK);
  EXPECT_EQ(s.at(40, ly - 1), COL_BODY);
  EXPECT_EQ(s.at(age.framex1, age.framey1), COL_SHADE);
  EXPECT_EQ(s.at(age.framex1 + 5, age.framey1 + 5), COL_LIGHT);  // the field fill
  // the arrow inside the pop-up button, released
  const int cx = age.popupx1 + (age.popupx2 - age.popupx1 + 1) / 2;
  const int cy = age.popupy1 + (age.popupy2 - age.popupy1 + 1) / 2;
  EXPECT_EQ(s.at(cx, cy + 1), 0);
  EXPECT_EQ(s.at(cx - 3, cy - 2), 0);
  EXPECT_EQ(s.at(cx - 3, cy - 1), 5);

  // label on the right; no label
  STRINGGADGET right{{GADGET_STRING, nullptr, nullptr}, 0, 30, 50, 60, 21, 0, "I_Q", 0, STR_LABELRIGHT};
  drawGadget(&right);
  EXPECT_EQ(right.framex1, 40);
  EXPECT_EQ(right.textx2, right.framex2 - 2);
  EXPECT_EQ(s.at(40 + 60 + 4, 70 + (21 - 4) / 2), COL_DARK);
  STRINGGADGET none{{GADGET_STRING, nullptr, nullptr}, 0, 200, 50, 20, 10, 0, "I_Q", 0, STR_NOLABEL};
  drawGadget(&none);
  EXPECT_EQ(none.framex1, 210);
}

TEST_F(Gadgets, ButtonLabelsAreCentred) {
  TestScreen s(300, 100, 0, 77);
  bodyAt(10, 10);
  // "OK" is 7 wide, the button 21: lx = x1 + (21 - 7) / 2, ly = y1 + (11 - 4) / 2 + 1
  BUTTON ok{{GADGET_BUTTON, nullptr, nullptr}, 0, 20, 20, 40, 30, 0, "OK", 0};
  drawGadget(&ok);
  const int lx = 30 + 7, ly = 30 + 3 + 1;
  EXPECT_EQ(s.at(lx, ly), COL_DARK);
  EXPECT_EQ(s.at(lx - 1, ly), COL_BODY);  // the label's background is refilled
  EXPECT_EQ(s.at(lx - 2, ly - 2), COL_BODY);
  EXPECT_EQ(s.at(lx + 7 + 3, ly), COL_BODY);
  EXPECT_EQ(s.at(lx - 3, ly), 77);  // the rest of the face is the window's
  EXPECT_EQ(s.at(30, 30), COL_SHADE);   // raised frame
  // pressed: sunken frame, label one pixel right and down
  drawButton(&ok, true);
  EXPECT_EQ(s.at(30, 30), COL_DARK);
  EXPECT_EQ(s.at(lx, ly), COL_BODY);
  EXPECT_EQ(s.at(lx + 1, ly + 1), COL_DARK);

  // wider than its button, the label starts left of the frame
  TestScreen t(300, 100, 0, 77);
  bodyAt(10, 10);
  BUTTON narrow{{GADGET_BUTTON, nullptr, nullptr}, 0, 50, 20, 53, 30, BUT_DISABLED, "OKOK", 0};
  drawGadget(&narrow);
  const int w = hotkeyTextWidth(0, "OKOK");
  EXPECT_EQ(w, 15);
  const int nlx = 60 + (4 - w) / 2;
  EXPECT_LT(nlx, 60);
  EXPECT_EQ(t.at(nlx, 34), COL_SHADE);  // disabled label colour
  EXPECT_EQ(t.at(nlx - 1, 34), COL_BODY);

  // the default button gets the heavy frame and becomes the default
  TestScreen u(300, 100, 0, 77);
  bodyAt(10, 10);
  defaultbutton = nullptr;
  BUTTON def{{GADGET_BUTTON, nullptr, nullptr}, 0, 20, 20, 40, 30, BUT_DEFAULT, "OK", 0};
  drawGadget(&def);
  EXPECT_EQ(defaultbutton, &def);
  EXPECT_EQ(u.at(30, 30), COL_DARK);
  EXPECT_EQ(u.at(31, 31), COL_LIGHT);
  EXPECT_EQ(u.at(49, 39), COL_DARK);
  EXPECT_EQ(u.at(49, 31), COL_DARK);  // column c-1
  defaultbutton = nullptr;

  // the flat style
  TestScreen v(300, 100, 0, 77);
  bodyAt(10, 10);
  BUTTON flat{{GADGET_BUTTON, nullptr, nullptr}, 0, 20, 20, 40, 30, BUT_FLAT | BUT_NODEFAULT, "1", 0};
  drawGadget(&flat);
  EXPECT_EQ(v.at(30, 30), COL_LIGHT);
  EXPECT_EQ(v.at(31, 31), COL_FACE);
}

TEST_F(Gadgets, CheckBox) {
  TestScreen s(300, 100, 0, COL_BODY);
  bodyAt(10, 10);
  CHECKBOX box{{GADGET_CHECKBOX, nullptr, nullptr}, 0, 5, 5, "_OK", 0, CHK_SELECTED};
  drawGadget(&box);
  EXPECT_EQ(s.at(15, 15), COL_SHADE);
  EXPECT_EQ(s.at(29, 29), COL_DARK);
  EXPECT_EQ(s.at(15 + 2, 15 + 2), 5);   // check mark's own background
  EXPECT_EQ(s.at(15 + 2 + 9, 15 + 2 + 2), 0);  // its tip
  EXPECT_EQ(s.at(15 + 20, 15 + 7 - 2), COL_DARK);  // the label at y + 7 - h / 2
  EXPECT_EQ(s.at(15 + 20, 15 + 7 - 2 + 3), COL_DARK);  // underlined O
  // pressed: the mark one pixel further in
  drawCheckBox(&box, true, true);
  EXPECT_EQ(s.at(15, 15), COL_DARK);
  EXPECT_EQ(s.at(15 + 3 + 9, 15 + 3 + 2), 0);
  // not selected: the face only
  drawCheckBox(&box, false, false);
  EXPECT_EQ(s.at(15 + 2 + 9, 15 + 2 + 2), COL_FACE);
}

TEST_F(Gadgets, GroupBoxTitleIsPlainText) {
  TestScreen s(300, 120, 0, COL_BODY);
  bodyAt(0, 0);
  GROUPBOX g{{GADGET_GROUP, nullptr, nullptr}, 10, 20, 100, 60, "_A", 0};
  drawGadget(&g);
  const int w = textWidth(0, "_A");
  EXPECT_EQ(w, 7);  // the underscore is a character here
  // the short stroke, then the etched lines over its first pixels
  EXPECT_EQ(tktest::roleMap(s, 10, 20, 17, 21), "3WWWWWWW\n32LLLLLL");
  // the title at y1 - h / 2 + 2 = 20, the underscore drawn as a glyph
  EXPECT_EQ(tktest::roleMap(s, 18, 19, 26, 24),
            "BBBBBBBBB\n"
            "DDDBDDD33\n"
            "DDDBDDD22\n"
            "DDDBDDDBB\n"
            "DDDBDDDBB\n"
            "BBBBBBBBB");
  EXPECT_EQ(s.at(10 + 8 + w, 20), 3);
  EXPECT_EQ(s.at(10 + 8 + w, 21), 2);
  EXPECT_EQ(s.at(100, 21), 2);
  EXPECT_EQ(s.at(99, 20), 3);
  EXPECT_EQ(s.at(100, 20), COL_BODY);
  EXPECT_EQ(tktest::roleMap(s, 10, 58, 13, 60), "32BB\n3233\nB222");
}

TEST(GadgetPictures, CloseGadget) {
  TestScreen s(60, 40, 0, COL_BODY);
  tr.curwindow[0] = 5;  // starty
  tr.curwindow[1] = 7;  // startx
  drawCloseGadget(false);
  EXPECT_EQ(s.at(8, 6), COL_LIGHT);
  EXPECT_EQ(s.at(25, 6), COL_LIGHT);
  EXPECT_EQ(s.at(8, 23), COL_LIGHT);
  EXPECT_EQ(s.at(9, 23), COL_SHADOW);
  EXPECT_EQ(s.at(25, 23), COL_SHADOW);
  EXPECT_EQ(s.at(26, 6), COL_DARK);  // separator
  EXPECT_EQ(s.at(26, 23), COL_DARK);
  EXPECT_EQ(s.at(7 + 5, 5 + 8), COL_LIGHT);   // symbol
  EXPECT_EQ(s.at(7 + 14, 5 + 11), COL_SHADOW);
  EXPECT_EQ(s.at(7 + 13, 5 + 10), COL_SHADE);
  EXPECT_EQ(s.at(7 + 8, 5 + 9), COL_FACE);
  drawCloseGadget(true);
  EXPECT_EQ(s.at(8, 6), COL_SHADOW);
  EXPECT_EQ(s.at(25, 23), COL_FACE);
  EXPECT_EQ(s.at(7 + 5, 5 + 8), COL_FACE);  // the symbol moved
  EXPECT_EQ(s.at(7 + 6, 5 + 9), COL_LIGHT);
  EXPECT_EQ(s.at(26, 6), COL_DARK);  // the separator is not redrawn
}

TEST(GadgetPictures, PopupButtonPressed) {
  TestScreen s(40, 30, 0, COL_BODY);
  drawPopupButton(10, 10, 25, 25, true);
  const int cx = 10 + 8, cy = 10 + 8;
  EXPECT_EQ(s.at(10, 10), COL_DARK);
  EXPECT_EQ(s.at(cx - 2, cy - 1), 0);  // arrow one right and down
  EXPECT_EQ(s.at(cx - 3, cy - 2), COL_FACE);
}

int drawn, erased;
void countDraw(GADGET*) { ++drawn; }
void countErase(GADGET*) { ++erased; }

TEST(GadgetHooks, CustomGadgetsGoToTheProgram) {
  TestScreen s(100, 100);
  drawn = erased = 0;
  GADGET custom{GADGET_CUSTOM, nullptr, nullptr};
  BEVELBOX bevel{{GADGET_BEVELIN, nullptr, &custom}, 1, 1, 10, 10};
  setCustomGadgetHooks(countDraw, countErase, nullptr);
  bodyAt(0, 0);
  drawGadgetList(&bevel);
  EXPECT_EQ(drawn, 1);
  EXPECT_EQ(s.at(1, 1), COL_SHADOW);
  EXPECT_EQ(s.at(10, 10), COL_LIGHT);
  eraseGadgetList(&bevel);
  EXPECT_EQ(erased, 1);

  // a window erases its custom gadgets when it closes
  for (WINDOW*& w : windows) w = nullptr;
  tr.nrofwindows = 0;
  WINDOW win{0, 0, 0, 50, 50, "", 0, &bevel};
  ASSERT_EQ(openWindow(&win), 0);
  EXPECT_EQ(drawn, 2);
  closeWindow(&win);
  EXPECT_EQ(erased, 2);
  setCustomGadgetHooks(nullptr, nullptr, nullptr);
  drawGadgetList(&custom);  // no hooks: skipped
  EXPECT_EQ(drawn, 2);
}

}  // namespace
