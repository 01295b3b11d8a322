// Runs one of the built programs (build/bin) headless, the way a player would
// start it, and gives back what it printed, its exit code and its pictures.
//
//   e2e::Run run;
//   run.args = {"2", "2"};
//   run.script = "10 tap Enter\n300 down Escape\n";   // FUSEBRAT_KEYS
//   run.shotframes = {5, 100};                         // FUSEBRAT_SHOT_FRAMES
//   e2e::Result r = e2e::run(run);
//   EXPECT_EQ(r.exitcode, 0);
//   EXPECT_NE(r.out.find("Total number of frames"), std::string::npos);
//   e2e::Picture p = r.picture(100);                   // RGB as the monitor showed it
//   std::string screen = r.text(5);                    // text mode: the 25 rows
//
// Every run gets a temporary folder for its script and pictures; it is
// removed with the last copy of the Result unless FUSEBRAT_E2E_KEEP is set
// (then its path is printed, to look at the pictures).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace e2e {

// The folder of the built programs and their data files.
std::string binDir();

struct Run {
  std::string program = "game";   // a file in binDir()
  std::vector<std::string> args;  // after the program name
  std::string script;             // input script text; empty: no FUSEBRAT_KEYS
  // Frames to take pictures at (FUSEBRAT_SHOTS is set only when not empty).
  std::vector<uint64_t> shotframes;
  uint64_t maxframes = 20000;  // FUSEBRAT_MAX_FRAMES: the run ends with exit code 3 after it
  std::vector<std::pair<std::string, std::string>> env;  // further variables
  double timeoutseconds = 120;  // wall-clock guard; the child is killed after it
  // runTogether: seconds after the first start at which this one starts.
  double startdelay = 0;
  // runTogether: with `startwhen`, it starts only once the standard output
  // of the run at index `startafter` holds that text (or that run has ended
  // without it), and not before its `startdelay`.
  int startafter = -1;
  std::string startwhen;
  // Words run before the program, which they start (e.g. ip netns exec NAME).
  std::vector<std::string> wrapper;
  // runTogether: seconds after its start at which it is killed (0: never).
  double killafter = 0;
  // Once its standard output holds this text, it gets `signalnumber` (once).
  std::string signalwhen;
  int signalnumber = 15;  // SIGTERM
  // Its nice value when not 0 (process::Options::nice).
  int nice = 0;
};

// A picture as the monitor showed it: 8-bit red, green, blue.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  bool valid() const { return width > 0; }
  struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
  };
  Rgb at(int x, int y) const;
  // Pixels equal to `c` in the rectangle (x, y, w, h).
  int count(Rgb c, int x, int y, int w, int h) const;
};
Picture readPicture(const std::string& path);

struct Result {
  int exitcode = -1;  // -1: ended by a signal or the timeout
  bool timedout = false;
  std::string out, err;  // standard output and standard error
  std::string dir;       // the run's temporary folder
  std::string shotsdir;  // where the pictures are (dir + "/shots")
  double seconds = 0;    // from its start to its end

  // Frames that have a PNG, in order.
  std::vector<uint64_t> pictureFrames() const;
  bool hasPicture(uint64_t frame) const;
  // The frame's text screen (frame-NNNNNN.txt), or "" when the frame was not
  // in text mode or has no picture.
  std::string text(uint64_t frame) const;
  bool isText(uint64_t frame) const;
  std::string picturePath(uint64_t frame) const;
  Picture picture(uint64_t frame) const;
  // How often `needle` occurs in the standard output.
  int count(std::string_view needle) const;
  // Exit code, the ends of both outputs and the folder, for failure messages.
  std::string describe() const;

  std::shared_ptr<void> keep;  // removes `dir` with the last copy
};

Result run(const Run& run);

// Several programs at once (network stations): each starts after its
// `startdelay`; all are waited for. Results in the order of `runs`.
std::vector<Result> runTogether(const std::vector<Run>& runs);

// A temporary folder of the test's own (data files it makes for a run),
// named PREFIX-XXXXXX: made at once and removed, with what it holds, when the
// test program ends (kept with FUSEBRAT_E2E_KEEP); "" when it cannot be made.
std::string tempFolder(const std::string& prefix);

// Frames first..last (inclusive), every `step`th.
std::vector<uint64_t> frameRange(uint64_t first, uint64_t last, uint64_t step = 1);

}  // namespace e2e
