// The editor's static windows and the dialog's gadget list, and its texts
// for a failed initScreen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/editor.h"

namespace {

// Neither window is opened or drawn here, so the values checked are those the globals hold at that
// point.
TEST(EditorWindows, CornersNamesAndFlags) {
  EXPECT_EQ(mapwindow.startx, 0);
  EXPECT_EQ(mapwindow.endx, 639);
  EXPECT_EQ(mapwindow.endy, 479);
  EXPECT_STREQ(mapwindow.name, "Map Editor V0.0");
  EXPECT_EQ(mapwindow.flags, 0x39);
  // Compares addresses: the window's list must start at this very object, and the null `next`
  // checked below makes it the only gadget in the list.
  EXPECT_EQ(mapwindow.gadgets, &mapgadget);
  EXPECT_EQ(mapgadget.next, nullptr);
  EXPECT_EQ(mapgadget.type, 0x4000);
  // The corners are inclusive, so the area is 640 x 256 pixels, which divides evenly into 20 x 8
  // cells of 32 x 32.
  EXPECT_EQ(mapgadget.x1, 0);
  EXPECT_EQ(mapgadget.y1, 42);
  EXPECT_EQ(mapgadget.x2, 639);
  EXPECT_EQ(mapgadget.y2, 297);
  EXPECT_EQ(testwindow.startx, 100);
  EXPECT_EQ(testwindow.starty, 100);
  EXPECT_EQ(testwindow.endx, 500);
  EXPECT_EQ(testwindow.endy, 400);
  EXPECT_STREQ(testwindow.name, "Testwindow. Press any key to quit.");
  EXPECT_EQ(testwindow.flags, 0x44);
  EXPECT_EQ(mapwindow.id, 0);
  EXPECT_EQ(testwindow.id, 0);
}

// The text of a gadget with one, for the list below.
std::string textOf(GADGET* g) {
  // The casts are unchecked, so `type` must match the object's real struct; a wrong one would read
  // another struct's fields.
  switch (g->type) {
    case GADGET_BUTTON: return static_cast<BUTTON*>(g)->text;
    case GADGET_CHECKBOX: return static_cast<CHECKBOX*>(g)->text;
    case GADGET_GROUP: return static_cast<GROUPBOX*>(g)->text;
    case GADGET_RADIO: return static_cast<RADIOBUTTON*>(g)->text;
    case GADGET_STRING: return static_cast<STRINGGADGET*>(g)->label;
    // Kinds without a case, such as the close gadget and the radio group, give the empty string
    // that the table below lists for them.
    default: return "";
  }
}

TEST(EditorWindows, TheDialogsTwentyGadgetsInListOrder) {
  struct Entry {
    uint16_t type;
    const char* text;
    const char* tag;  // nullptr: none
  } const want[] = {
      {GADGET_CLOSE, "", nullptr},
      {GADGET_GROUP, " General Options ", nullptr},
      {GADGET_BUTTON, "_OK", "Confirm"},
      {GADGET_BUTTON, "_Cancel", "Abort"},
      {GADGET_CHECKBOX, "_Preserve sys colors", nullptr},
      {GADGET_CHECKBOX, "Autosave", "Switch Tag"},
      {GADGET_RADIO, "_Radiobutton", nullptr},
      {GADGET_RADIO, "Opt_ion 2", nullptr},
      {GADGET_RADIO, "Op_tion 3", nullptr},
      {GADGET_RADIO, "Optio_n 4", nullptr},
      {GADGET_RADIOGROUP, "", nullptr},
      {GADGET_STRING, "_Full Name", nullptr},
      {GADGET_STRING, "_Age", nullptr},
      {GADGET_STRING, "_Height", nullptr},
      {GADGET_STRING, "I_Q", nullptr},
      {GADGET_GROUP, " Stringgadgets ", nullptr},
      {GADGET_BUTTON, "1", "A Tag"},
      {GADGET_BUTTON, "2", "Another tag"},
      {GADGET_BUTTON, "3", ""},
      {GADGET_BUTTON, "4", "The tags are quite ugly right now"},
  };
  std::vector<GADGET*> list;
  // The cap of 40 ends the walk even if the list loops back on itself; the size check then fails
  // instead of the test hanging.
  for (GADGET* g = testwindow.gadgets; g && list.size() < 40; g = g->next) list.push_back(g);
  // Fatal on a mismatch, because the fixed indexes below reach up to 19.
  ASSERT_EQ(list.size(), 20u);
  // Fetched before the loop because the radio buttons, entries 6 to 9, come ahead of their group,
  // entry 10.
  RADIOGROUP* group = static_cast<RADIOGROUP*>(list[10]);
  for (size_t i = 0; i < list.size(); ++i) {
    GADGET* g = list[i];
    EXPECT_EQ(g->type, want[i].type) << i;
    EXPECT_EQ(textOf(g), want[i].text) << i;
    // A missing tag differs from an empty one: entry 18, button "3", must have a tag whose text is
    // "".
    if (want[i].tag) {
      ASSERT_NE(g->tag, nullptr) << i;
      EXPECT_STREQ(g->tag->text, want[i].tag) << i;
    } else {
      EXPECT_EQ(g->tag, nullptr) << i;
    }
    if (g->type == GADGET_RADIO) {
      EXPECT_EQ(static_cast<RADIOBUTTON*>(g)->group, group) << i;
    }
  }
  EXPECT_EQ(group->selected, nullptr);  // the first one drawn takes it
  // From here on flags are compared whole, so an extra bit fails as surely as a missing one.
  EXPECT_EQ(static_cast<BUTTON*>(list[2])->flags, BUT_DEFAULT);
  EXPECT_EQ(static_cast<BUTTON*>(list[3])->flags, 0);
  EXPECT_EQ(static_cast<CHECKBOX*>(list[5])->flags, CHK_SELECTED);
  // Entry 18 is button "3", the only one of the four numbered buttons that is disabled.
  EXPECT_EQ(static_cast<BUTTON*>(list[18])->flags, BUT_NODEFAULT | BUT_FLAT | BUT_DISABLED);
  for (int i : {16, 17, 19}) EXPECT_EQ(static_cast<BUTTON*>(list[i])->flags, BUT_NODEFAULT | BUT_FLAT) << i;
  for (int i : {11, 12, 13}) EXPECT_EQ(static_cast<STRINGGADGET*>(list[i])->flags, STR_POPUP) << i;
  EXPECT_EQ(static_cast<STRINGGADGET*>(list[14])->flags, 0);
  const STRINGGADGET* name = static_cast<STRINGGADGET*>(list[11]);
  EXPECT_EQ(name->x, 30);
  EXPECT_EQ(name->y, 180);
  EXPECT_EQ(name->width, 270);
  EXPECT_EQ(name->height, 21);
  EXPECT_EQ(name->placement, STR_LABELLEFT);
}

TEST(EditorMessages, FailedInitScreen) {
  // Codes 1 and 2 share one text; the comparison includes the closing newline.
  EXPECT_STREQ(initScreenMessage(1), "VESA V2.00 not found.\n");
  EXPECT_STREQ(initScreenMessage(2), "VESA V2.00 not found.\n");
  EXPECT_STREQ(initScreenMessage(3), "Video-mode not supported.\n");
  EXPECT_STREQ(initScreenMessage(4), "Unable to switch to videomode.\n");
}

}  // namespace
