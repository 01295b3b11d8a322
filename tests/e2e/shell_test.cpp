// The game's shell from the outside: command line, banner and prompt, the
// frame loop's key commands, the credits and the frame statistics.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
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
  // after the credits, so no picture shows them.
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

TEST(GameRun, FrameBoundStopsARunThatDoesNotEnd) {
  e2e::Run run;
  run.script = "10 tap Enter\n";
  run.maxframes = 300;
  e2e::Result r = e2e::run(run);
  EXPECT_EQ(r.exitcode, 3) << r.describe();
  EXPECT_FALSE(r.err.empty());
}

}  // namespace
