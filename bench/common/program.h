// The real game as a benchmark runs it: build/bin/game started with an input
// script and extra settings, its output in a file, its CPU time read while
// it runs and at its end. Every run is bounded.
#pragma once

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/process/process.h"

namespace benchprogram {

constexpr double MACHINE_FPS = 70.087;

inline std::string tempPath(const char* what) {
  const char* tmp = std::getenv("TMPDIR");
  std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/fusebrat-bench-" + what + "-XXXXXX";
  std::vector<char> name(path.begin(), path.end());
  name.push_back(0);
  const int fd = mkstemp(name.data());
  if (fd < 0) return {};
  close(fd);
  return name.data();
}

// One player: every 60 frames a bomb with Left Ctrl, then half a second's
// walk, right, down, left, up in turn, out of the way of the flames; Escape
// at `escape` and twice after it.
inline std::string walkAndBomb(uint64_t escape) {
  std::string s = "10 tap Enter\n";
  const char* dirs[] = {"Right", "Down", "Left", "Up"};
  int k = 0;
  for (uint64_t f = 40; f + 60 <= escape; f += 60, ++k) {
    s += std::to_string(f) + " tap Left Ctrl\n";
    s += std::to_string(f + 2) + " down " + dirs[k % 4] + "\n";
    s += std::to_string(f + 30) + " up " + dirs[k % 4] + "\n";
  }
  // Escape leaves the game; more leave the help viewer after it.
  for (uint64_t f : {escape, escape + 60, escape + 120}) s += std::to_string(f) + " tap Escape\n";
  return s;
}

// CPU seconds a running process has used, all its threads, from the
// scheduler's nanosecond counts (/proc/PID/task/*/schedstat; the clock ticks
// of /proc/PID/stat where those are missing); -1 when it has ended.
inline double cpuOf(pid_t pid) {
  const std::string dir = "/proc/" + std::to_string(pid);
  if (DIR* tasks = opendir((dir + "/task").c_str())) {
    double sum = 0;
    bool any = false;
    while (const dirent* e = readdir(tasks)) {
      if (e->d_name[0] == '.') continue;
      std::ifstream in(dir + "/task/" + e->d_name + "/schedstat");
      unsigned long long ns = 0;
      if (in >> ns) sum += double(ns) / 1e9, any = true;
    }
    closedir(tasks);
    if (any) return sum;
  }
  std::ifstream in(dir + "/stat");
  std::string text;
  std::getline(in, text);
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::strtoull(field.c_str(), nullptr, 10);
    if (i == 15) stime = std::strtoull(field.c_str(), nullptr, 10);
  }
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// The resident size of a running process in bytes (VmRSS), -1 when unknown.
inline double residentOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) * 1024;
  return -1;
}

// A started game. The FUSEBRAT_ settings of this process are not passed on;
// `env` gives the run's own (NAME=value).
class Game {
 public:
  ~Game() {
    if (!outpath.empty()) std::remove(outpath.c_str());
  }

  // `program` is one of the programs in the build's bin folder.
  bool start(const std::vector<std::string>& args, const std::vector<std::string>& env, std::string& error,
             const std::string& program = "game") {
    process::Options options;
    options.argv = {std::string(FUSEBRAT_BIN_DIR) + "/" + program};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.drop = {"FUSEBRAT_*"};
    options.env = env;
    outpath = tempPath("out");
    options.outpath = outpath;
    started = std::chrono::steady_clock::now();
    return game.start(options, error);
  }

  // Seconds since the start.
  double elapsed() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  }

  pid_t pid() const { return game.pid(); }

  // CPU seconds of the running process so far (all its threads); -1 when
  // it has ended.
  double cpuNow() const { return cpuOf(game.pid()); }

  // Waits for the end, at most `seconds` from the start (then the game is
  // killed), blocked, so that this process takes no CPU time meanwhile.
  // Fills in the exit code, wall and CPU time and the output; false with
  // `error` when it did not end by itself or ended with another exit code
  // than `expected` (3: stopped by FUSEBRAT_MAX_FRAMES).
  bool wait(double seconds, std::string& error, int expected = 0) {
    const double left = seconds - elapsed();
    if (!game.wait(left > 0 ? int(left * 1000) : 0)) {
      game.signal(SIGKILL);
      game.wait(-1);
      error = "the game did not end within the time allowed";
      return false;
    }
    wall = elapsed();
    cpu = game.cpuSeconds();
    exitcode = game.exitCode();
    output = process::readFile(outpath);
    if (exitcode != expected) {
      error = "the game ended with exit code " + std::to_string(exitcode);
      return false;
    }
    return true;
  }

  double wall = 0, cpu = 0;
  int exitcode = -1;
  std::string output;

 private:
  process::Process game;
  std::string outpath;
  std::chrono::steady_clock::time_point started;
};

}  // namespace benchprogram
