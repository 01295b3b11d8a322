// The keyboard side of the gadgets: typing into a string gadget with a
// buffer, the focus moved by Tab and Shift+Tab and by a press in the field,
// Enter, Escape and Alt with a hot key.
#include <gtest/gtest.h>

#include <cstring>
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
#include "toolkit/textfield.h"
#include "toolkit/windows.h"

namespace {

using tktest::TestScreen;

// Scan codes of the editing keys. They go in with character 0, so in the case tables {0, HOME} is
// a key stroke and {'x', 0} is text.
constexpr int LEFT = 0x4B, RIGHT = 0x4D, HOME = 0x47, END = 0x4F, INSERT = 0x52, DEL = 0x53;

// Each test gets an open window whose gadgets are declared last to first, each linking to the one
// above it, so the list runs box, field, plain, ok, cancel, disabled. A new gadget has to be
// spliced in through these links, and may change the Tab order the tests expect.
class TextField : public testing::Test {
 protected:
  TestScreen screen{640, 480};
  char buffer[8] = {};  // 7 characters and the 0

  // (100, 100) to (500, 400), body from (102, 121).
  BUTTON disabled{{GADGET_BUTTON, nullptr, nullptr}, 4, 30, 115, 80, 139, BUT_DISABLED, "_X", 0};
  BUTTON cancel{{GADGET_BUTTON, nullptr, &disabled}, 3, 300, 115, 386, 139, BUT_CANCEL, "_Cancel", 0};
  BUTTON ok{{GADGET_BUTTON, nullptr, &cancel}, 2, 210, 115, 296, 139, BUT_DEFAULT, "_OK", 0};
  STRINGGADGET plain{{GADGET_STRING, nullptr, &ok}, 21, 30, 220, 120, 21, 0, "_Plain", 0, STR_LABELLEFT};
  STRINGGADGET field{{GADGET_STRING, nullptr, &plain}, 20, 30, 180, 120, 21, 0, "_Name", 0, STR_LABELLEFT};
  CHECKBOX box{{GADGET_CHECKBOX, nullptr, &field}, 10, 40, 40, "_Box", 0, 0};
  WINDOW win{5, 100, 100, 500, 400, "Front", WIN_LASTWINDOW, &box};

  void SetUp() override {
    tktest::freshMachine();
    tktest::FontBuilder font;
    font.height = 8;
    for (int c = 32; c < 127; c++) font.blankwidths.push_back({uint8_t(c), 5});  // 6 apart
    font.glyphs.push_back({127, std::vector<std::string>(8, "#####")});
    ASSERT_NE(tktest::loadTestFont(font), nullptr);
    // These globals outlive the fixture and may still point at the destroyed window and gadgets of
    // the test before, so they are cleared before anything is opened.
    for (WINDOW*& w : windows) w = nullptr;
    tr.nrofwindows = 0;
    activegadget = hovergadget = focusgadget = nullptr;
    defaultbutton = nullptr;
    pressoutside = wantibeam = typeover = false;
    pointershown = 0;
    initMouse();
    resetMessages();
    field.buffer = buffer;
    field.buffersize = sizeof buffer;
    std::strcpy(buffer, "abc");
    field.cursor = 3;
    openWindow(&win);
  }
  void TearDown() override {
    // gtest runs TearDown even when the font assertion has stopped SetUp, and then there is no
    // window to close.
    if (tr.nrofwindows) closeWindow(&win);
    freeFonts();
  }

