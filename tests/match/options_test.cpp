// The match options as the small record another station gets: what goes in
// comes out, and a record of another version or out of range is refused.
#include <gtest/gtest.h>

#include <cstring>

#include "game/match/options.h"

namespace {

MATCHOPTIONS sample() {
  MATCHOPTIONS o = MATCH_defaultOptions();
  o.rules = RULES_CLASSIC;
  o.wins = 7;
  o.time = 599;
  o.start = START_BOOSTED;
  o.dark = 0;
  o.seed = 0xDEADBEEF;
  o.nrofslots = 3;
  return o;
}

TEST(MatchRecord, WhatGoesInComesOut) {
  uint8_t record[MATCH_RECORDSIZE];
  MATCH_encodeOptions(sample(), record);
  MATCHOPTIONS o = MATCH_defaultOptions();
  o.slots[0] = MATCHSLOT{SLOT_PAD4, BOT_NORMAL};  // a station's own slots stay
  ASSERT_TRUE(MATCH_decodeOptions(record, o));
  EXPECT_EQ(o.rules, RULES_CLASSIC);
  EXPECT_EQ(o.wins, 7);
  EXPECT_EQ(o.time, 599);
  EXPECT_EQ(o.start, START_BOOSTED);
  EXPECT_EQ(o.dark, 0);
  EXPECT_EQ(o.seed, 0xDEADBEEFu);
  EXPECT_EQ(o.slots[0].kind, SLOT_PAD4);
}

TEST(MatchRecord, ABadRecordChangesNothing) {
  struct Damage {
    int at;
    uint8_t value;
  };
  // version, rules, wins (0, 10), start, dark, time (29, 601), slots (0, 5)
  const Damage cases[] = {{0, 2}, {1, 2}, {2, 0}, {2, 10}, {3, 2}, {4, 2}, {5, 29}, {5, 0x59}, {11, 0}, {11, 5}};
  for (const Damage& d : cases) {
    uint8_t record[MATCH_RECORDSIZE];
    MATCH_encodeOptions(sample(), record);
    record[d.at] = d.value;
    if (d.at == 5) record[6] = d.value == 0x59 ? 2 : 0;  // 29, or 0x259 = 601
    MATCHOPTIONS o = MATCH_defaultOptions();
    const MATCHOPTIONS before = o;
    EXPECT_FALSE(MATCH_decodeOptions(record, o)) << "byte " << d.at << " = " << int(d.value);
    EXPECT_EQ(std::memcmp(&o, &before, sizeof o), 0);
  }
}

TEST(MatchSlots, NamesAndControlSets) {
  MATCHOPTIONS o = MATCH_defaultOptions();
  std::string why;
  ASSERT_TRUE(MATCH_parseSlotList("keys2,off,pad3,pad4", false, o, why)) << why;
  EXPECT_EQ(MATCH_slotList(o), "keys2,off,pad3,pad4");
  EXPECT_EQ(MATCH_controlSetOf(o.slots[0].kind), 1);
  EXPECT_EQ(MATCH_controlSetOf(o.slots[1].kind), -1);
  EXPECT_EQ(MATCH_controlSetOf(o.slots[2].kind), 2);
  EXPECT_EQ(MATCH_controlSetOf(o.slots[3].kind), 3);
  EXPECT_EQ(MATCH_playerCount(o), 3);
  // A recording of a network game names the other stations' players "net".
  EXPECT_FALSE(MATCH_parseSlotList("keys1,net", false, o, why));
  ASSERT_TRUE(MATCH_parseSlotList("net,keys1", true, o, why)) << why;
  EXPECT_EQ(o.slots[0].kind, SLOT_REMOTE);
  EXPECT_EQ(MATCH_slotList(o), "net,keys1");
}

TEST(MatchSlots, ComputerPlayersAtTheirLevels) {
  MATCHOPTIONS o = MATCH_defaultOptions();
  std::string why;
  ASSERT_TRUE(MATCH_parseSlotList("bot:easy,bot,bot:hard,bot:normal", false, o, why)) << why;
  const uint8_t levels[4] = {BOT_EASY, BOT_NORMAL, BOT_HARD, BOT_NORMAL};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(o.slots[i].kind, SLOT_BOT) << i;
    EXPECT_EQ(o.slots[i].level, levels[i]) << i;
    EXPECT_EQ(MATCH_controlSetOf(o.slots[i].kind), -1) << "a bot reads no keys";
  }
  EXPECT_EQ(MATCH_slotList(o), "bot:easy,bot,bot:hard,bot");
  EXPECT_EQ(MATCH_playerCount(o), 4);
  // A bot and a player at the keys together.
  ASSERT_TRUE(MATCH_parseSlotList("keys1,bot", false, o, why)) << why;
  EXPECT_EQ(MATCH_playerCount(o), 2);
}

}  // namespace
