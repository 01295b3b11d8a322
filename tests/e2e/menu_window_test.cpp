// fusebrat's title menu in a real window on a private Xvfb, started as a
// desktop starts it: the build installed into a prefix of the test's own,
// the installed desktop entry's Exec run with nothing of the build on PATH
// and a settings folder nobody has used. Keys go in with xdotool, one at a
// time, each after the picture has shown what the one before did; the
// window's pictures are checked against the same screens taken headless
// (the menu's panel is opaque, so it is the same over any arena).
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/process/process.h"
#include "tests/e2e/runner.h"
#include "tests/window/xfixture.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* TITLE = "Fuse-Brat";

// A rectangle of the 320 x 200 picture.
struct AREA {
  int x0, y0, x1, y1;
};
// The menu's panels (game/menu/menudraw.cpp's layout): the title's five
// rows, and the play screen's twelve and the settings screen's nine under
// their headings.
constexpr AREA TITLEPANEL{90, 82, 230, 148};
constexpr AREA PLAYPANEL{30, 30, 290, 181};
constexpr AREA SETTINGSPANEL{30, 30, 290, 148};

// The Exec key of a desktop entry as the words it runs: the value's escapes
// (\s, \\) first, then the quoting of arguments ("..." with \" \` \$ \\).
// Field codes (%f ...) are dropped, as a launcher with no files to open does.
std::vector<std::string> execOf(const std::string& entry) {
  std::istringstream in(entry);
  std::string line, value;
  while (std::getline(in, line))
    if (line.starts_with("Exec=")) value = line.substr(5);
  std::string unescaped;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      const char c = value[++i];
      unescaped += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
    } else {
      unescaped += value[i];
    }
  }
  std::vector<std::string> words;
  std::string word;
  bool inword = false, quoted = false;
  for (size_t i = 0; i < unescaped.size(); ++i) {
    const char c = unescaped[i];
    if (quoted) {
      if (c == '\\' && i + 1 < unescaped.size()) word += unescaped[++i];
      else if (c == '"') quoted = false;
      else word += c;
    } else if (c == '"') {
      quoted = inword = true;
    } else if (c == ' ') {
      if (inword) words.push_back(word);
      word.clear();
      inword = false;
    } else if (c == '%' && i + 1 < unescaped.size()) {
      if (unescaped[++i] == '%') word += '%', inword = true;
    } else {
      word += c;
      inword = true;
    }
  }
  if (inword) words.push_back(word);
  return words;
}

class MenuWindow : public XTest {
 protected:
  // Keys held by xdotool send one press each.
  static void SetUpTestSuite() {
    startServer(false);
    if (!serverError.empty() || folder.empty()) return;
    // The build, installed as a user installs it, once for the suite.
    prefix = folder + "/fuse brat";
    process::Process install;
    process::Options o;
    o.argv = {CMAKE_COMMAND, "--install", FUSEBRAT_BUILD_DIR, "--prefix", prefix};
    o.outpath = folder + "/install.log";
    o.errpath = folder + "/install.err";
    std::string error;
    if (!install.start(o, error) || !install.wait(120000) || install.exitCode() != 0)
      installError = "cmake --install failed: " + error + process::readFile(folder + "/install.err");
  }

  void SetUp() override {
    XTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(installError.empty()) << installError;
  }

