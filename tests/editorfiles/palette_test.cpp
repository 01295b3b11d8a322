// The editor's palette file "dizadoze.pcx", read as the editor reads it (the
// 128-byte header, the marker 12 and 768 palette bytes at the end) and decoded
// as an 8-bit run-length encoded PCX; then the colours behind the toolkit's roles.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/pcx/pcxfile.h"

namespace {

struct Rgb {
  int r, g, b;
  double luma() const { return 0.299 * r + 0.587 * g + 0.114 * b; }
  bool operator==(const Rgb&) const = default;
};

double distance(Rgb a, Rgb b) {
  return std::sqrt(double((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b)));
}

int get16(const std::vector<uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8; }

class EditorPalette : public ::testing::Test {
 protected:
  static std::vector<uint8_t> file;
  static void SetUpTestSuite() {
    std::ifstream in(FUSEBRAT_BIN_DIR "/dizadoze.pcx", std::ios::binary);
    ASSERT_TRUE(in) << "dizadoze.pcx is not in " FUSEBRAT_BIN_DIR;
    file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ASSERT_GT(file.size(), 128u + 769u);
  }
  static Rgb colour(int i) {
    size_t at = file.size() - 768 + size_t(3 * i);
    return Rgb{file[at], file[at + 1], file[at + 2]};
  }
};

std::vector<uint8_t> EditorPalette::file;

TEST_F(EditorPalette, HasAValidHeaderPixelsAndPaletteTrailer) {
  EXPECT_EQ(file[0], 10);  // ZSoft
  EXPECT_EQ(file[1], 5);   // with a 256-colour palette
  EXPECT_EQ(file[2], 1);   // run-length encoded
  EXPECT_EQ(file[3], 8);   // bits per pixel
  EXPECT_EQ(file[65], 1);  // one plane
  int width = get16(file, 8) - get16(file, 4) + 1;
  int height = get16(file, 10) - get16(file, 6) + 1;
  int perline = get16(file, 66);
  ASSERT_GT(width, 0);
  ASSERT_GT(height, 0);
  EXPECT_EQ(perline, width);
  EXPECT_EQ(perline % 2, 0);
  EXPECT_EQ(file[file.size() - 769], 12);

  // Every line decodes to exactly its width, and the data ends at the trailer.
  pcxfile::DECODED pcx;
  std::string error;
  ASSERT_TRUE(pcxfile::decode(file, pcx, error)) << error;
  EXPECT_TRUE(pcx.linesexact) << "a run crosses the end of a line";
  EXPECT_TRUE(pcx.dataexact) << "the pixel data do not end at the trailer";
  const std::vector<uint8_t>& pixels = pcx.pixels;
  // The picture shows the palette: colour i in swatch column i % 16, row i / 16.
  ASSERT_EQ(width % 16, 0);
  ASSERT_EQ(height % 16, 0);
  for (int i = 0; i < 256; i++) {
    int x = (i % 16) * (width / 16) + width / 32, y = (i / 16) * (height / 16) + height / 32;
    EXPECT_EQ(pixels[size_t(y * width + x)], i);
  }
}

TEST_F(EditorPalette, FrameRolesShadeFromLightToDark) {
  const Rgb body = colour(5), dark = colour(250), shade = colour(251), light = colour(252), shadow = colour(253),
            title = colour(254), face = colour(255);
  // The check box is filled with the face and then covered by the check mark's
  // body-coloured pixels, so the two must agree.
  EXPECT_EQ(body, face);
  EXPECT_GT(light.luma(), face.luma() + 30);
  EXPECT_GT(face.luma(), shade.luma() + 30);
  EXPECT_GT(face.luma(), shadow.luma() + 30);
  EXPECT_GT(shade.luma(), dark.luma() + 30);
  EXPECT_GT(shadow.luma(), dark.luma() + 30);
  // Texts: normal on the body, disabled on the body, titles on the bar, tags on their box.
  EXPECT_GT(body.luma() - dark.luma(), 120);
  EXPECT_GT(std::abs(body.luma() - shade.luma()), 30);
  EXPECT_GT(light.luma() - title.luma(), 120);
  EXPECT_GT(light.luma() - shade.luma(), 80);
}

TEST_F(EditorPalette, GroupBoxLinesMatchTheStrokeBeforeItsTitle) {
  // The etched frame is drawn in 3 and 2, its short stroke before the title in COL_SHADOW and COL_LIGHT.
  EXPECT_EQ(colour(3), colour(253));
  EXPECT_EQ(colour(2), colour(252));
  EXPECT_GT(colour(2).luma(), colour(5).luma());
  EXPECT_LT(colour(3).luma(), colour(5).luma());
}

TEST_F(EditorPalette, RadioButtonReadsAsASunkenRoundButton) {
  // The button's rings: 1 outside and 0 inside along the upper left, 5 inside
  // and 2 outside along the lower right, a face of 2 and a dot of 0.
  const Rgb body = colour(5);
  EXPECT_LT(colour(1).luma(), body.luma() - 30) << "the upper-left rim must lie in shadow";
  EXPECT_LT(colour(0).luma(), colour(1).luma()) << "the inner upper-left ring is the darkest";
  EXPECT_GT(colour(2).luma(), body.luma() + 30) << "the lower-right rim must catch the light";
  EXPECT_GT(colour(2).luma(), colour(1).luma() + 60) << "the face must stand out from its shadowed rim";
  EXPECT_GT(distance(colour(0), colour(2)), 200) << "the selection dot must show on the face";
  // Pressed, the face turns to the body colour: visibly darker than released.
  EXPECT_LT(body.luma(), colour(2).luma() - 30);
  // The check mark, also drawn in 0, on its body-coloured box.
  EXPECT_GT(body.luma() - colour(0).luma(), 120);
}

TEST_F(EditorPalette, BusyPointerSectorStandsOut) {
  // The sector (4) sweeps inside an outline drawn in COL_DARK and a ring of 2.
  const Rgb sector = colour(4);
  EXPECT_GT(distance(sector, colour(250)), 80);
  EXPECT_GT(distance(sector, colour(2)), 80);
  EXPECT_GT(distance(sector, colour(5)), 80);
}

}  // namespace
