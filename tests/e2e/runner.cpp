/*
 * Starts programs as child processes, collects what they print through pipes and turns the files
 * they leave into values a test can check. runTogether drives it: spawn makes a run's folder,
 * turns the Run into arguments and environment settings and starts the program; one poll loop then
 * reads the pipes, starts delayed runs and sends kills and signals, and the exit codes are
 * collected last. A Result's picture and text methods read the run's folder anew on each call, so
 * a copy of the Result has to live as long as the files are needed. Folders from tempFolder stay
 * until the test program ends.
 */
#include "tests/e2e/runner.h"

#include "support/process/process.h"

#include <poll.h>
#include <png.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace e2e {

namespace fs = std::filesystem;

std::string binDir() {
  if (const char* dir = std::getenv("FUSEBRAT_E2E_BIN")) return dir;
  return FUSEBRAT_BIN_DIR;
}

// `step` must be at least 1, or the loop would not advance. `last` is included only when a step
// lands on it: (1, 60, 7) gives 1, 8, ... 57.
std::vector<uint64_t> frameRange(uint64_t first, uint64_t last, uint64_t step) {
  std::vector<uint64_t> frames;
  for (uint64_t f = first; f <= last; f += step) frames.push_back(f);
  return frames;
}

namespace {

std::string frameName(uint64_t frame, const char* extension) {
  // Room for the longest case: 6 characters of prefix, 20 digits, a dot, a three-letter extension
  // and the closing zero make 31.
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06llu.%s", static_cast<unsigned long long>(frame),
                extension);
  return name;
}

std::string makeTempDir(const std::string& prefix = "fusebrat-e2e") {
  std::string base = fs::temp_directory_path() / (prefix + "-XXXXXX");
  // mkdtemp writes the chosen name over the X's, so it gets a writable, zero-terminated copy.
  std::vector<char> name(base.begin(), base.end());
  name.push_back(0);
  if (!mkdtemp(name.data())) return {};
  return name.data();
}

// The folders tempFolder made, removed as the program ends.
struct TEMPFOLDERS {
  std::vector<std::string> paths;
  ~TEMPFOLDERS() {
    if (std::getenv("FUSEBRAT_E2E_KEEP")) return;
    // With an error code remove_all reports a failure instead of throwing, which in a destructor
    // would end the program.
    std::error_code error;
    for (const std::string& p : paths) fs::remove_all(p, error);
  }
};
TEMPFOLDERS tempfolders;

std::string tail(const std::string& text, size_t n) {
  return text.size() <= n ? text : "..." + text.substr(text.size() - n);
}

}  // namespace

std::string tempFolder(const std::string& prefix) {
  std::string dir = makeTempDir(prefix);
  if (!dir.empty()) tempfolders.paths.push_back(dir);
  return dir;
}

Picture::Rgb Picture::at(int x, int y) const {
  // Points outside the picture read as black, so counting black in a rectangle that reaches over
  // the edge counts those points too.
  if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0};
  // Rows follow each other without padding, three bytes a pixel: in a picture 320 wide, (2, 1)
  // starts at byte (320 + 2) * 3 = 966.
  const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
  return {p[0], p[1], p[2]};
}

int Picture::count(Rgb c, int x, int y, int w, int h) const {
  int n = 0;
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) n += at(i, j) == c;
  return n;
}

Picture readPicture(const std::string& path) {
  Picture picture;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
  // Set before PNG_IMAGE_SIZE, which works out the buffer size from the format; libpng converts
  // the file's own format to it.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return picture;
  }
  // The size is filled in only after a full read, so a failed one returns width 0 and valid() is
  // false.
  picture.width = int(image.width);
  picture.height = int(image.height);
  picture.rgb = std::move(pixels);
  return picture;
}

std::vector<uint64_t> Result::pictureFrames() const {
  std::vector<uint64_t> frames;
  // A missing folder, as in a run without shotframes, gives an empty list instead of an exception.
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(shotsdir, error)) {
    std::string name = entry.path().filename();
    unsigned long long frame;
    char extension[8];
    // Leading zeros are read as decimal, so frame-000100.png gives 100; last.png does not match
    // and is left out.
    if (std::sscanf(name.c_str(), "frame-%llu.%3s", &frame, extension) == 2 &&
        std::strcmp(extension, "png") == 0)
      frames.push_back(frame);
  }
  std::sort(frames.begin(), frames.end());
  return frames;
}

bool Result::hasPicture(uint64_t frame) const { return fs::exists(picturePath(frame)); }

std::string Result::picturePath(uint64_t frame) const {
  return shotsdir + "/" + frameName(frame, "png");
}

bool Result::isText(uint64_t frame) const {
  return fs::exists(shotsdir + "/" + frameName(frame, "txt"));
}

