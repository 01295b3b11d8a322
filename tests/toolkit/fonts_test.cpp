// Fonts: loading and refusing .fnt files, widths with hot-key underscores,
// and what drawText / drawHotkeyText put on the screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "pc/machine.h"
#include "tests/toolkit/toolkit_test.h"
#include "toolkit/fonts.h"

using tktest::FontBuilder;
using tktest::TestScreen;

namespace {

// Glyphs of height 4: O 3 wide, K 4 wide, W 10 wide (past one byte), space 2.
FontBuilder testFont() {
  FontBuilder f;
  f.height = 4;
  f.spacing = 1;
  f.interval = 7;
  f.glyphs = {
      {'O', {"###", "#.#", "#.#", "###"}},
      {'K', {"#..#", "#.#.", "##..", "#..#"}},
      {'W', {"#........#", "#........#", "#...##...#", ".########."}},
      {'_', {"###", "...", "...", "###"}},
  };
  f.blankwidths = {{' ', 2}, {'z', 0}};
  return f;
}

class Fonts : public testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(tktest::loadTestFont(testFont()), nullptr); }
  void TearDown() override { freeFonts(); }
};

TEST_F(Fonts, RecordFieldsComeFromTheFile) {
  const FONT* f = fonts[0];
  EXPECT_EQ(f->height, 4);
  EXPECT_EQ(f->spacing, 1);
  EXPECT_EQ(f->interval, 7);
  EXPECT_EQ(f->modulo, 1 + 1 + 2 + 1);
  EXPECT_EQ(f->widths[uint8_t('W')], 10);
  EXPECT_EQ(f->offsets[uint8_t('K')], 1);
  EXPECT_EQ(fontHeight(0), 4);
  EXPECT_EQ(fonts[1], nullptr);
}

