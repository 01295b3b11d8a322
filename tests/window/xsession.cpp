/*
 * Runs a private X server and programs on it, presses keys, closes windows and reads back their
 * pixels, all through child processes except the close request, which goes through Xlib. Each
 * child is forked by one helper with its streams sent to files or /dev/null, then polled against a
 * deadline, so a hung tool costs a test its time limit and no more. A server has to be started
 * first: the display name it yields is what the later calls take, and the window number found by
 * title is passed on to the key, close and screenshot calls.
 */
#include "tests/window/xsession.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <thread>

extern char** environ;

namespace xsession {
namespace {

using Clock = std::chrono::steady_clock;

bool onPath(const char* tool) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty entry (as in "/bin::/usr/bin") means the current directory to a shell; here it is
    // passed over.
    if (dir.empty()) continue;
    if (access((dir + "/" + tool).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// The parent's environment with `extra` (NAME=value) put over it.
std::vector<std::string> environment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; e++) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    // Names are compared up to the '=', so with DISPLAY=:5 in `extra` the parent's DISPLAY=:0 is
    // dropped. Were both kept, a lookup that takes the first match would find the parent's.
    for (const std::string& x : extra) replaced |= x.substr(0, x.find('=')) == name;
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// The pointers lead into `strings`, which must outlive them and stay unchanged; the null at the
// end is what exec stops at.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// fork and exec with the environment, standard output and error to the
// given files (or /dev/null); `keepfd` stays open in the child.
pid_t spawn(std::vector<std::string> argv, std::vector<std::string> env, const std::string& outpath,
            const std::string& errpath, int keepfd = -1) {
  // Built before the fork: in a process with several threads the child may find the allocator
  // locked by a thread it does not have.
  std::vector<char*> args = pointers(argv), envp = pointers(env);
  const char* out = outpath.empty() ? "/dev/null" : outpath.c_str();
  const char* err = errpath.empty() ? "/dev/null" : errpath.c_str();
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int o = open(out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int e = open(err, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int in = open("/dev/null", O_RDONLY);
  // A child that cannot open its streams ends with 126, one whose exec fails with 127. The parent
  // sees either as an exit code, since the fork itself succeeded.
  if (o < 0 || e < 0 || in < 0) _exit(126);
  dup2(in, 0), dup2(o, 1), dup2(e, 2);
  // The child gets its own process group so that a stop reaches all of it,
  // and it ends with the test even when the test is killed.
  setpgid(0, 0);
  // Linux ties this signal to the thread that forked, not to the whole process: a child started
  // from a short-lived thread dies with that thread.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  for (int fd = 3; fd < 256; fd++)
    if (fd != keepfd) ::close(fd);
  execvpe(args[0], args.data(), envp.data());
  _exit(127);
}

// Waits up to `ms` for `pid`; returns the exit code, 128 + signal, or -1.
int reap(pid_t pid, int ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Nothing to wait for, for instance a child already reaped, gives the same -1 as running out
    // of time.
    if (r < 0) return -1;
    if (Clock::now() >= end) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void stop(pid_t pid) {
  kill(pid, SIGTERM);
  if (reap(pid, 3000) >= 0) return;
  kill(pid, SIGKILL);
  reap(pid, 3000);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

std::string missingTools() {
  std::string missing;
  for (const char* tool : {"Xvfb", "xdotool", "import"}) {
    if (onPath(tool)) continue;
    if (!missing.empty()) missing += ", ";
    missing += tool;
  }
  return missing;
}

// The test on `pid` matters: after a failed fork it is -1, and kill(-1) signals every process this
// user may signal.
XServer::~XServer() {
  if (pid > 0) stop(pid);
}

bool XServer::start(std::string& error) {
  int fds[2];
  if (pipe(fds) != 0) {
    error = "pipe: " + std::string(std::strerror(errno));
    return false;
  }
  pid = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24",
               "-nolisten", "tcp", "-noreset"},
              environment({}), "", "", fds[1]);
  ::close(fds[1]);
  // Xvfb writes its display number to the pipe once it takes connections.
  std::string number;
  const auto end = Clock::now() + std::chrono::seconds(20);
  // The number may arrive in pieces, "1" and then "2\n", so only the newline ends it. Polling in
  // steps of 100 ms keeps the deadline in force while nothing comes.
  while (number.find('\n') == std::string::npos && Clock::now() < end) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[32];
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    // The parent has closed its own write end, so a server that dies early gives end of file here
    // at once instead of the full wait.
    if (n <= 0) break;
    number.append(buffer, size_t(n));
  }
  ::close(fds[0]);
  if (number.find('\n') == std::string::npos) {
    error = "Xvfb did not start (no display number within 20 s)";
    return false;
  }
  name = ":" + number.substr(0, number.find('\n'));
  return true;
}

Program::~Program() {
  // Once `status` is set the child has been reaped and its number may belong to another process,
  // so it is not signalled again.
  if (pid > 0 && status < 0) {
    kill(-pid, SIGKILL);
    reap(pid, 3000);
  }
}

// True means only that the fork worked; a program that cannot be executed shows up later as status
// 127.
bool Program::start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                    const std::string& out, const std::string& err, std::string& error) {
  outpath = out, errpath = err;
  pid = spawn(argv, environment(env), outpath, errpath);
  if (pid < 0) error = "fork: " + std::string(std::strerror(errno));
  return pid > 0;
}

bool Program::running() {
  if (pid <= 0 || status >= 0) return false;
  int s = 0;
  if (waitpid(pid, &s, WNOHANG) == pid) {
    status = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
    return false;
  }
  return true;
}

bool Program::waitForOutput(const std::string& text, int ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    if (output().find(text) != std::string::npos) return true;
    // Read once more after the end: the text may have been written between the first look and the
    // exit.
    if (!running()) return output().find(text) != std::string::npos;
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

int Program::wait(int ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (running() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Out of time: the whole process group is killed and the caller gets -1, while `status` keeps
  // 137 (128 + 9), so that running() and the destructor leave the pid alone.
  if (running()) {
    kill(-pid, SIGKILL);
    reap(pid, 3000);
    status = 128 + SIGKILL;
    return -1;
  }
  return status;
}

std::string Program::output() const { return readFile(outpath); }
std::string Program::errors() const { return readFile(errpath); }

// The output goes through a temporary file, not a pipe, so a tool that prints a lot cannot block
// on a full pipe while it is being waited for.
int run(const std::string& display, const std::vector<std::string>& argv, std::string* out, int ms) {
  char path[] = "/tmp/xsession-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return -1;
  ::close(fd);
  const pid_t pid = spawn(argv, environment({"DISPLAY=" + display}), path, "");
  int code = pid > 0 ? reap(pid, ms) : -1;
  if (pid > 0 && code < 0) {
    kill(-pid, SIGKILL);
    reap(pid, 3000);
  }
  if (out) *out = readFile(path);
  unlink(path);
  return code;
}

std::string findWindow(const std::string& display, const std::string& title, int ms) {
  std::string out;
  if (run(display, {"xdotool", "search", "--sync", "--onlyvisible", "--name", title}, &out, ms) != 0) return "";
  // Several windows may match, one number a line; the first is taken.
  return out.substr(0, out.find('\n'));
}

bool sendKeys(const std::string& display, const std::string& window,
              const std::vector<std::string>& keys, int gapms) {
  for (const std::string& key : keys) {
    // Each key is a run of its own; on a failure the keys before it have already been sent.
    if (run(display, {"xdotool", "key", "--window", window, key}, nullptr, 10000) != 0) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(gapms));
  }
  return true;
}

namespace {
// Global because an Xlib error handler takes no argument of the caller's. The handler too is set
// for the whole process, so closeWindow must not run on two threads at once.
bool windowgone = false;
// The window may be gone by the time the close reaches it (the program ended
// on a key): Xlib's default handler would end this process for it.
int windowGone(Display*, XErrorEvent* event) {
  windowgone = event->error_code == BadWindow;
  return 0;
}
}  // namespace

bool closeWindow(const std::string& display, const std::string& window, std::string& error) {
  Display* x = XOpenDisplay(display.c_str());
  if (!x) {
    error = "cannot open display " + display;
    return false;
  }
  windowgone = false;
  const auto handler = XSetErrorHandler(windowGone);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = Window(std::strtoul(window.c_str(), nullptr, 10));
  event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const bool sent = XSendEvent(x, event.xclient.window, False, NoEventMask, &event) != 0;
  // Errors come back asynchronously: a BadWindow for the event is delivered during this sync, so
  // it has to come before the old handler is put back.
  XSync(x, False);
  XSetErrorHandler(handler);
  XCloseDisplay(x);
  if (!sent || windowgone) error = windowgone ? "the window is gone" : "XSendEvent failed";
  return sent && !windowgone;
}

uint32_t Shot::at(int x, int y) const {
  // No pixel can equal this value, as the top byte of a real one is 0: red 255, green 128, blue 0
  // gives 0x00FF8000.
  if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFFFFu;
  const uint8_t* p = rgb.data() + (size_t(y) * width + x) * 3;
  return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

bool screenshot(const std::string& display, const std::string& window, const std::string& folder,
                Shot& shot, std::string& error) {
  // Each shot overwrites the last under the same name, so callers running at once need folders of
  // their own.
  const std::string path = folder + "/shot.ppm";
  // 8 bits a sample whatever ImageMagick's own depth.
  if (run(display, {"import", "-window", window, "-depth", "8", "ppm:" + path}, nullptr, 20000) != 0) {
    error = "import failed";
    return false;
  }
  const std::string data = readFile(path);
  std::istringstream in(data);
  std::string magic;
  int maxval = 0;
  in >> magic >> shot.width >> shot.height >> maxval;
  // Exactly one byte, since the first pixel bytes may themselves have the value of a blank.
  in.get();  // the one blank after the header
  const std::streamoff offset = in ? std::streamoff(in.tellg()) : -1;
  const size_t size = size_t(std::max(shot.width, 0)) * size_t(std::max(shot.height, 0)) * 3;
  // The test on `offset` precedes the subtraction, which would otherwise wrap. A 2x2 picture needs
  // 12 bytes after the header; fewer is refused, more is ignored.
  if (magic != "P6" || maxval != 255 || size == 0 || offset < 0 || data.size() - size_t(offset) < size) {
    error = "unreadable screenshot " + path;
    return false;
  }
  shot.rgb.assign(data.begin() + offset, data.begin() + offset + std::streamoff(size));
  return true;
}

}  // namespace xsession
