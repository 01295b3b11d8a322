// The demo program, headless: its pictures at the asked frames show the text
// screen and then the mode 13h bands through the DAC, the same on two runs.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs the demo as a child process through the shell, steering it by environment variables and a
// key script, and judges it by its exit status, its captured output and the pictures it leaves. A
// test takes an empty folder from scratch, the run fills it, and readPng and slurp read the
// results back. Folder names differ between uses, since scratch deletes whatever an earlier use
// left under the same name. Pixels are held as packed RGB, three bytes each and row after row
// without padding, which readPng asks for and at() counts on.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* at(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

bool readPng(const fs::path& path, Picture& p) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // The format has to be set before PNG_IMAGE_SIZE is used, because the size follows from it: 640
  // x 400 in RGB is 768000 bytes. The row stride of 0 below asks for rows without padding.
  image.format = PNG_FORMAT_RGB;
  p.width = int(image.width);
  p.height = int(image.height);
  p.rgb.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr) != 0;
}

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct DemoRun {
  int status = -1;
  std::string out;
};

// The script is written before the command starts. Paths are quoted for the shell, and 2>&1 puts
// error messages into out.txt too, so a failed run can show its reason.
DemoRun runDemo(const fs::path& dir, const std::string& script, const std::string& frames) {
  fs::create_directories(dir);
  std::ofstream(dir / "keys.txt") << script;
  const std::string command = "FUSEBRAT_DISPLAY=headless FUSEBRAT_SETTINGS=/dev/null FUSEBRAT_KEYS='" + (dir / "keys.txt").string() +
                              "' FUSEBRAT_SHOTS='" + (dir / "shots").string() +
                              "' FUSEBRAT_SHOT_FRAMES=" + frames + " FUSEBRAT_MAX_FRAMES=2000 " + PCDEMO +
                              " > '" + (dir / "out.txt").string() + "' 2>&1";
  DemoRun r;
  const int raw = std::system(command.c_str());
  // A demo that did not exit normally gives -1, which no expected exit code equals.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = slurp(dir / "out.txt");
  return r;
}

// This process's folder of scratch folders, removed as the test program ends.
const fs::path& scratchRoot() {
  // A local static is destroyed at normal program end, which removes the folder. The process
  // number keeps test programs running side by side apart, and the error_code form keeps
  // remove_all from throwing inside the destructor.
  struct ROOT {
    fs::path path = fs::temp_directory_path() / ("fusebrat-pcdemo-" + std::to_string(::getpid()));
    ~ROOT() {
      std::error_code error;
      fs::remove_all(path, error);
    }
  };
  static const ROOT root;
  return root.path;
}

fs::path scratch(const char* name) {
  fs::path dir = scratchRoot() / name;
  // The folder is removed but not made again; runDemo or the test creates it.
  fs::remove_all(dir);
  return dir;
}

const char* SCRIPT =
    "# a key at frame 5, Escape at frame 40\n"
    "5 tap X\n"
    "40 tap Escape\n";

