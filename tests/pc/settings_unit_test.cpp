// The port's settings and the input script's lines.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/padseat.h"
#include "pc/script.h"

namespace {

// Setting values go in through a made-up environment, through text and through scratch files, and
// the tests check either the resulting Settings or the words of the refusal. This map is that
// environment: readSettings asks fakeEnv, and fakeEnv looks here, so a test assigns env as a whole
// before a call and nothing of the last case remains. Input scripts, the seating of game
// controllers and the rewriting of the settings file are checked the same way, mostly by tables
// whose rows hold an input and what must come of it.
std::map<std::string, std::string> env;
// An absent name gives a null pointer, as getenv does, while a name set to nothing would give an
// empty string. The pointer leads into env and holds until env is next assigned.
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
  // Some edges: 65536 is one past the largest 16-bit port, the row of nines is beyond 64 bits, and
  // /dev/null exists but is not a folder.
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
      {{{"FUSEBRAT_PRESENTER", "surface"}}, true, ""},
      {{{"FUSEBRAT_PRESENTER", "gpu"}}, false, "FUSEBRAT_PRESENTER must be auto, renderer or surface"},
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
      {{{"FUSEBRAT_DATA", "/tmp"}}, true, ""},
      {{{"FUSEBRAT_DATA", "/nonexistent-fusebrat-data"}}, false,
       "FUSEBRAT_DATA must name the folder of the data files, not \"/nonexistent-fusebrat-data\""},
      {{{"FUSEBRAT_DATA", "/dev/null"}}, false, "FUSEBRAT_DATA must name the folder"},
  };
  for (const Case& c : cases) {
    // The whole map is replaced, so a variable from the case before cannot decide this one.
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
  // The list "9, 3,3" comes out sorted, without its blank and with the repeated 3 once.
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
  // The bytes are 10, 1, 2 and 255, that is 0A 01 02 FF. The checks also show that the second read
  // into the same Settings replaces the defaults checked above.
  EXPECT_EQ(s.netbroadcast, 0x0A0102FFu);
  EXPECT_EQ(s.netport, 30000);
}

TEST(Script, WheelNotches) {
  std::vector<pc::ScriptEvent> events;
  std::string error;
  ASSERT_TRUE(pc::parseScript("4 wheel down\n5 wheel up 3\n", events, error)) << error;
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].action, pc::ScriptEvent::Action::wheel);
  // Down counts as positive and a missing count means one notch; "up 3" on the next line becomes
  // -3.
  EXPECT_EQ(events[0].y, 1);
  EXPECT_EQ(events[1].y, -3);
}

TEST(Script, LinesAndErrors) {
  std::vector<pc::ScriptEvent> events;
  std::string error;
  // The lines are out of order on purpose for the sorting checks below. The first also has extra
  // blanks, a key name in lower case and a comment after the key.
  ASSERT_TRUE(pc::parseScript("# comment\n\n  10 tap  left   ctrl # held\n5 move 10 -3\n5 press right\n"
                              "7 down 0xCB\n12 close\n",
                              events, error))
      << error;
  // Five lines make six events, since the tap becomes a down and an up: move and press at frame 5,
  // down at 7, the tap at 10 and 11, close at 12.
  ASSERT_EQ(events.size(), 6u);
  EXPECT_EQ(events[5].action, pc::ScriptEvent::Action::close);
  EXPECT_EQ(events[5].frame, 12u);
  EXPECT_EQ(events[0].frame, 5u);  // sorted by frame, same frame in line order
  EXPECT_EQ(events[0].action, pc::ScriptEvent::Action::move);
  EXPECT_EQ(events[0].y, -3);
  EXPECT_EQ(events[1].action, pc::ScriptEvent::Action::press);
  // Buttons count from 0, so right is 1.
  EXPECT_EQ(events[1].button, 1);
  EXPECT_EQ(events[2].key, 0xCB);
  // The words "left   ctrl" still find the key Left Ctrl, code 0x1D: neither case nor the number
  // of blanks matters.
  EXPECT_EQ(events[3].key, 0x1D);
  EXPECT_EQ(events[3].frame, 10u);
  EXPECT_EQ(events[4].action, pc::ScriptEvent::Action::up);
  EXPECT_EQ(events[4].frame, 11u) << "a tap lets go one frame later";

  // The largest frame, 18446744073709551614, is one below the 64-bit maximum, so the release of a
  // tap there, one frame later, still has a number. The escape byte in a key name is quoted back
  // as \x1b, and line numbers count empty lines.
  const std::vector<std::pair<std::string, std::string>> bad = {
      {"x tap A", "line 1: the frame number"},
      {"\n3", "line 2: an action"},
      {"3 jump A", "unknown action \"jump\""},
      {"3 close now", "close takes nothing after it, not \"now\""},
      {"3 tap", "the key is missing"},
      {"3 tap Hyper", "unknown key \"Hyper\""},
      {"3 tap 0x80", "unknown key"},
      {"3 move 1", "move needs two whole numbers"},
      {"3 press middle", "press needs left or right"},
      {"3 wheel left", "wheel needs up or down, not \"left\""},
      {"3 wheel down 0", "a count from 1 to 127"},
      {"3 wheel up 2 3", "a count from 1 to 127"},
      {"3 move 1 2x", "move needs two whole numbers X Y, not \"2x\""},
      {"99999999999999999999 tap Space",
       "line 1: the frame number \"99999999999999999999\" is too large (at most 18446744073709551614)"},
      {"18446744073709551615 tap Space", "is too large"},
      {"3 move 40000 2", "line 1: move: \"40000\" is too large (from -32767 to 32767)"},
      {"3 tap \x1b[2J", "line 1: unknown key \"\\x1b[2J\""},
      {"3 pad 5 tap a", "pad needs the pad's number, 1 to 4, not \"5\""},
      {"3 pad 1 push a", "pad 1 needs down, up or tap, not \"push\""},
      {"3 pad 1 tap z", "unknown pad button \"z\""},
      {"3 pad 1 plug", "pad 1 needs down, up or tap, not \"plug\""},
      {"3 controller 0 plug", "controller needs the controller's number, 1 to 4, not \"0\""},
      {"3 controller 2 push a", "controller 2 needs plug, unplug, down, up or tap, not \"push\""},
      {"3 controller 2 plug a", "controller 2 needs plug, unplug, down, up or tap"},
      {"3 controller 2 tap", "unknown pad button"},
  };
  for (const auto& [text, message] : bad) {
    EXPECT_FALSE(pc::parseScript(text, events, error)) << text;
    EXPECT_NE(error.find(message), std::string::npos) << text << " -> " << error;
    // On the first case events still holds the six from the good script, so this shows that a
    // refused script empties the list.
    EXPECT_TRUE(events.empty());
  }
}