std::string Result::text(uint64_t frame) const {
  return process::readFile(shotsdir + "/" + frameName(frame, "txt"));
}

Picture Result::picture(uint64_t frame) const { return readPicture(picturePath(frame)); }

int Result::count(std::string_view needle) const {
  if (needle.empty()) return 0;
  int n = 0;
  // Goes on behind each match, so overlapping ones count once: "aa" occurs twice in "aaaa". An
  // empty needle would never move on, hence the check above.
  for (size_t at = out.find(needle); at != std::string::npos; at = out.find(needle, at + needle.size()))
    ++n;
  return n;
}

std::string Result::describe() const {
  std::ostringstream text;
  text << "exit code " << exitcode << (timedout ? " (timed out)" : "") << "\n--- stdout:\n"
       << tail(out, 1500) << "\n--- stderr:\n"
       << tail(err, 1500) << "\n--- folder: " << dir << "\n";
  return text.str();
}

namespace {

// One started program and what it has printed so far.
struct Child {
  Result result;
  process::Process program;
  std::chrono::steady_clock::time_point started, deadline, killat;
  // Set only by the `killafter` kill; one at the deadline is recorded in result.timedout.
  bool killed = false;
  bool signalled = false;  // Run::signalwhen has been acted on
};

// Prepares the run's folder and starts the program. On failure the child
// has no process and its result says why.
void spawn(const Run& run, Child& child) {
  Result& result = child.result;
  result.dir = makeTempDir();
  if (result.dir.empty()) {
    result.err = "e2e: cannot make a temporary folder";
    return;
  }
  result.shotsdir = result.dir + "/shots";
  bool keep = std::getenv("FUSEBRAT_E2E_KEEP") != nullptr;
  if (keep) std::fprintf(stderr, "e2e: %s %s\n", run.program.c_str(), result.dir.c_str());
  // The pointer is null, but a shared_ptr still calls its deleter when the last copy goes; that
  // call removes the folder.
  result.keep = std::shared_ptr<void>(nullptr, [dir = result.dir, keep](void*) {
    std::error_code error;
    if (!keep) fs::remove_all(dir, error);
  });

  std::string scriptpath;
  if (!run.script.empty()) {
    scriptpath = result.dir + "/keys.txt";
    // The unnamed stream is closed at the end of this statement, so the script is complete on disk
    // before the program starts.
    std::ofstream(scriptpath) << run.script;
  }
  std::string shotframes;
  for (uint64_t f : run.shotframes) shotframes += (shotframes.empty() ? "" : ",") + std::to_string(f);
  if (!shotframes.empty()) fs::create_directory(result.shotsdir);

  process::Options options;
  options.argv = run.wrapper;
  options.argv.push_back(binDir() + "/" + run.program);
  options.argv.insert(options.argv.end(), run.args.begin(), run.args.end());
  // Only what the run asks for: no settings leak in from the caller's
  // environment, nor from the caller's settings file (an empty one, unless
  // the run names one).
  options.drop = {"FUSEBRAT_*"};
  options.env = {"FUSEBRAT_DISPLAY=headless", "FUSEBRAT_SETTINGS=/dev/null",
                 "FUSEBRAT_MAX_FRAMES=" + std::to_string(run.maxframes)};
  if (!scriptpath.empty()) options.env.push_back("FUSEBRAT_KEYS=" + scriptpath);
  if (!shotframes.empty()) {
    options.env.push_back("FUSEBRAT_SHOTS=" + result.shotsdir);
    options.env.push_back("FUSEBRAT_SHOT_FRAMES=" + shotframes);
  }
  for (const auto& setting : run.env) {
    const std::string assigned = setting.first + "=";
    // A variable the run names replaces the default of that name. Comparing with the "=" keeps a
    // name from matching a longer one that begins with it.
    std::erase_if(options.env, [&](const std::string& e) { return e.compare(0, assigned.size(), assigned) == 0; });
    options.env.push_back(assigned + setting.second);
  }
  options.pipes = true;
  options.nice = run.nice;
  std::string error;
  if (!child.program.start(options, error)) {
    result.err = "e2e: " + error;
    return;
  }
  child.started = std::chrono::steady_clock::now();
  child.deadline = child.started + std::chrono::milliseconds(int64_t(run.timeoutseconds * 1000));
  child.killat = run.killafter > 0 ? child.started + std::chrono::milliseconds(int64_t(run.killafter * 1000))
                                   : std::chrono::steady_clock::time_point::max();
}

}  // namespace

