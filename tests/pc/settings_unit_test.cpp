// The port's settings and the input script's lines.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/script.h"

namespace {

std::map<std::string, std::string> env;
const char* fakeEnv(const char* name) {
  auto it = env.find(name);
  return it == env.end() ? nullptr : it->second.c_str();
}

TEST(Settings, GoodAndBadValues) {
  struct Case {
    std::map<std::string, std::string> vars;
    bool ok;
    std::string message;  // part of the error
  };
  const std::vector<Case> cases = {
      {{}, true, ""},
      {{{"FUSEBRAT_DISPLAY", "headless"}}, true, ""},
      {{{"FUSEBRAT_DISPLAY", "vnc"}}, false, "FUSEBRAT_DISPLAY must be sdl or headless"},
      {{{"FUSEBRAT_SCALE", "4"}}, true, ""},
      {{{"FUSEBRAT_SCALE", "0"}}, false, "FUSEBRAT_SCALE"},
      {{{"FUSEBRAT_SCALE", "3x"}}, false, "FUSEBRAT_SCALE"},
      {{{"FUSEBRAT_FULLSCREEN", "yes"}}, false, "FUSEBRAT_FULLSCREEN must be 0 or 1"},
      {{{"FUSEBRAT_SHOTS", "/tmp/x"}, {"FUSEBRAT_SHOT_FRAMES", "9, 3,3"}}, true, ""},
      {{{"FUSEBRAT_SHOT_FRAMES", "3"}}, false, "needs FUSEBRAT_SHOTS"},
      {{{"FUSEBRAT_SHOTS", "/tmp/x"}, {"FUSEBRAT_SHOT_FRAMES", "3,,a"}}, false, "comma list"},
      {{{"FUSEBRAT_MAX_FRAMES", "0"}}, false, "FUSEBRAT_MAX_FRAMES"},
      {{{"FUSEBRAT_MAX_FRAMES", "99999999999999999999999"}}, false, "FUSEBRAT_MAX_FRAMES"},
      {{{"FUSEBRAT_IPX", "0"}}, true, ""},
      {{{"FUSEBRAT_IPX", "off"}}, false, "FUSEBRAT_IPX must be 0"},
      {{{"FUSEBRAT_NET_BROADCAST", "192.168.1.255"}}, true, ""},
      {{{"FUSEBRAT_NET_BROADCAST", "255.255.255.255"}}, false, "FUSEBRAT_NET_BROADCAST"},
      {{{"FUSEBRAT_NET_BROADCAST", "224.0.0.1"}}, false, "not multicast"},
      {{{"FUSEBRAT_NET_BROADCAST", "0.0.0.0"}}, false, "FUSEBRAT_NET_BROADCAST"},
      {{{"FUSEBRAT_NET_BROADCAST", "lan"}}, false, "FUSEBRAT_NET_BROADCAST"},
      {{{"FUSEBRAT_NET_PORT", "30000"}}, true, ""},
      {{{"FUSEBRAT_NET_PORT", "80"}}, false, "FUSEBRAT_NET_PORT must be a UDP port from 1024"},
      {{{"FUSEBRAT_NET_PORT", "65536"}}, false, "FUSEBRAT_NET_PORT"},
  };
  for (const Case& c : cases) {
    env = c.vars;
    pc::Settings s;
    std::string error;
    EXPECT_EQ(pc::readSettings(s, error, fakeEnv), c.ok) << error;
    if (!c.ok) {
      EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
  }
  env = {{"FUSEBRAT_DISPLAY", "headless"}, {"FUSEBRAT_SHOTS", "/tmp/x"}, {"FUSEBRAT_SHOT_FRAMES", "9, 3,3"}};
  pc::Settings s;
  std::string error;
  ASSERT_TRUE(pc::readSettings(s, error, fakeEnv));
  EXPECT_EQ(s.shotframes, (std::vector<uint64_t>{3, 9}));
  EXPECT_EQ(s.maxframes, pc::HEADLESS_MAX_FRAMES) << "headless runs are bounded by default";
  // The network's defaults: a driver, broadcasts to this machine only, the
  // game's socket on UDP port 0x456A.
  EXPECT_TRUE(s.ipx);
  EXPECT_EQ(s.netbroadcast, 0x7FFFFFFFu);
  EXPECT_EQ(s.netport, 0x456A);
  env = {{"FUSEBRAT_IPX", "0"}, {"FUSEBRAT_NET_BROADCAST", "10.1.2.255"}, {"FUSEBRAT_NET_PORT", "30000"}};
  ASSERT_TRUE(pc::readSettings(s, error, fakeEnv));
  EXPECT_FALSE(s.ipx);
  EXPECT_EQ(s.netbroadcast, 0x0A0102FFu);
  EXPECT_EQ(s.netport, 30000);
}

TEST(Script, LinesAndErrors) {
  std::vector<pc::ScriptEvent> events;
  std::string error;
  ASSERT_TRUE(pc::parseScript("# comment\n\n  10 tap  left   ctrl # held\n5 move 10 -3\n5 press right\n"
                              "7 down 0xCB\n",
                              events, error))
      << error;
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0].frame, 5u);  // sorted by frame, same frame in line order
  EXPECT_EQ(events[0].action, pc::ScriptEvent::Action::move);
  EXPECT_EQ(events[0].y, -3);
  EXPECT_EQ(events[1].action, pc::ScriptEvent::Action::press);
  EXPECT_EQ(events[1].button, 1);
  EXPECT_EQ(events[2].key, 0xCB);
  EXPECT_EQ(events[3].key, 0x1D);
  EXPECT_EQ(events[3].frame, 10u);
  EXPECT_EQ(events[4].action, pc::ScriptEvent::Action::up);
  EXPECT_EQ(events[4].frame, 11u) << "a tap lets go one frame later";

