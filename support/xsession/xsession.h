// A private X server for the real-window tests: Xvfb on a display number of
// its own, programs started on it, keys sent with xdotool, screenshots taken
// with ImageMagick's import. Every wait is bounded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/process/process.h"

namespace xsession {

// The tools the tests need that are not on PATH, as "Xvfb, xdotool"; empty
// when all are there.
std::string missingTools();

class XServer {
 public:
  ~XServer();
  // Starts Xvfb with a 1024 x 768 screen (or `screen`, "WxH"); it picks a
  // free display number. It is kept from resetting when its last client
  // leaves: connections made during a reset fail. Without `autorepeat`, a
  // held key sends one press.
  bool start(std::string& error, bool autorepeat = true, const std::string& screen = "1024x768");
  const std::string& display() const { return name; }
  pid_t pid() const { return server.pid(); }

 private:
  process::Process server;
  std::string name;
};

// A program started with extra environment variables (NAME=value), its
// standard output and error going to files.
class Program {
 public:
  bool start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             const std::string& outpath, const std::string& errpath, std::string& error);
  // Waits until the standard output holds `text`; false when the program ends
  // or `ms` pass first.
  bool waitForOutput(const std::string& text, int ms);
  // Waits up to `ms` for the end; returns the exit code, or -1 (still
  // running: then it is killed), or 128 + signal.
  int wait(int ms);
  // Waits up to `ms` for the end; true when it ended (then wait(0) gives
  // the exit code), false when it is still running (and it goes on).
  bool endsWithin(int ms);
  bool running();
  std::string output() const;
  std::string errors() const;

 private:
  process::Process program;
  std::string outpath, errpath;
};

// Runs a command to its end (at most `ms`) with DISPLAY set; returns its exit
// code (-1 when it could not run or took too long) and its standard output.
int run(const std::string& display, const std::vector<std::string>& argv, std::string* out, int ms);

// The id of the first shown window whose name matches `title` (xdotool
// search --sync --onlyvisible), or empty when none shows within `ms`.
std::string findWindow(const std::string& display, const std::string& title, int ms);

// Whether a shown window's name matches `title` now (xdotool search
// --onlyvisible, without waiting).
bool windowShown(const std::string& display, const std::string& title);

// Sends keys to the window, one xdotool key call each, `gapms` apart (the
// same key sent faster merges). Keys are xdotool names or X keycodes.
bool sendKeys(const std::string& display, const std::string& window,
              const std::vector<std::string>& keys, int gapms);

// Asks the window to close as a window manager does (WM_DELETE_WINDOW).
bool closeWindow(const std::string& display, const std::string& window, std::string& error);

struct Shot {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // 3 bytes a pixel, rows top to bottom
  uint32_t at(int x, int y) const;  // 0xRRGGBB
};

// The window's picture as import sees it, read from a PPM file in `folder`.
bool screenshot(const std::string& display, const std::string& window, const std::string& folder,
                Shot& shot, std::string& error);

}  // namespace xsession
