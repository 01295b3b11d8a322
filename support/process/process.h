// A program started from a test, a benchmark or a fuzz run: its arguments,
// the environment it gets (the caller's, less what is dropped, with the
// extra settings over it), where its output goes, and its end waited for
// with a bound. Every started process is ended and reaped by its Process.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace process {

struct Options {
  // argv[0] without a '/' is looked up on PATH.
  std::vector<std::string> argv;
  // NAME=value over the inherited environment.
  std::vector<std::string> env;
  // Inherited variables left out: a name, or a prefix ending in '*'
  // ("FUSEBRAT_*").
  std::vector<std::string> drop;
  // Files for the standard output and error; empty: /dev/null. With
  // `pipes`, both go to pipes the caller reads (outFd, errFd) instead.
  std::string outpath, errpath;
  bool pipes = false;
  // Its own process group, and killed when the starting thread's process
  // ends (a test killed by its timeout leaves nothing behind).
  bool ownGroup = false;
  // A descriptor the child keeps; every other one above 2 is closed.
  int keepfd = -1;
  // The child's nice value when not 0 (setpriority): below 0 it is served
  // ahead of the machine's other work, which only root may ask for; the
  // child runs at the inherited one when refused.
  int nice = 0;
};

class Process {
 public:
  Process() = default;
  ~Process();  // kills (SIGKILL) and reaps a process still running
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;

  bool start(const Options& options, std::string& error);

  // Waits up to `ms` (negative: as long as it takes) for the end, blocked,
  // without using the processor; true when it has ended.
  bool wait(int ms);
  bool running();
  void signal(int number);  // to its group, with ownGroup
  // SIGTERM, then SIGKILL if it has not ended after `ms`.
  void stop(int ms = 3000);

  pid_t pid() const { return pid_; }
  int outFd() const { return outfd_; }  // with pipes; -1 once closed
  int errFd() const { return errfd_; }
  void closeOut();
  void closeErr();

  // After the end: exit code, or -1 after a signal.
  int exitCode() const;
  // The signal that ended it, or 0.
  int termSignal() const;
  // Its processor time (user and system), in seconds.
  double cpuSeconds() const;

 private:
  void reaped(int status, const rusage& usage);
  void release();

  pid_t pid_ = -1;
  int pidfd_ = -1;
  bool group_ = false;
  int outfd_ = -1, errfd_ = -1;
  bool ended_ = false;
  int status_ = 0;
  rusage usage_{};
};

// The caller's environment, less `drop`, with `extra` over it (as a
// started Process gets it).
std::vector<std::string> environment(const std::vector<std::string>& extra,
                                     const std::vector<std::string>& drop = {});

// A file's whole contents ("" when it cannot be read).
std::string readFile(const std::string& path);

}  // namespace process
