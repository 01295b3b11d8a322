// The object table as the program starts with it, and the consistency check
// of highestobjnr.
#include <gtest/gtest.h>

#include <unistd.h>

#include "game/world/object.h"
#include "tests/shell/shell_test.h"

namespace {

TEST(ObjectTable, FreeBeforeAnyStartUpStep) { EXPECT_TRUE(tablefreeatstart); }

TEST(ObjectTable, ResetFreesEverySlot) {
  objlist[17] = &objects[17];
  objects[17].flags = 0;
  nrofobjects = 1;
  highestobjnr = 17;
  nextobjnr = 18;
  lastobjnr = 17;
  resetObjectTable();
  EXPECT_EQ(nrofobjects, 0);
  EXPECT_EQ(highestobjnr, -1);
  EXPECT_EQ(nextobjnr, 0);
  EXPECT_EQ(lastobjnr, -1);
  for (int n = 0; n < MAXOBJECTS; ++n) {
    EXPECT_EQ(objlist[n], nullptr);
    EXPECT_EQ(objects[n].flags, OBJF_REMOVED);
  }
}

TEST(ObjectTable, SnapshotWordIsNotAFlagCombinationOfLiveObjects) {
  // 9999 has OBJF_REMOVED set; only the whole word tells a snapshot.
  EXPECT_TRUE(OBJ_SNAPSHOT & OBJF_REMOVED);
  constexpr uint16_t allflags = OBJF_PASSABLE | OBJF_REMOVED | OBJF_DRAWLAST | OBJF_FIREPROOF | OBJF_NODARK;
  EXPECT_NE(OBJ_SNAPSHOT & ~allflags, 0);
}

TEST(ObjectTable, HighestNumberCheckPassesWhenItMatches) {
  shelltest::freshMachine();
  OBJECT* list[MAXOBJECTS] = {};
  highestobjnr = -1;
  determineHighestObjectNr(list);
  EXPECT_EQ(highestobjnr, -1);
  list[3] = &objects[3];
  list[998] = &objects[998];
  highestobjnr = 998;
  determineHighestObjectNr(list);
  EXPECT_EQ(highestobjnr, 998);
}

TEST(ObjectTableDeathTest, HighestNumberMismatchEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  shelltest::freshMachine();
  OBJECT* list[MAXOBJECTS] = {};
  list[5] = &objects[5];
  list[40] = &objects[40];
  EXPECT_EXIT(
      {
        dup2(2, 1);  // the console's standard output, where the death test reads
        highestobjnr = 12;
        determineHighestObjectNr(list);
      },
      testing::ExitedWithCode(1),
      "determineHighestObjectNr\\(\\): Values don't match\\.\nold: 12\nhighestobjnr: 40");
}

}  // namespace
