#include "tests/e2e/runner.h"

#include <fcntl.h>
#include <poll.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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

std::vector<uint64_t> frameRange(uint64_t first, uint64_t last, uint64_t step) {
  std::vector<uint64_t> frames;
  for (uint64_t f = first; f <= last; f += step) frames.push_back(f);
  return frames;
}

namespace {

std::string frameName(uint64_t frame, const char* extension) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06llu.%s", static_cast<unsigned long long>(frame),
                extension);
  return name;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string makeTempDir() {
  std::string base = fs::temp_directory_path() / "fusebrat-e2e-XXXXXX";
  std::vector<char> name(base.begin(), base.end());
  name.push_back(0);
  if (!mkdtemp(name.data())) return {};
  return name.data();
}

std::string tail(const std::string& text, size_t n) {
  return text.size() <= n ? text : "..." + text.substr(text.size() - n);
}

}  // namespace

Picture::Rgb Picture::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0};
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
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return picture;
  }
  picture.width = int(image.width);
  picture.height = int(image.height);
  picture.rgb = std::move(pixels);
  return picture;
}

std::vector<uint64_t> Result::pictureFrames() const {
  std::vector<uint64_t> frames;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(shotsdir, error)) {
    std::string name = entry.path().filename();
    unsigned long long frame;
    char extension[8];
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
  return readFile(shotsdir + "/" + frameName(frame, "txt"));
}

Picture Result::picture(uint64_t frame) const { return readPicture(picturePath(frame)); }

int Result::count(std::string_view needle) const {
  if (needle.empty()) return 0;
  int n = 0;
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

Result run(const Run& run) {
  Result result;
  result.dir = makeTempDir();
  if (result.dir.empty()) {
    result.err = "e2e: cannot make a temporary folder";
    return result;
  }
  result.shotsdir = result.dir + "/shots";
  bool keep = std::getenv("FUSEBRAT_E2E_KEEP") != nullptr;
  if (keep) std::fprintf(stderr, "e2e: %s %s\n", run.program.c_str(), result.dir.c_str());
  result.keep = std::shared_ptr<void>(nullptr, [dir = result.dir, keep](void*) {
    std::error_code error;
    if (!keep) fs::remove_all(dir, error);
  });

  std::string scriptpath;
  if (!run.script.empty()) {
    scriptpath = result.dir + "/keys.txt";
    std::ofstream(scriptpath) << run.script;
  }
  std::string shotframes;
  for (uint64_t f : run.shotframes) shotframes += (shotframes.empty() ? "" : ",") + std::to_string(f);
  if (!shotframes.empty()) fs::create_directory(result.shotsdir);

  std::string path = binDir() + "/" + run.program;
  std::vector<std::string> argstrings{path};
  argstrings.insert(argstrings.end(), run.args.begin(), run.args.end());
  std::vector<char*> argv;
  for (auto& a : argstrings) argv.push_back(a.data());
  argv.push_back(nullptr);

  int outpipe[2], errpipe[2];
  if (pipe(outpipe) != 0 || pipe(errpipe) != 0) {
    result.err = "e2e: pipe failed";
    return result;
  }
  pid_t pid = fork();
  if (pid == 0) {
    // Only what the run asks for: no settings leak in from the caller's environment.
    for (const char* name : {"FUSEBRAT_DISPLAY", "FUSEBRAT_SCALE", "FUSEBRAT_FULLSCREEN", "FUSEBRAT_KEYS",
                             "FUSEBRAT_SHOTS", "FUSEBRAT_SHOT_FRAMES", "FUSEBRAT_MAX_FRAMES", "FUSEBRAT_SCALING",
                             "FUSEBRAT_GAMEPADS"})
      unsetenv(name);
    setenv("FUSEBRAT_DISPLAY", "headless", 1);
    // Nor from the caller's settings file: an empty one, unless the run names one.
    setenv("FUSEBRAT_SETTINGS", "/dev/null", 1);
    if (!scriptpath.empty()) setenv("FUSEBRAT_KEYS", scriptpath.c_str(), 1);
    if (!shotframes.empty()) {
      setenv("FUSEBRAT_SHOTS", result.shotsdir.c_str(), 1);
      setenv("FUSEBRAT_SHOT_FRAMES", shotframes.c_str(), 1);
    }
    setenv("FUSEBRAT_MAX_FRAMES", std::to_string(run.maxframes).c_str(), 1);
    for (const auto& [name, value] : run.env) setenv(name.c_str(), value.c_str(), 1);
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(outpipe[1], 1);
    dup2(errpipe[1], 2);
    close(outpipe[0]);
    close(errpipe[0]);
    execv(path.c_str(), argv.data());
    std::fprintf(stderr, "e2e: cannot start %s: %s\n", path.c_str(), std::strerror(errno));
    _exit(127);
  }
  close(outpipe[1]);
  close(errpipe[1]);
  if (pid < 0) {
    close(outpipe[0]);
    close(errpipe[0]);
    result.err = "e2e: fork failed";
    return result;
  }

  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::milliseconds(int64_t(run.timeoutseconds * 1000));
  pollfd fds[2] = {{outpipe[0], POLLIN, 0}, {errpipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedout = true;
      kill(pid, SIGKILL);
      break;
    }
    if (poll(fds, 2, int(std::min<int64_t>(left.count(), 1000))) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[65536];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, size_t(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (auto& fd : fds)
    if (fd.fd >= 0) close(fd.fd);
  int status = 0;
  waitpid(pid, &status, 0);
  result.exitcode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace e2e
