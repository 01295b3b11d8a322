/*
 * Starts child programs with fork and exec, tracks each through a pid and, where the system gives
 * one, a pidfd, and reaps it exactly once. The child reports a failed setup or exec through a
 * close-on-exec pipe, so start() knows the outcome before it returns. Every later check passes
 * through wait(), which stores the exit status and resource usage by way of reaped(); the exit
 * code, signal and processor time are read from those stored values. Signals go out only while the
 * process has not been reaped, since its pid could belong to another process afterwards.
 */
#include "support/process/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

extern char** environ;

namespace process {

namespace {

using Clock = std::chrono::steady_clock;

bool dropped(const std::string& entry, const std::vector<std::string>& drop) {
  const std::string name = entry.substr(0, entry.find('='));
  for (const std::string& d : drop) {
    if (!d.empty() && d.back() == '*') {
      // Compares only the part before the star: "FUSEBRAT_*" checks the first 9 characters, so
      // FUSEBRAT_DISPLAY is dropped. A lone "*" compares nothing and drops every variable.
      if (name.compare(0, d.size() - 1, d, 0, d.size() - 1) == 0) return true;
    } else if (name == d) {
      return true;
    }
  }
  return false;
}

// The pointers lead into the strings themselves, so `strings` must outlive the result and stay
// unchanged. The closing null is the end mark exec needs.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

int openPidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  return int(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

std::vector<std::string> environment(const std::vector<std::string>& extra, const std::vector<std::string>& drop) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (dropped(entry, drop)) continue;
    // The '=' stays in the name, so an extra "PATH=/bin" replaces PATH but not PATHEXT.
    const std::string name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const std::string& x : extra) replaced |= x.compare(0, name.size(), name) == 0;
    if (!replaced) env.push_back(entry);
  }
  // The extras go in after the filtering, so `drop` never removes one of them.
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

Process::~Process() { release(); }

// The members' default values are in place before the assignment runs, so its release() finds no
// process and no descriptors.
Process::Process(Process&& other) noexcept { *this = std::move(other); }

Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    release();
    pid_ = std::exchange(other.pid_, -1);
    pidfd_ = std::exchange(other.pidfd_, -1);
    group_ = other.group_;
    outfd_ = std::exchange(other.outfd_, -1);
    errfd_ = std::exchange(other.errfd_, -1);
    ended_ = other.ended_;
    status_ = other.status_;
    usage_ = other.usage_;
  }
  return *this;
}

// Kills before waiting, because the unbounded wait would otherwise last as long as the program
// does. Reaping it leaves no zombie behind.
void Process::release() {
  if (pid_ > 0 && !ended_) {
    signal(SIGKILL);
    wait(-1);
  }
  closeFd(pidfd_);
  closeFd(outfd_);
  closeFd(errfd_);
  pid_ = -1;
}

