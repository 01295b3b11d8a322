// The pieces a network game's map travels in: the record comes back whole
// from pieces in any order and any number of copies; a piece damaged on the
// way is refused and its good copy taken; a record whose pieces do not give
// its checksum, or that the map rules refuse, is refused with the reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "game/maps/map.h"
#include "game/net/mapsend.h"

namespace {

using PAYLOAD = std::vector<uint8_t>;

// A map of its own: the classic one renamed, a cell and an item changed.
MAPDATA sample() {
  MAPDATA m = MAP_builtin();
  std::memset(m.name, 0, sizeof m.name);
  std::strcpy(m.name, "Sample");
  m.tiles[4 * MAP_COLUMNS + 5] = 0;
  m.items[0].itemtype = 3;
  return m;
}

PAYLOAD chunk(const MAPDATA& map, int index) {
  PAYLOAD p(IPX_PAYLOADSIZE);
  MAPSEND_makeChunk(map, index, p.data());
  return p;
}

std::vector<PAYLOAD> chunks(const MAPDATA& map) {
  std::vector<PAYLOAD> all;
  for (int i = 0; i < MAPSEND_chunkCount(); ++i) all.push_back(chunk(map, i));
  return all;
}

TEST(MapSend, TheRecordComesBackWholeFromPiecesInAnyOrderAndAnyNumberOfCopies) {
  const MAPDATA map = sample();
  // The record in pieces of 36 bytes: 726 bytes take 21.
  EXPECT_EQ(MAPSEND_chunkCount(), int((sizeof(MAPDATA) + MAPSEND_CHUNKDATA - 1) / MAPSEND_CHUNKDATA));
  std::vector<PAYLOAD> sent = chunks(map);
  const std::vector<PAYLOAD> again = chunks(map);
  sent.insert(sent.end(), again.begin(), again.begin() + 7);
  std::shuffle(sent.begin(), sent.end(), std::mt19937(4));
  MAPREADER reader;
  MAPSEND_startReading(reader);
  int fresh = 0, held = 0;
  for (const PAYLOAD& p : sent) {
    EXPECT_FALSE(MAPSEND_complete(reader) && fresh < MAPSEND_chunkCount());
    const MAPTAKE t = MAPSEND_take(reader, p.data());
    fresh += t == MAPTAKE_NEW;
    held += t == MAPTAKE_HELD;
  }
  EXPECT_EQ(fresh, MAPSEND_chunkCount());
  EXPECT_EQ(held, 7);
  EXPECT_EQ(reader.damaged, 0);
  ASSERT_TRUE(MAPSEND_complete(reader));
  MAPDATA got = MAP_blank();
  const MAPVERDICT v = MAPSEND_judge(reader, got);
  EXPECT_EQ(v.refusal, MAPREFUSAL_NONE) << v.why;
  EXPECT_EQ(std::memcmp(&got, &map, sizeof map), 0);
  EXPECT_EQ(reader.checksum, MAPSEND_checksum(map));
}

TEST(MapSend, APieceDamagedOnTheWayIsRefusedAndItsGoodCopyTaken) {
  const MAPDATA map = sample();
  // A byte turned in each part of a piece: its own check tells every one.
  struct Case {
    const char* what;
    size_t offset;
  };
  const Case cases[] = {
      {"magic", 0},           {"index", offsetof(MAPCHUNK, index)}, {"count", offsetof(MAPCHUNK, count)},
      {"checksum", offsetof(MAPCHUNK, checksum) + 2}, {"check", offsetof(MAPCHUNK, check)},
      {"first data byte", offsetof(MAPCHUNK, data)},  {"last data byte", IPX_PAYLOADSIZE - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MAPREADER reader;
    MAPSEND_startReading(reader);
    ASSERT_EQ(MAPSEND_take(reader, chunk(map, 0).data()), MAPTAKE_NEW);
    PAYLOAD bad = chunk(map, 3);
    bad[c.offset] ^= 0x10;
    EXPECT_EQ(MAPSEND_take(reader, bad.data()), MAPTAKE_DAMAGED);
    EXPECT_EQ(reader.damaged, 1);
    EXPECT_EQ(MAPSEND_held(reader), 1) << "nothing of it taken";
    EXPECT_EQ(MAPSEND_take(reader, chunk(map, 3).data()), MAPTAKE_NEW);
  }
}

TEST(MapSend, PiecesOfAnotherRecordOrOutsideTheRecordAreRefused) {
  const MAPDATA map = sample();
  MAPDATA other = map;
  other.walker.x = 112;
  MAPREADER reader;
  MAPSEND_startReading(reader);
  ASSERT_EQ(MAPSEND_take(reader, chunk(map, 0).data()), MAPTAKE_NEW);
  // Whole and checked, but of another record: the first piece decides.
  EXPECT_EQ(MAPSEND_take(reader, chunk(other, 1).data()), MAPTAKE_DAMAGED);
  // An index past the record, with its own check made to hold.
  PAYLOAD past = chunk(map, 1);
  past[offsetof(MAPCHUNK, index)] = uint8_t(MAPSEND_chunkCount());
  const uint32_t check = MAPSEND_chunkCheck(past.data());
  std::memcpy(past.data() + MAPSEND_CHECKOFFSET, &check, 4);
  EXPECT_EQ(MAPSEND_take(reader, past.data()), MAPTAKE_DAMAGED);
  EXPECT_EQ(reader.damaged, 2);
  EXPECT_EQ(MAPSEND_held(reader), 1);
}

TEST(MapSend, PiecesThatDoNotGiveTheRecordsChecksumAreRefusedAndNothingIsApplied) {
  // A piece changed with its own check made to hold (no damage on the way
  // does that): only the checksum of the whole record tells.
  const MAPDATA map = sample();
  std::vector<PAYLOAD> sent = chunks(map);
  sent[5][offsetof(MAPCHUNK, data) + 2] ^= 0x01;
  const uint32_t check = MAPSEND_chunkCheck(sent[5].data());
  std::memcpy(sent[5].data() + MAPSEND_CHECKOFFSET, &check, 4);
  MAPREADER reader;
  MAPSEND_startReading(reader);
  for (const PAYLOAD& p : sent) EXPECT_EQ(MAPSEND_take(reader, p.data()), MAPTAKE_NEW);
  ASSERT_TRUE(MAPSEND_complete(reader));
  const MAPDATA before = MAP_blank();
  MAPDATA got = before;
  const MAPVERDICT v = MAPSEND_judge(reader, got);
  EXPECT_EQ(v.refusal, MAPREFUSAL_CHECKSUM);
  EXPECT_NE(std::string(v.why).find("not the " + [&] {
    char h[9];
    std::snprintf(h, sizeof h, "%08x", unsigned(MAPSEND_checksum(map)));
    return std::string(h);
  }() + " it was sent with"), std::string::npos) << v.why;
  EXPECT_EQ(std::memcmp(&got, &before, sizeof got), 0) << "the map is left as it was";
}

TEST(MapSend, ARecordTheMapRulesRefuseIsRefusedWithWhereAndWhy) {
  struct Case {
    const char* what;
    void (*damage)(MAPDATA&);
    std::string line;  // what the other stations print
    std::string why;   // the first fault as MAP_check says it
  };
  const Case cases[] = {
      {"a start on a wall", [](MAPDATA& m) { m.players[0] = {0, 28}; },
       "the map rules refuse it (player 1's start)", "player 1's start (0,28) stands on a raised cell"},
      {"a hole in the edge", [](MAPDATA& m) { m.tiles[17 * MAP_COLUMNS + 4] = 0; },
       "the map rules refuse it (row 17 of its tiles)", "row 17, column 4: the arena's edge needs an unbreakable wall"},
      {"an item of no kind", [](MAPDATA& m) { m.items[2].itemtype = 9; },
       "the map rules refuse it (item 3)", "item 3: type 9 is not an item"},
      {"a name not cleared after its end", [](MAPDATA& m) { m.name[40] = 'x'; },
       "the map rules refuse it (its name)", "the name's record is not cleared after its end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MAPDATA bad = sample();
    c.damage(bad);
    MAPREADER reader;
    MAPSEND_startReading(reader);
    for (const PAYLOAD& p : chunks(bad)) MAPSEND_take(reader, p.data());
    MAPDATA got = MAP_blank();
    const MAPVERDICT v = MAPSEND_judge(reader, got);
    ASSERT_EQ(v.refusal, MAPREFUSAL_RULES);
    EXPECT_NE(std::string(v.why).find(c.why), std::string::npos) << v.why;
    char line[120];
    MAPSEND_describe(v.refusal, v.part, v.index, line, sizeof line);
    EXPECT_EQ(line, c.line);
    // The sender judges its own record alike.
    EXPECT_EQ(MAPSEND_judgeRecord(bad).refusal, MAPREFUSAL_RULES);
  }
  EXPECT_EQ(MAPSEND_judgeRecord(sample()).refusal, MAPREFUSAL_NONE);
}

TEST(MapSend, ARecordWithManyFaultsListsAsManyAsFitAndStaysATerminatedText) {
  MAPDATA bad = sample();
  for (int q = 0; q < MAP_COLUMNS; ++q) bad.tiles[MAP_COLUMNS + q] = 0;  // the whole top edge
  const MAPVERDICT v = MAPSEND_judgeRecord(bad);
  ASSERT_EQ(v.refusal, MAPREFUSAL_RULES);
  const size_t n = strnlen(v.why, sizeof v.why);
  ASSERT_LT(n, sizeof v.why);
  EXPECT_GT(n, 200u);
  EXPECT_TRUE(std::string(v.why).starts_with("row 1, column 0: ")) << v.why;
}

}  // namespace