  // The installed entry started as a desktop starts it, with a settings
  // folder of its own (`config`) holding `settings` when it is not empty.
  void launch(const std::string& name, const std::string& settings = "") {
    const std::string entry = process::readFile(prefix + "/share/applications/fusebrat.desktop");
    exec = execOf(entry);
    ASSERT_FALSE(exec.empty()) << entry;
    ASSERT_EQ(exec[0], prefix + "/bin/fusebrat") << "the entry does not start the installed fusebrat:\n" << entry;
    config = folder + "/" + name + "-config";
    fs::remove_all(config);
    fs::create_directories(config + "/fusebrat");
    if (!settings.empty()) std::ofstream(config + "/fusebrat/settings") << settings;
    // The port's variables unset (empty), as on a desktop.
    const std::vector<std::string> env{"DISPLAY=" + display(), "SDL_VIDEODRIVER=x11", "PATH=/usr/bin:/bin",
                                       "XDG_CONFIG_HOME=" + config, "FUSEBRAT_SETTINGS=", "FUSEBRAT_DISPLAY=",
                                       "FUSEBRAT_DATA=", "FUSEBRAT_KEYS=", "FUSEBRAT_SHOTS=",
                                       "FUSEBRAT_SHOT_FRAMES=", "FUSEBRAT_MAX_FRAMES=", "FUSEBRAT_SCALE=",
                                       "FUSEBRAT_FULLSCREEN=", "FUSEBRAT_SCALING=", "FUSEBRAT_GAMEPADS=",
                                       "FUSEBRAT_SOUND=0"};
    program = std::make_unique<xsession::Program>();
    std::string error;
    ASSERT_TRUE(program->start(exec, env, folder + "/" + name + ".out", folder + "/" + name + ".err", error))
        << error;
    window = xsession::findWindow(display(), TITLE, 20000);
    ASSERT_FALSE(window.empty()) << "no window named " << TITLE << "\n" << program->output() << program->errors();
  }

  // The same screens headless: `script` run by the build's fusebrat with a
  // fresh settings folder, its pictures at `frames`.
  static e2e::Result reference(const std::string& script, std::vector<uint64_t> frames,
                               const std::string& settings = "") {
    e2e::Run run;
    run.program = "fusebrat";
    run.script = script;
    run.shotframes = std::move(frames);
    const std::string home = folder + "/reference-config";
    fs::remove_all(home);
    fs::create_directories(home + "/fusebrat");
    if (!settings.empty()) std::ofstream(home + "/fusebrat/settings") << settings;
    run.env = {{"FUSEBRAT_SETTINGS", ""}, {"XDG_CONFIG_HOME", home}, {"FUSEBRAT_SOUND", "0"}};
    return e2e::run(run);
  }

  // Where pixel (x, y) of the 320 x 200 picture is in the window's shot:
  // the middle of its place in the 4:3 box the picture fills.
  uint32_t pictureAt(int x, int y) const {
    const int bw = std::min(shot.width, shot.height * 4 / 3), bh = bw * 3 / 4;
    const int bx = (shot.width - bw) / 2, by = (shot.height - bh) / 2;
    return shot.at(bx + int((x + 0.5) * bw / 320), by + int((y + 0.5) * bh / 200));
  }

  // The share of `area`'s pixels in the window that have the colour of the
  // headless picture's (a little off for the scaler's blending).
  double likeness(const e2e::Picture& p, const AREA& a) const {
    int same = 0, all = 0;
    for (int y = a.y0; y < a.y1; ++y)
      for (int x = a.x0; x < a.x1; ++x, ++all) {
        const e2e::Picture::Rgb want = p.at(x, y);
        const uint32_t got = pictureAt(x, y);
        const int dr = int(got >> 16 & 0xFF) - want.r, dg = int(got >> 8 & 0xFF) - want.g, db = int(got & 0xFF) - want.b;
        same += std::abs(dr) < 24 && std::abs(dg) < 24 && std::abs(db) < 24;
      }
    return all ? double(same) / all : 0;
  }

  // Screenshots until `area` shows what the headless picture does.
  bool shows(const char* what, const e2e::Picture& p, const AREA& a) {
    if (!p.valid()) {
      ADD_FAILURE() << "no headless picture of " << what;
      return false;
    }
    double best = 0;
    const bool seen = screenUntil(window, shot, [&] {
      best = std::max(best, likeness(p, a));
      return likeness(p, a) > 0.97;
    });
    if (!seen) ADD_FAILURE() << "the window does not show " << what << " (at best " << best * 100 << " % alike)";
    return seen;
  }