TEST_F(Fonts, Widths) {
  struct {
    const char* text;
    int width, hotkeywidth;
  } const cases[] = {
      {"", 0, 0},
      {"O", 3, 3},
      {"OK", 3 + 1 + 4, 3 + 1 + 4},
      {"_OK", 3 + 1 + 3 + 1 + 4, 3 + 1 + 4},
      {"O_K", 3 + 1 + 3 + 1 + 4, 3 + 1 + 4},
      {"___", 3 * 3 + 2, -1},  // only underscores: minus one spacing
      {"O O", 3 + 1 + 2 + 1 + 3, 3 + 1 + 2 + 1 + 3},
      {"OzO", 3 + 1 + 0 + 1 + 3, 3 + 1 + 0 + 1 + 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(textWidth(0, c.text), c.width) << c.text;
    EXPECT_EQ(hotkeyTextWidth(0, c.text), c.hotkeywidth) << c.text;
  }
}

TEST_F(Fonts, DrawTextSetsOnlyGlyphBits) {
  TestScreen s(32, 8, 0, 0);
  drawText(0, "O K", 1, 2, 9);
  // O at 1..3, space moves 2 + spacing, K at 1 + 3 + 1 + 2 + 1 = 8
  EXPECT_EQ(tktest::roleMap(s, 0, 1, 12, 6),
            ".............\n"
            ".???....?..?.\n"
            ".?.?....?.?..\n"
            ".?.?....??...\n"
            ".???....?..?.\n"
            ".............");
  EXPECT_EQ(s.count(9), 10 + 8);
}

TEST_F(Fonts, GlyphsWiderThanEightPixelsGoOnInTheNextByte) {
  TestScreen s(20, 6);
  drawText(0, "W", 0, 0, 9);
  EXPECT_EQ(tktest::roleMap(s, 0, 0, 10, 3),
            "?........?.\n"
            "?........?.\n"
            "?...??...?.\n"
            ".????????..");
}

TEST_F(Fonts, HotkeyUnderlinesTheNextGlyph) {
  TestScreen s(32, 8);
  drawHotkeyText(0, "_OK", 0, 0, 9);
  // the underscore draws nothing and takes no room; O's bottom row is the line
  EXPECT_EQ(tktest::roleMap(s, 0, 0, 8, 3),
            "???.?..?.\n"
            "?.?.?.?..\n"
            "?.?.??...\n"
            "???.?..?.");
  TestScreen t(32, 8);
  drawHotkeyText(0, "K_O", 0, 0, 9);
  EXPECT_EQ(tktest::roleMap(t, 5, 3, 7, 3), "???");  // O underlined
  EXPECT_EQ(tktest::roleMap(t, 0, 3, 3, 3), "?..?");  // K not
  // an underscore before a space keeps waiting for the next glyph
  TestScreen u(32, 8);
  drawHotkeyText(0, "_ K", 0, 0, 9);
  EXPECT_EQ(tktest::roleMap(u, 3, 3, 6, 3), "????");
  EXPECT_EQ(hotkeyTextWidth(0, "_ K"), 2 + 1 + 4);
  // only underscores: nothing drawn
  TestScreen v(32, 8);
  drawHotkeyText(0, "___", 0, 0, 9);
  EXPECT_EQ(v.count(9), 0);
  // drawText shows the underscore as a character
  TestScreen w(32, 8);
  drawText(0, "_", 0, 0, 9);
  EXPECT_EQ(w.count(9), 6);
}

TEST_F(Fonts, ZeroWidthGlyphMovesBySpacingOnly) {
  TestScreen s(32, 8);
  drawText(0, "zO", 0, 0, 9);
  EXPECT_EQ(s.at(1, 0), 9);  // O starts at 0 + 0 + spacing
  EXPECT_EQ(s.at(0, 0), 0);
}

TEST_F(Fonts, TenSlotsThenRefused) {
  const std::vector<uint8_t> data = testFont().bytes();
  for (int i = 1; i < MAXFONTS; ++i) ASSERT_NE(loadFontFromMemory(data.data(), long(data.size())), nullptr) << i;
  FONT* before[MAXFONTS];
  for (int i = 0; i < MAXFONTS; ++i) before[i] = fonts[i];
  EXPECT_EQ(loadFontFromMemory(data.data(), long(data.size())), nullptr);
  for (int i = 0; i < MAXFONTS; ++i) EXPECT_EQ(fonts[i], before[i]);
  freeFonts();
  for (FONT* f : fonts) EXPECT_EQ(f, nullptr);
  EXPECT_NE(loadFontFromMemory(data.data(), long(data.size())), nullptr);
  EXPECT_EQ(fonts[0] != nullptr, true);
}

TEST(FontLoading, DamagedFilesAreRefused) {
  freeFonts();
  const std::vector<uint8_t> good = testFont().bytes();
  auto put16 = [](std::vector<uint8_t>& d, size_t at, int v) {
    d[at] = uint8_t(v);
    d[at + 1] = uint8_t(v >> 8);
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
  };
  std::vector<Case> cases;
  cases.push_back({"short record", std::vector<uint8_t>(good.begin(), good.begin() + 700)});
  cases.push_back({"empty", {}});
  cases.push_back({"bitmap cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)});
  {
    auto d = good;
    put16(d, 776, 1);
    cases.push_back({"other kind", d});
  }
  {
    auto d = good;
    put16(d, 8 + 'W' * 2, 4);  // W's first byte is the row's last, its second past it
    cases.push_back({"offset past the row", d});
  }
  {
    auto d = good;
    d[520 + 'K'] = 200;  // K would reach 25 bytes into the row
    cases.push_back({"width past the row", d});
  }
  {
    auto d = good;
    put16(d, 6, 100);  // rows longer than the bitmap holds
    cases.push_back({"modulo past the bitmap", d});
  }
  {
    auto d = good;
    put16(d, 0, -3);
    cases.push_back({"negative height", d});
  }
  {
    auto d = good;
    d[520 + 'q'] = 1;  // a glyph at offset 0 is fine...
    put16(d, 8 + 'q' * 2, 0xFFFF);  // ...at 65535 it is not
    cases.push_back({"offset far past", d});
  }
  for (const Case& c : cases) {
    EXPECT_EQ(loadFontFromMemory(c.data.data(), long(c.data.size())), nullptr) << c.name;
    EXPECT_EQ(fonts[0], nullptr) << c.name;
  }
  // a longer bitmap than the rows need is fine
  auto longer = good;
  longer.resize(longer.size() + 50, 0);
  EXPECT_NE(loadFontFromMemory(longer.data(), long(longer.size())), nullptr);
  freeFonts();
}

TEST(FontLoading, FromFiles) {
  freeFonts();
  char dir[] = "/tmp/trellis-fonts-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  pc::machine::setDataFolder(dir);
  const std::vector<uint8_t> good = testFont().bytes();
  const std::string path = std::string(dir) + "/good.fnt";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(good.data(), 1, good.size(), f);
  std::fclose(f);
  const std::string shortpath = std::string(dir) + "/short.fnt";
  f = std::fopen(shortpath.c_str(), "wb");
  std::fwrite(good.data(), 1, 300, f);
  std::fclose(f);

  EXPECT_EQ(loadFont("missing.fnt"), nullptr);
  EXPECT_EQ(loadFont("short.fnt"), nullptr);
  FONT* font = loadFont("good.fnt");
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(fonts[0], font);
  EXPECT_EQ(font->widths[uint8_t('K')], 4);
  EXPECT_EQ(font->gfx[0], 0xE0);  // O's top row: ###
  freeFonts();
  pc::machine::setDataFolder("");
  std::remove(path.c_str());
  std::remove(shortpath.c_str());
  rmdir(dir);
}

}  // namespace