// Game controllers: plugged in and out, and their buttons, which the pad
// order seats (pc/padseat.h) rather than naming a pad.
TEST(Script, ControllersPlugAndPress) {
  std::vector<pc::ScriptEvent> events;
  std::string error;
  ASSERT_TRUE(pc::parseScript("4 controller 3 plug\n5 controller 3 tap a\n9 controller 4 unplug\n", events, error))
      << error;
  // Three lines make four events, because the tap gives a down at frame 5 and an up after it.
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].action, pc::ScriptEvent::Action::plug);
  // Scripts number controllers from 1, events from 0: controller 3 is stored as 2.
  EXPECT_EQ(events[0].pad, 2);
  EXPECT_EQ(events[1].action, pc::ScriptEvent::Action::paddown);
  EXPECT_TRUE(events[1].controller);
  EXPECT_EQ(events[1].pad, 2);
  EXPECT_EQ(events[1].button, pc::PAD_A);
  EXPECT_EQ(events[2].action, pc::ScriptEvent::Action::padup);
  EXPECT_EQ(events[3].action, pc::ScriptEvent::Action::unplug);
  EXPECT_EQ(events[3].pad, 3);
  // The same vector is passed again and events[0] is now the pad line, so a parse replaces the old
  // events instead of adding to them.
  ASSERT_TRUE(pc::parseScript("5 pad 2 tap b\n", events, error)) << error;
  EXPECT_FALSE(events[0].controller) << "a pad line names its pad";
}

// Which pad each controller drives as the pad order changes: one keeps its
// pad while the pad stays in the order and no lower controller holds it; the
// others take the order's free pads, first free first, lowest controller
// first; one with none waits; one unplugged takes none.
TEST(PadSeats, ControllersKeepTheirPadsAndTakeTheFreeOnes) {
  // The two states without a pad get short names to keep the table narrow: W is plugged in but has
  // no pad, U is not plugged in.
  constexpr int8_t W = pc::SEAT_WAITING, U = pc::SEAT_UNPLUGGED;
  struct Case {
    const char* what;
    // The place in seats and after is the controller, and the value is its pad, counted from 0.
    // The order lists the pads in use, first choice first, and -1 fills the places it does not
    // need.
    std::array<int8_t, pc::MAX_PADS> order, seats, after;
  };
  // For example, with order {3, 2} and seats {0, 1} neither seat is in the order, so both
  // controllers give theirs up; the lower one then takes pad 3 and the next pad 2. In "back to the
  // menu" controller 2 keeps pad 2, and the others take 0, 1 and 3 around it.
  const Case cases[] = {
      {"plugged in: the game's two pads", {0, 1, -1, -1}, {W, W, W, U}, {0, 1, W, U}},
      {"the menu's four", {0, 1, 2, 3}, {0, 1, W, W}, {0, 1, 2, 3}},
      {"the match's pad 3 only: its controller keeps it", {2, -1, -1, -1}, {0, 1, 2, 3}, {W, W, 2, W}},
      {"pad 3 for one controller on pad 1", {2, -1, -1, -1}, {0, U, U, U}, {2, U, U, U}},
      {"players 1 and 2 as pads 4 and 3", {3, 2, -1, -1}, {0, 1, U, U}, {3, 2, U, U}},
      {"back to the menu", {0, 1, 2, 3}, {W, W, 2, W}, {0, 1, 2, 3}},
      {"a seat outside the order is taken away", {1, -1, -1, -1}, {3, U, U, U}, {1, U, U, U}},
      {"an empty order seats nobody", {-1, -1, -1, -1}, {0, W, U, 2}, {W, W, U, W}},
  };
  for (const Case& c : cases) {
    // seatControllers changes the seats in place, so it works on a copy of the table's row.
    std::array<int8_t, pc::MAX_PADS> seats = c.seats;
    pc::seatControllers(c.order, seats);
    EXPECT_EQ(seats, c.after) << c.what;
  }
}