bool Process::start(const Options& options, std::string& error) {
  release();
  ended_ = false;
  if (options.argv.empty()) {
    error = "no program to start";
    return false;
  }
  // Copies and pointer arrays are made before the fork, as the child may not allocate memory
  // between fork and exec.
  std::vector<std::string> argv = options.argv;
  std::vector<std::string> env = environment(options.env, options.drop);
  std::vector<char*> args = pointers(argv), envp = pointers(env);
  int outpipe[2] = {-1, -1}, errpipe[2] = {-1, -1}, report[2] = {-1, -1};
  // The report pipe closes itself on a successful exec, which the parent sees as end of file.
  if ((options.pipes && (pipe(outpipe) != 0 || pipe(errpipe) != 0)) || pipe2(report, O_CLOEXEC) != 0) {
    error = std::string("pipe: ") + std::strerror(errno);
    for (int fd : {outpipe[0], outpipe[1], errpipe[0], errpipe[1], report[0], report[1]})
      if (fd >= 0) ::close(fd);
    return false;
  }
  const std::string out = options.outpath.empty() ? "/dev/null" : options.outpath;
  const std::string err = options.errpath.empty() ? "/dev/null" : options.errpath;
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // The child: only async-signal-safe calls from here to exec.
    auto fail = [&](int code) {
      const int e = errno;
      [[maybe_unused]] ssize_t n = write(report[1], &e, sizeof e);
      _exit(code);
    };
    if (options.ownGroup) {
      setpgid(0, 0);
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      // The death signal covers only a parent that dies after the prctl call; a changed parent pid
      // shows that it died earlier.
      if (getppid() != parent) _exit(126);
    }
    if (options.nice != 0) setpriority(PRIO_PROCESS, 0, options.nice);
    const int in = open("/dev/null", O_RDONLY);
    const int o = options.pipes ? outpipe[1] : open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = options.pipes ? errpipe[1] : open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || o < 0 || e < 0) fail(126);
    if (dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) fail(126);
    // Closes the originals of the duplicated descriptors and the pipe ends inherited from the
    // parent. The report pipe stays open so that a failing exec can still send its errno.
    for (int fd = 3; fd < 1024; ++fd)
      if (fd != options.keepfd && fd != report[1]) ::close(fd);
    execvpe(args[0], args.data(), envp.data());
    // Reached only when the exec failed, since a successful one does not return.
    fail(127);
  }
  ::close(report[1]);
  if (options.pipes) {
    ::close(outpipe[1]);
    ::close(errpipe[1]);
  }
  if (pid < 0) {
    error = std::string("fork: ") + std::strerror(errno);
    ::close(report[0]);
    if (options.pipes) {
      ::close(outpipe[0]);
      ::close(errpipe[0]);
    }
    return false;
  }
  pid_ = pid;
  group_ = options.ownGroup;
  pidfd_ = openPidfd(pid);
  if (options.pipes) {
    outfd_ = outpipe[0];
    errfd_ = errpipe[0];
  }
  // The report pipe closes at the exec; an errno in it means there was none.
  int childerrno = 0;
  ssize_t n;
  while ((n = read(report[0], &childerrno, sizeof childerrno)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  // A full errno means that the child is exiting without having run the program, so it is reaped
  // here. End of file (n is 0) means that the exec went through.
  if (n == ssize_t(sizeof childerrno)) {
    wait(-1);
    error = "cannot start " + options.argv[0] + ": " + std::strerror(childerrno);
    closeFd(outfd_);
    closeFd(errfd_);
    return false;
  }
  return true;
}

void Process::reaped(int status, const rusage& usage) {
  ended_ = true;
  status_ = status;
  usage_ = usage;
  closeFd(pidfd_);
}

bool Process::wait(int ms) {
  if (pid_ <= 0 || ended_) return true;
  const auto end = Clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
  for (;;) {
    int status = 0;
    rusage usage{};
    // WNOHANG returns 0 while the child still runs; the blocking is left to the poll below, which
    // can be bounded.
    const pid_t got = wait4(pid_, &status, WNOHANG, &usage);
    if (got == pid_) {
      reaped(status, usage);
      return true;
    }
    if (got < 0 && errno != EINTR) {
      // A negative status marks an unknown end: exitCode() then gives -1 and termSignal() 0.
      reaped(0, usage);  // not ours to wait for any more
      status_ = -1;
      return true;
    }
    int left = 1000;
    if (ms >= 0) {
      const auto now = Clock::now();
      if (now >= end) return false;
      // The cast rounds down, so 0.4 ms left would become a poll of 0 ms and a busy loop; the
      // added 1 makes it sleep.
      left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count()) + 1;
    }
    if (pidfd_ >= 0) {
      // A pidfd becomes readable when its process ends, so the poll wakes at once. Without one,
      // the loop looks again every 5 ms at most.
      pollfd p{pidfd_, POLLIN, 0};
      poll(&p, 1, left);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, 5)));
    }
  }
}

// Not a pure query: when the process has ended, this call reaps it and stores its status.
bool Process::running() { return pid_ > 0 && !wait(0); }

void Process::signal(int number) {
  if (pid_ <= 0 || ended_) return;
  // Its group once the child has made it (a moment after the start).
  if (!group_ || ::kill(-pid_, number) != 0) ::kill(pid_, number);
}

void Process::stop(int ms) {
  if (pid_ <= 0 || ended_) return;
  signal(SIGTERM);
  if (wait(ms)) return;
  signal(SIGKILL);
  wait(-1);
}

void Process::closeOut() { closeFd(outfd_); }
void Process::closeErr() { closeFd(errfd_); }

int Process::exitCode() const {
  if (!ended_ || status_ < 0) return -1;
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

int Process::termSignal() const { return ended_ && status_ >= 0 && WIFSIGNALED(status_) ? WTERMSIG(status_) : 0; }

// The usage is filled in at the reaping, so this is 0 before the end. Seconds and microseconds are
// summed apart: 1 s + 600000 us of user and 700000 us of system time give 2.3.
double Process::cpuSeconds() const {
  return double(usage_.ru_utime.tv_sec + usage_.ru_stime.tv_sec) +
         double(usage_.ru_utime.tv_usec + usage_.ru_stime.tv_usec) / 1e6;
}

}  // namespace process