  void key(const char* name) {
    ASSERT_TRUE(xsession::sendKeys(display(), window, {name}, 0))
        << name << "\n" << program->output() << program->errors();
  }

  std::string settingsFile() const { return process::readFile(config + "/fusebrat/settings"); }

  static inline std::string prefix, installError;
  std::vector<std::string> exec;
  std::string config;
  std::unique_ptr<xsession::Program> program;
  std::string window;
  xsession::Shot shot;
};

std::string at(int frame, const std::string& what) { return std::to_string(frame) + " " + what + "\n"; }

// A new player: the title, Enter on Play, down the rows of the play screen
// (one at the keys against three computers, as they stand) to the start row,
// Enter; the arena, where the computer players walk with no key pressed;
// Escape, the results, Enter back to the play screen as it was; Escape to
// the title, Escape to Quit, Escape: the program ends with its statistics.
TEST_F(MenuWindow, ANewPlayerStartsAMatchAgainstTheComputerFromTheDesktopEntry) {
  constexpr int DOWNS = 10;  // player 1 ... "start the match!"
  std::string script = at(40, "tap Enter");
  std::vector<uint64_t> frames = {30, 55};
  for (int i = 0; i < DOWNS; ++i) {
    script += at(60 + 10 * i, "tap Down");
    frames.push_back(uint64_t(65 + 10 * i));
  }
  script += at(200, "tap Escape") + at(210, "tap Escape") + at(220, "tap Escape");
  frames.push_back(205);  // the title again
  frames.push_back(215);  // on Quit
  const e2e::Result ref = reference(script, frames);
  ASSERT_EQ(ref.exitcode, 0) << ref.describe();

  ASSERT_NO_FATAL_FAILURE(launch("newplayer"));
  ASSERT_TRUE(shows("the title", ref.picture(30), TITLEPANEL));
  ASSERT_NO_FATAL_FAILURE(key("Return"));
  ASSERT_TRUE(shows("the play screen", ref.picture(55), PLAYPANEL));
  for (int i = 0; i < DOWNS; ++i) {
    ASSERT_NO_FATAL_FAILURE(key("Down"));
    ASSERT_TRUE(shows(("the play screen's row " + std::to_string(i + 2)).c_str(), ref.picture(uint64_t(65 + 10 * i)),
                      PLAYPANEL));
  }
  ASSERT_NO_FATAL_FAILURE(key("Return"));
  ASSERT_TRUE(program->waitForOutput("match: seed ", 20000)) << program->output() << program->errors();
  // The panel is gone, and with no key pressed the arena changes: the
  // computer players play.
  const e2e::Picture startrow = ref.picture(uint64_t(65 + 10 * (DOWNS - 1)));
  ASSERT_TRUE(screenUntil(window, shot, [&] { return likeness(startrow, PLAYPANEL) < 0.5; })) << "no match shown";
  const xsession::Shot first = shot;
  int changed = 0;
  EXPECT_TRUE(screenUntil(window, shot, [&] {
    changed = 0;
    for (size_t i = 0; i < shot.rgb.size() && shot.rgb.size() == first.rgb.size(); i += 3)
      changed += shot.rgb[i] != first.rgb[i] || shot.rgb[i + 1] != first.rgb[i + 1];
    return changed > 2000;
  })) << "nothing moves in the arena: " << changed << " pixels changed";

  // The match looks at Escape once a frame: it is held until the match has stopped.
  ASSERT_EQ(xsession::run(display(), {"xdotool", "keydown", "--window", window, "Escape"}, nullptr, 10000), 0);
  ASSERT_TRUE(program->waitForOutput("match: stopped", 20000)) << program->output() << program->errors();
  ASSERT_EQ(xsession::run(display(), {"xdotool", "keyup", "--window", window, "Escape"}, nullptr, 10000), 0);
  ASSERT_NO_FATAL_FAILURE(key("Return"));
  ASSERT_TRUE(shows("the play screen again, on its start row", startrow, PLAYPANEL));
  ASSERT_NO_FATAL_FAILURE(key("Escape"));
  ASSERT_TRUE(shows("the title again", ref.picture(205), TITLEPANEL));
  ASSERT_NO_FATAL_FAILURE(key("Escape"));
  ASSERT_TRUE(shows("the title on Quit", ref.picture(215), TITLEPANEL));
  // The program ends on the press, its window with it: the release may find no window.
  xsession::sendKeys(display(), window, {"Escape"}, 0);
  EXPECT_EQ(program->wait(20000), 0) << program->output() << program->errors();
  const std::string out = program->output();
  EXPECT_NE(out.find("Total number of frames: "), std::string::npos) << out;
  // Four players: one at the keys, three computers.
  EXPECT_NE(out.find("(wins: 0 0 0 0)"), std::string::npos) << out;
  EXPECT_NE(settingsFile().find("last_players = keys1,bot,bot,bot\n"), std::string::npos) << settingsFile();
}