TEST(Script, ScancodeBytesOfPlainAndExtendedKeys) {
  struct Case {
    const char* name;
    uint8_t make[2];
    int n;
  };
  // An extended key is the plain code with E0 before it. The key's own number marks this with its
  // top bit: Up is 0xC8 and sends E0 48, while Keypad 8 sends a bare 48.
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
    // A release has as many bytes as the press and differs in the top bit of the last one: Up is
    // E0 48 when pressed and E0 C8 when let go.
    EXPECT_EQ(out[c.n - 1], c.make[c.n - 1] | 0x80) << c.name << ": the break code";
  }
}

// The settings file: every setting, remapped keys and buttons, and the line
// and reason of a bad one.
TEST(SettingsFile, LinesAndErrors) {
  pc::Settings s;
  std::string error;
  // The text mixes the ways a line may be written: blanks around the equals sign or none, a
  // comment after the value, names in any case with several blanks, and a key given by its
  // hexadecimal code.
  ASSERT_TRUE(pc::parseSettings("# my settings\n\nscale = 4\nfullscreen=1\nscaling = integer  # square\n"
                                "gamepads = 0\nkey W = Up\nkey  left   ctrl = Space\nkey 0xCB = none\n"
                                "pad1 x = 1\npad2 Start = Keypad Enter\npad1 a = none\npad4 b = Space\n",
                                s, error))
      << error;
  EXPECT_EQ(s.window.scale, 4);
  EXPECT_TRUE(s.window.fullscreen);
  EXPECT_EQ(s.window.scaling, pc::Scaling::integer);
  EXPECT_FALSE(s.window.gamepads);
  // The map is indexed by the host key's code and holds the code the PC receives: 0x11 is W and
  // 0xC8 is Up. A value of 0 sends nothing, and a key without a line stands for itself.
  EXPECT_EQ(s.window.keymap[0x11], 0xC8) << "W sends Up";
  EXPECT_EQ(s.window.keymap[0x1D], 0x39) << "Left Ctrl sends Space";
  EXPECT_EQ(s.window.keymap[0xCB], 0) << "Left sends nothing";
  EXPECT_EQ(s.window.keymap[0xC8], 0xC8) << "the other keys stay";
  // The 1 in "pad1 x = 1" names the key 1, whose code is 0x02; it is not a number. Pads count from
  // 1 in the file and from 0 in the array.
  EXPECT_EQ(s.window.pads[0][pc::PAD_X], 0x02);
  EXPECT_EQ(s.window.pads[1][pc::PAD_START], 0x9C);
  EXPECT_EQ(s.window.pads[0][pc::PAD_A], 0);
  EXPECT_EQ(s.window.pads[1][pc::PAD_A], 0x9D) << "the other pad keeps its set";
  EXPECT_EQ(s.window.pads[3][pc::PAD_B], 0x39) << "fusebrat's fourth pad";
  EXPECT_EQ(s.window.pads[2][pc::PAD_A], 0x16) << "the third keeps control set 3's U";

  // Written by an editor that starts with a byte order mark, with Windows line ends.
  pc::Settings marked;
  // The three bytes EF BB BF would otherwise belong to the first setting's name, and the carriage
  // return to its value, where "2\r" is no whole number.
  ASSERT_TRUE(pc::parseSettings("\xEF\xBB\xBFscale = 2\r\nscaling = nearest\r\n", marked, error)) << error;
  EXPECT_EQ(marked.window.scale, 2);
  EXPECT_EQ(marked.window.scaling, pc::Scaling::nearest);

  const std::vector<std::pair<std::string, std::string>> bad = {
      {"scale 3", "line 1: expected NAME = VALUE"},
      {"\nscale = 17", "line 2: scale must be a whole number from 1 to 16"},
      {"scale =", "no value"},
      {"fullscreen = yes", "fullscreen must be 0 or 1"},
      {"scaling = smooth", "scaling must be sharp, nearest or integer"},
      {"volume = 3", "unknown setting \"volume\""},
      {"scale x = 3", "unknown setting \"scale x\""},
      {"key = Up", "key needs the host key"},
      {"key Hyper = Up", "unknown host key \"Hyper\""},
      {"key W = Jump", "unknown PC key \"Jump\""},
      {"pad5 a = Up", "unknown setting \"pad5 a\""},
      {"pad1 z = Up", "unknown pad button \"z\""},
      {"# fine\npad2 a = 0x80", "line 2: unknown PC key"},
  };
  for (const auto& [text, message] : bad) {
    pc::Settings t;
    EXPECT_FALSE(pc::parseSettings(text, t, error)) << text;
    EXPECT_NE(error.find(message), std::string::npos) << text << " -> " << error;
  }
}

