// The art generator refuses bad glyph sources with a message and writes nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "glyphs.h"

namespace {

namespace fs = std::filesystem;

// The command's stderr is folded into the returned text, so callers can search it for error
// messages. status is a wait status, not a plain exit code, so compare it only with zero; -1 means
// the shell could not be started.
std::string run(const std::string& command, int& status) {
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) {
    status = -1;
    return out;
  }
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
  // The loop above has read to end of file by now, so the child cannot be stuck on a full pipe
  // while pclose waits for it.
  status = pclose(p);
  return out;
}

std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ArtGen : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    // Process id and test name keep tests running at the same time out of each other's
    // directories.
    dir = fs::temp_directory_path() / ("artgen_test_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string writeGlyphs(const std::string& text) {
    std::string path = (dir / "glyphs.txt").string();
    // The temporary stream closes at the end of this statement, so the text is written out before
    // a command reads the path.
    std::ofstream(path) << text;
    return path;
  }
};

TEST_F(ArtGen, DrawsTheFourSheets) {
  int status;
  std::string out = run(std::string(FUSEBRAT_ARTGEN) + " " + dir.string() + " " + FUSEBRAT_GLYPHS, status);
  EXPECT_EQ(status, 0) << out;
  for (const char* name : {"tiles1.pcx", "tiles2.pcx", "anims.pcx", "toons.pcx"}) EXPECT_TRUE(fs::exists(dir / name)) << name;
}

TEST_F(ArtGen, RefusesAGlyphSourceWithoutEveryCharacter) {
  std::string source = readText(FUSEBRAT_GLYPHS);
  size_t q = source.find("\n= q\n");
  ASSERT_NE(q, std::string::npos);
  // The five characters replaced are the whole header line with both its newlines. The rows below
  // stay, now under another name, so only q goes missing.
  source.replace(q, 5, "\n= unused\n");
  int status;
  std::string out = run(std::string(FUSEBRAT_ARTGEN) + " " + dir.string() + " " + writeGlyphs(source), status);
  EXPECT_NE(status, 0);
  EXPECT_NE(out.find("no glyph for 'q'"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(dir / "tiles1.pcx"));
}

TEST(GlyphSource, NamesTheLineOfABadRow) {
  struct CASE {
    const char* text;
    const char* message;
  };
  const CASE cases[] = {
      {"= a\n###\n#x#\n", ":3: expected"},
      {"= a\n###\n#.\n", ":3: row of glyph \"a\" is 2 wide"},
      {"= a\n#\n= a\n#\n", ":3: glyph \"a\" defined twice"},
      {"###\n", ":1: expected"},
      {"= a\n#\n= i\n;\n.\n;\n= n\n#\n", ":3: glyph \"i\" draws nothing"},
      {"= a\n#\n= b\n", ":3: glyph \"b\" draws nothing"},
  };
  for (const CASE& c : cases) {
    std::string path = (fs::temp_directory_path() / ("glyphsource_" + std::to_string(::getpid()))).string();
    std::ofstream(path) << c.text;
    PIXELFONT font;
    std::string error;
    EXPECT_FALSE(loadPixelFont(path, font, error)) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    fs::remove(path);
  }
}

}  // namespace