TEST(PcDemo, TextThenGraphicsPictures) {
  const fs::path dir = scratch("one");
  const DemoRun run = runDemo(dir, SCRIPT, "3,20,60");
  ASSERT_EQ(run.status, 0) << run.out;
  // Key 120 is a lower-case x: the script taps X without Shift. The tab is still a tab in the
  // output stream.
  EXPECT_NE(run.out.find("emulated PC demo\nline two\tafter a tab\npress a key\nkey 120\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("bye\n"), std::string::npos);

  // frame 3: the text screen, 640 x 400, with its text beside it
  Picture text;
  ASSERT_TRUE(readPng(dir / "shots/frame-000003.png", text));
  EXPECT_EQ(text.width, 640);
  EXPECT_EQ(text.height, 400);
  const std::string rows = slurp(dir / "shots/frame-000003.txt");
  EXPECT_EQ(rows.substr(0, rows.find('\n')), "emulated PC demo");
  // On the screen the tab is spaces: "line two" ends at column 8 and the text goes on at column
  // 16, hence eight of them.
  EXPECT_NE(rows.find("line two        after a tab\npress a key\n"), std::string::npos) << rows;
  // the title's cells have a blue background (attribute 1F): the top left pixel
  const uint8_t* corner = text.at(0, 0);
  EXPECT_EQ(corner[0], 0);
  EXPECT_EQ(corner[1], 0);
  // Blue of 42 on the DAC's scale of 63 is 42 * 255 / 63 = 170.
  EXPECT_EQ(corner[2], 170);

  // frame 20: mode 13h, four bands through the DAC
  Picture bands;
  ASSERT_TRUE(readPng(dir / "shots/frame-000020.png", bands));
  ASSERT_EQ(bands.width, 320);
  ASSERT_EQ(bands.height, 200);
  const uint8_t want[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  for (int band = 0; band < 4; ++band) {
    // Samples x = 40, 120, 200 and 280, the middle of each 80 pixel band, halfway down the
    // picture. The DAC's 63 shows as 255.
    const uint8_t* p = bands.at(band * 80 + 40, 100);
    EXPECT_EQ(p[0], want[band][0]) << band;
    EXPECT_EQ(p[1], want[band][1]) << band;
    EXPECT_EQ(p[2], want[band][2]) << band;
  }
  // frame 60: back in text mode after Escape? The program has ended by then.
  EXPECT_FALSE(fs::exists(dir / "shots/frame-000060.png"));
}

TEST(PcDemo, SameInputSameRun) {
  const fs::path a = scratch("a"), b = scratch("b");
  const DemoRun ra = runDemo(a, SCRIPT, "1,3,6,20,30");
  const DemoRun rb = runDemo(b, SCRIPT, "1,3,6,20,30");
  ASSERT_EQ(ra.status, 0);
  // The output is compared as well as the pictures, so a difference in the text or the key read
  // would show too.
  EXPECT_EQ(ra.out, rb.out);
  for (const char* f : {"frame-000001.png", "frame-000003.png", "frame-000006.png", "frame-000020.png",
                        "frame-000030.png", "frame-000006.txt"}) {
    ASSERT_TRUE(fs::exists(a / "shots" / f)) << f;
    EXPECT_EQ(slurp(a / "shots" / f), slurp(b / "shots" / f)) << f;
  }
}

TEST(PcDemo, FrameBoundStopsARunWithCode3) {
  const fs::path dir = scratch("bound");
  fs::create_directories(dir);
  const std::string command = std::string("FUSEBRAT_DISPLAY=headless FUSEBRAT_SETTINGS=/dev/null FUSEBRAT_MAX_FRAMES=50 ") + PCDEMO + " > '" +
                              (dir / "out.txt").string() + "' 2>&1";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  // With no key script the demo waits at its first key, so the bound of 50 frames is what ends it.
  EXPECT_EQ(WEXITSTATUS(raw), 3);
  EXPECT_NE(slurp(dir / "out.txt").find("stopped after 50 frames"), std::string::npos);
}

TEST(PcDemo, BadSettingsAreRefused) {
  const fs::path dir = scratch("bad");
  fs::create_directories(dir);
  std::ofstream(dir / "keys.txt") << "3 tap NoSuchKey\n";
  const std::string command = "FUSEBRAT_DISPLAY=headless FUSEBRAT_SETTINGS=/dev/null FUSEBRAT_KEYS='" + (dir / "keys.txt").string() + "' " +
                              PCDEMO + " > '" + (dir / "out.txt").string() + "' 2>&1";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  // The demo returns 2 when pc::boot fails, so the bad script stops it before anything is drawn.
  EXPECT_EQ(WEXITSTATUS(raw), 2);
  EXPECT_NE(slurp(dir / "out.txt").find("line 1: unknown key \"NoSuchKey\""), std::string::npos)
      << slurp(dir / "out.txt");
}

}  // namespace