// A value that cannot be shown as it is (a NUL ends a C string, an escape
// sequence moves the terminal's cursor, a broken UTF-8 sequence prints as
// garbage) is quoted back with escapes; the rest of the message stays.
TEST(SettingsFile, UnprintableBytesAreQuotedAsEscapes) {
  // The lengths 10 and 9 are needed because a string built from a bare literal would end at the
  // NUL. Literals such as "sh\xff" "arp" are split because a hexadecimal escape goes on as long as
  // hexadecimal digits follow, and the a would be taken into it.
  const std::vector<std::pair<std::string, std::string>> lines = {
      {std::string("\0scale = 3", 10), "line 1: unknown setting \"\\x00scale\" (settings: "},
      {std::string("scale = \0", 9), "line 1: scale must be a whole number from 1 to 16, not \"\\x00\""},
      {"scaling = \x1b[2Jsharp", "scaling must be sharp, nearest or integer, not \"\\x1b[2Jsharp\""},
      {"scaling = sh\xff" "arp\x7f", "not \"sh\\xffarp\\x7f\""},
      {"scaling = \xc2\x9b" "1m", "not \"\\xc2\\x9b1m\""},                  // the C1 control CSI
      {"scaling = sch\xc3\xa4rf", "not \"sch\xc3\xa4rf\""},              // UTF-8 as it is
      {"scaling = \xe2\x82", "not \"\\xe2\\x82\""},                      // cut short
      {"scaling = \xc0\xaf", "not \"\\xc0\\xaf\""},                      // an overlong slash
      {"key Hyper\\\" = Up", "unknown host key \"Hyper\\\\\\\"\""},  // a quote and a backslash
  };
  for (const auto& [line, message] : lines) {
    pc::Settings s;
    std::string error;
    EXPECT_FALSE(pc::parseSettings(line, s, error));
    EXPECT_NE(error.find(message), std::string::npos) << error;
    // A raw NUL would cut the message short wherever it is printed as a C string, so the whole
    // message is searched for one.
    EXPECT_EQ(error.find('\0'), std::string::npos);
  }
  // /dev/null serves as an empty settings file, so the variable is the one source of a value. Its
  // value has an escape sequence in front that would set a terminal's title, and the whole message
  // has to match with the sequence spelled out.
  env = {{"FUSEBRAT_SETTINGS", "/dev/null"}, {"FUSEBRAT_DISPLAY", "\x1b]0;title\x07sdl"}};
  pc::Settings s;
  std::string error;
  EXPECT_FALSE(pc::readSettings(s, error, fakeEnv));
  EXPECT_EQ(error, "FUSEBRAT_DISPLAY must be sdl or headless, not \"\\x1b]0;title\\x07sdl\"");
}

