// The whole program as a player runs it: build/bin/game headless, started
// with a key, played from an input script and left with Escape. Reported as
// displayed frames (machine time, 70 a second) got through per second of
// host time, and per second of the game process's CPU time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/program.h"


namespace {

using benchprogram::MACHINE_FPS;
using benchprogram::readFile;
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

// Runs the game once with `args` and the script; its output goes to a file.
Outcome runGame(const std::vector<std::string>& args, const std::string& scriptpath, const std::string& outpath) {
  Outcome o;
  const std::string program = std::string(FUSEBRAT_BIN_DIR) + "/game";
  std::vector<std::string> argstrings = {program};
  argstrings.insert(argstrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argstrings) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> envstrings;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "FUSEBRAT_", 9) != 0) envstrings.emplace_back(*e);
  envstrings.push_back("FUSEBRAT_DISPLAY=headless");
  envstrings.push_back("FUSEBRAT_KEYS=" + scriptpath);
  envstrings.push_back("FUSEBRAT_MAX_FRAMES=" + std::to_string(MAX_FRAMES));
  std::vector<char*> envp;
  for (std::string& e : envstrings) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    o.error = "cannot start " + program + ": " + std::strerror(failed);
    return o;
  }
  // A watchdog ends a run that hangs; the wait itself blocks, so the
  // benchmark process takes no CPU time of its own meanwhile.
  std::mutex m;
  std::condition_variable ended;
  bool done = false, killed = false;
  std::thread watchdog([&] {
    std::unique_lock lock(m);
    if (!ended.wait_for(lock, std::chrono::duration<double>(TIMEOUT_SECONDS), [&] { return done; })) {
      kill(pid, SIGKILL);
      killed = true;
    }
  });
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  {
    std::lock_guard lock(m);
    done = true;
  }
  ended.notify_one();
  watchdog.join();
  if (killed) {
    o.error = "the game did not end within the time allowed";
    return o;
  }
  o.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  o.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
          double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  o.exitcode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;

  const std::string out = readFile(outpath);
  const size_t at = out.find("Total number of frames: ");
  if (at != std::string::npos) o.ticks = std::atoi(out.c_str() + at + 24);
  if (o.exitcode != 0) o.error = "the game ended with exit code " + std::to_string(o.exitcode);
  else if (o.ticks <= 0) o.error = "the game printed no frame count";
  return o;
}

void BM_game(benchmark::State& state, std::vector<std::string> args, std::string script) {
  const std::string scriptpath = tempPath("keys"), outpath = tempPath("out");
  if (scriptpath.empty() || outpath.empty()) {
    state.SkipWithError("cannot make a temporary file");
    return;
  }
  {
    std::ofstream(scriptpath) << script;
  }
  double wall = 0, cpu = 0;
  long ticks = 0;
  for (auto _ : state) {
    const Outcome o = runGame(args, scriptpath, outpath);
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
  std::remove(outpath.c_str());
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
