// The message box's loop: a button, Enter or Escape answers it, and a box
// whose question settles itself (what it asked about has ended) closes as
// its default choice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/toolkit/toolkit_test.h"
#include "toolkit/dialogs.h"
#include "toolkit/fonts.h"
#include "toolkit/gadgets.h"
#include "toolkit/interaction.h"
#include "toolkit/messages.h"
#include "toolkit/pointer.h"
#include "toolkit/windows.h"

namespace {

using tktest::TestScreen;

int asked = 0;
int settleAt = 0;  // the call of `settles` that says yes
// Counts its calls and says yes from call `settleAt` on: with 4, three calls say no and the fourth
// yes.
bool settles() { return ++asked >= settleAt; }

class MessageBox : public testing::Test {
 protected:
  TestScreen screen{640, 480};
  const char* lines[1] = {"The test game is still running."};
  const char* choices[3] = {"_Wait for it", "_End it", "_Cancel"};

  // Called once per case, not from SetUp, because each case brings its own key script. The
  // toolkit's windows, gadgets and messages are globals, so what one case leaves there must be
  // cleared before the next box opens.
  void start(const char* script) {
    tktest::freshMachine(script);
    tktest::FontBuilder font;
    font.height = 8;
    for (int c = 32; c < 127; c++) font.blankwidths.push_back({uint8_t(c), 5});
    font.glyphs.push_back({127, std::vector<std::string>(8, "#####")});
    ASSERT_NE(tktest::loadTestFont(font), nullptr);
    for (WINDOW*& w : windows) w = nullptr;
    tr.nrofwindows = 0;
    activegadget = hovergadget = focusgadget = nullptr;
    defaultbutton = nullptr;
    pointershown = 0;
    initMouse();
    resetMessages();
    asked = 0;
  }
  void TearDown() override { freeFonts(); }
};

TEST_F(MessageBox, AnsweredByAKeyOrSettledByItself) {
  struct Case {
    const char* what;
    const char* script;
    int settleat;  // 0: never asked
    int choice;
  };
  // The late Escape of the third case would give 2, so a 0 proves the box closed by itself. In the
  // last case the key comes long before call 40, so its choice 1 must win over the default 0.
  const Case cases[] = {
      {"Escape: the cancel choice", "5 tap Escape\n", 0, 2},
      {"a hot key", "5 tap E\n", 0, 1},
      {"settled at its 4th frame, before any key: the default", "50 tap Escape\n", 4, 0},
      {"a key before it settles", "2 tap E\n", 40, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start(c.script);
    settleAt = c.settleat;
    // Choice 0 is the default and choice 2 the one Escape picks.
    const int chosen = messageBox("Test game", lines, 1, choices, 3, 0, 2, 0, c.settleat ? settles : nullptr);
    EXPECT_EQ(chosen, c.choice);
    // An exact count shows the box stops asking after the first yes.
    if (c.settleat && c.choice == 0) {
      EXPECT_EQ(asked, c.settleat);
    }
    EXPECT_EQ(tr.nrofwindows, 0) << "the box is closed";
  }
}

}  // namespace
