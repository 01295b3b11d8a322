// The toolkit fonts, loaded by the font format's rules: the 782-byte record
// (height, spacing, interval, modulo, 256 offsets, 256 widths, kind, pointer
// slot) followed by height rows of modulo bytes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Font {
  int height = 0, spacing = 0, interval = 0, modulo = 0, kind = -1;
  int offsets[256] = {}, widths[256] = {};
  std::vector<uint8_t> bitmap;

  bool bit(int c, int row, int col) const {
    size_t at = size_t(row) * size_t(modulo) + size_t(offsets[c] + col / 8);
    return (bitmap[at] >> (7 - col % 8)) & 1;
  }
  int ink(int c) const {
    int n = 0;
    for (int r = 0; r < height; r++)
      for (int k = 0; k < widths[c]; k++) n += bit(c, r, k);
    return n;
  }
  // First and last rows holding ink; -1 when none.
  int topRow(int c) const {
    for (int r = 0; r < height; r++)
      for (int k = 0; k < widths[c]; k++)
        if (bit(c, r, k)) return r;
    return -1;
  }
  int bottomRow(int c) const {
    for (int r = height - 1; r >= 0; r--)
      for (int k = 0; k < widths[c]; k++)
        if (bit(c, r, k)) return r;
    return -1;
  }
  std::vector<bool> glyph(int c) const {
    std::vector<bool> g;
    for (int r = 0; r < height; r++)
      for (int k = 0; k < widths[c]; k++) g.push_back(bit(c, r, k));
    return g;
  }
  int textWidth(const std::string& text) const {
    if (text.empty()) return 0;
    int w = 0;
    for (unsigned char c : text) w += widths[c] + spacing;
    return w - spacing;
  }
};

int get16(const std::vector<uint8_t>& b, size_t at) { return int16_t(b[at] | b[at + 1] << 8); }

// Loads like the toolkit does, and fails where a loaded font would draw outside its bitmap.
::testing::AssertionResult loadFont(const std::string& name, Font& font) {
  std::ifstream in(std::string(FUSEBRAT_BIN_DIR) + "/" + name, std::ios::binary);
  if (!in) return ::testing::AssertionFailure() << name << " is missing";
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (b.size() < 782) return ::testing::AssertionFailure() << name << " is shorter than its record";
  font.height = get16(b, 0);
  font.spacing = get16(b, 2);
  font.interval = get16(b, 4);
  font.modulo = get16(b, 6);
  for (int c = 0; c < 256; c++) {
    font.offsets[c] = b[8 + 2 * c] | b[9 + 2 * c] << 8;
    font.widths[c] = b[520 + c];
  }
  font.kind = get16(b, 776);
  font.bitmap.assign(b.begin() + 782, b.end());
  if (font.kind != 0) return ::testing::AssertionFailure() << name << " is of kind " << font.kind;
  if (font.height <= 0 || font.modulo <= 0) return ::testing::AssertionFailure() << name << ": empty bitmap";
  if (font.bitmap.size() != size_t(font.height) * size_t(font.modulo))
    return ::testing::AssertionFailure() << name << ": bitmap of " << font.bitmap.size() << " bytes, not height "
                                         << font.height << " x modulo " << font.modulo;
  for (int c = 0; c < 256; c++)
    if (font.widths[c] > 0 && font.offsets[c] + (font.widths[c] + 7) / 8 > font.modulo)
      return ::testing::AssertionFailure() << name << ": glyph " << c << " runs past the bitmap row";
  return ::testing::AssertionSuccess();
}

const char* const FONTS[] = {"font1.fnt", "font2.fnt", "font3.fnt"};

TEST(EditorFonts, LoadWithTheirRecordAndBitmap) {
  for (const char* name : FONTS) {
    Font f;
    EXPECT_TRUE(loadFont(name, f));
    EXPECT_GE(f.height, 8) << name;
    EXPECT_LE(f.height, 24) << name;
    EXPECT_GE(f.spacing, 0) << name;
    EXPECT_LE(f.spacing, 2) << name;
  }
}

TEST(EditorFonts, EveryPrintableCharacterHasAPlausibleGlyph) {
  for (const char* name : FONTS) {
    Font f;
    ASSERT_TRUE(loadFont(name, f));
    EXPECT_GT(f.widths[uint8_t(' ')], 1) << name;
    EXPECT_EQ(f.ink(' '), 0) << name;
    for (int c = 0x21; c <= 0x7E; c++) {
      SCOPED_TRACE(std::string(name) + " character '" + char(c) + "'");
      EXPECT_GE(f.widths[c], 1);
      EXPECT_LE(f.widths[c], f.height + 4);
      int ink = f.ink(c);
      EXPECT_GT(ink, 0);
      EXPECT_LT(ink, f.widths[c] * f.height / 2 + 4);  // a glyph, not a filled box
    }
    // Proportional: an i takes less room than an M, and so do narrow strings.
    EXPECT_LT(f.widths[uint8_t('i')], f.widths[uint8_t('M')]) << name;
    EXPECT_LT(f.textWidth("iiii"), f.textWidth("MMMM")) << name;
    // Capitals stand higher than small letters, descenders reach lower than the baseline letters.
    EXPECT_LT(f.topRow('H'), f.topRow('x')) << name;
    EXPECT_GT(f.bottomRow('g'), f.bottomRow('x')) << name;
    EXPECT_GT(f.bottomRow('p'), f.bottomRow('o')) << name;
    EXPECT_EQ(f.bottomRow('H'), f.bottomRow('x')) << name;
    // No two printable characters look alike.
    for (int a = 0x21; a <= 0x7E; a++)
      for (int b = a + 1; b <= 0x7E; b++)
        EXPECT_NE(f.glyph(a), f.glyph(b)) << name << ": '" << char(a) << "' and '" << char(b) << "' are the same";
  }
}

TEST(EditorFonts, TitlesAndTagsUseABolderFaceThatFitsTheirBars) {
  // font2.fnt is font 1: window titles (drawn from row 5 of the 20-row title
  // bar, whose fill ends at row 17) and tags (text 2 rows into a 15-row box).
  Font gadgets, titles, large;
  ASSERT_TRUE(loadFont("font1.fnt", gadgets));
  ASSERT_TRUE(loadFont("font2.fnt", titles));
  ASSERT_TRUE(loadFont("font3.fnt", large));
  EXPECT_LE(titles.height, 13);
  int gadgetink = 0, titleink = 0;
  for (int c = 'A'; c <= 'z'; c++) {
    gadgetink += gadgets.ink(c);
    titleink += titles.ink(c);
  }
  EXPECT_GT(titleink, gadgetink * 5 / 4) << "font2.fnt should be visibly bolder than font1.fnt";
  // String gadgets are 21 rows high; their text area keeps 17.
  EXPECT_LE(gadgets.height, 17);
  EXPECT_GT(large.height, gadgets.height);
  EXPECT_LT(titles.textWidth("Testwindow. Press any key to quit."), 400 - 19 - 4);
}

}  // namespace