// Where the file is, what a missing one means, and the variables winning over it.
TEST(SettingsFile, PlaceMissingFileAndVariables) {
  namespace fs = std::filesystem;
  // The process number in the name keeps test programs that run at the same time out of each
  // other's files.
  const fs::path dir = fs::temp_directory_path() / ("fusebrat-settings-" + std::to_string(getpid()));
  fs::create_directories(dir / "xdg/fusebrat");
  fs::create_directories(dir / "home/.config/fusebrat");
  // The two usual places hold different scales, 2 here and 5 under the home folder, so the value
  // read tells which file was used.
  std::ofstream(dir / "xdg/fusebrat/settings") << "scale = 2\nscaling = nearest\n";
  std::ofstream(dir / "home/.config/fusebrat/settings") << "scale = 5\n";
  std::ofstream(dir / "bad") << "scale = 2\n\nkey W = Jump\n";
  const std::string xdg = (dir / "xdg").string(), home = (dir / "home").string();

  // Set by settingsPath: true when FUSEBRAT_SETTINGS gave the path, false for a usual place. The
  // difference decides below whether a missing file is an error.
  bool named = false;
  env = {{"XDG_CONFIG_HOME", xdg}, {"HOME", home}};
  // Both variables are set, and XDG_CONFIG_HOME goes before HOME.
  EXPECT_EQ(pc::settingsPath(fakeEnv, named), xdg + "/fusebrat/settings");
  EXPECT_FALSE(named);
  env = {{"HOME", home}};
  EXPECT_EQ(pc::settingsPath(fakeEnv, named), home + "/.config/fusebrat/settings");
  env = {{"FUSEBRAT_SETTINGS", "/x/y"}, {"XDG_CONFIG_HOME", xdg}};
  EXPECT_EQ(pc::settingsPath(fakeEnv, named), "/x/y");
  EXPECT_TRUE(named);

  pc::Settings s;
  std::string error;
  // The file says 2 and the variable 3, while the scaling stands in the file alone. A variable
  // replaces its own setting and leaves the others from the file.
  env = {{"XDG_CONFIG_HOME", xdg}, {"FUSEBRAT_SCALE", "3"}};
  ASSERT_TRUE(pc::readSettings(s, error, fakeEnv)) << error;
  EXPECT_EQ(s.window.scale, 3) << "FUSEBRAT_SCALE wins over the file";
  EXPECT_EQ(s.window.scaling, pc::Scaling::nearest) << "from the file";
  env = {{"HOME", home}, {"FUSEBRAT_SCALING", "integer"}};
  ASSERT_TRUE(pc::readSettings(s, error, fakeEnv)) << error;
  EXPECT_EQ(s.window.scale, 5);
  EXPECT_EQ(s.window.scaling, pc::Scaling::integer);

  // No file in the usual place: the defaults. A file named but missing, or bad: refused.
  env = {{"XDG_CONFIG_HOME", (dir / "none").string()}};
  ASSERT_TRUE(pc::readSettings(s, error, fakeEnv)) << error;
  // The Settings object still held 5 and integer from the read before, so these defaults show that
  // a read starts afresh instead of adding to what is there.
  EXPECT_EQ(s.window.scale, 0);
  EXPECT_EQ(s.window.scaling, pc::Scaling::sharp);
  EXPECT_TRUE(s.window.gamepads);
  env = {{"FUSEBRAT_SETTINGS", (dir / "none").string()}};
  // The same missing path that gave the defaults above as a usual place is refused once it is
  // named outright.
  EXPECT_FALSE(pc::readSettings(s, error, fakeEnv));
  EXPECT_NE(error.find((dir / "none").string() + ": no such file"), std::string::npos) << error;
  env = {{"FUSEBRAT_SETTINGS", (dir / "bad").string()}};
  EXPECT_FALSE(pc::readSettings(s, error, fakeEnv));
  EXPECT_EQ(error, "settings file " + (dir / "bad").string() + ", line 3: unknown PC key \"Jump\"");
  env = {{"FUSEBRAT_SETTINGS", dir.string()}};
  EXPECT_FALSE(pc::readSettings(s, error, fakeEnv));
  EXPECT_NE(error.find("is a folder"), std::string::npos) << error;
  env = {{"FUSEBRAT_GAMEPADS", "2"}};
  EXPECT_FALSE(pc::readSettings(s, error, fakeEnv));
  EXPECT_NE(error.find("FUSEBRAT_GAMEPADS must be 0 or 1"), std::string::npos) << error;
  fs::remove_all(dir);
}

