// The game's shell from the outside: command line, banner and prompt, the
// frame loop's key commands, the credits and the frame statistics.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/e2e/runner.h"

namespace {

using e2e::Picture;

const std::string TITLE =
    "                                 Fuse-Brat V0.0                                 \n";
const std::string PROMPT = "\nHit any key to start or ESCAPE to quit.";

std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The number after `label` in the standard output, or -1.
long valueAfter(const std::string& out, const std::string& label) {
  size_t at = out.find(label);
  if (at == std::string::npos) return -1;
  return std::strtol(out.c_str() + at + label.size(), nullptr, 10);
}

TEST(GameCommandLine, NonDigitIsABadNumberOfPlayers) {
  e2e::Run run;
  run.args = {"x"};
  e2e::Result r = e2e::run(run);
  EXPECT_EQ(r.exitcode, 1) << r.describe();
  EXPECT_NE(r.out.find("\nBad number of players: x\n"), std::string::npos) << r.describe();
  // Refused before anything is set up.
  EXPECT_EQ(r.out.find("Fuse-Brat V0.0"), std::string::npos);
  EXPECT_EQ(r.out.find("initKeyboard()"), std::string::npos);
  // The usage, for someone who asked for help.
  run.args = {"--help"};
  r = e2e::run(run);
  EXPECT_EQ(r.exitcode, 1) << r.describe();
  EXPECT_NE(r.out.find("\nBad number of players: -\n"), std::string::npos) << r.describe();
  EXPECT_NE(r.err.find("usage: game [players [local]]"), std::string::npos) << r.describe();
}

TEST(GameCommandLine, CountsTheGameCannotPlayAreRefused) {
  const std::vector<std::vector<std::string>> lines = {
      {"0"}, {"5"}, {"9", "2"}, {"2", "3"}, {"3", "3"}, {"2", "0"}, {"x", "1"}};
  for (const auto& args : lines) {
    e2e::Run run;
    run.args = args;
    e2e::Result r = e2e::run(run);
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
    EXPECT_EQ(r.exitcode, 1) << r.describe();
    EXPECT_NE(r.out.find("Bad number of"), std::string::npos) << r.describe();
    EXPECT_EQ(r.out.find("initKeyboard()"), std::string::npos);
  }
}

TEST(GameCommandLine, OnePlayerIgnoresTheLocalCount) {
  for (const char* local : {"3", "0", "x"}) {
    e2e::Run run;
    run.args = {"1", local};
    run.script = "20 tap Enter\n100 down Escape\n";
    e2e::Result r = e2e::run(run);
    SCOPED_TRACE(std::string("1 ") + local);
    EXPECT_EQ(r.exitcode, 0) << r.describe();
    EXPECT_EQ(r.out.find("Bad number of"), std::string::npos) << r.describe();
    EXPECT_NE(r.out.find("initAllPlayers(): 1 player initialized\n"), std::string::npos) << r.describe();
    EXPECT_NE(r.out.find("\nTotal number of frames: "), std::string::npos) << r.describe();
  }
}

TEST(GameStart, EscapeAtThePromptEndsWithoutGraphics) {
  e2e::Run run;
  run.script = "40 tap Escape\n";
  run.shotframes = e2e::frameRange(1, 60);
  e2e::Result r = e2e::run(run);
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  // Banner, start-up lines, notes, prompt; then a line feed and the end.
  EXPECT_EQ(r.out.find(TITLE), 0u) << r.describe();
  EXPECT_NE(r.out.find(TITLE + std::string(80, '=') + "                  \n" + std::string(80, '=') + "\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("initKeyboard(): OK\n"), std::string::npos);
  EXPECT_NE(r.out.find("\nNotes: - To start a multiplayer-game, enter the number of players at the\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("       - Push 1 for Normal bombs, 2 for Remote Control, and 3 for Watch-bombs.\n"),
            std::string::npos);
  size_t prompt = r.out.find(PROMPT);
  ASSERT_NE(prompt, std::string::npos) << r.describe();
  EXPECT_EQ(r.out.substr(prompt + PROMPT.size()), "\n");
  // Every picture up to the end shows the text screen: no mode 13h.
  std::vector<uint64_t> frames = r.pictureFrames();
  ASSERT_FALSE(frames.empty());
  EXPECT_GE(frames.back(), 40u);
  for (uint64_t f : frames) EXPECT_TRUE(r.isText(f)) << "frame " << f;
  // The prompt is on the screen while the game waits.
  EXPECT_NE(r.text(30).find("Hit any key to start or ESCAPE to quit."), std::string::npos) << r.text(30);
}

TEST(GameStart, BannerIsWhiteOnABlueBar) {
  e2e::Run run;
  run.script = "20 tap Escape\n";
  run.shotframes = {10};
  e2e::Result r = e2e::run(run);
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  // The text rows come without their trailing blanks; the title's 80
  // characters fill row 0 and the line feed leaves row 1 empty.
  std::string screen = r.text(10);
  EXPECT_EQ(screen.substr(0, 49), "                                 Fuse-Brat V0.0\n\n") << screen;
  Picture p = r.picture(10);
  ASSERT_TRUE(p.valid());
  // Row 0 is a blue bar across the whole width, with white letters in the
  // middle; the rule below it is on black.
  int cellw = p.width / 80, cellh = p.height / 25;
  const Picture::Rgb blue{0, 0, 170}, white{255, 255, 255}, black{0, 0, 0};
  EXPECT_EQ(p.at(2, 2), blue);
  EXPECT_EQ(p.at(p.width - 3, cellh - 3), blue);
  EXPECT_GT(p.count(white, 33 * cellw, 0, 14 * cellw, cellh), 20);
  EXPECT_EQ(p.count(white, 0, 0, 30 * cellw, cellh), 0);
  EXPECT_GT(p.count(black, 0, 2 * cellh, p.width, cellh), p.width * cellh / 2);
}

struct Played {
  e2e::Result result;
  int graphicsframes = 0;  // pictures taken in mode 13h
};

// Starts the game with a key at frame 20 and Escape held at `escape`, with a
// picture every frame, then the `extra` script lines; a second Escape 30
// frames on leaves the help.
Played play(uint64_t escape, const std::string& extra = "") {
  e2e::Run run;
  run.script = "20 tap Enter\n" + extra + std::to_string(escape) + " down Escape\n" + std::to_string(escape + 10) +
               " up Escape\n" + std::to_string(escape + 30) + " tap Escape\n";
  run.shotframes = e2e::frameRange(1, escape + 40);
  Played played{e2e::run(run)};
  for (uint64_t f : played.result.pictureFrames()) played.graphicsframes += !played.result.isText(f);
  return played;
}

TEST(GamePlay, EscapeAfterSomeSecondsShowsCreditsAndStatistics) {
  Played played = play(20 + 5 * 70);
  const e2e::Result& r = played.result;
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  size_t credits = r.out.find("Fuse-Brat V0.0\n\n");
  ASSERT_NE(credits, std::string::npos) << r.describe();
  std::string tail = r.out.substr(credits);
  EXPECT_NE(tail.find("Programming: the Fuse-Brat for Linux contributors\n"), std::string::npos) << tail;
  EXPECT_NE(tail.find("Game-engine features:\n\n"), std::string::npos);
  EXPECT_NE(tail.find("   \u25A0 Network-play with up to 4 players (up to 2 players on one machine)\n"
                      "     [Network-play is not working right now]\n"
                      "   \u25A0 Uses Radix-sort for fast sorting\n"),
            std::string::npos)
      << tail;
  EXPECT_NE(tail.find("   \u25A0 Lighting [Not finished yet!]\n"), std::string::npos);
  EXPECT_NE(tail.find("\nNumber of IRQ-overruns: 0\n"), std::string::npos) << tail;
  EXPECT_EQ(tail.substr(tail.size() - std::string("Number of IRQ-overruns: 0\n").size()),
            "Number of IRQ-overruns: 0\n");

  // One tick per frame from the tick's start to the shutdown: the frames the
  // monitor showed mode 13h, less the frames the lock to the retrace takes.
  long frames = valueAfter(tail, "\nTotal number of frames: ");
  EXPECT_LE(frames, played.graphicsframes) << r.describe();
  EXPECT_GE(frames, played.graphicsframes - 4) << r.describe();
  EXPECT_GE(played.graphicsframes, 5 * 70 - 4);
  EXPECT_LE(played.graphicsframes, 5 * 70 + 4);

  // The prompt in text mode, then the game picture in mode 13h, then the
  // help in text mode up to its Escape: headless, the program ends at once
  // after the credits, so no frame's picture shows them.
  EXPECT_TRUE(r.isText(15));
  Picture game = r.picture(200);
  ASSERT_TRUE(game.valid());
  EXPECT_FALSE(r.isText(200));
  EXPECT_EQ(game.width, 320);
  EXPECT_EQ(game.height, 200);
  std::vector<uint64_t> shown = r.pictureFrames();
  ASSERT_FALSE(shown.empty());
  EXPECT_TRUE(r.isText(shown.back()));
  EXPECT_NE(r.text(shown.back()).find("Fuse-Brat V0.0 Help"), std::string::npos) << r.text(shown.back());
  EXPECT_LE(shown.back(), 20 + 5 * 70 + 31u);

  // The screen as it stands at the end is saved beside the frames: the
  // credits and the statistics, as text and as a picture of the text mode.
  std::string last = readBytes(r.shotsdir + "/last.txt");
  EXPECT_EQ(last.rfind("Fuse-Brat V0.0\n\nProgramming: the Fuse-Brat for Linux contributors\n", 0), 0u) << last;
  EXPECT_NE(last.find("Total number of frames: " + std::to_string(frames) + "\nNumber of IRQ-overruns: 0\n"),
            std::string::npos)
      << last;
  Picture lastpicture = e2e::readPicture(r.shotsdir + "/last.png");
  EXPECT_EQ(lastpicture.width, 640);
  EXPECT_EQ(lastpicture.height, 400);
  EXPECT_GT(lastpicture.count({170, 170, 170}, 0, 0, 640, 16), 100) << "the title in grey on black";
}

TEST(GameRun, TheLastScreenIsSavedHoweverTheProgramEnds) {
  struct Case {
    const char* what;
    std::string script;
    uint64_t maxframes;
    int exitcode;
    const char* text;  // on the last screen; null: a graphics screen
  } cases[] = {
      {"Escape at the prompt", "20 tap Escape\n", 20000, 0, "Hit any key to start or ESCAPE to quit."},
      {"the frame bound in the game", "10 tap Enter\n", 300, 3, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    e2e::Run run;
    run.script = c.script;
    run.maxframes = c.maxframes;
    run.shotframes = {5};
    e2e::Result r = e2e::run(run);
    EXPECT_EQ(r.exitcode, c.exitcode) << r.describe();
    Picture last = e2e::readPicture(r.shotsdir + "/last.png");
    ASSERT_TRUE(last.valid()) << r.describe();
    const bool hastext = std::ifstream(r.shotsdir + "/last.txt").good();
    if (c.text) {
      EXPECT_EQ(last.width, 640);
      EXPECT_NE(readBytes(r.shotsdir + "/last.txt").find(c.text), std::string::npos);
    } else {
      EXPECT_EQ(last.width, 320) << "the game's picture in mode 13h";
      EXPECT_EQ(last.height, 200);
      EXPECT_FALSE(hastext);
    }
  }
}

// A picture folder that cannot be made, or is there but takes no files, is
// refused at start (exit code 1, naming FUSEBRAT_SHOTS); /proc/self is a
// folder no one can write into, root included, which a folder of mode 555
// is only for the others.
TEST(GameRun, APictureFolderThatTakesNoFilesIsRefusedAtStart) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("fusebrat-shots-" + std::to_string(getpid()));
  fs::create_directories(dir / "readonly");
  std::ofstream(dir / "file") << "x";
  fs::permissions(dir / "readonly", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  struct Case {
    std::string folder;
    const char* says;
  };
  std::vector<Case> cases = {
      {"/proc/self", "cannot write into the picture folder /proc/self (FUSEBRAT_SHOTS): "},
      {(dir / "file" / "shots").string(), "cannot make the picture folder "},
  };
  if (geteuid() != 0) {
    cases.push_back({(dir / "readonly").string(), "cannot write into the picture folder "});
  } else {
    std::fprintf(stderr, "note: run as root, where a folder of mode 555 takes files; /proc/self stands in\n");
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    e2e::Run run;
    run.script = "10 tap Enter\n20 tap Escape\n40 tap Escape\n";
    run.env = {{"FUSEBRAT_SHOTS", c.folder}, {"FUSEBRAT_SHOT_FRAMES", "5"}};
    e2e::Result r = e2e::run(run);
    EXPECT_EQ(r.exitcode, 1) << r.describe();
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.describe();
    EXPECT_NE(r.err.find("FUSEBRAT_SHOTS"), std::string::npos) << r.describe();
    EXPECT_EQ(r.out.find("V0.0"), std::string::npos) << "it started: " << r.describe();
  }
  fs::permissions(dir / "readonly", fs::perms::owner_all);
  fs::remove_all(dir);
}

// A picture that cannot be written later (here its name is taken by a
// folder, which stops root too) is said, the run goes on and takes the
// others, and its exit code is no longer success; a run that has failed on
// its own keeps its code.
TEST(GameRun, APictureThatCannotBeWrittenFailsTheRun) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    const char* taken;  // the file name a folder holds
    const char* script;
    uint64_t maxframes;
    int exitcode;
  } cases[] = {
      {"a frame's picture", "frame-000005.png", "20 tap Escape\n", 20000, 1},
      {"the last screen's", "last.png", "20 tap Escape\n", 20000, 1},
      {"a frame's, in a run stopped by the frame bound", "frame-000005.png", "", 30, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path shots = fs::temp_directory_path() / ("fusebrat-taken-" + std::to_string(getpid()));
    fs::create_directories(shots / c.taken);
    e2e::Run run;
    run.script = c.script;
    run.maxframes = c.maxframes;
    run.env = {{"FUSEBRAT_SHOTS", shots.string()}, {"FUSEBRAT_SHOT_FRAMES", "5,10"}};
    e2e::Result r = e2e::run(run);
    EXPECT_EQ(r.exitcode, c.exitcode) << r.describe();
    EXPECT_NE(r.err.find("cannot write " + (shots / c.taken).string()), std::string::npos) << r.describe();
    if (c.exitcode == 1) {
      EXPECT_NE(r.err.find("not every picture could be written into " + shots.string() + " (FUSEBRAT_SHOTS)"),
                std::string::npos)
          << r.describe();
    }
    for (const char* other : {"frame-000005.png", "frame-000010.png", "last.png"}) {
      if (std::string(other) == c.taken) continue;
      EXPECT_TRUE(fs::is_regular_file(shots / other)) << other;
    }
    fs::remove_all(shots);
  }
}

TEST(GamePlay, HoldingAPrintsTheObjectCountsEveryFrame) {
  Played played = play(200, "50 down A\n150 up A\n");
  const e2e::Result& r = played.result;
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  int lines = r.count("nrofobjects: ");
  EXPECT_GE(lines, 100 - 2) << r.describe();
  EXPECT_LE(lines, 100 + 2) << r.describe();
  // Nobody plays, so every line gives the start's objects: 9 items, the
  // player, 9 blocks and the walker.
  EXPECT_EQ(r.count("nrofobjects: 20, highestobjnr: 19\n"), lines) << r.describe();
  // Each line holds the two counts, in the form the game prints them.
  int matched = 0;
  for (size_t at = r.out.find("nrofobjects: "); at != std::string::npos;
       at = r.out.find("nrofobjects: ", at + 1)) {
    int count = -1, highest = -2, length = 0;
    if (std::sscanf(r.out.c_str() + at, "nrofobjects: %d, highestobjnr: %d\n%n", &count, &highest,
                    &length) != 2 || length == 0)
      continue;
    ++matched;
    EXPECT_GT(count, 0);
    EXPECT_LE(count, highest + 1);
  }
  EXPECT_EQ(matched, lines);
}

TEST(GamePlay, HoldingSpaceHoldsTheFrameLoopWhileTheTickCountsOn) {
  // A held throughout; Space held for 100 frames in the middle.
  Played played = play(300, "50 down A\n100 down Space\n200 up Space\n250 up A\n");
  const e2e::Result& r = played.result;
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  // main only polls Space meanwhile: no key commands for those 100 frames.
  int lines = r.count("nrofobjects: ");
  EXPECT_GE(lines, 100 - 3) << r.describe();
  EXPECT_LE(lines, 100 + 3) << r.describe();
  // The picture stands still while Space is held, and moves before and after.
  std::string paused = readBytes(r.picturePath(105));
  ASSERT_FALSE(paused.empty());
  for (uint64_t f : {130, 160, 199}) EXPECT_EQ(readBytes(r.picturePath(f)), paused) << "frame " << f;
  EXPECT_NE(readBytes(r.picturePath(60)), readBytes(r.picturePath(90)));
  EXPECT_NE(readBytes(r.picturePath(210)), readBytes(r.picturePath(240)));
  // Paused ticks still count as frames.
  long frames = valueAfter(r.out, "\nTotal number of frames: ");
  EXPECT_LE(frames, played.graphicsframes);
  EXPECT_GE(frames, played.graphicsframes - 4);
  EXPECT_NE(r.out.find("\nNumber of IRQ-overruns: 0\n"), std::string::npos);
}

TEST(GamePlay, CapsLockColoursTheRowsScannedWhileTheTickRunsAndAfterTheMidFrameSignal) {
  // The wobbling view leaves colour 0 at its sides, and the two bottom rows
  // are colour 0 in every view. Caps Lock turns colour 0 red when the tick
  // starts, just after the retrace, and blue at the mid-frame signal, 1280
  // timer clocks (about 34 scan lines) before the next: the rows scanned
  // from then on, about the last eleven, show blue. While Space is held the
  // tick sends no palette after the first paused frame, so nothing turns
  // colour 0 black again and the rows above show red.
  e2e::Run run;
  run.script = "20 tap Enter\n40 tap B\n100 down Caps Lock\n160 down Space\n200 up Space\n"
               "220 up Caps Lock\n230 tap Tab\n260 down Escape\n";
  run.shotframes = {140, 190, 250};
  e2e::Result r = e2e::run(run);
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  const Picture::Rgb red{255, 0, 0}, blue{0, 0, 255};
  // The first row showing blue.
  auto firstBlueRow = [&](const Picture& p) {
    for (int y = 0; y < p.height; ++y)
      if (p.count(blue, 0, y, p.width, 1) > 0) return y;
    return p.height;
  };
  for (uint64_t frame : {140, 190}) {
    SCOPED_TRACE(frame);
    Picture p = r.picture(frame);
    ASSERT_TRUE(p.valid());
    const int band = firstBlueRow(p);
    EXPECT_GE(band, 185) << "the mid-frame signal comes late in the frame";
    EXPECT_LE(band, 192);
    EXPECT_EQ(p.count(blue, 0, 198, p.width, 2), 2 * p.width) << "the bottom rows are blue";
    EXPECT_GT(p.count(blue, 0, band, 8, 198 - band), 0) << "and so are the wobble's sides below the band";
    EXPECT_EQ(p.count(red, 0, band, p.width, p.height - band), 0) << "no red after the mid-frame signal";
  }
  Picture running = r.picture(140), paused = r.picture(190);
  const int band = firstBlueRow(paused);
  EXPECT_GT(paused.count(red, 0, 0, paused.width, band), 100) << "red while the tick runs";
  EXPECT_EQ(paused.count(blue, 0, 0, paused.width, band), 0);
  EXPECT_EQ(running.count(blue, 0, 0, running.width, firstBlueRow(running)), 0);
  // Tab: colour 0 is black again.
  Picture after = r.picture(250);
  ASSERT_TRUE(after.valid());
  EXPECT_EQ(after.count(red, 0, 0, after.width, after.height), 0);
  EXPECT_EQ(after.count(blue, 0, 0, after.width, after.height), 0);
}

// The object counts that holding A prints, one a frame.
std::vector<int> objectCounts(const std::string& out) {
  std::vector<int> counts;
  for (size_t at = out.find("nrofobjects: "); at != std::string::npos; at = out.find("nrofobjects: ", at + 1))
    counts.push_back(std::atoi(out.c_str() + at + 13));
  return counts;
}

TEST(GamePlay, Keys1To3ChooseTheBombsPlayer1Lays) {
  // Player 1 lays a bomb at frame 40 and presses Left Alt at frame 250;
  // the bomb lies (one object more) until it goes off.
  const struct {
    const char* key;  // pressed at frame 30; none: the start's normal bomb
    int lies;         // frames from laying to going off
  } cases[] = {
      {nullptr, 100},  // normal: its fuse
      {"1", 100},
      {"2", 210},  // remote control, without the item: until the ignite key
      {"3", 20},   // watch: player 1 stands left of x = 100, so it arms at once
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key ? c.key : "none");
    e2e::Run run;
    run.script = std::string("20 tap Enter\n") + (c.key ? std::string("30 tap ") + c.key + "\n" : "") +
                 "35 down A\n40 tap Left Ctrl\n250 tap Left Alt\n330 up A\n340 tap Escape\n360 tap Escape\n";
    e2e::Result r = e2e::run(run);
    ASSERT_EQ(r.exitcode, 0) << r.describe();
    std::vector<int> counts = objectCounts(r.out);
    ASSERT_GT(counts.size(), 250u) << r.describe();
    const int start = counts.front();
    size_t laid = 0;
    while (laid < counts.size() && counts[laid] == start) ++laid;
    ASSERT_LT(laid, counts.size());
    EXPECT_EQ(counts[laid], start + 1);
    size_t boom = laid;
    while (boom < counts.size() && counts[boom] == start + 1) ++boom;
    ASSERT_LT(boom, counts.size()) << "the bomb never went off";
    EXPECT_EQ(int(boom - laid), c.lies);
  }
}

TEST(GameVariants, EachBuildStartsAndEnds) {
  for (const char* program : {"game", "game-nodark", "game-standard"}) {
    SCOPED_TRACE(program);
    e2e::Run run;
    run.program = program;
    run.script = "10 tap Space\n60 down Escape\n";
    e2e::Result r = e2e::run(run);
    EXPECT_EQ(r.exitcode, 0) << r.describe();
    EXPECT_EQ(r.out.find(TITLE), 0u);
    EXPECT_NE(r.out.find("\nTotal number of frames: "), std::string::npos) << r.describe();
  }
}

TEST(GamePlay, HoldingShiftEqualsStopsAtTheClosestZoom) {
  // Steps of 10 a frame from 320: the largest width after about 46 seconds.
  // The view then stays on the few scene pixels around player 1 instead of
  // snapping back to the whole scene.
  e2e::Run run;
  run.script = "20 tap Enter\n30 down Left Shift\n30 down Equals\n3700 up Equals\n3700 up Left Shift\n"
               "3720 down Escape\n";
  run.shotframes = {3000, 3400, 3650};
  e2e::Result r = e2e::run(run);
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  auto colours = [](const Picture& p) {
    std::vector<uint32_t> seen;
    for (int y = 20; y < p.height; ++y)  // below the status panel
      for (int x = 0; x < p.width; ++x) {
        const Picture::Rgb c = p.at(x, y);
        const uint32_t v = uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
        if (std::find(seen.begin(), seen.end(), v) == seen.end()) seen.push_back(v);
      }
    return seen.size();
  };
  for (uint64_t f : {3000, 3400, 3650}) {
    SCOPED_TRACE(f);
    Picture p = r.picture(f);
    ASSERT_TRUE(p.valid());
    EXPECT_FALSE(r.isText(f));
    // At most 4 x 3 scene pixels fill the view.
    EXPECT_LE(colours(p), 12u);
  }
}

TEST(GameRun, SameInputGivesTheSameRun) {
  // Moves, bombs of each kind, the views, zoom and the colour keys; then the
  // help and the credits. Nothing of the host (its addresses, its clock)
  // may show in what the game prints or shows.
  e2e::Run run;
  run.script =
      "20 tap Enter\n30 down A\n40 down Right\n80 up Right\n85 tap Left Ctrl\n90 down Down\n"
      "120 up Down\n125 tap 2\n130 tap Left Ctrl\n140 down Right\n170 up Right\n180 tap Left Alt\n"
      "200 tap B\n260 tap Z\n270 down Equals\n330 up Equals\n340 down Caps Lock\n380 up Caps Lock\n"
      "390 tap Tab\n400 tap F12\n410 tap 3\n415 tap Left Ctrl\n500 up A\n520 down Escape\n";
  run.shotframes = e2e::frameRange(1, 700, 3);
  e2e::Result first = e2e::run(run), second = e2e::run(run);
  ASSERT_EQ(first.exitcode, 0) << first.describe();
  ASSERT_EQ(second.exitcode, 0) << second.describe();
  EXPECT_NE(first.out.find("initOSB(): located at 0x01000000, size=320x200x2 (128000 bytes)\n"),
            std::string::npos)
      << "the scene buffer is the first block of the extender's heap\n" << first.describe();
  EXPECT_EQ(first.out, second.out);
  std::vector<uint64_t> frames = first.pictureFrames();
  ASSERT_GT(frames.size(), 150u);
  EXPECT_EQ(frames, second.pictureFrames());
  int graphics = 0;
  for (uint64_t f : frames) {
    graphics += !first.isText(f);
    ASSERT_EQ(readBytes(first.picturePath(f)), readBytes(second.picturePath(f))) << "frame " << f;
    ASSERT_EQ(first.text(f), second.text(f)) << "frame " << f;
  }
  EXPECT_GT(graphics, 100);
}

TEST(GameRun, FrameBoundStopsARunThatDoesNotEnd) {
  e2e::Run run;
  run.script = "10 tap Enter\n";
  run.maxframes = 300;
  e2e::Result r = e2e::run(run);
  EXPECT_EQ(r.exitcode, 3) << r.describe();
  EXPECT_FALSE(r.err.empty());
}

// A bad line in the settings file is refused before anything starts, with
// the file, the line and the reason.
TEST(GameSettingsFile, ABadLineIsRefusedWithItsPlace) {
  const std::string path = std::filesystem::temp_directory_path().string() + "/fusebrat-bad-settings-" +
                           std::to_string(getpid());
  std::ofstream(path) << "scale = 2\n# fine so far\nscaling = blurry\n";
  e2e::Run run;
  run.script = "10 tap Enter\n20 tap Escape\n";
  run.env = {{"FUSEBRAT_SETTINGS", path}};
  e2e::Result r = e2e::run(run);
  std::remove(path.c_str());
  EXPECT_EQ(r.exitcode, 1) << r.describe();
  EXPECT_NE(r.err.find("settings file " + path + ", line 3: scaling must be sharp, nearest or integer, not "
                       "\"blurry\""),
            std::string::npos)
      << r.describe();
  EXPECT_EQ(r.out.find("Fuse-Brat V0.0"), std::string::npos) << "the game started: " << r.describe();
}

// FUSEBRAT_NETPLAY takes 1 or 0; any other value is refused before the game
// starts, not taken quietly as "stop after connecting". 0 and 1 play a
// local game as ever.
TEST(GameSettings, NetplayTakesOneOrZero) {
  for (const char* value : {"yes", "2", "on"}) {
    SCOPED_TRACE(value);
    e2e::Run run;
    run.args = {"2"};
    run.script = "10 tap Enter\n20 tap Escape\n";
    run.env = {{"FUSEBRAT_NETPLAY", value}};
    e2e::Result r = e2e::run(run);
    EXPECT_EQ(r.exitcode, 1) << r.describe();
    EXPECT_NE(r.err.find("FUSEBRAT_NETPLAY must be 1"), std::string::npos) << r.describe();
    EXPECT_EQ(r.out.find("V0.0"), std::string::npos) << "it started: " << r.describe();
  }
  for (const char* value : {"0", "1", ""}) {
    SCOPED_TRACE(value);
    e2e::Run run;
    run.script = "10 tap Enter\n20 tap Escape\n40 tap Escape\n";
    run.env = {{"FUSEBRAT_NETPLAY", value}};
    e2e::Result r = e2e::run(run);
    EXPECT_EQ(r.exitcode, 0) << r.describe();
  }
}

// A data folder that does not exist is a bad setting, refused before the
// game starts, for the game and the editor alike; an empty folder is the
// game's own missing file.
TEST(GameSettings, ADataFolderThatIsNotThereIsRefused) {
  for (const char* program : {"game", "editor"}) {
    SCOPED_TRACE(program);
    e2e::Run run;
    run.program = program;
    run.script = "10 tap Enter\n20 tap Escape\n";
    run.env = {{"FUSEBRAT_DATA", "/nonexistent-fusebrat-data"}};
    e2e::Result r = e2e::run(run);
    EXPECT_EQ(r.exitcode, 1) << r.describe();
    EXPECT_NE(r.err.find("FUSEBRAT_DATA must name the folder of the data files, not "
                         "\"/nonexistent-fusebrat-data\" (no such folder)"),
              std::string::npos)
        << r.describe();
    EXPECT_EQ(r.out.find("V0.0"), std::string::npos) << "it started: " << r.describe();
  }
  const std::filesystem::path empty =
      std::filesystem::temp_directory_path() / ("fusebrat-empty-data-" + std::to_string(getpid()));
  std::filesystem::create_directories(empty);
  e2e::Run run;
  run.script = "10 tap Enter\n20 tap Escape\n";
  run.env = {{"FUSEBRAT_DATA", empty.string()}};
  e2e::Result r = e2e::run(run);
  std::filesystem::remove_all(empty);
  EXPECT_EQ(r.exitcode, 1) << r.describe();
  EXPECT_NE(r.out.find("readTilesGraphics(): Unable to open file TILES1.PCX"), std::string::npos) << r.describe();
}

// Asked for a window where there is no display, the programs say so and end
// at once, instead of running in a window nobody sees.
TEST(GameSettings, AWindowWithoutADisplayIsRefused) {
  for (const char* program : {"game", "editor"}) {
    SCOPED_TRACE(program);
    e2e::Run run;
    run.program = program;
    run.env = {{"FUSEBRAT_DISPLAY", "sdl"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}};
    run.timeoutseconds = 30;
    e2e::Result r = e2e::run(run);
    EXPECT_EQ(r.exitcode, 1) << r.describe();
    EXPECT_NE(r.err.find("cannot open a window"), std::string::npos) << r.describe();
    EXPECT_NE(r.err.find("FUSEBRAT_DISPLAY=headless"), std::string::npos) << r.describe();
  }
}

}  // namespace