  void type(const std::vector<std::pair<int, int>>& keys) {
    for (auto [ascii, scan] : keys) handleGadgetKey(ascii, scan, false);
  }
  // Empties the message queue and keeps only the ids of released gadgets, in order. Other messages
  // are dropped, so a call reports just what was sent since the one before.
  std::vector<int> sent() {
    std::vector<int> ids;
    while (MESSAGE* m = getMessage()) {
      if (m->type == MSGTYPE_GADGET && m->message == MSG_GADGETUP) ids.push_back(m->id);
      releaseMessage();
    }
    return ids;
  }
  // Dark pixels in the field's text area: the caret (the blank font draws none).
  int caretPixels() {
    int n = 0;
    for (int y = field.texty1; y <= field.texty2; ++y)
      for (int x = field.textx1; x <= field.textx2; ++x) n += screen.at(x, y) == COL_DARK;
    return n;
  }
};

TEST_F(TextField, TypingEditsTheBuffer) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> keys;
    const char* text;
    int cursor;
  };
  // The last column is the caret's index after the final key. In the type-over row X and Y replace
  // a and b, giving "XYc" with the caret at 2; the second Insert switches back and z goes in
  // before c. In the full-buffer row 1 to 4 bring the text to 7 characters and 5 is dropped.
  const Case cases[] = {
      {"characters go in at the caret", {{'d', 0}, {0, HOME}, {'x', 0}}, "xabcd", 1},
      {"Left and Right stop at the ends", {{0, LEFT}, {0, LEFT}, {0, LEFT}, {0, LEFT}, {0, RIGHT}}, "abc", 1},
      {"Backspace takes the one before", {{0, LEFT}, {8, 0}, {0, HOME}, {8, 0}}, "ac", 0},
      {"Delete takes the one under", {{0, HOME}, {0, DEL}, {0, END}, {0, DEL}}, "bc", 2},
      {"Insert switches to type-over", {{0, HOME}, {0, INSERT}, {'X', 0}, {'Y', 0}, {0, INSERT}, {'z', 0}},
       "XYzc", 3},
      {"a full buffer takes no more", {{'1', 0}, {'2', 0}, {'3', 0}, {'4', 0}, {'5', 0}}, "abc1234", 7},
      {"control characters are not text", {{1, 0}, {127, 0}, {200, 0}}, "abc", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Text, caret and insert mode are set afresh, or a row that left typeover on would change the
    // next one.
    std::strcpy(buffer, "abc");
    field.cursor = 3;
    typeover = false;
    focusGadget(&field);
    type(c.keys);
    EXPECT_STREQ(buffer, c.text);
    EXPECT_EQ(field.cursor, c.cursor);
    EXPECT_TRUE(sent().empty());
  }
}

// A map's name may hold UTF-8 characters of two or more bytes ("é" is C3 A9):
// the caret and the keys that take text treat each as one character.
TEST_F(TextField, ACharacterOfSeveralBytesIsEditedWhole) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> keys;
    const char* text;
    int cursor;
  };
  // The cursor counts bytes, not characters: the text is 4 bytes long and Left goes from 4 to 2.
  // Typing x there ends at 3, while going Right first ends at 5. A hex escape swallows any hex
  // digit after it, so x can follow \xa9 in a literal but a letter from a to f cannot.
  const Case cases[] = {
      {"Backspace takes all of it", {{8, 0}}, "ab", 2},
      {"Left steps over it", {{0, LEFT}, {'x', 0}}, "abx\xc3\xa9", 3},
      {"Delete takes all of it", {{0, LEFT}, {0, DEL}}, "ab", 2},
      {"Right steps over it", {{0, LEFT}, {0, RIGHT}, {'x', 0}}, "ab\xc3\xa9x", 5},
      {"type-over replaces all of it", {{0, LEFT}, {0, INSERT}, {'e', 0}, {0, INSERT}}, "abe", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::strcpy(buffer, "ab\xc3\xa9");
    field.cursor = 4;
    typeover = false;
    focusGadget(&field);
    type(c.keys);
    EXPECT_STREQ(buffer, c.text);
    EXPECT_EQ(field.cursor, c.cursor);
  }
}

