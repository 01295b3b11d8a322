// The whole program as a player runs it: build/bin/game headless, started
// with a key, played from an input script and left with Escape. Reported as
// displayed frames (machine time, 70 a second) got through per second of
// host time, and per second of the game process's CPU time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/common/program.h"

namespace {

using benchprogram::MACHINE_FPS;
using benchprogram::tempPath;
using benchprogram::walkAndBomb;

constexpr uint64_t ESCAPE_FRAME = 3000;
constexpr uint64_t MAX_FRAMES = 2 * ESCAPE_FRAME;  // a run that misses its Escape still ends
constexpr double TIMEOUT_SECONDS = 120;

// Two players at one keyboard bombing as fast as the one new key per tick
// lets them: their flames take every object number for a while; then they
// walk on through the rest of the run.
std::string fullTable() {
  std::string s = "10 tap Enter\n";
  for (int f = 30; f <= 400; f += 2)
    s += std::to_string(f) + " down Left Ctrl\n" + std::to_string(f + 1) + " up Left Ctrl\n" +
         std::to_string(f + 1) + " down Right Ctrl\n" + std::to_string(f + 2) + " up Right Ctrl\n";
  const char* dirs[][2] = {{"Right", "Keypad 4"}, {"Down", "Keypad 8"}, {"Left", "Keypad 6"}, {"Up", "Keypad 2"}};
  int k = 0;
  for (uint64_t f = 700; f + 60 <= ESCAPE_FRAME; f += 60, ++k) {
    for (const char* key : dirs[k % 4]) s += std::to_string(f) + " down " + key + "\n";
    for (const char* key : dirs[k % 4]) s += std::to_string(f + 30) + " up " + key + "\n";
  }
  // More Escapes leave the help viewer that follows the game.
  return s + std::to_string(ESCAPE_FRAME) + " tap Escape\n" + std::to_string(ESCAPE_FRAME + 60) + " tap Escape\n" +
         std::to_string(ESCAPE_FRAME + 120) + " tap Escape\n";
}

struct Outcome {
  int exitcode = -1;
  double wall = 0, cpu = 0;  // seconds
  int ticks = -1;            // "Total number of frames" as the game printed it
  std::string error;
};

// Runs the game once with `args` and the script.
Outcome runGame(const std::vector<std::string>& args, const std::string& scriptpath) {
  Outcome o;
  benchprogram::Game game;
  if (!game.start(args,
                  {"FUSEBRAT_DISPLAY=headless", "FUSEBRAT_KEYS=" + scriptpath,
                   "FUSEBRAT_MAX_FRAMES=" + std::to_string(MAX_FRAMES)},
                  o.error))
    return o;
  if (!game.wait(TIMEOUT_SECONDS, o.error)) {
    o.exitcode = game.exitcode;
    return o;
  }
  o.wall = game.wall;
  o.cpu = game.cpu;
  o.exitcode = game.exitcode;
  const size_t at = game.output.find("Total number of frames: ");
  if (at != std::string::npos) o.ticks = std::atoi(game.output.c_str() + at + 24);
  if (o.ticks <= 0) o.error = "the game printed no frame count";
  return o;
}

void BM_game(benchmark::State& state, std::vector<std::string> args, std::string script) {
  const std::string scriptpath = tempPath("keys");
  if (scriptpath.empty()) {
    state.SkipWithError("cannot make a temporary file");
    return;
  }
  {
    std::ofstream(scriptpath) << script;
  }
  double wall = 0, cpu = 0;
  long ticks = 0;
  for (auto _ : state) {
    const Outcome o = runGame(args, scriptpath);
    if (!o.error.empty()) {
      state.SkipWithError(o.error.c_str());
      break;
    }
    state.SetIterationTime(o.wall);
    wall += o.wall;
    cpu += o.cpu;
    ticks += o.ticks;
  }
  std::remove(scriptpath.c_str());
  if (state.error_occurred() || wall <= 0) return;
  const double frames = double(ESCAPE_FRAME) * double(state.iterations());
  state.counters["frames/s"] = frames / wall;
  state.counters["frames/cpu-s"] = cpu > 0 ? frames / cpu : 0;
  state.counters["x realtime"] = frames / wall / MACHINE_FPS;
  state.counters["ticks"] = double(ticks) / double(state.iterations());
}
BENCHMARK_CAPTURE(BM_game, walk_and_bomb, std::vector<std::string>{}, walkAndBomb(ESCAPE_FRAME))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_game, two_players_full_table, std::vector<std::string>{"2", "2"}, fullTable())
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