// The file and the environment are one parser: a value is taken alike
// (choices in any case, blanks around it) and refused alike, with the same
// words after the name of the line's setting or the variable.
TEST(SettingsTable, FileAndEnvironmentTakeAndRefuseAlike) {
  namespace fs = std::filesystem;
  const fs::path file = fs::temp_directory_path() / ("fusebrat-alike-" + std::to_string(getpid()));
  auto fromFile = [&](const std::string& line, pc::Settings& s, std::string& error) {
    std::ofstream(file) << line << "\n";
    env = {{"FUSEBRAT_SETTINGS", file.string()}};
    return pc::readSettings(s, error, fakeEnv);
  };
  auto fromEnv = [&](const std::string& variable, const std::string& value, pc::Settings& s, std::string& error) {
    // The empty settings file keeps one from a usual place out of the result, so the variable
    // alone decides.
    env = {{"FUSEBRAT_SETTINGS", "/dev/null"}, {variable, value}};
    return pc::readSettings(s, error, fakeEnv);
  };

  struct Good {
    const char* name;
    const char* value;
    // The lambdas in the table capture nothing, so they convert to this plain function pointer,
    // and each row carries its own check of the field it sets.
    bool (*holds)(const pc::Settings&);
  };
  const Good good[] = {
      {"scaling", "Sharp", [](const pc::Settings& s) { return s.window.scaling == pc::Scaling::sharp; }},
      {"scaling", "NEAREST", [](const pc::Settings& s) { return s.window.scaling == pc::Scaling::nearest; }},
      {"display", "Headless", [](const pc::Settings& s) { return s.headless; }},
      {"presenter", "Surface", [](const pc::Settings& s) { return s.window.presentation == pc::Presentation::surface; }},
      {"scale", " 7 ", [](const pc::Settings& s) { return s.window.scale == 7; }},
      {"net_port", "30000", [](const pc::Settings& s) { return s.netport == 30000; }},
      {"net_broadcast", "10.1.2.255", [](const pc::Settings& s) { return s.netbroadcast == 0x0A0102FFu; }},
      {"ipx", "0", [](const pc::Settings& s) { return !s.ipx; }},
      {"max_frames", "12", [](const pc::Settings& s) { return s.maxframes == 12; }},
  };
  for (const Good& g : good) {
    std::string variable = "FUSEBRAT_";
    // The variable's name is the setting's in capitals: net_port becomes FUSEBRAT_NET_PORT. The
    // cast is needed because toupper is undefined for negative values of a signed char.
    for (const char* c = g.name; *c; ++c) variable += char(std::toupper(static_cast<unsigned char>(*c)));
    SCOPED_TRACE(std::string(g.name) + " = " + g.value);
    // Each source gets its own Settings, so a value left by the file cannot make the check of the
    // variable pass.
    pc::Settings a, b;
    std::string error;
    ASSERT_TRUE(fromFile(std::string(g.name) + " = " + g.value, a, error)) << error;
    EXPECT_TRUE(g.holds(a)) << "from the file";
    ASSERT_TRUE(fromEnv(variable, g.value, b, error)) << error;
    EXPECT_TRUE(g.holds(b)) << "from " << variable;
  }

  struct Bad {
    const char* name;
    const char* value;
    const char* says;  // after the name
  };
  // The tails are compared whole. Numbers above the range get "(too large)" after the quoted
  // value, as 17 does, while those below it, such as 0 and -2, do not.
  const Bad bad[] = {
      {"scale", "0", " must be a whole number from 1 to 16, not \"0\""},
      {"scale", "17", " must be a whole number from 1 to 16, not \"17\" (too large)"},
      {"max_frames", "99999999999999999999", " must be a whole number of 1 or more, not \"99999999999999999999\" (too large)"},
      {"scale", "3x", " must be a whole number from 1 to 16, not \"3x\""},
      {"scale", "-2", " must be a whole number from 1 to 16, not \"-2\""},
      {"fullscreen", "yes", " must be 0 or 1, not \"yes\""},
      {"gamepads", "2", " must be 0 or 1, not \"2\""},
      {"scaling", "smooth", " must be sharp, nearest or integer, not \"smooth\""},
      {"display", "vnc", " must be sdl or headless, not \"vnc\""},
      {"presenter", "gpu", " must be auto, renderer or surface, not \"gpu\""},
      {"max_frames", "0", " must be a whole number of 1 or more, not \"0\""},
      {"shot_frames", "3,,a", " must be a comma list of frame numbers, not \"3,,a\""},
      {"ipx", "off", " must be 0 or 1, not \"off\""},
      {"netplay", "yes", " must be 1 (a connected network game plays) or 0 (it stops), not \"yes\""},
      {"net_port", "80", " must be a UDP port from 1024 to 65535, not \"80\""},
      {"net_drop", "1", " must be 0 or a whole number from 2 to 1000 (every Nth datagram sent is lost), not \"1\""},
      {"net_broadcast", "224.0.0.1", " must be the IPv4 broadcast address of a network (for example 192.168.1.255; "
                                     "not 255.255.255.255, not multicast), not \"224.0.0.1\""},
      {"data", "/nonexistent-fusebrat-data",
       " must name the folder of the data files, not \"/nonexistent-fusebrat-data\" (no such folder)"},
  };
  for (const Bad& b : bad) {
    std::string variable = "FUSEBRAT_";
    for (const char* c = b.name; *c; ++c) variable += char(std::toupper(static_cast<unsigned char>(*c)));
    SCOPED_TRACE(std::string(b.name) + " = " + b.value);
    pc::Settings s;
    std::string error;
    EXPECT_FALSE(fromFile(std::string(b.name) + " = " + b.value, s, error));
    // The file's message names the place and the setting, the environment's just the variable;
    // from there on the same words must follow.
    EXPECT_EQ(error, "settings file " + file.string() + ", line 1: " + b.name + b.says);
    EXPECT_FALSE(fromEnv(variable, b.value, s, error));
    EXPECT_EQ(error, variable + b.says);
  }
  fs::remove(file);
}

