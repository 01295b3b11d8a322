// The event table: numbers handed out, raising events, the built-in flash.
#include <gtest/gtest.h>

#include <set>

#include "game/world/events.h"
#include "game/world/lifecycle.h"
#include "pc/pc.h"
#include "tests/world/world_test.h"

// The flash event changes the first three bytes of this palette.
extern uint8_t curpalette[768];

using worldtest::withConsoleOnStderr;

namespace {

class Events : public testing::Test {
 protected:
  // The event table and its cursor are global, so they are emptied before each test and again
  // after it for the suites that follow.
  void SetUp() override { EVENT_init(); }
  void TearDown() override { EVENT_init(); }
  static int16_t addRegistered() {
    const int16_t nr = EVENT_add();
    // EVENT_add only finds a free entry. A type other than EVENT_NONE is what marks it as taken;
    // without this line the next call would return the same number.
    event[nr].type = 1;
    return nr;
  }
};

TEST_F(Events, InitFreesEveryEntry) {
  for (EVENT& e : event) e.type = 3;
  nexteventnr = 77;
  EVENT_init();
  for (const EVENT& e : event) ASSERT_EQ(e.type, EVENT_NONE);
  EXPECT_EQ(nexteventnr, 0);
}

TEST_F(Events, NumbersStartAtOneAndTheCursorStaysOnAnUnusedEntry) {
  EXPECT_EQ(EVENT_add(), 1);
  EXPECT_EQ(EVENT_add(), 1);  // not registered yet: the same entry again
  event[1].type = 1;
  EXPECT_EQ(EVENT_add(), 2);
}

TEST_F(Events, AFullTableHands199NumbersOutNeverZeroThenEndsTheProgram) {
  std::set<int16_t> seen;
  // Entry 0 is left out, so 200 entries give 199 numbers. The set drops duplicates, so its size
  // shows that they all differ.
  for (int i = 0; i < MAXEVENTS - 1; ++i) {
    const int16_t nr = addRegistered();
    ASSERT_GE(nr, 1);
    ASSERT_LT(nr, MAXEVENTS);
    seen.insert(nr);
  }
  EXPECT_EQ(seen.size(), size_t(MAXEVENTS - 1));
  EXPECT_EQ(event[0].type, EVENT_NONE);  // free, yet never handed out
  EXPECT_EXIT(withConsoleOnStderr([] { EVENT_add(); }), testing::ExitedWithCode(1),
              "EVENT_add\\(\\): No free events available\\.\n");
}

TEST_F(Events, TheSearchWrapsPastZero) {
  for (int i = 0; i < MAXEVENTS - 1; ++i) addRegistered();
  EXPECT_EQ(nexteventnr, MAXEVENTS - 1);
  // Entry 5 is freed before 3, yet 3 comes back first: the search goes by number from the cursor
  // at 199 round past 0, not by the order of freeing.
  event[5].type = EVENT_NONE;
  event[3].type = EVENT_NONE;
  EXPECT_EQ(addRegistered(), 3);
  EXPECT_EQ(addRegistered(), 5);
}

TEST_F(Events, RaisingARegisteredEventDoesNothingElse) {
  const int16_t nr = addRegistered();
  const uint8_t before[3] = {curpalette[0], curpalette[1], curpalette[2]};
  EVENT_handle(nr, nullptr);
  EVENT_handle(0x4001, nullptr);  // a built-in number without an action
  EXPECT_EQ(curpalette[0], before[0]);
  EXPECT_EQ(curpalette[1], before[1]);
  EXPECT_EQ(curpalette[2], before[2]);
}

TEST_F(Events, TheFlashEventStepsColourZeroOnly) {
  uint8_t before[768];
  std::copy(curpalette, curpalette + 768, before);
  EVENT_handle(0x40FF, nullptr);
  // Each component has its own step and wraps as a byte: a blue of 200 becomes 350 - 256 = 94.
  EXPECT_EQ(curpalette[0], uint8_t(before[0] + 5));
  EXPECT_EQ(curpalette[1], uint8_t(before[1] + 50));
  EXPECT_EQ(curpalette[2], uint8_t(before[2] + 150));
  EXPECT_TRUE(std::equal(curpalette + 3, curpalette + 768, before + 3));
}

TEST_F(Events, RaisingNoneOrAFreeEntryEndsTheProgram) {
  EXPECT_EXIT(withConsoleOnStderr([] { EVENT_handle(EVENT_NONE, nullptr); }), testing::ExitedWithCode(1),
              "EVENT_handle\\(\\): eventnr == EVENT_NONE\n");
  // SetUp has emptied the table, so 7 is a valid number without a registered event.
  EXPECT_EXIT(withConsoleOnStderr([] { EVENT_handle(7, nullptr); }), testing::ExitedWithCode(1),
              "EVENT_handle\\(\\): event\\[7\\]\\.type == EVENT_NONE\n");
}

TEST_F(Events, NumbersPastTheTableEndTheProgramWithoutLookingBeyondIt) {
  // 200 is the first number past the table. 0x8123 is negative as an int16_t, -32477, hence the
  // optional minus sign in the pattern.
  for (int16_t nr : {int16_t(200), int16_t(0x3FFF), int16_t(0x8123)})
    EXPECT_EXIT(withConsoleOnStderr([nr] { EVENT_handle(nr, nullptr); }), testing::ExitedWithCode(1),
                "EVENT_handle\\(\\): eventnr -?[0-9]+ has no event entry\n")
        << nr;
}

}  // namespace

namespace {

struct Rgb {
  int r, g, b;
};
Rgb dacColourZero() {
  // Writing 0x3C7 selects the colour to read. Each read of 0x3C9 then gives the next component, so
  // red, green and blue must be read in this order.
  pc::outp(0x3C7, 0);
  Rgb c;
  c.r = pc::inp(0x3C9);
  c.g = pc::inp(0x3C9);
  c.b = pc::inp(0x3C9);
  return c;
}

TEST(FlashColour, WritesColourZeroWithTheSteppedByte) {
  // The byte grows by 5, 39 and 112 before the three components; the DAC
  // keeps six bits of each.
  flashColour();
  // Where the byte stood before is not known, so red is not checked after the first flash. From 0
  // it would go 5, 44, 156, and the DAC would hold 5, 44 and 156 & 63 = 28.
  const Rgb a = dacColourZero();
  EXPECT_EQ(a.g, (a.r + 39) & 63);
  EXPECT_EQ(a.b, (a.g + 112) & 63);
  flashColour();
  const Rgb b = dacColourZero();
  // The second flash goes on from the byte that made the last blue. Byte overflow does not disturb
  // the check, since 256 is a multiple of 64.
  EXPECT_EQ(b.r, (a.b + 5) & 63);
  EXPECT_EQ(b.g, (b.r + 39) & 63);
  EXPECT_EQ(b.b, (b.g + 112) & 63);
  // Colour 1 is left alone.
  pc::outp(0x3C8, 1);
  // Gives colour 1 a known value, so that a flash writing past colour 0 would show.
  for (int i = 0; i < 3; ++i) pc::outp(0x3C9, 7);
  flashColour();
  pc::outp(0x3C7, 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(pc::inp(0x3C9), 7);
}

}  // namespace