// Settings in the real window: the window scale and full screen change the
// window at once, the picture stays whole in it, and both are saved.
TEST_F(MenuWindow, TheSettingsScreenChangesTheWindowAtOnce) {
  // Title -> Settings -> window scale: 3 -> 2 -> 3; full screen on, off.
  struct STEP {
    const char* key;
    const char* what;
    int width, height;  // the window's size after it
  };
  const STEP steps[] = {
      {"Down", "the title on Network", 960, 720},         {"Down", "the title on Settings", 960, 720},
      {"Return", "the settings", 960, 720},                {"Down", "the settings on the window scale", 960, 720},
      {"Left", "the window scale 2", 640, 480},            {"Right", "the window scale 3", 960, 720},
      {"Down", "the settings on scaling", 960, 720},       {"Down", "the settings on full screen", 960, 720},
      {"Right", "full screen on", 1024, 768},              {"Left", "full screen off", 960, 720},
  };
  std::string script;
  std::vector<uint64_t> frames;
  int frame = 40;
  for (const STEP& s : steps) {
    const std::string name = std::string(s.key) == "Return" ? "Enter" : s.key;
    script += at(frame, "tap " + name);
    frames.push_back(uint64_t(frame + 5));
    frame += 10;
  }
  const e2e::Result ref = reference(script, frames);
  ASSERT_EQ(ref.exitcode, 3) << ref.describe();  // the frame bound: nothing quits it

  ASSERT_NO_FATAL_FAILURE(launch("settings"));
  ASSERT_TRUE(screenUntil(window, shot, [&] { return shot.width == 960 && shot.height == 720; }))
      << shot.width << " x " << shot.height;
  for (size_t i = 0; i < std::size(steps); ++i) {
    const STEP& s = steps[i];
    SCOPED_TRACE(s.what);
    ASSERT_NO_FATAL_FAILURE(key(s.key));
    const e2e::Picture p = ref.picture(frames[i]);
    const AREA area = i < 2 ? TITLEPANEL : SETTINGSPANEL;
    bool sized = false;
    const bool seen = screenUntil(window, shot, [&] {
      sized = shot.width == s.width && shot.height == s.height;
      return sized && likeness(p, area) > 0.97;
    });
    if (!seen && std::getenv("FUSEBRAT_E2E_KEEP")) {
      std::error_code ignored;
      fs::copy_file(folder + "/shot.ppm", "menu-window-failed.ppm", fs::copy_options::overwrite_existing, ignored);
    }
    ASSERT_TRUE(seen) << "the window is " << shot.width << " x " << shot.height << ", not " << s.width << " x "
                      << s.height << (sized ? "; its picture is not the settings screen's" : "");
  }
  const std::string saved = settingsFile();
  EXPECT_NE(saved.find("scale = 3\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("fullscreen = 0\n"), std::string::npos) << saved;
  std::string error;
  ASSERT_TRUE(xsession::closeWindow(display(), window, error)) << error;
  EXPECT_EQ(program->wait(20000), 0) << program->output() << program->errors();
}

}  // namespace