// Each row's default, written as a user would, is the default the devices
// start from; a program's own setting (netplay) reads back through pc/pc.h.
TEST(SettingsTable, DefaultsAndAProgramsOwnSetting) {
  std::string defaults;
  for (const pc::SettingRow& row : pc::settingRows()) {
    EXPECT_TRUE(row.help && *row.help) << "every setting is explained";
    // Rows without a name or with an empty default are passed over; a line with nothing after the
    // equals sign would be refused as having no value. A row for scale would become a line such as
    // "scale = " and its default.
    if (row.name && *row.fallback) defaults += std::string(row.name) + " = " + row.fallback + "\n";
  }
  pc::Settings written;
  std::string error;
  ASSERT_TRUE(pc::parseSettings(defaults, written, error)) << error << "\n" << defaults;
  // The list is emptied so that the comparison with an untouched Settings speaks of the parsed
  // fields alone.
  written.values.clear();
  EXPECT_TRUE(written == pc::Settings{}) << defaults;

  const std::string file =
      std::filesystem::temp_directory_path().string() + "/fusebrat-netplay-" + std::to_string(getpid());
  std::ofstream(file) << "netplay = 1\n";
  // The four rows cover the order of precedence: nothing set gives 0, the file gives 1, a variable
  // of 0 beats the file's 1, and a variable alone works, here with a blank before the digit.
  for (const auto& [vars, wanted] : std::vector<std::pair<std::map<std::string, std::string>, uint64_t>>{
           {{{"FUSEBRAT_SETTINGS", "/dev/null"}}, 0},
           {{{"FUSEBRAT_SETTINGS", file}}, 1},
           {{{"FUSEBRAT_SETTINGS", file}, {"FUSEBRAT_NETPLAY", "0"}}, 0},
           {{{"FUSEBRAT_SETTINGS", "/dev/null"}, {"FUSEBRAT_NETPLAY", " 1"}}, 1}}) {
    env = vars;
    env["FUSEBRAT_DISPLAY"] = "headless";
    pc::Settings s;
    ASSERT_TRUE(pc::readSettings(s, error, fakeEnv)) << error;
    // settingNumber is not given a Settings, so the machine has to be started with this one before
    // the value is asked for.
    pc::machine::start(s, pc::makeHeadlessBackend(), {});
    EXPECT_EQ(pc::settingNumber("netplay"), wanted);
  }
  std::remove(file.c_str());
}

// A file named for the settings or the script that never ends (a device
// such as /dev/zero) is refused, not read until memory runs out; /dev/null
// is an empty file, and a long script reads whole.
TEST(SettingsFile, AFileThatNeverEndsIsRefused) {
  pc::Settings s;
  std::string error;
  EXPECT_FALSE(pc::readSettingsFile("/dev/zero", true, s, error));
  // The limits differ: 1 MB for settings, 64 MB for the script read below.
  EXPECT_EQ(error, "settings file /dev/zero: larger than 1 MB");
  EXPECT_TRUE(pc::readSettingsFile("/dev/null", true, s, error)) << error;
  std::vector<pc::ScriptEvent> events;
  EXPECT_FALSE(pc::loadScript("/dev/zero", events, error));
  EXPECT_EQ(error, "cannot read the input script /dev/zero: larger than 64 MB");

  const std::string path = std::filesystem::temp_directory_path().string() + "/fusebrat-long-script-" +
                           std::to_string(getpid());
  {
    // The stream has a block of its own so that it is closed, and its last lines are written out,
    // before the script is loaded. The 200000 lines come to about 4 MB, more than a settings file
    // may have but well within a script's limit.
    std::ofstream out(path);
    for (int f = 1; f <= 200000; ++f) out << f << " tap Left Ctrl\n";
  }
  EXPECT_TRUE(pc::loadScript(path, events, error)) << error;
  std::remove(path.c_str());
  ASSERT_EQ(events.size(), 400000u) << "a down and an up for every tap";
  // The last tap is at frame 200000, and its release comes one frame later.
  EXPECT_EQ(events.back().frame, 200001u);
}

}  // namespace