  const std::vector<std::pair<std::string, std::string>> bad = {
      {"x tap A", "line 1: the frame number"},
      {"\n3", "line 2: an action"},
      {"3 jump A", "unknown action \"jump\""},
      {"3 tap", "the key is missing"},
      {"3 tap Hyper", "unknown key \"Hyper\""},
      {"3 tap 0x80", "unknown key"},
      {"3 move 1", "move needs two whole numbers"},
      {"3 press middle", "press needs left or right"},
  };
  for (const auto& [text, message] : bad) {
    EXPECT_FALSE(pc::parseScript(text, events, error)) << text;
    EXPECT_NE(error.find(message), std::string::npos) << text << " -> " << error;
    EXPECT_TRUE(events.empty());
  }
}

TEST(Script, ScancodeBytesOfPlainAndExtendedKeys) {
  struct Case {
    const char* name;
    uint8_t make[2];
    int n;
  };
  const Case cases[] = {{"Left Ctrl", {0x1D}, 1}, {"Right Ctrl", {0xE0, 0x1D}, 2}, {"Left Alt", {0x38}, 1},
                        {"Right Alt", {0xE0, 0x38}, 2}, {"Keypad 8", {0x48}, 1}, {"Up", {0xE0, 0x48}, 2},
                        {"F12", {0x58}, 1}, {"Equals", {0x0D}, 1}};
  for (const Case& c : cases) {
    const int code = pc::keyByName(c.name);
    ASSERT_GE(code, 0) << c.name;
    uint8_t out[2];
    ASSERT_EQ(pc::scancodeBytes(uint8_t(code), true, out), c.n) << c.name;
    for (int i = 0; i < c.n; ++i) EXPECT_EQ(out[i], c.make[i]) << c.name;
    ASSERT_EQ(pc::scancodeBytes(uint8_t(code), false, out), c.n);
    EXPECT_EQ(out[c.n - 1], c.make[c.n - 1] | 0x80) << c.name << ": the break code";
  }
}

}  // namespace
