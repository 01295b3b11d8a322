/*
 * Drives real windows for tests by starting Xvfb and client programs through process::Process and
 * running xdotool and import as short commands. An XServer supplies the display name that the
 * other calls take, and findWindow gives the window id used for keys, closing and screenshots.
 * Command output travels through temporary files that are read back once the command has ended or
 * been stopped. Closing a window is the exception: it talks to the server directly through Xlib.
 */
#include "support/xsession/xsession.h"

#include "support/process/process.h"

#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

namespace xsession {
namespace {

using Clock = std::chrono::steady_clock;

bool onPath(const char* tool) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty()) continue;
    if (access((dir + "/" + tool).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// Started in a process group of its own, so that a stop reaches all of
// it, and ending with the test even when the test is killed.
process::Options options(std::vector<std::string> argv, std::vector<std::string> env, const std::string& outpath,
                         const std::string& errpath, int keepfd = -1) {
  process::Options o;
  o.argv = std::move(argv);
  o.env = std::move(env);
  o.outpath = outpath;
  o.errpath = errpath;
  o.ownGroup = true;
  o.keepfd = keepfd;
  return o;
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

// stop() begins with SIGTERM, which gives Xvfb the chance to clean up after itself; the Process
// destructor alone would send SIGKILL at once.
XServer::~XServer() { server.stop(); }

bool XServer::start(std::string& error, bool autorepeat, const std::string& screen) {
  int fds[2];
  if (pipe(fds) != 0) {
    error = "pipe: " + std::string(std::strerror(errno));
    return false;
  }
  // The child inherits the pipe's write end under the same number, so that number can be passed as
  // an argument; keepfd spares it from the closing before exec.
  std::vector<std::string> argv{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen + "x24",
                                "-nolisten", "tcp", "-noreset"};
  if (!autorepeat) argv.push_back("-r");
  const bool started = server.start(options(argv, {}, "", "", fds[1]), error);
  ::close(fds[1]);
  if (!started) {
    ::close(fds[0]);
    return false;
  }
  // Xvfb writes its display number to the pipe once it takes connections.
  std::string number;
  const auto end = Clock::now() + std::chrono::seconds(20);
  while (number.find('\n') == std::string::npos && Clock::now() < end) {
    pollfd p{fds[0], POLLIN, 0};
    // Polls in 100 ms steps so that the 20 s limit is checked again between them.
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[32];
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    // With the parent's copy of the write end closed, end of file means that Xvfb closed its own
    // or died, so waiting on is pointless.
    if (n <= 0) break;
    number.append(buffer, size_t(n));
  }
  ::close(fds[0]);
  // The newline shows that the number is complete; a read may deliver only part of it.
  if (number.find('\n') == std::string::npos) {
    error = "Xvfb did not start (no display number within 20 s)";
    return false;
  }
  name = ":" + number.substr(0, number.find('\n'));
  return true;
}

bool Program::start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                    const std::string& out, const std::string& err, std::string& error) {
  outpath = out, errpath = err;
  return program.start(options(argv, env, outpath, errpath), error);
}

bool Program::running() { return program.running(); }

bool Program::waitForOutput(const std::string& text, int ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    if (output().find(text) != std::string::npos) return true;
    // Reads the file once more, since the program may have written the text and ended after the
    // read above.
    if (!running()) return output().find(text) != std::string::npos;
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool Program::endsWithin(int ms) { return program.wait(ms); }

int Program::wait(int ms) {
  if (!program.wait(ms)) {
    program.signal(SIGKILL);
    program.wait(-1);
    return -1;
  }
  // Signals follow the shell's convention: an end by SIGKILL (9) from elsewhere gives 137, while a
  // timeout here gives -1.
  return program.termSignal() ? 128 + program.termSignal() : program.exitCode();
}

std::string Program::output() const { return process::readFile(outpath); }
std::string Program::errors() const { return process::readFile(errpath); }

int run(const std::string& display, const std::vector<std::string>& argv, std::string* out, int ms) {
  // The file only reserves a unique name; the command opens it again by path as its standard
  // output.
  char path[] = "/tmp/xsession-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return -1;
  ::close(fd);
  process::Process command;
  std::string error;
  int code = -1;
  if (command.start(options(argv, {"DISPLAY=" + display}, path, ""), error)) {
    // A command out of time gets SIGTERM and, unless it ends at once, SIGKILL; the code stays -1,
    // and whatever it wrote so far is still handed back.
    if (command.wait(ms)) code = command.termSignal() ? 128 + command.termSignal() : command.exitCode();
    else command.stop(0);
  }
  if (out) *out = process::readFile(path);
  unlink(path);
  return code;
}

std::string findWindow(const std::string& display, const std::string& title, int ms) {
  std::string out;
  // With --sync xdotool itself waits for a match, so `ms` is what ends the search when no window
  // appears.
  if (run(display, {"xdotool", "search", "--sync", "--onlyvisible", "--name", title}, &out, ms) != 0) return "";
  return out.substr(0, out.find('\n'));
}

bool windowShown(const std::string& display, const std::string& title) {
  std::string out;
  return run(display, {"xdotool", "search", "--onlyvisible", "--name", title}, &out, 10000) == 0 && !out.empty();
}

bool sendKeys(const std::string& display, const std::string& window,
              const std::vector<std::string>& keys, int gapms) {
  for (const std::string& key : keys) {
    // Stops at the first key that fails; the keys before it have already been sent.
    if (run(display, {"xdotool", "key", "--window", window, key}, nullptr, 10000) != 0) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(gapms));
  }
  return true;
}

namespace {
// Carries the handler's finding back to closeWindow, as Xlib gives an error handler no argument of
// the caller's.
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
  // The handler applies to the whole process, so the earlier one is put back below.
  const auto handler = XSetErrorHandler(windowGone);
  XEvent event{};
  event.xclient.type = ClientMessage;
  // xdotool prints window ids in decimal.
  event.xclient.window = Window(std::strtoul(window.c_str(), nullptr, 10));
  event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const bool sent = XSendEvent(x, event.xclient.window, False, NoEventMask, &event) != 0;
  // Errors arrive asynchronously; the sync makes the server answer while windowGone is still
  // installed, so `windowgone` is settled before it is read.
  XSync(x, False);
  XSetErrorHandler(handler);
  XCloseDisplay(x);
  if (!sent || windowgone) error = windowgone ? "the window is gone" : "XSendEvent failed";
  return sent && !windowgone;
}

uint32_t Shot::at(int x, int y) const {
  // No pixel can equal this value, as colours reach only 0x00FFFFFF.
  if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFFFFu;
  // Three bytes a pixel, row by row: in a picture 1024 wide, x = 2, y = 1 starts at byte (1024 +
  // 2) * 3 = 3078.
  const uint8_t* p = rgb.data() + (size_t(y) * width + x) * 3;
  return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

bool screenshot(const std::string& display, const std::string& window, const std::string& folder,
                Shot& shot, std::string& error) {
  const std::string path = folder + "/shot.ppm";
  // 8 bits a sample whatever ImageMagick's own depth.
  if (run(display, {"import", "-window", window, "-depth", "8", "ppm:" + path}, nullptr, 20000) != 0) {
    error = "import failed";
    return false;
  }
  const std::string data = process::readFile(path);
  std::istringstream in(data);
  std::string magic;
  int maxval = 0;
  in >> magic >> shot.width >> shot.height >> maxval;
  // Takes exactly one character, because the first pixel bytes may themselves look like blanks and
  // must not be skipped.
  in.get();  // the one blank after the header
  const std::streamoff offset = in ? std::streamoff(in.tellg()) : -1;
  // Negative sizes count as 0, so they cannot wrap to a huge size_t and are refused below. A 1024
  // x 768 picture needs 2359296 bytes.
  const size_t size = size_t(std::max(shot.width, 0)) * size_t(std::max(shot.height, 0)) * 3;
  // The offset is tested for being negative before it is converted and subtracted. A maxval of 255
  // means one byte a sample, which the size above relies on.
  if (magic != "P6" || maxval != 255 || size == 0 || offset < 0 || data.size() - size_t(offset) < size) {
    error = "unreadable screenshot " + path;
    return false;
  }
  shot.rgb.assign(data.begin() + offset, data.begin() + offset + std::streamoff(size));
  return true;
}

}  // namespace xsession
