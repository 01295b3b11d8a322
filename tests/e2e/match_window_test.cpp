// A match recorded in a real window (on a private Xvfb, its input from a
// script) replays headless tick for tick: the same lines. The window's
// frames follow the host's clock, so how main keeps up differs from a
// headless run; what a replay needs is only what the ticks saw.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/runner.h"
#include "tests/window/xfixture.h"

namespace {

std::vector<std::string> matchLines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("round ") || line.starts_with("match: ")) lines.push_back(line);
  return lines;
}

class MatchWindow : public XTest {};

TEST_F(MatchWindow, AMatchRecordedInAWindowReplaysHeadlessWithTheSameLines) {
  const std::string record = folder + "/window.rec", keys = folder + "/keys.txt";
  {
    std::ofstream out(keys);
    // Player 1 walks, lays a bomb and stays: caught; player 2 walks and
    // lays one too; the weather changes; a pause; then Escape and Enter.
    out << "20 down Right\n60 up Right\n62 tap Left Ctrl\n100 tap S\n130 down Space\n150 up Space\n"
           "200 down Keypad 4\n230 up Keypad 4\n232 tap Right Ctrl\n240 tap N\n"
           "600 tap Escape\n640 tap Enter\n";
  }
  const std::vector<std::string> env{"DISPLAY=" + display(), "SDL_VIDEODRIVER=x11", "FUSEBRAT_DISPLAY=sdl",
                                     "FUSEBRAT_KEYS=" + keys, "FUSEBRAT_SETTINGS=/dev/null", "FUSEBRAT_SHOTS=",
                                     "FUSEBRAT_MAX_FRAMES=", "FUSEBRAT_DATA="};
  xsession::Program program;
  std::string error;
  ASSERT_TRUE(program.start({std::string(FUSEBRAT_BIN_DIR) + "/fusebrat", "--seed", "12", "--record", record}, env,
                            folder + "/fusebrat.out", folder + "/fusebrat.err", error))
      << error;
  const int code = program.wait(60000);
  ASSERT_EQ(code, 0) << "stdout:\n" << program.output() << "stderr:\n" << program.errors();
  const std::vector<std::string> recorded = matchLines(program.output());
  ASSERT_GE(recorded.size(), 4u) << program.output();
  EXPECT_TRUE(recorded[1].ends_with(": player 1 caught by player 1's flame")) << recorded[1];

  e2e::Run replay;
  replay.program = "fusebrat";
  replay.args = {"--replay", record};
  replay.script = "700 tap Enter\n";
  const e2e::Result r = e2e::run(replay);
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  EXPECT_EQ(matchLines(r.out), recorded);
}

// The window closed in the middle of a match: the recording ends there, as
// if Escape had stopped it, and replays.
TEST_F(MatchWindow, ARecordingEndsWhereTheWindowWasClosed) {
  const std::string record = folder + "/closed.rec", keys = folder + "/closed-keys.txt";
  {
    std::ofstream out(keys);
    out << "20 tap Left Ctrl\n";  // player 1 is caught after about 100 ticks
  }
  const std::vector<std::string> env{"DISPLAY=" + display(), "SDL_VIDEODRIVER=x11", "FUSEBRAT_DISPLAY=sdl",
                                     "FUSEBRAT_KEYS=" + keys, "FUSEBRAT_SETTINGS=/dev/null", "FUSEBRAT_SHOTS=",
                                     "FUSEBRAT_MAX_FRAMES=", "FUSEBRAT_DATA="};
  xsession::Program program;
  std::string error;
  ASSERT_TRUE(program.start({std::string(FUSEBRAT_BIN_DIR) + "/fusebrat", "--seed", "13", "--record", record}, env,
                            folder + "/closed.out", folder + "/closed.err", error))
      << error;
  ASSERT_TRUE(program.waitForOutput("caught by player 1's flame", 30000)) << program.output() << program.errors();
  const std::string window = xsession::findWindow(display(), "Fuse-Brat", 10000);
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(xsession::closeWindow(display(), window, error)) << error;
  program.wait(20000);
  const std::vector<std::string> recorded = matchLines(program.output());
  ASSERT_GE(recorded.size(), 2u) << program.output();

  e2e::Run replay;
  replay.program = "fusebrat";
  replay.args = {"--replay", record};
  replay.script = "1500 tap Enter\n";
  const e2e::Result r = e2e::run(replay);
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  const std::vector<std::string> replayed = matchLines(r.out);
  ASSERT_GE(replayed.size(), recorded.size() + 1) << r.describe();
  for (size_t i = 0; i < recorded.size(); ++i) EXPECT_EQ(replayed[i], recorded[i]);
  EXPECT_TRUE(replayed.back().starts_with("match: stopped in round ")) << replayed.back();
}

}  // namespace