TEST_F(TextField, TabWalksTheFocusRoundTheListAndShiftTabBack) {
  // Focusable in list order: the box, the field, OK, Cancel; not the plain
  // field (no buffer) nor the disabled button.
  const GADGET* forward[] = {&box, &field, &ok, &cancel, &box};
  // The first Tab lands on the head of the list, and the fifth wraps from Cancel past the disabled
  // button to the box again.
  for (const GADGET* g : forward) {
    EXPECT_TRUE(handleGadgetKey('\t', 0x0F, false));
    EXPECT_EQ(focusgadget, g);
  }
  EXPECT_TRUE(handleGadgetKey('\t', 0x0F, true));
  EXPECT_EQ(focusgadget, &cancel);
  EXPECT_TRUE(cancel.flags & BUT_FOCUS);
  EXPECT_FALSE(box.flags & CHK_FOCUS);
  // The field shows its caret only while it has the focus.
  const int without = caretPixels();
  focusGadget(&field);
  EXPECT_EQ(caretPixels(), without + 10) << "a caret one pixel wide, the font's height and 2";
  EXPECT_FALSE(cancel.flags & BUT_FOCUS);
  handleGadgetKey('\t', 0x0F, false);
  EXPECT_EQ(caretPixels(), without);
}

TEST_F(TextField, EnterEscapeAndHotKeysPressButtons) {
  focusGadget(&field);
  EXPECT_TRUE(handleGadgetKey('\r', 0x1C, false));
  EXPECT_EQ(sent(), std::vector<int>{2}) << "Enter in the field: the default button";
  EXPECT_TRUE(handleGadgetKey(27, 0x01, false));
  EXPECT_EQ(sent(), std::vector<int>{3}) << "Escape: the cancel button";
  // A focused button takes Enter ahead of the default button, so both keys report id 3 and not 2.
  focusGadget(&cancel);
  handleGadgetKey('\r', 0x1C, false);
  handleGadgetKey(' ', 0x39, false);
  EXPECT_EQ(sent(), (std::vector<int>{3, 3})) << "Enter and Space: the focused button";
  // Alt with a letter arrives as character 0 and the letter's scan code, and is matched with the
  // letter after a label's underscore. The single id 2 checked below also shows that the disabled
  // button sent nothing.
  EXPECT_TRUE(handleGadgetKey(0, 0x18, false));  // Alt+O
  EXPECT_FALSE(handleGadgetKey(0, 0x2D, false)) << "Alt+X: the button is disabled";
  EXPECT_EQ(sent(), std::vector<int>{2});
  EXPECT_TRUE(handleGadgetKey(0, 0x31, false));  // Alt+N: the field's label
  EXPECT_EQ(focusgadget, &field);
  EXPECT_FALSE(handleGadgetKey(0, 0x19, false)) << "Alt+P: a field without a buffer takes no focus";
  EXPECT_TRUE(sent().empty());
}

TEST_F(TextField, APressInTheFieldPutsTheCaretThere) {
  // Each event is handled before the next is posted, and the pointer starts in a corner outside
  // the window.
  mouseEvent(0x01, 0, 0);
  handleEvents();
  // Characters are 6 pixels apart from textx1 + 1: the second one's right half.
  const int16_t x = int16_t(field.textx1 + 1 + 6 + 4), y = int16_t(field.texty1 + 5);
  mouseEvent(0x01, x, y);
  handleEvents();
  mouseEvent(0x02, x, y);
  handleEvents();
  mouseEvent(0x04, x, y);
  handleEvents();
  EXPECT_EQ(focusgadget, &field);
  // The press is 10 pixels from the start of the text. The second character covers 6 to 11, so
  // this is its right half and the caret goes behind it, at index 2; the dash then lands between b
  // and c.
  EXPECT_EQ(field.cursor, 2);
  type({{'-', 0}});
  EXPECT_STREQ(buffer, "ab-c");
}

TEST_F(TextField, TheFieldWithoutABufferTakesNoKeys) {
  focusgadget = nullptr;
  EXPECT_FALSE(handleGadgetKey('a', 0x1E, false));
  EXPECT_FALSE(handleGadgetKey(0, LEFT, false));
  setStringText(&plain, "ignored");
  EXPECT_EQ(plain.buffer, nullptr);
}

}  // namespace