// The menu's writes: a change replaces its setting's line (the last one, the
// others go; a keyed line by its key however it is written), the rest of the
// file stays as it was, new settings go at the end, an empty value takes the
// line out; a value the file would refuse is refused before anything is written.
TEST(SettingsFile, ChangesKeepEveryOtherLine) {
  // Worked rows: "SCALE = 3" is the same setting as scale, so the change to 5 takes its place and
  // the earlier scale line goes. "key 0x11" is the key W, so its line is replaced under the name
  // in the change. The comment "# big" goes with the line it stood on, and a last line without an
  // end gets one before a new line follows.
  struct Case {
    const char* what;
    const char* text;
    std::vector<pc::SettingChange> changes;
    const char* out;  // nullptr: refused
    const char* error = "";
  } cases[] = {
      {"a value replaced, comments kept", "# mine\nscale = 2  # big\nfullscreen = 0\n", {{"scale", "4"}},
       "# mine\nscale = 4\nfullscreen = 0\n"},
      {"added at the end, a last line without its end", "scale = 2", {{"gamepads", "0"}},
       "scale = 2\ngamepads = 0\n"},
      {"the last of two lines holds", "scale = 2\nfullscreen = 1\nSCALE = 3\n", {{"scale", "5"}},
       "fullscreen = 1\nscale = 5\n"},
      {"a key by its code", "key 0x11 = Up\nkey Q = Left\n", {{"key W", "Left Ctrl"}},
       "key W = Left Ctrl\nkey Q = Left\n"},
      {"a key's line taken out", "key W = Up\nscale = 2\n", {{"key W", ""}}, "scale = 2\n"},
      {"a pad button", "pad1 A = Left Ctrl\n", {{"pad1 a", "Space"}}, "pad1 a = Space\n"},
      {"two changes of one setting: the later", "", {{"scale", "2"}, {"scale", "3"}}, "scale = 3\n"},
      {"empty file", "", {{"effects_volume", "3"}, {"music_volume", "0"}}, "effects_volume = 3\nmusic_volume = 0\n"},
      {"a bad value", "scale = 2\n", {{"scale", "99"}}, nullptr, "scale must be a whole number from 1 to 16"},
      {"no such setting", "", {{"loudness", "3"}}, nullptr, "no setting \"loudness\""},
      {"an unknown key", "", {{"key Hyper", "Up"}}, nullptr, "no setting \"key Hyper\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out, error;
    // This works on text alone and touches no file, so the whole result can be compared.
    const bool ok = pc::changeSettingsText(c.text, c.changes, out, error);
    if (!c.out) {
      EXPECT_FALSE(ok);
      // A refusal in this table has to name its reason; the accepted rows leave error at its empty
      // default and do not reach this check.
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      continue;
    }
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(out, c.out);
  }
}

// The file is written anew and renamed over the old one: the folder is made
// when missing, the old file's mode stays, no temporary file is left behind,
// a link stays a link; a device (FUSEBRAT_SETTINGS=/dev/null) or a folder is
// never replaced, and a refused change leaves the file as it was.
TEST(SettingsFile, WrittenWholeByRenaming) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("fusebrat-save-" + std::to_string(getpid()));
  // What an earlier run may have left is cleared first, because the test counts every entry in the
  // folder at its end.
  fs::remove_all(dir);
  const std::vector<pc::SettingChange> scale4 = {{"scale", "4"}};
  std::string error;
  // The file is opened again on each call. That matters because a save puts a new file under the
  // old name, and a stream kept open would go on reading the old one.
  auto read = [](const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };

  // Neither new nor fusebrat exists yet, nor the folder above them, so the save has to make
  // several levels.
  const fs::path fresh = dir / "new" / "fusebrat" / "settings";
  ASSERT_TRUE(pc::writeSettingsFile(fresh.string(), scale4, error)) << error;
  EXPECT_EQ(read(fresh), "scale = 4\n");

  const fs::path kept = dir / "kept";
  { std::ofstream(kept) << "# my own\nscale = 2\n"; }
  // Read and write for the owner alone is narrower than the mode new files commonly get. Since the
  // save makes a new file, the old mode remains only if it is carried over.
  fs::permissions(kept, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(pc::writeSettingsFile(kept.string(), scale4, error)) << error;
  EXPECT_EQ(read(kept), "# my own\nscale = 4\n");
  EXPECT_EQ(fs::status(kept).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  const fs::path link = dir / "link";
  fs::create_symlink(kept, link);
  // Renaming onto the link's own name would put a regular file in its place, so the save has to go
  // to the file it points at. Hence the check that link is still a link and that the new line
  // stands in kept.
  ASSERT_TRUE(pc::writeSettingsFile(link.string(), {{{"fullscreen", "1"}}}, error)) << error;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read(kept), "# my own\nscale = 4\nfullscreen = 1\n");

  EXPECT_FALSE(pc::writeSettingsFile(kept.string(), {{{"scale", "0"}}}, error));
  // The text is the same as before the refused scale of 0, so the value is checked before the file
  // is replaced.
  EXPECT_EQ(read(kept), "# my own\nscale = 4\nfullscreen = 1\n");

  EXPECT_FALSE(pc::writeSettingsFile("/dev/null", scale4, error));
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
  // The message alone does not prove that nothing was renamed over the device, so its type is
  // looked at afterwards.
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_FALSE(pc::writeSettingsFile(dir.string(), scale4, error));
  EXPECT_NE(error.find("is a folder"), std::string::npos) << error;

  // /proc/self takes no new files, root's neither.
  EXPECT_FALSE(pc::writeSettingsFile("/proc/self/fusebrat-settings", scale4, error));
  EXPECT_NE(error.find("cannot save the settings file /proc/self/fusebrat-settings: "), std::string::npos) << error;

  size_t files = 0;
  // The walk lists a link but does not follow it. The name check catches temporary files by the
  // .settings. in their names, and the count below catches any other entry left behind, also from
  // the refused saves.
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    EXPECT_EQ(e.path().filename().string().find(".settings."), std::string::npos) << "left behind: " << e.path();
    ++files;
  }
  EXPECT_EQ(files, 5u);  // new, new/fusebrat, its settings, kept and link
  fs::remove_all(dir);
}
