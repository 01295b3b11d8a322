// The real game as a benchmark runs it: build/bin/game started with an input
// script and extra settings, its output in a file, its CPU time read while
// it runs and at its end. Every run is bounded by a watchdog.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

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

inline std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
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

// A started game. The FUSEBRAT_ settings of this process are not passed on;
// `env` gives the run's own (NAME=value).
class Game {
 public:
  ~Game() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (!outpath.empty()) std::remove(outpath.c_str());
  }

  bool start(const std::vector<std::string>& args, const std::vector<std::string>& env, std::string& error) {
    const std::string program = std::string(FUSEBRAT_BIN_DIR) + "/game";
    std::vector<std::string> argstrings = {program};
    argstrings.insert(argstrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argstrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envstrings;
    for (char** e = environ; *e; ++e) {
      bool over = std::strncmp(*e, "FUSEBRAT_", 9) == 0;
      for (const std::string& x : env) over = over || std::strncmp(*e, x.c_str(), x.find('=') + 1) == 0;
      if (!over) envstrings.emplace_back(*e);
    }
    envstrings.insert(envstrings.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (std::string& e : envstrings) envp.push_back(e.data());
    envp.push_back(nullptr);

    outpath = tempPath("out");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    started = std::chrono::steady_clock::now();
    const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
      pid = -1;
      error = "cannot start " + program + ": " + std::strerror(failed);
      return false;
    }
    return true;
  }

  // Seconds since the start.
  double elapsed() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  }

  // CPU seconds of the running process so far (all its threads), from
  // /proc; -1 when it has ended.
  double cpuNow() const {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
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

  // Waits for the end, at most `seconds` (then the game is killed). Fills
  // in the exit code, wall and CPU time; false with `error` when it did not
  // end by itself.
  bool wait(double seconds, std::string& error) {
    rusage usage{};
    int status = 0;
    for (;;) {
      const pid_t got = wait4(pid, &status, WNOHANG, &usage);
      if (got == pid) break;
      if (got < 0 && errno != EINTR) {
        error = "lost the game process";
        return false;
      }
      if (elapsed() > seconds) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
        error = "the game did not end within the time allowed";
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid = -1;
    wall = elapsed();
    cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
          double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    exitcode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    output = readFile(outpath);
    if (exitcode != 0) {
      error = "the game ended with exit code " + std::to_string(exitcode);
      return false;
    }
    return true;
  }

  double wall = 0, cpu = 0;
  int exitcode = -1;
  std::string output;

 private:
  pid_t pid = -1;
  std::string outpath;
  std::chrono::steady_clock::time_point started;
};

}  // namespace benchprogram