std::vector<Result> runTogether(const std::vector<Run>& runs) {
  using clock = std::chrono::steady_clock;
  std::vector<Child> children(runs.size());
  // Set once a start has been tried, even if it failed, so that a failed run is not tried again
  // and does not hold up the loop.
  std::vector<bool> started(runs.size(), false);
  const auto begin = clock::now();
  // Run `i` waits for text from another one: until it is there, or the
  // other has ended without it.
  auto waitsForText = [&](size_t i) {
    const Run& r = runs[i];
    // Without a text, or with an index that is out of range or the run's own, only `startdelay`
    // counts.
    if (r.startwhen.empty() || r.startafter < 0 || size_t(r.startafter) >= runs.size() || size_t(r.startafter) == i)
      return false;
    const size_t j = size_t(r.startafter);
    // Looked for before the pipe is checked, so text from a run that has already ended still
    // counts.
    if (children[j].result.out.find(r.startwhen) != std::string::npos) return false;
    return !started[j] || children[j].program.outFd() >= 0;
  };
  auto startDue = [&] {
    for (size_t i = 0; i < runs.size(); ++i) {
      if (started[i] || clock::now() < begin + std::chrono::milliseconds(int64_t(runs[i].startdelay * 1000)) ||
          waitsForText(i))
        continue;
      started[i] = true;
      spawn(runs[i], children[i]);
    }
  };
  startDue();
  for (;;) {
    std::vector<pollfd> fds;
    std::vector<std::pair<size_t, int>> owners;
    for (size_t i = 0; i < children.size(); ++i) {
      Child& c = children[i];
      bool open = false;
      for (int k = 0; k < 2; ++k) {
        const int fd = k == 0 ? c.program.outFd() : c.program.errFd();
        if (fd >= 0) {
          fds.push_back({fd, POLLIN, 0});
          owners.push_back({i, k});
          open = true;
        }
      }
      // Reading goes on after the kill until the pipes close, so output already written is kept.
      if (open && clock::now() >= c.deadline) {
        c.result.timedout = true;
        c.program.signal(SIGKILL);
      }
      if (open && !c.killed && clock::now() >= c.killat) {
        c.killed = true;
        c.program.signal(SIGKILL);
      }
      // Searches all output so far, so text split over two reads is found as well.
      if (open && !c.signalled && !runs[i].signalwhen.empty() &&
          c.result.out.find(runs[i].signalwhen) != std::string::npos) {
        c.signalled = true;
        c.program.signal(runs[i].signalnumber);
      }
    }
    const bool waiting = std::find(started.begin(), started.end(), false) != started.end();
    if (fds.empty() && !waiting) break;
    if (fds.empty()) {
      poll(nullptr, 0, 10);
      startDue();
      continue;
    }
    // Woken in time for the next kill or deadline too, not only by output
    // (a quiet child would otherwise be killed up to a second late).
    auto next = clock::now() + std::chrono::milliseconds(waiting ? 10 : 1000);
    for (const Child& c : children) {
      if (c.program.outFd() < 0 && c.program.errFd() < 0) continue;
      // A deadline already acted on is left out; being past, it would make every poll return at
      // once until the pipes close.
      if (!c.result.timedout) next = std::min(next, c.deadline);
      if (!c.killed) next = std::min(next, c.killat);
    }
    // Rounded up, so 0.4 ms waits 1 ms instead of spinning at 0; held at 0 or more, because a
    // negative timeout makes poll wait without limit.
    const int ms = int(std::max<int64_t>(
        0, std::chrono::ceil<std::chrono::milliseconds>(next - clock::now()).count()));
    if (poll(fds.data(), fds.size(), ms) < 0 && errno != EINTR) break;
    for (size_t f = 0; f < fds.size(); ++f) {
      // A hang-up is read like data, since the pipe may still hold output; only a read of 0 bytes
      // marks its end.
      if (!(fds[f].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      Child& c = children[owners[f].first];
      const int k = owners[f].second;
      char buffer[65536];
      ssize_t n = read(fds[f].fd, buffer, sizeof buffer);
      if (n > 0) {
        (k == 0 ? c.result.out : c.result.err).append(buffer, size_t(n));
      } else if (n == 0 || errno != EINTR) {
        if (k == 0) c.program.closeOut();
        else c.program.closeErr();
        if (c.program.outFd() < 0 && c.program.errFd() < 0)
          c.result.seconds = std::chrono::duration<double>(clock::now() - c.started).count();
      }
    }
    // After the reads, so that text which has just arrived can release a waiting run in the same
    // round.
    startDue();
  }
  std::vector<Result> results;
  for (Child& c : children) {
    // A run that never started keeps exit code -1 and its reason in `err`.
    if (c.program.pid() > 0) {
      c.program.wait(-1);
      c.result.exitcode = c.program.exitCode();
    }
    results.push_back(std::move(c.result));
  }
  return results;
}

Result run(const Run& run) { return std::move(runTogether({run})[0]); }

}  // namespace e2e
