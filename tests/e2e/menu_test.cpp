// fusebrat's title menu from the outside: a headless run driven by keys, by a
// virtual gamepad and by the mouse goes from the title through Play into a
// match of two wins and back to the menu; the second match of a run plays
// as the first; a key bound in Settings is written to the settings file and
// plays at the next start; a settings folder that cannot be written is said
// and loses nothing; two stations host and join a network game from their
// menus (over a relay one of them runs, and on this network) and play it.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/udppeer/udppeer.h"
#include "tests/e2e/runner.h"

namespace {

namespace fs = std::filesystem;

// A settings file of the test's own, where a user's is
// ($XDG_CONFIG_HOME/fusebrat/settings; the runner's /dev/null takes no writes).
struct SettingsDir {
  fs::path home;  // XDG_CONFIG_HOME
  fs::path dir;   // its fusebrat/
  fs::path file;
  explicit SettingsDir(const std::string& name, const std::string& text = "") {
    home = fs::temp_directory_path() / ("fusebrat-menu-" + name + "-" + std::to_string(getpid()));
    dir = home / "fusebrat";
    fs::remove_all(home);
    fs::create_directories(dir);
    file = dir / "settings";
    if (!text.empty()) std::ofstream(file) << text;
  }
  ~SettingsDir() {
    std::error_code ec;
    fs::permissions(dir, fs::perms::owner_all, ec);
    fs::remove_all(home, ec);
  }
  std::string read() const {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

// The menu's first choices two players at the keyboard (without options:
// one against three computers).
const std::vector<std::string> twohumans = {"--menu", "--players", "keys1,keys2"};

e2e::Run menuRun(const std::string& script, const SettingsDir& settings, std::vector<std::string> args = {}) {
  e2e::Run run;
  run.program = "fusebrat";
  run.args = std::move(args);
  run.script = script;
  run.maxframes = 6000;
  run.env = {{"FUSEBRAT_SETTINGS", ""}, {"XDG_CONFIG_HOME", settings.home.string()}};
  return run;
}

std::vector<std::string> matchLines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("round ") || line.starts_with("match: ")) lines.push_back(line);
  return lines;
}

bool samePicture(const e2e::Picture& a, const e2e::Picture& b) {
  return a.valid() && b.valid() && a.width == b.width && a.height == b.height && a.rgb == b.rgb;
}

bool sameArea(const e2e::Picture& a, const e2e::Picture& b, int x0, int y0, int x1, int y1) {
  if (!a.valid() || !b.valid()) return false;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (!(a.at(x, y) == b.at(x, y))) return false;
  return true;
}

// How each way of steering the menu says up, down, left, Enter and Escape,
// and a click on a row of the title or the play screen.
struct WAY {
  const char* name;
  std::string (*up)(int frame);
  std::string (*down)(int frame);
  std::string (*left)(int frame);
  std::string (*ok)(int frame);
};

std::string at(int frame, const std::string& what) { return std::to_string(frame) + " " + what + "\n"; }

const WAY keyboard = {
    "keyboard", [](int f) { return at(f, "tap Up"); }, [](int f) { return at(f, "tap Down"); },
    [](int f) { return at(f, "tap Left"); }, [](int f) { return at(f, "tap Enter"); }};
const WAY gamepad = {
    "gamepad", [](int f) { return at(f, "pad 1 tap up"); }, [](int f) { return at(f, "pad 1 tap down"); },
    [](int f) { return at(f, "pad 1 tap left"); }, [](int f) { return at(f, "pad 1 tap a"); }};

std::string click(int frame, int x, int y) {
  return at(frame, "move " + std::to_string(x) + " " + std::to_string(y)) + at(frame + 2, "press left") +
         at(frame + 3, "release left");
}

// Title -> Play -> wins 3 to 2 -> start the match!, by `way`; returns the
// frame the match starts at.
std::string toMatch(const WAY& w, int& start) {
  std::string s;
  s += w.ok(40);                                // play
  for (int i = 0; i < 5; ++i) s += w.down(50 + 6 * i);  // to "wins to take it"
  s += w.left(90);                              // 3 -> 2
  for (int i = 0; i < 5; ++i) s += w.down(100 + 6 * i);  // to "start the match!"
  s += w.ok(140);
  start = 140;
  return s;
}

// The match: player 1 lays a bomb and stays, twice; a bomb press skips the
// wins; player 2 takes the match; Enter on the results goes back to the
// menu, Escape three times quits.
std::string matchAndBack(int s) {
  std::string t;
  t += at(s + 20, "tap Left Ctrl");
  t += at(s + 300, "tap Right Ctrl");  // skips the wins of round 1
  t += at(s + 340, "tap Left Ctrl");
  t += at(s + 620, "tap Right Ctrl");  // the match is won: the results
  t += at(s + 700, "tap Enter");       // back to the menu
  t += at(s + 760, "tap Escape") + at(s + 780, "tap Escape") + at(s + 800, "tap Escape");
  return t;
}

TEST(Menu, KeysPadAndMouseGoThroughPlayIntoAMatchAndBack) {
  const WAY* ways[] = {&keyboard, &gamepad, nullptr};
  for (const WAY* w : ways) {
    SCOPED_TRACE(w ? w->name : "mouse");
    SettingsDir settings(w ? w->name : "mouse");
    int start = 0;
    std::string script;
    if (w) {
      script = toMatch(*w, start);
    } else {
      // The mouse: Play on the title, the left arrow of the wins, the start row.
      script = click(40, 150, 92) + click(70, 154, 99 + 4) + click(100, 100, 158);
      start = 103;
    }
    script += matchAndBack(start);
    e2e::Run run = menuRun(script, settings, twohumans);
    run.shotframes = {30, uint64_t(start - 5), uint64_t(start + 60), uint64_t(start + 250), uint64_t(start + 690),
                      uint64_t(start + 740)};
    const e2e::Result r = e2e::run(run);
    ASSERT_EQ(r.exitcode, 0) << r.describe();
    const std::vector<std::string> lines = matchLines(r.out);
    ASSERT_GE(lines.size(), 4u) << r.describe();
    EXPECT_TRUE(lines[0].starts_with("match: seed ")) << lines[0];
    EXPECT_EQ(lines.back(), "match: player 2 wins (wins: 0 2)") << r.describe();
    for (uint64_t f : run.shotframes) {
      const e2e::Picture p = r.picture(f);
      ASSERT_TRUE(p.valid()) << "frame " << f;
      EXPECT_EQ(p.width, 320);
    }
    // The title, the play screen, the match, the wins, the results and the
    // menu again are each a picture of their own.
    for (size_t i = 0; i + 1 < run.shotframes.size(); ++i)
      EXPECT_FALSE(samePicture(r.picture(run.shotframes[i]), r.picture(run.shotframes[i + 1]))) << i;
    // The choices are remembered for the next start.
    const std::string saved = settings.read();
    EXPECT_NE(saved.find("last_players = keys1,keys2,off,off\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("last_wins = 2\n"), std::string::npos) << saved;
    if (getenv("FUSEBRAT_E2E_KEEP")) std::fprintf(stderr, "pictures: %s\n", r.shotsdir.c_str());
  }
}

// A pad pressing A on the play screen takes a free slot: player 2 is set to
// off first, and pad 2's A makes it that pad's.
TEST(Menu, APadPressingAClaimsAFreeSlot) {
  SettingsDir settings("claim");
  std::string script = keyboard.ok(40) + keyboard.down(50) + at(60, "tap Left");  // keys 2 -> off
  script += at(80, "pad 2 tap a");  // claims player 2 as pad 2
  for (int i = 0; i < 9; ++i) script += keyboard.down(90 + 6 * i);  // "start the match!"
  script += keyboard.ok(150) + at(200, "tap Escape") + at(230, "tap Enter");
  script += at(260, "tap Escape") + at(280, "tap Escape") + at(300, "tap Escape");
  e2e::Run run = menuRun(script, settings, twohumans);
  const e2e::Result r = e2e::run(run);
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  EXPECT_NE(settings.read().find("last_players = keys1,pad2,off,off\n"), std::string::npos) << settings.read();
}

// One player at the keys and three computer players: the first choices of
// fusebrat started without options (Play, down to the start row, Enter), and
// chosen on the play screen from two at the keys. The match has all four
// (Escape stops it at once here; the bots' own matches are the bots' tests).
TEST(Menu, OneHumanAndThreeComputerPlayers) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string choose;  // from the title to the start row
  };
  std::string chosen = keyboard.ok(40) + keyboard.down(50);
  for (int i = 0; i < 3; ++i) chosen += keyboard.left(60 + 6 * i);  // player 2: keys 2 -> off -> hard -> normal
  chosen += keyboard.down(90);
  for (int i = 0; i < 2; ++i) chosen += keyboard.left(100 + 6 * i);  // player 3: off -> hard -> normal
  chosen += keyboard.down(120);
  for (int i = 0; i < 2; ++i) chosen += keyboard.left(130 + 6 * i);  // player 4
  for (int i = 0; i < 7; ++i) chosen += keyboard.down(150 + 6 * i);  // "start the match!"
  std::string first = keyboard.ok(40);
  for (int i = 0; i < 10; ++i) first += keyboard.down(60 + 6 * i);
  const Case cases[] = {{"without options", {}, first}, {"chosen", twohumans, chosen}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsDir settings("bots");
    std::string script = c.choose + keyboard.ok(200) + at(400, "tap Escape") + at(430, "tap Enter");
    script += at(460, "tap Escape") + at(480, "tap Escape") + at(500, "tap Escape");
    e2e::Run run = menuRun(script, settings, c.args);
    run.shotframes = {195, 390};
    const e2e::Result r = e2e::run(run);
    ASSERT_EQ(r.exitcode, 0) << r.describe();
    EXPECT_NE(settings.read().find("last_players = keys1,bot,bot,bot\n"), std::string::npos) << settings.read();
    const std::vector<std::string> lines = matchLines(r.out);
    ASSERT_FALSE(lines.empty()) << r.describe();
    EXPECT_TRUE(lines.back().ends_with("(wins: 0 0 0 0)")) << r.describe();
    if (getenv("FUSEBRAT_E2E_KEEP")) std::fprintf(stderr, "pictures: %s\n", r.shotsdir.c_str());
  }
}

// Pads chosen in the menu play their players: the game controllers plugged
// in (the script's controllers, seated by the pad order as real ones) take
// the players' pads when the match starts. Player 1 as pad 3 by the keys:
// the one controller, on pad 1 in the menu, drives it. Player 2 claimed by
// the third controller's A (every controller steers the menu): that one
// keeps pad 3 in the match, and the first, left without a player's pad,
// drives nothing. Each controller's A lays a bomb where its player stands.
TEST(Menu, PadsChosenInTheMenuPlayTheirPlayers) {
  struct Case {
    const char* name;
    std::string choose;  // on the play screen, from player 1
    const char* press;   // the controller that lays the bomb
    const char* caught;  // the line that follows, or nullptr
    const char* players;
  };
  std::string pad3 = keyboard.ok(40);
  // keys 1 -> pad 1 -> pad 3 (pad 2 drives keys 2's control set, which player 2 plays)
  for (int i = 0; i < 2; ++i) pad3 += at(50 + 6 * i, "tap Right");
  pad3 = at(10, "controller 1 plug") + pad3;  // on pad 1 in the menu
  // Three controllers on pads 1 to 3 in the menu; the third claims player 2.
  std::string claim = at(10, "controller 1 plug") + at(10, "controller 2 plug") + at(10, "controller 3 plug");
  claim += keyboard.ok(40) + keyboard.down(50) + at(60, "tap Left") + at(70, "controller 3 tap a");
  claim += keyboard.up(80);  // back on player 1, as the other case
  const Case cases[] = {
      {"player 1 as pad 3", pad3, "controller 1", "player 1 caught by player 1's flame", "pad3,keys2,off,off"},
      {"player 2 claimed", claim, "controller 3", "player 2 caught by player 2's flame", "keys1,pad3,off,off"},
      {"a controller without a player", claim, "controller 1", nullptr, "keys1,pad3,off,off"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsDir settings("pads");
    std::string script = c.choose;
    for (int i = 0; i < 10; ++i) script += keyboard.down(100 + 6 * i);  // "start the match!"
    script += keyboard.ok(170) + at(190, std::string(c.press) + " tap a");
    script += at(400, "tap Escape") + at(430, "tap Enter");
    script += at(460, "tap Escape") + at(480, "tap Escape") + at(500, "tap Escape");
    const e2e::Result r = e2e::run(menuRun(script, settings, twohumans));
    ASSERT_EQ(r.exitcode, 0) << r.describe();
    EXPECT_NE(settings.read().find(std::string("last_players = ") + c.players + "\n"), std::string::npos)
        << settings.read();
    if (c.caught)
      EXPECT_NE(r.out.find(c.caught), std::string::npos) << r.describe();
    else
      EXPECT_EQ(r.out.find("caught"), std::string::npos) << r.describe();
  }
}

// Four computer players chosen in the menu (player 1 from the keys to a
// computer), two wins: the match is decided, and it is the match the
// command line plays with the same options and seed, line for line; the
// next match of the run (Enter on the results, Enter on the start row) is
// the same again, whatever the menu's own live match did in between.
TEST(Menu, AMatchOfComputerPlayersIsDecidedAsOnTheCommandLine) {
  std::string enter;
  for (int f = 500; f < 30000; f += 300) enter += at(f, "tap Enter");
  SettingsDir settings("botmatch");
  std::string script = keyboard.ok(40);
  for (int i = 0; i < 3; ++i) script += keyboard.left(50 + 6 * i);  // keys 1 -> off -> hard -> normal
  for (int i = 0; i < 5; ++i) script += keyboard.down(70 + 6 * i);  // wins to take it
  script += keyboard.left(110);                                      // 3 -> 2
  for (int i = 0; i < 5; ++i) script += keyboard.down(120 + 6 * i);  // start the match!
  script += keyboard.ok(160) + enter;
  e2e::Run menu = menuRun(script, settings, {"--menu", "--seed", "1"});
  menu.maxframes = 26000;
  e2e::Run line = menuRun(enter, settings, {"--players", "bot,bot,bot,bot", "--wins", "2", "--seed", "1"});
  line.maxframes = 26000;
  const std::vector<e2e::Result> results = e2e::runTogether({menu, line});
  const e2e::Result &m = results[0], &l = results[1];
  EXPECT_EQ(m.exitcode, 3) << "the menu plays on until the frame bound\n" << m.describe();
  ASSERT_EQ(l.exitcode, 0) << l.describe();
  const std::vector<std::string> one = matchLines(l.out);
  ASSERT_GE(one.size(), 3u) << l.describe();
  EXPECT_EQ(one.front(), "match: seed 1");
  ASSERT_TRUE(one.back().starts_with("match: player ")) << l.describe();
  EXPECT_NE(one.back().find(" 2"), std::string::npos) << "a player with two wins: " << one.back();
  // The menu's lines: that match, twice, then the start of a third.
  const std::vector<std::string> all = matchLines(m.out);
  ASSERT_GE(all.size(), 2 * one.size()) << m.describe();
  for (size_t i = 0; i < 2 * one.size(); ++i) EXPECT_EQ(all[i], one[i % one.size()]) << "line " << i;
  EXPECT_NE(settings.read().find("last_players = bot,bot,bot,bot\n"), std::string::npos) << settings.read();
}

// The second match of a run, with the same seed and the same input, is the
// first again: every line and every picture.
TEST(Menu, TheSecondMatchOfARunPlaysAsTheFirst) {
  SettingsDir settings("again");
  std::string script = at(30, "tap Enter") + at(40, "tap Up") + at(45, "tap Up");
  auto match = [](int s) {
    return at(s, "tap Enter") + at(s + 20, "down Right") + at(s + 40, "up Right") + at(s + 44, "tap Left Ctrl") +
           at(s + 50, "down Down") + at(s + 70, "up Down") + at(s + 80, "tap T") + at(s + 200, "tap Keypad 4") +
           at(s + 240, "tap Escape") + at(s + 270, "tap Enter");
  };
  script += match(60) + match(360);
  script += at(660, "tap Escape") + at(680, "tap Escape") + at(700, "tap Escape");
  e2e::Run run = menuRun(script, settings, {"--menu", "--players", "keys1,keys2", "--seed", "9"});
  for (int d = 2; d < 240; d += 6) run.shotframes.push_back(uint64_t(60 + d)), run.shotframes.push_back(uint64_t(360 + d));
  const e2e::Result r = e2e::run(run);
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  const std::vector<std::string> lines = matchLines(r.out);
  ASSERT_EQ(lines.size() % 2, 0u) << r.describe();
  ASSERT_GE(lines.size(), 4u) << r.describe();
  const size_t half = lines.size() / 2;
  EXPECT_EQ(lines[0], "match: seed 9");
  for (size_t i = 0; i < half; ++i) EXPECT_EQ(lines[i], lines[half + i]) << i;
  for (int d = 2; d < 240; d += 6)
    EXPECT_TRUE(samePicture(r.picture(uint64_t(60 + d)), r.picture(uint64_t(360 + d)))) << "frame " << d << " of the match";
}

TEST(Menu, AMatchFromTheMenuStartsWithTheArenasItemsAsOneFromTheCommandLine) {
  // The A key prints the objects: the starting items, the players, the
  // blocks and the walker, as many in the menu's first round as in the
  // command line's (and in every later round).
  SettingsDir settings("items");
  const std::string menu = at(30, "tap Enter") + at(40, "tap Up") + at(45, "tap Up") + at(60, "tap Enter") +
                           at(63, "down A") + at(64, "up A") + at(80, "tap Escape") + at(100, "tap Enter") +
                           at(130, "tap Escape") + at(150, "tap Escape") + at(170, "tap Escape");
  e2e::Run run = menuRun(menu, settings, {"--menu", "--players", "keys1,keys2", "--seed", "9"});
  const e2e::Result m = e2e::run(run);
  e2e::Run direct = menuRun(at(3, "down A") + at(4, "up A") + at(20, "tap Escape") + at(40, "tap Enter"), settings,
                            {"--players", "keys1,keys2", "--seed", "9"});
  const e2e::Result d = e2e::run(direct);
  ASSERT_EQ(m.exitcode, 0) << m.describe();
  ASSERT_EQ(d.exitcode, 0) << d.describe();
  auto count = [](const std::string& out) {
    const size_t at = out.find("nrofobjects: ");
    return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
  };
  EXPECT_NE(count(d.out), "") << d.describe();
  EXPECT_EQ(count(m.out), count(d.out)) << m.describe();
}

// Settings -> keys -> set 1 -> bomb: Q. The file says so, Left Ctrl sends
// nothing any more, and the next start lays player 1's bomb with Q.
TEST(Menu, ABoundKeyIsSavedAndPlaysAtTheNextStart) {
  SettingsDir settings("bind", "# my settings\nscale = 2\n");
  std::string script = at(30, "tap Down") + at(36, "tap Down") + at(42, "tap Enter");  // settings
  script += at(50, "tap Enter");                                                       // keys of the players
  for (int i = 0; i < 5; ++i) script += at(60 + 6 * i, "tap Down");                   // bomb
  script += at(100, "tap Enter") + at(110, "tap Q");
  script += at(130, "tap Escape") + at(140, "tap Escape") + at(150, "tap Escape") + at(160, "tap Escape");
  const e2e::Result r = e2e::run(menuRun(script, settings));
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  const std::string saved = settings.read();
  EXPECT_TRUE(saved.starts_with("# my settings\nscale = 2\n")) << saved;
  EXPECT_NE(saved.find("key Q = Left Ctrl\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("key Left Ctrl = none\n"), std::string::npos) << saved;

  // The next start: Q lays the bomb, Left Ctrl no longer does.
  auto play = [&](const char* key, const SettingsDir& with) {
    e2e::Run run = menuRun(key ? at(20, std::string("tap ") + key) + at(200, "tap Escape") + at(220, "tap Enter")
                               : at(200, "tap Escape") + at(220, "tap Enter"),
                           with, {"--players", "keys1", "--rules", "classic", "--seed", "1"});
    run.shotframes = {60};
    return e2e::run(run);
  };
  SettingsDir plain("plain");
  const e2e::Result q = play("Q", settings), ctrl = play("Left Ctrl", settings), none = play(nullptr, settings),
                    before = play("Left Ctrl", plain);
  for (const e2e::Result* x : {&q, &ctrl, &none, &before}) ASSERT_EQ(x->exitcode, 0) << x->describe();
  EXPECT_FALSE(samePicture(q.picture(60), none.picture(60))) << "Q laid no bomb";
  EXPECT_TRUE(samePicture(ctrl.picture(60), none.picture(60))) << "Left Ctrl still lays the bomb";
  EXPECT_TRUE(samePicture(q.picture(60), before.picture(60))) << "Q's bomb is not Left Ctrl's";
}

// A key pressed and let go within one frame (a quick tap in a window: SDL
// hands over both at once, as xdotool's key does) moves the menu as a tap
// held for a frame does.
TEST(Menu, ADirectionKeyLetGoWithinTheFrameStillMoves) {
  auto quick = [](int f, const char* key) {
    return at(f, std::string("down ") + key) + at(f, std::string("up ") + key);
  };
  std::string held = keyboard.ok(40), within = keyboard.ok(40);
  for (int i = 0; i < 5; ++i) held += at(50 + 6 * i, "tap Down"), within += quick(50 + 6 * i, "Down");
  held += at(90, "tap Left") + at(96, "tap Up");  // wins 3 -> 2, then up to the rules
  within += quick(90, "Left") + quick(96, "Keypad 8");  // a control set's up key too
  const std::string quit = at(120, "tap Escape") + at(130, "tap Escape") + at(140, "tap Escape");
  SettingsDir a("quick-held"), b("quick-within");
  e2e::Run runheld = menuRun(held + quit, a), runwithin = menuRun(within + quit, b);
  runheld.shotframes = runwithin.shotframes = {30, 80, 110};
  const e2e::Result rh = e2e::run(runheld), rw = e2e::run(runwithin);
  ASSERT_EQ(rh.exitcode, 0) << rh.describe();
  ASSERT_EQ(rw.exitcode, 0) << rw.describe();
  EXPECT_FALSE(samePicture(rh.picture(30), rh.picture(110))) << "the taps changed nothing to see";
  for (uint64_t f : runheld.shotframes) EXPECT_TRUE(samePicture(rh.picture(f), rw.picture(f))) << "frame " << f;
}

// The play screen with the player's own map a.map, named `name`, chosen as
// the arena (the player's maps come right after the built-in one).
e2e::Result arenaNamed(const std::string& tag, const std::string& name) {
  SettingsDir settings("arena-" + tag);
  const fs::path maps = settings.home / "data" / "fusebrat" / "maps";
  fs::create_directories(maps);
  std::ifstream in(fs::path(e2e::binDir()) / "maps" / "classic.map");
  std::ofstream out(maps / "a.map");
  for (std::string line; std::getline(in, line);) out << (line.starts_with("name: ") ? "name: " + name : line) << "\n";
  out.close();
  std::string script = keyboard.ok(40);
  for (int i = 0; i < 9; ++i) script += keyboard.down(50 + 6 * i);  // the arena
  script += at(110, "tap Right") + at(130, "tap Escape") + at(140, "tap Escape") + at(150, "tap Escape");
  e2e::Run run = menuRun(script, settings);
  run.env.push_back({"XDG_DATA_HOME", (settings.home / "data").string()});
  run.shotframes = {120};
  return e2e::run(run);
}

// A map's name as the menu shows it: accented letters as their plain
// letters, one blank for any other character the font lacks; a name too long
// for the row is cut before the arrow, not written over it and the box.
TEST(Menu, AnArenaNameIsShownInTheFontAndCutToItsRow) {
  const e2e::Result accents = arenaNamed("accents", "\xc3\x9cn\xc3\xaf\x63\xc3\xb6\x64\xc3\xa9 \xc3\x84rena"),  // Ünïcödé Ärena
      plain = arenaNamed("plain", "Unicode Arena"),
      longname = arenaNamed("long", "A Very Long Arena Name That Goes On And On"), shortname = arenaNamed("short", "Short");
  for (const e2e::Result* r : {&accents, &plain, &longname, &shortname}) ASSERT_EQ(r->exitcode, 0) << r->describe();
  EXPECT_TRUE(samePicture(accents.picture(120), plain.picture(120)));
  // The arena row (the tenth, from y 143) right of the value column's room:
  // the arrow and the box's edge, as with a short name.
  const e2e::Picture a = longname.picture(120), b = shortname.picture(120);
  ASSERT_TRUE(a.valid() && b.valid());
  EXPECT_FALSE(samePicture(a, b));
  int differ = 0;
  for (int y = 142; y < 154; ++y)
    for (int x = 273; x < a.width; ++x)
      for (int c = 0; c < 3; ++c) differ += a.rgb[size_t((y * a.width + x) * 3 + c)] != b.rgb[size_t((y * b.width + x) * 3 + c)];
  EXPECT_EQ(differ, 0);
}

// A settings folder nobody can write into (a read-only mount, which stops
// root too; without the rights to make one, a folder of mode 555 for a user
// who is not root): the change is said on standard error and on the screen,
// the program goes on, and the file is as it was, with nothing beside it.
TEST(Menu, AFolderThatCannotBeWrittenIsSaidAndLosesNothing) {
  const std::string text = "# mine\neffects_volume = 4\n";
  SettingsDir settings("readonly", text);
  std::string script = at(30, "tap Down") + at(36, "tap Down") + at(42, "tap Enter");  // settings
  for (int i = 0; i < 5; ++i) script += at(50 + 6 * i, "tap Down");                  // effects volume
  script += at(90, "tap Right") + at(400, "tap Escape") + at(410, "tap Escape") + at(420, "tap Escape");
  e2e::Run run = menuRun(script, settings);
  run.shotframes = {95, 300};
  const std::string d = settings.dir.string();
  if (geteuid() == 0) {
    if (std::system("unshare --mount true 2>/dev/null") != 0) GTEST_SKIP() << "no mount namespace for a read-only folder";
    run.wrapper = {"unshare", "--mount", "sh", "-c",
                   "mount --bind '" + d + "' '" + d + "' && mount -o remount,bind,ro '" + d + "' && exec \"$0\" \"$@\""};
  } else {
    fs::permissions(settings.dir, fs::perms::owner_read | fs::perms::owner_exec);
  }
  const e2e::Result r = e2e::run(run);
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  EXPECT_NE(r.err.find("fusebrat: cannot save the settings file " + settings.file.string() + ": "), std::string::npos)
      << r.describe();
  EXPECT_NE(r.err.find("the change holds until fusebrat ends"), std::string::npos) << r.describe();
  EXPECT_EQ(settings.read(), text);
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(settings.dir)) ++files;
  EXPECT_EQ(files, 1u);
  // The message, too long for the foot line, runs through its box.
  const e2e::Picture first = r.picture(95), later = r.picture(300);
  ASSERT_TRUE(first.valid() && later.valid());
  bool samefoot = true;
  for (int y = 188; y < 198; ++y)
    for (int x = 6; x < 314; ++x) samefoot = samefoot && first.at(x, y) == later.at(x, y);
  EXPECT_FALSE(samefoot) << "the foot line stood still: its end was never shown";
}

// Keys that type `text` from `frame` on, a key every 4 frames (Shift held
// for capitals and ':'); returns the frame after it.
int typeText(std::string& script, int frame, const std::string& text) {
  for (char c : text) {
    const bool shift = (c >= 'A' && c <= 'Z') || c == ':';
    std::string key = c == '.' ? "Period" : c == ':' ? "Semicolon" : c == ' ' ? "Space" : c == '[' ? "0x1A" : c == ']' ? "0x1B"
                    : std::string(1, char(std::toupper(c)));
    if (shift) script += at(frame, "down Left Shift");
    script += at(frame + 1, "tap " + key);
    if (shift) script += at(frame + 2, "up Left Shift");
    frame += 4;
  }
  return frame;
}

// The lines a station prints at the end of each network game it played.
std::vector<std::string> stateLines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("Network game: ticks ")) lines.push_back(line);
  return lines;
}

// A match from the title of a fresh menu, or from the title after network
// games (`fromnetwork`: the cursor on its Network row): Play, Up Up to
// "start the match!", and a match of moves, a bomb, a storm and a zoom that
// Escape stops; Enter on the results goes back to the play screen and
// Escape three times quits. `start` is the frame the match starts at.
std::string localMatch(int from, bool fromnetwork, int& start) {
  std::string s = fromnetwork ? at(from, "tap Escape") + at(from + 10, "tap Up") : "";
  s += at(from + 20, "tap Enter") + at(from + 30, "tap Up") + at(from + 35, "tap Up");
  start = from + 50;
  const int m = start;
  s += at(m, "tap Enter") + at(m + 20, "down Right") + at(m + 40, "up Right") + at(m + 44, "tap Left Ctrl") +
       at(m + 50, "down Down") + at(m + 70, "up Down") + at(m + 80, "tap T") + at(m + 200, "tap Keypad 4") +
       at(m + 240, "tap Escape") + at(m + 270, "tap Enter");
  s += at(m + 290, "tap Escape") + at(m + 300, "tap Escape") + at(m + 310, "tap Escape");
  return s;
}

// Title -> Network -> the connecting screen: over the internet (the host
// address typed, a room and a password, then host it here or join the
// host), or on this network (find the others). `connected` is the frame of
// the Enter that starts connecting. `address`: what is typed as the host's
// address (by default :PORT to host, 127.0.0.1:PORT to join).
std::string toConnecting(bool internet, bool host, uint16_t port, int& connected, const std::string& address = "") {
  std::string script = at(30, "tap Down") + at(40, "tap Enter");
  int f = 50;
  if (internet) {
    script += at(f, "tap Right");  // over the internet
    for (int i = 0; i < 3; ++i) script += at(f + 6 + 6 * i, "tap Down");  // host address
    script += at(f + 30, "tap Enter");
    f = typeText(script, f + 40,
                 !address.empty() ? address : host ? ":" + std::to_string(port) : "127.0.0.1:" + std::to_string(port));
    script += at(f, "tap Enter") + at(f + 6, "tap Down") + at(f + 12, "tap Enter");  // room
    f = typeText(script, f + 20, "menu test");
    script += at(f, "tap Enter") + at(f + 6, "tap Down") + at(f + 12, "tap Enter");  // password
    f = typeText(script, f + 20, "Secret9");
    script += at(f, "tap Enter") + at(f + 6, "tap Down");  // host it here
    if (!host) script += at(f + 12, "tap Down");           // join the host
    f += 20;
  } else {
    for (int i = 0; i < 3; ++i) script += at(f + 6 * i, "tap Down");  // find the others
    f += 20;
  }
  script += at(f, "tap Enter");
  connected = f;
  return script;
}

// Two stations on this machine start a network game from the menu's Network
// screen: over the internet, one hosts (the relay runs in it, on the port of
// the address it was given) and the other joins it by its address, both in
// one room with one password; and on this network, both looking for the
// others. Each shows the stations as they are found, both play the same
// match in lockstep (the same lines, the same state at the end), the host's
// Escape stops it on both, and after the results each is back on the network
// screen, its cursor where it was: Enter plays a second game, as in step as
// the first. The host's arena (its last one, `hostarena`, else the built-in)
// is the game's on both. Over the internet the host then plays a match at
// its own machine, which is the one a fresh menu plays, line for line and
// picture for picture.
void hostAndJoin(bool internet, const std::string& hostarena = "") {
  {
    const struct {
      bool internet;
    } c{internet};
    const uint16_t port = udptest::freePort();
    auto station = [&](bool host, int& connected) { return toConnecting(c.internet, host, port, connected); };
    int hostat = 0, joinat = 0;
    std::string hostscript = station(true, hostat), joinscript = station(false, joinat);
    // In real time once the stations look for each other (70 frames a
    // second); between the games the menu runs on the machine's own time
    // (no network), so the second game begins at once on both. The host
    // stops each game and is back on the network screen first; the other
    // joins its second game a second later, as it came to the first.
    const int again = 500, results = 100;
    for (int game = 0; game < 2; ++game) {
      const int h = hostat + (again + 20) * game, j = joinat + (again + 20) * game;
      if (game > 0) hostscript += at(h, "tap Enter"), joinscript += at(j, "tap Enter");
      hostscript += at(h + again - results, "tap Escape") + at(h + again, "tap Enter");
      joinscript += at(j + again, "tap Enter");
    }
    const int afterhost = hostat + 2 * (again + 20), afterjoin = joinat + 2 * (again + 20);
    joinscript += at(afterjoin, "tap Escape") + at(afterjoin + 10, "tap Escape") + at(afterjoin + 20, "tap Escape");
    int localstart = 0;
    if (c.internet) hostscript += localMatch(afterhost, true, localstart);
    else hostscript += at(afterhost, "tap Escape") + at(afterhost + 10, "tap Escape") + at(afterhost + 20, "tap Escape");
    SettingsDir hostsettings("nethost", hostarena.empty() ? "" : "last_map = " + e2e::binDir() + "/maps/" + hostarena + "\n"),
        joinsettings("netjoin");
    const std::vector<std::string> seeded = {"--menu", "--seed", "9"};
    e2e::Run hostrun = menuRun(hostscript, hostsettings, seeded), joinrun = menuRun(joinscript, joinsettings);
    for (e2e::Run* r : {&hostrun, &joinrun}) {
      r->env.push_back({"FUSEBRAT_NET_PORT", std::to_string(c.internet ? udptest::freePort() : port)});
      r->maxframes = 3000;
    }
    hostrun.shotframes = e2e::frameRange(uint64_t(hostat - 1), uint64_t(hostat + 20));
    for (uint64_t f : e2e::frameRange(uint64_t(hostat + 25), uint64_t(hostat + 250), 5)) hostrun.shotframes.push_back(f);
    // Back on the network screen after each game.
    const uint64_t backat[2] = {uint64_t(hostat + again + 10), uint64_t(afterhost - 5)};
    for (uint64_t f : backat) hostrun.shotframes.push_back(f);
    for (int d = 2; d < 240; d += 6) hostrun.shotframes.push_back(uint64_t(localstart + d));
    // The one who joins comes when the host is there (by address: to a relay
    // that is up), never before: the scripts count real frames from each
    // one's connecting on, and one there first by more than the 100 frames
    // between the host's Escape and the other's Enter would press that
    // Enter before its results (a fixed start delay let a host slow to start,
    // under a busy machine, come later than the other).
    joinrun.startafter = 0;
    joinrun.startwhen = "MULTI_connect(): attempting";
    const std::vector<e2e::Result> runs = e2e::runTogether({hostrun, joinrun});
    std::set<std::vector<std::string>> lines;
    std::set<std::vector<std::string>> states;
    for (const e2e::Result& r : runs) {
      ASSERT_EQ(r.exitcode, 0) << r.describe();
      EXPECT_EQ(r.count("connection complete"), 2) << r.describe();
      EXPECT_EQ(r.out.find("Sorry!"), std::string::npos) << r.describe();
      // The host's own match after the network games is not the other's.
      const std::vector<std::string> l = matchLines(r.out.substr(0, r.out.rfind("Network game: ticks ")));
      ASSERT_GE(l.size(), 4u) << r.describe();
      EXPECT_EQ(std::count_if(l.begin(), l.end(), [](const std::string& x) { return x.starts_with("match: stopped in round 1"); }), 2)
          << r.describe();
      lines.insert(l);
      const std::vector<std::string> s = stateLines(r.out);
      EXPECT_EQ(s.size(), 2u) << r.describe();
      states.insert(s);
    }
    EXPECT_EQ(lines.size(), 1u) << "the stations printed different lines";
    EXPECT_EQ(states.size(), 1u) << "the stations ended a game in different states";
    std::set<std::string> maplines;
    for (const e2e::Result& r : runs) {
      const size_t at = r.out.find("Network game: map ");
      ASSERT_NE(at, std::string::npos) << r.describe();
      maplines.insert(r.out.substr(at, r.out.find('\n', at) - at));
    }
    EXPECT_EQ(maplines.size(), 1u) << "the stations played different maps";
    EXPECT_TRUE(maplines.begin()->starts_with(hostarena.empty() ? "Network game: map \"The Classic\" of station 1,"
                                                                : "Network game: map \"The Maze\" of station "))
        << *maplines.begin();
    // The connecting screen (its heading not the network screen's) shows
    // this station alone, then the other in the row of station 2 as it is found.
    const e2e::Result& h = runs[0];
    const e2e::Picture network = h.picture(uint64_t(hostat - 1));
    std::vector<e2e::Picture> connecting;
    for (uint64_t f : e2e::frameRange(uint64_t(hostat - 1), uint64_t(hostat + 20)))
      connecting.push_back(h.picture(f));
    for (uint64_t f : e2e::frameRange(uint64_t(hostat + 25), uint64_t(hostat + 250), 5)) connecting.push_back(h.picture(f));
    std::erase_if(connecting, [&](const e2e::Picture& p) { return !p.valid() || sameArea(p, network, 30, 30, 290, 43); });
    for (size_t i = 1; i < connecting.size(); ++i)
      if (!sameArea(connecting[i], connecting[0], 30, 30, 290, 43)) connecting.resize(i);  // the match
    ASSERT_FALSE(connecting.empty()) << "no connecting screen";
    EXPECT_FALSE(sameArea(connecting.front(), connecting.back(), 160, 66, 284, 77))
        << "the connecting screen never showed the other station found";
    // After each game the network screen again (its heading and rows as
    // before the first), the cursor on the row that started it.
    for (uint64_t f : backat) EXPECT_TRUE(sameArea(h.picture(f), network, 30, 30, 290, c.internet ? 140 : 85)) << "frame " << f;
    for (const e2e::Result& r : runs)
      EXPECT_EQ((r.out + r.err).find("Secret9"), std::string::npos) << "the password was printed\n" << r.describe();
    if (c.internet) {
      // The match after the network games, and the same in a fresh menu.
      SettingsDir freshsettings("netfresh");
      int freshstart = 0;
      e2e::Run freshrun = menuRun(localMatch(10, false, freshstart), freshsettings, seeded);
      for (int d = 2; d < 240; d += 6) freshrun.shotframes.push_back(uint64_t(freshstart + d));
      const e2e::Result fresh = e2e::run(freshrun);
      ASSERT_EQ(fresh.exitcode, 0) << fresh.describe();
      const std::vector<std::string> want = matchLines(fresh.out);
      const std::vector<std::string> got = matchLines(h.out.substr(h.out.rfind("Network game: ticks ")));
      ASSERT_GE(want.size(), 2u) << fresh.describe();
      EXPECT_EQ(want.front(), "match: seed 9");
      EXPECT_EQ(got, want) << h.describe();
      for (int d = 2; d < 240; d += 6)
        EXPECT_TRUE(samePicture(h.picture(uint64_t(localstart + d)), fresh.picture(uint64_t(freshstart + d))))
            << "frame " << d << " of the match";
    }
    if (getenv("FUSEBRAT_E2E_KEEP")) std::fprintf(stderr, "pictures: %s %s\n", h.shotsdir.c_str(), runs[1].shotsdir.c_str());
  }
}

TEST(Menu, TwoStationsHostAndJoinAGameOverTheInternetFromTheMenu) { hostAndJoin(true); }
TEST(Menu, TwoStationsFindEachOtherOnThisNetworkFromTheMenuAndPlayTheHostsArena) { hostAndJoin(false, "maze.map"); }

// Over IPv6: the host is given [::1]:PORT (its relay listens on that port,
// on every address of both families) and the other joins it there, over
// ::1, with an IPX address the relay made for an IPv6 station. Both play
// the same match to the host's Escape and come back to the menu.
TEST(Menu, TwoStationsHostAndJoinOverIPv6FromTheMenu) {
  {
    const int fd = socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_loopback;
    const bool bound = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    if (fd >= 0) close(fd);
    if (!bound) GTEST_SKIP() << "this machine has no IPv6 loopback (::1) to test on";
  }
  const uint16_t port = udptest::freePort();
  const std::string address = "[::1]:" + std::to_string(port);
  int hostat = 0, joinat = 0;
  std::string hostscript = toConnecting(true, true, port, hostat, address);
  std::string joinscript = toConnecting(true, false, port, joinat, address);
  hostscript += at(hostat + 400, "tap Escape") + at(hostat + 500, "tap Enter");
  joinscript += at(joinat + 500, "tap Enter");
  for (std::string* s : {&hostscript, &joinscript}) {
    const int f = s == &hostscript ? hostat + 520 : joinat + 520;
    *s += at(f, "tap Escape") + at(f + 10, "tap Escape") + at(f + 20, "tap Escape");
  }
  SettingsDir hostsettings("six-host"), joinsettings("six-join");
  e2e::Run hostrun = menuRun(hostscript, hostsettings), joinrun = menuRun(joinscript, joinsettings);
  for (e2e::Run* r : {&hostrun, &joinrun}) {
    r->env.push_back({"FUSEBRAT_NET_PORT", std::to_string(udptest::freePort())});
    r->maxframes = 3000;
  }
  joinrun.startdelay = 1.0;  // to a relay that is up
  const std::vector<e2e::Result> runs = e2e::runTogether({hostrun, joinrun});
  for (const e2e::Result& r : runs) {
    ASSERT_EQ(r.exitcode, 0) << r.describe();
    EXPECT_EQ(r.count("connection complete"), 1) << r.describe();
    EXPECT_EQ(stateLines(r.out).size(), 1u) << r.describe();
  }
  EXPECT_EQ(stateLines(runs[0].out), stateLines(runs[1].out));
  EXPECT_EQ(matchLines(runs[0].out), matchLines(runs[1].out));
  EXPECT_NE(runs[1].out.find(", node address: 0x0000"), std::string::npos) << "joined over IPv6\n" << runs[1].describe();
}

// A station that plays another program (the game) is refused at the
// agreement: the menu says so and its network screen is back; the next
// game, with a fusebrat that comes later, plays to its end on both alike.
TEST(Menu, AGameRefusedAtTheAgreementComesBackAndTheNextOnePlays) {
  const uint16_t port = udptest::freePort();
  int at0 = 0, otherat = 0;
  std::string script = toConnecting(false, true, port, at0), otherscript = toConnecting(false, false, port, otherat);
  // The refusal comes back within two seconds; then the menu runs on its
  // own time (no network) until it looks again, at once.
  const int again = at0 + 300;
  script += at(again, "tap Enter") + at(again + 400, "tap Escape") + at(again + 500, "tap Enter");
  script += at(again + 520, "tap Escape") + at(again + 530, "tap Escape") + at(again + 540, "tap Escape");
  otherscript += at(otherat + 700, "tap Enter") + at(otherat + 720, "tap Escape") + at(otherat + 730, "tap Escape") +
                 at(otherat + 740, "tap Escape");
  SettingsDir settings("netrefused"), othersettings("netlater");
  e2e::Run menu = menuRun(script, settings), other = menuRun(otherscript, othersettings);
  e2e::Run game;
  game.args = {"2"};
  game.startdelay = 0.3;
  game.env = {{"FUSEBRAT_NETPLAY", "1"}};
  // The later fusebrat comes once the refusal is said.
  other.startafter = 0;
  other.startwhen = "plays game, this station plays fusebrat";
  for (e2e::Run* r : {&menu, &game, &other}) r->env.push_back({"FUSEBRAT_NET_PORT", std::to_string(port)});
  menu.shotframes = {uint64_t(at0 - 1), uint64_t(again - 5)};
  const std::vector<e2e::Result> runs = e2e::runTogether({menu, game, other});
  const e2e::Result &m = runs[0], &g = runs[1], &o = runs[2];
  ASSERT_EQ(m.exitcode, 0) << m.describe();
  EXPECT_EQ(g.exitcode, 1) << g.describe();
  ASSERT_EQ(o.exitcode, 0) << o.describe();
  EXPECT_NE(m.out.find("plays game, this station plays fusebrat"), std::string::npos) << m.describe();
  EXPECT_NE(g.out.find("plays fusebrat, this station plays game"), std::string::npos) << g.describe();
  EXPECT_EQ(m.count("connection complete"), 2) << m.describe();
  // Back on the network screen with the reason, before it looks again.
  const e2e::Picture before = m.picture(uint64_t(at0 - 1)), refused = m.picture(uint64_t(again - 5));
  EXPECT_TRUE(sameArea(refused, before, 30, 30, 290, 85));
  EXPECT_FALSE(sameArea(refused, before, 0, 186, 320, 200)) << "nothing said at the foot";
  // The next game: both in the same state at its end.
  const std::vector<std::string> mine = stateLines(m.out), theirs = stateLines(o.out);
  ASSERT_EQ(mine.size(), 1u) << m.describe();
  EXPECT_EQ(mine, theirs) << o.describe();
  EXPECT_EQ(matchLines(m.out), matchLines(o.out));
}

// The other station of a game of two is killed mid-match: five seconds
// later this one says at which tick it left, as the game does, but the
// program goes on: the match ends with its results, and Enter brings back
// the network screen with the reason at its foot.
TEST(Menu, WhenTheOtherStationLeavesTheMatchEndsAndTheMenuComesBack) {
  const uint16_t port = udptest::freePort();
  int hostat = 0, joinat = 0;
  std::string hostscript = toConnecting(false, true, port, hostat), joinscript = toConnecting(false, false, port, joinat);
  // In real time from the connection on: the other, started once this one
  // looks for it, is killed about 2 s into the match, which ends 5 s later
  // (about 8 s after this one began to look).
  const int back = hostat + 800;
  hostscript += at(back, "tap Enter") + at(back + 20, "tap Escape") + at(back + 30, "tap Escape") + at(back + 40, "tap Escape");
  SettingsDir hostsettings("netleft"), joinsettings("netleaves");
  e2e::Run hostrun = menuRun(hostscript, hostsettings), joinrun = menuRun(joinscript, joinsettings);
  for (e2e::Run* r : {&hostrun, &joinrun}) r->env.push_back({"FUSEBRAT_NET_PORT", std::to_string(port)});
  hostrun.shotframes = {uint64_t(hostat - 1), uint64_t(back - 10), uint64_t(back + 10)};
  joinrun.startafter = 0;
  joinrun.startwhen = "attempting to establish";
  joinrun.killafter = 3.0;
  const std::vector<e2e::Result> runs = e2e::runTogether({hostrun, joinrun});
  const e2e::Result& r = runs[0];
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  EXPECT_NE(r.out.find(" left at tick "), std::string::npos) << r.describe();
  EXPECT_NE(r.out.find(": nothing heard from it for 5 seconds, and no other station is left; the game ends.\n"),
            std::string::npos)
      << r.describe();
  const std::vector<std::string> l = matchLines(r.out);
  ASSERT_FALSE(l.empty()) << r.describe();
  EXPECT_TRUE(l.back().starts_with("match: stopped in round ")) << r.describe();
  EXPECT_EQ(stateLines(r.out).size(), 1u) << r.describe();
  // The results, then the network screen as before the game, with why.
  const e2e::Picture before = r.picture(uint64_t(hostat - 1)), after = r.picture(uint64_t(back + 10));
  EXPECT_FALSE(sameArea(r.picture(uint64_t(back - 10)), before, 30, 30, 290, 85));
  EXPECT_TRUE(sameArea(after, before, 30, 30, 290, 85));
  EXPECT_FALSE(sameArea(after, before, 0, 186, 320, 200)) << "nothing said at the foot";
  if (getenv("FUSEBRAT_E2E_KEEP")) std::fprintf(stderr, "pictures: %s\n", r.shotsdir.c_str());
}

// Joining a host where nobody answers never holds the picture: the menu goes
// on drawing (the match behind it moves, the foot counts the seconds) and
// its music goes on; Escape gives up at once and the network screen is back;
// left to wait, after five seconds the foot says in red that nobody
// answered, and the program goes on to quit as usual.
TEST(Menu, JoiningWhereNobodyAnswersKeepsTheMenuGoingAndEscapeGivesUp) {
  SettingsDir settings("nobody");
  const std::string address = "127.0.0.1:" + std::to_string(udptest::freePort());
  std::string script = at(30, "tap Down") + at(40, "tap Enter") + at(50, "tap Right");
  for (int i = 0; i < 3; ++i) script += at(56 + 6 * i, "tap Down");
  script += at(80, "tap Enter");
  int f = typeText(script, 90, address);
  script += at(f, "tap Enter");
  for (int i = 0; i < 4; ++i) script += at(f + 6 + 6 * i, "tap Down");  // join the host
  const int join = f + 40, again = join + 130, waited = again + 450, end = waited + 20;
  script += at(join, "tap Enter") + at(join + 100, "tap Escape");  // gives up
  script += at(again, "tap Enter");                                  // and waits
  script += at(end, "tap Escape") + at(end + 10, "tap Escape") + at(end + 20, "tap Escape");
  e2e::Run run = menuRun(script, settings);
  const std::string wav = e2e::tempFolder("fusebrat-menu-nobody") + "/sound.wav";
  run.env.push_back({"FUSEBRAT_NET_PORT", std::to_string(udptest::freePort())});
  run.env.push_back({"FUSEBRAT_AUDIO_OUT", wav});
  run.env.push_back({"FUSEBRAT_EFFECTS_VOLUME", "0"});
  run.env.push_back({"FUSEBRAT_MUSIC_VOLUME", "10"});
  const std::vector<uint64_t> waiting = {uint64_t(join + 5), uint64_t(join + 80), uint64_t(again + 100), uint64_t(again + 300)};
  run.shotframes = {uint64_t(join - 1), uint64_t(join + 110), uint64_t(waited)};
  run.shotframes.insert(run.shotframes.end(), waiting.begin(), waiting.end());
  std::sort(run.shotframes.begin(), run.shotframes.end());
  const e2e::Result r = e2e::run(run);
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  EXPECT_EQ(r.count("attempting to establish"), 0) << r.describe();
  EXPECT_EQ(r.out.find("MULTI_init"), std::string::npos) << "the network was set up\n" << r.describe();
  // Said on standard error once, by the wait that was not given up.
  size_t said = 0;
  for (size_t at = r.err.find("no answer from a relay at " + address); at != std::string::npos;
       at = r.err.find("no answer from a relay at " + address, at + 1))
    ++said;
  EXPECT_EQ(said, 1u) << r.describe();
  const e2e::Picture before = r.picture(uint64_t(join - 1));
  // While it waits: the connecting screen (another heading), the match
  // behind it and the foot's dots moving.
  for (uint64_t w : waiting) EXPECT_FALSE(sameArea(r.picture(w), before, 30, 30, 290, 43)) << "frame " << w;
  for (size_t i = 0; i + 1 < waiting.size(); i += 2) {
    const e2e::Picture a = r.picture(waiting[i]), b = r.picture(waiting[i + 1]);
    EXPECT_FALSE(sameArea(a, b, 0, 150, 320, 185)) << "the match behind the menu stood still";
    EXPECT_FALSE(sameArea(a, b, 0, 186, 320, 200)) << "the foot stood still";
  }
  // Given up, and after the bound: the network screen as before, with what happened at its foot.
  const e2e::Picture givenup = r.picture(uint64_t(join + 110)), unanswered = r.picture(uint64_t(waited));
  EXPECT_TRUE(sameArea(givenup, before, 30, 30, 290, 140));
  EXPECT_TRUE(sameArea(unanswered, before, 30, 30, 290, 140));
  EXPECT_FALSE(sameArea(givenup, unanswered, 0, 186, 320, 200));
  int red = 0;
  for (int y = 186; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const e2e::Picture::Rgb c = unanswered.at(x, y);
      red += c.r > 150 && c.g < 80 && c.b < 80;
    }
  EXPECT_GT(red, 100) << "the foot does not say it in red";
  // The music went on while the menu waited.
  std::ifstream in(wav, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  constexpr double FRAME_SECONDS = 800.0 * 449 / 25175000, RATE = 44100;
  const size_t from = 44 + 2 * size_t((again + 20) * FRAME_SECONDS * RATE), to = 44 + 2 * size_t((again + 320) * FRAME_SECONDS * RATE);
  ASSERT_GT(bytes.size(), to) << "no sound for the time of the wait";
  size_t sounding = 0;
  for (size_t i = from; i + 1 < to; i += 2) sounding += (bytes[i] | bytes[i + 1]) != 0;
  EXPECT_GT(sounding, (to - from) / 2 * 3 / 4) << "the music stopped while the menu waited";
}

// A host named by a name whose lookup takes long (a resolver that never
// answers, in a network namespace of the test's own) holds no frame either:
// the name is looked up aside while the menu draws, Escape gives up at once,
// and a lookup left to run out says that the name is not known.
TEST(Menu, JoiningByANameTheResolverIsSlowAboutKeepsTheMenuGoing) {
  if (std::system("unshare --net --mount true 2>/dev/null") != 0) GTEST_SKIP() << "no network namespace here";
  const std::string folder = e2e::tempFolder("fusebrat-menu-resolver");
  ASSERT_FALSE(folder.empty());
  std::ofstream(folder + "/resolv.conf") << "nameserver 10.99.99.99\noptions timeout:3 attempts:1\n";
  // The resolver's address lies behind a link nobody answers on.
  const std::string setup = "ip link set lo up && ip link add fbdns0 type veth peer name fbdns1 && "
                            "ip addr add 10.99.99.1/24 dev fbdns0 && ip link set fbdns0 up && ip link set fbdns1 up && "
                            "mount --bind '" + folder + "/resolv.conf' /etc/resolv.conf";
  auto join = [&](int& start, int giveup) {
    std::string script = at(30, "tap Down") + at(40, "tap Enter") + at(50, "tap Right");
    for (int i = 0; i < 3; ++i) script += at(56 + 6 * i, "tap Down");
    script += at(80, "tap Enter");
    int f = typeText(script, 90, "nobody.example:17770");
    script += at(f, "tap Enter");
    for (int i = 0; i < 4; ++i) script += at(f + 6 + 6 * i, "tap Down");  // join the host
    start = f + 40;
    script += at(start, "tap Enter");
    if (giveup) script += at(start + giveup, "tap Escape");
    const int end = start + 400;
    script += at(end, "tap Escape") + at(end + 10, "tap Escape") + at(end + 20, "tap Escape");
    return script;
  };
  for (const bool giveup : {true, false}) {
    SCOPED_TRACE(giveup ? "given up" : "left to run out");
    SettingsDir settings(giveup ? "resolvergiveup" : "resolverwait");
    int start = 0;
    e2e::Run run = menuRun(join(start, giveup ? 150 : 0), settings);
    run.wrapper = {"unshare", "--net", "--mount", "sh", "-c", setup + " && exec \"$0\" \"$@\""};
    const std::vector<uint64_t> waiting = {uint64_t(start + 5), uint64_t(start + 140)};
    run.shotframes = {uint64_t(start - 1), waiting[0], waiting[1], uint64_t(start + 300)};
    const e2e::Result r = e2e::run(run);
    ASSERT_EQ(r.exitcode, 0) << r.describe();
    const e2e::Picture before = r.picture(uint64_t(start - 1));
    for (uint64_t w : waiting) EXPECT_FALSE(sameArea(r.picture(w), before, 30, 30, 290, 43)) << "frame " << w;
    EXPECT_FALSE(sameArea(r.picture(waiting[0]), r.picture(waiting[1]), 0, 150, 320, 185))
        << "the match behind the menu stood still";
    EXPECT_TRUE(sameArea(r.picture(uint64_t(start + 300)), before, 30, 30, 290, 140)) << "the network screen is back";
    const bool said = r.err.find("the relay's host \"nobody.example\" (FUSEBRAT_NET_RELAY) is not known") != std::string::npos;
    EXPECT_EQ(said, !giveup) << r.describe();
  }
}

// The host address and the room typed for a network game are kept in the
// settings file when it starts, and the next start offers them again; the
// password typed is neither kept nor printed (the next start has none).
TEST(Menu, TheNetworkGamesAddressAndRoomAreKeptForTheNextStartButNotItsPassword) {
  SettingsDir settings("netkept", "# mine\nscale = 2\n");
  const std::string address = "127.0.0.1:" + std::to_string(udptest::freePort());
  // Title -> Network -> over the internet, address, room, password typed; join, given up at once.
  std::string script = at(30, "tap Down") + at(40, "tap Enter") + at(50, "tap Right");
  for (int i = 0; i < 3; ++i) script += at(56 + 6 * i, "tap Down");
  script += at(80, "tap Enter");
  int f = typeText(script, 90, address);
  script += at(f, "tap Enter") + at(f + 6, "tap Down") + at(f + 12, "tap Enter");
  f = typeText(script, f + 20, "friday night");
  script += at(f, "tap Enter") + at(f + 6, "tap Down") + at(f + 12, "tap Enter");
  f = typeText(script, f + 20, "Secret9");
  script += at(f, "tap Enter") + at(f + 6, "tap Down") + at(f + 12, "tap Down");
  const int typed = f + 20, join = typed + 10;
  script += at(join, "tap Enter") + at(join + 20, "tap Escape");
  script += at(join + 40, "tap Escape") + at(join + 50, "tap Escape") + at(join + 60, "tap Escape");
  e2e::Run first = menuRun(script, settings);
  first.env.push_back({"FUSEBRAT_NET_PORT", std::to_string(udptest::freePort())});
  first.shotframes = {uint64_t(typed)};
  const e2e::Result one = e2e::run(first);
  ASSERT_EQ(one.exitcode, 0) << one.describe();
  const std::string saved = settings.read();
  EXPECT_TRUE(saved.starts_with("# mine\nscale = 2\n")) << saved;
  for (const std::string& line : std::vector<std::string>{"last_net = internet\n", "last_net_players = 2\n", "last_net_here = 1\n",
                                 "last_net_address = " + address + "\n", "last_net_room = friday night\n"})
    EXPECT_NE(saved.find(line), std::string::npos) << line << saved;
  EXPECT_EQ(saved.find("Secret9"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("password"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("net_relay"), std::string::npos) << "the game's own relay setting was written\n" << saved;
  EXPECT_EQ((one.out + one.err).find("Secret9"), std::string::npos) << one.describe();
  // The next start: Network opens over the internet with that address and
  // room (the rows as they were typed), and no password.
  e2e::Run second = menuRun(at(30, "tap Down") + at(40, "tap Enter") + at(60, "tap Escape") + at(70, "tap Escape") +
                                at(80, "tap Escape"),
                            settings);
  second.shotframes = {50};
  const e2e::Result two = e2e::run(second);
  ASSERT_EQ(two.exitcode, 0) << two.describe();
  const e2e::Picture before = one.picture(uint64_t(typed)), after = two.picture(50);
  EXPECT_TRUE(sameArea(before, after, 30, 54, 290, 98)) << "players, address and room";
  EXPECT_FALSE(sameArea(before, after, 30, 98, 290, 109)) << "the password row";
  if (getenv("FUSEBRAT_E2E_KEEP")) std::fprintf(stderr, "pictures: %s %s\n", one.shotsdir.c_str(), two.shotsdir.c_str());
}

// Looking for the others, Escape gives up: the network screen again with
// what happened at its foot, the network let go (a second try hosts on the
// same port again), and the program goes on to quit as usual.
TEST(Menu, EscapeGivesUpLookingForTheOthers) {
  SettingsDir settings("giveup");
  const uint16_t port = udptest::freePort();
  std::string script = at(30, "tap Down") + at(40, "tap Enter") + at(50, "tap Right");
  for (int i = 0; i < 3; ++i) script += at(56 + 6 * i, "tap Down");
  script += at(80, "tap Enter");
  int f = typeText(script, 90, ":" + std::to_string(port));
  script += at(f, "tap Enter");
  for (int i = 0; i < 3; ++i) script += at(f + 6 + 6 * i, "tap Down");  // host it here
  const int host = f + 30;
  script += at(host, "tap Enter") + at(host + 60, "tap Escape");            // gives up
  script += at(host + 80, "tap Enter") + at(host + 140, "tap Escape");      // and again
  script += at(host + 160, "tap Escape") + at(host + 170, "tap Escape") + at(host + 180, "tap Escape");
  e2e::Run run = menuRun(script, settings);
  run.env.push_back({"FUSEBRAT_NET_PORT", std::to_string(udptest::freePort())});
  run.shotframes = {uint64_t(host + 50), uint64_t(host + 70), uint64_t(host + 130)};
  const e2e::Result r = e2e::run(run);
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  EXPECT_EQ(r.count("attempting to establish a 2 player game"), 2) << r.describe();
  EXPECT_EQ(r.out.find("connection complete"), std::string::npos) << r.describe();
  EXPECT_EQ(r.err.find("cannot run a relay here"), std::string::npos) << r.describe();
  EXPECT_FALSE(samePicture(r.picture(uint64_t(host + 50)), r.picture(uint64_t(host + 70))));
  EXPECT_TRUE(sameArea(r.picture(uint64_t(host + 50)), r.picture(uint64_t(host + 130)), 30, 30, 290, 100));
}

}  // namespace
