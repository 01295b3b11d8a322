// Recordings: what is written reads back tick for tick, and a damaged or
// foreign file is refused with the line that is wrong.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "game/match/record.h"

namespace {

// The test process's own: suites of two builds may run at once.
std::string tempPath(const char* name) { return testing::TempDir() + std::to_string(getpid()) + "-" + name; }

// A file that cannot be opened gives an empty string, so the caller's search in the text fails and
// shows it.
std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Recording, ReadsBackTickForTick) {
  const std::string path = tempPath("fusebrat-record-test.txt");
  std::string error;
  ASSERT_TRUE(RECORD_open(path, error)) << error;
  MATCHOPTIONS o = MATCH_defaultOptions();
  std::string why;
  // The "off" slot in the middle still has its own input column, which is why each tick below
  // carries three inputs.
  ASSERT_TRUE(MATCH_parseSlotList("keys1,off,pad3", false, o, why));
  o.seed = 77;
  o.wins = 2;
  // The calls go open, begin, one tick call per tick, finish.
  RECORD_begin(o);
  // ticks 1..6: inputs change at 2 and 5, a pause command at 4
  struct TICK {
    // One input byte per slot, in slot order.
    uint8_t command, inputs[3];
  };
  const TICK ticks[6] = {{0, {0, 0, 0}},    {0, {0x08, 0, 0x11}}, {0, {0x08, 0, 0x11}},
                         {MCMD_PAUSE, {0x08, 0, 0x11}}, {0, {0, 0, 0x02}}, {0, {0, 0, 0x02}}};
  for (const TICK& t : ticks) RECORD_tick(t.command, t.inputs, 3);
  // true marks a match left by Escape: it puts "escape" on the end line and comes back as
  // REPLAY_escaped.
  ASSERT_TRUE(RECORD_finish(true));
  // Tick 1 has a line though all is zero. Tick 3 repeats tick 2 and has none; tick 4 has one for
  // its command alone, 20 in hex. Tick 6 repeats tick 5, so only "end 6" keeps the length.
  const std::string text = readFile(path);
  // Only the ticks where something changed have a line.
  EXPECT_NE(text.find("\n1 00 00 00 00\n2 00 08 00 11\n4 20 08 00 11\n5 00 00 00 02\nend 6 escape\n"),
            std::string::npos)
      << text;

  MATCHOPTIONS back;
  ASSERT_TRUE(REPLAY_load(path, back, error)) << error;
  EXPECT_EQ(MATCH_slotList(back), "keys1,off,pad3");
  EXPECT_EQ(back.seed, 77u);
  EXPECT_EQ(back.wins, 2);
  EXPECT_TRUE(REPLAY_escaped());
  // Comes from the end line, as the last tick line is for tick 5.
  EXPECT_EQ(REPLAY_length(), 6u);
  for (const TICK& t : ticks) {
    // Each call moves one tick on, before the command and inputs are read. At ticks 3 and 6, which
    // have no line, the values of the tick before must hold.
    ASSERT_TRUE(REPLAY_nextTick());
    EXPECT_EQ(REPLAY_command(), t.command);
    for (int16_t i = 0; i < 3; ++i) EXPECT_EQ(REPLAY_input(i), t.inputs[i]);
  }
  // A seventh tick does not exist: the replay stops instead of repeating the last inputs.
  EXPECT_FALSE(REPLAY_nextTick());
  std::remove(path.c_str());
}

// text is either a whole file or just the lines after a good head; says is a part of the message
// wanted.
struct Damaged {
  const char* text;
  const char* says;
};

TEST(Recording, ADamagedFileIsRefusedWithItsLine) {
  const std::string head = "fusebrat record 1\noptions players=keys1,keys2 rules=match wins=3 time=150 "
                           "start=standard dark=on seed=5\n";
  const Damaged cases[] = {
      {"", "line 1: the file is empty"},
      {"P3\n# a picture\n", "line 1: not a fusebrat recording"},
      {"fusebrat record 2\n", "line 1: a recording of another version"},
      {"fusebrat record 1\n1 00 00 00\n", "line 2: expected the options line"},
      {"fusebrat record 1\noptions players=keys1,keys2 wins=11 seed=1\n", "line 2: bad option \"wins=11\""},
      {"fusebrat record 1\noptions wins=3 seed=1\n", "line 2: the options line lacks players="},
      {"fusebrat record 1\noptions players=keys1,keys1 seed=1\n", "line 2: players: keys1 twice"},
      {"fusebrat record 1\noptions players=keys1,off rules=match seed=1\n",
       "line 2: players: a match needs at least two players"},
      {"fusebrat record 1\noptions players=keys1,keys2 seed=1 seed=2\n", "line 2: seed= twice"},
      {"1 00 00 00 00\n", "line 3: expected the tick, the command and 2 inputs, not 5 words"},
      {"1 00 00\n", "not 3 words"},
      {"1 00 0g 00\n", "line 3: expected an input as two hex digits, not \"0g\""},
      {"1 100 00 00\n", "line 3: expected a command as two hex digits"},
      {"x 00 00 00\n", "line 3: expected a tick number, not \"x\""},
      {"0 00 00 00\n", "line 3: expected a tick number, not \"0\""},
      {"5 00 00 00\n5 00 01 00\n", "line 4: tick 5 does not come after tick 5"},
      {"5 00 00 00\n", "line 4: the file ends without its end line"},
      {"5 00 00 00\nend 4\n", "line 4: the end tick 4 comes before"},
      {"5 00 00 00\nend 9 later\n", "line 4: expected end TICK [escape]"},
      {"5 00 00 00\nend 9\n6 00 00 00\n", "line 5: more after the end line"},
  };
  for (const Damaged& c : cases) {
    const std::string text = std::string(c.text).starts_with("fusebrat") || std::string(c.text).starts_with("P3") ||
                                     std::string(c.text).empty()
                                 ? c.text
                                 : head + c.text;
    MATCHOPTIONS o = MATCH_defaultOptions();
    std::string error;
    // The text is parsed from memory; "r.txt" serves only as the name in the message.
    EXPECT_FALSE(REPLAY_parse(text, "r.txt", o, error)) << c.says;
    EXPECT_TRUE(error.starts_with("replay file r.txt, line ")) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << "message: " << error << "\nwanted: " << c.says;
  }
}

TEST(Recording, AMissingFileIsNamed) {
  MATCHOPTIONS o;
  std::string error;
  // A file that cannot be opened is refused with the system's reason and no line number.
  EXPECT_FALSE(REPLAY_load("/nonexistent/fusebrat.rec", o, error));
  EXPECT_NE(error.find("replay file /nonexistent/fusebrat.rec: No such file"), std::string::npos) << error;
  // The folder is missing too, so the file cannot be created. The message names the option,
  // --record, with the path.
  EXPECT_FALSE(RECORD_open("/nonexistent/folder/x.rec", error));
  EXPECT_NE(error.find("--record /nonexistent/folder/x.rec"), std::string::npos) << error;
}

}  // namespace
