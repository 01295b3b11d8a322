// The PCX reader: header fields, run-length decoding into 320-byte rows, the
// palette trailer, and files that are short, damaged or too large.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/render/palette.h"
#include "game/render/pcx.h"
#include "game/render/sheets.h"
#include "pc/machine.h"
#include "tests/render/render_test.h"

using namespace rendertest;

namespace {

// Marks pixels the decoder did not write. It only works where the test image itself holds no 0xEE,
// so keep that value out of images compared against it.
constexpr uint8_t UNTOUCHED = 0xEE;

// A destination sheet filled with UNTOUCHED, so a test can check the pixels that must stay alone
// as well as those that must change.
struct Sheet {
  std::vector<uint8_t> px = std::vector<uint8_t>(SHEET_SIZE, UNTOUCHED);
  // Rows are SHEET_WIDTH apart whatever the image's width; there is no range check.
  uint8_t at(int x, int y) const { return px[size_t(y) * SHEET_WIDTH + x]; }
};

// Returns decodePCX's own result, the number of rows it produced, with the full sheet as the
// limit.
int decode(const std::vector<uint8_t>& header, const std::vector<uint8_t>& data, Sheet& sheet) {
  return decodePCX(header.data(), data.data(), data.size(), sheet.px.data(), SHEET_WIDTH, SHEET_HEIGHT);
}

}  // namespace

TEST(PcxDecode, RunsLiteralsAndCountZero) {
  // One line of 8 pixels: a run of 3, a count-0 run that eats its value, a
  // literal, a run of one value >= 0xC0, a run of 3.
  std::vector<uint8_t> data = {0xC3, 7, 0xC0, 99, 5, 0xC1, 0xD0, 0xC3, 0x42};
  Sheet s;
  // Xmax is inclusive: 0 to 7 makes a line of 8 pixels.
  EXPECT_EQ(decode(pcxfile::header(0, 0, 7, 0), data, s), 1);
  // 0xC3 is 0xC0 plus a count of 3. The five codes give 3 + 0 + 1 + 1 + 3 = 8 pixels, so 99 must
  // not appear, and 0xD0 comes out as a colour because it is the value of a run.
  const uint8_t expected[8] = {7, 7, 7, 5, 0xD0, 0x42, 0x42, 0x42};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(s.at(x, 0), expected[x]) << "x " << x;
  EXPECT_EQ(s.at(8, 0), UNTOUCHED);
  EXPECT_EQ(s.at(0, 1), UNTOUCHED);
}

TEST(PcxDecode, SmallImageFillsTopLeftCornerWithSheetRows) {
  const int w = 5, h = 3;
  std::vector<uint8_t> pixels(w * h);
  // The values 1 to 15 are all different, so a pixel put in the wrong column or row shows up.
  for (int i = 0; i < w * h; ++i) pixels[size_t(i)] = uint8_t(i + 1);
  Sheet s;
  // Xmin/Ymin other than 0 only change the size; the image still lands top left.
  EXPECT_EQ(decode(pcxfile::header(10, 20, 10 + w - 1, 20 + h - 1), pcxfile::encodeLines(pixels, w, h), s), h);
  for (int y = 0; y < SHEET_HEIGHT; ++y)
    for (int x = 0; x < SHEET_WIDTH; ++x) {
      uint8_t want = (x < w && y < h) ? pixels[size_t(y * w + x)] : UNTOUCHED;
      ASSERT_EQ(s.at(x, y), want) << "at " << x << "," << y;
    }
}

TEST(PcxDecode, FullSheetExactly) {
  std::vector<uint8_t> pixels(SHEET_SIZE);
  // Neighbours differ by 4 or 5 (modulo 256), so there are no runs to shorten, and values from
  // 0xC0 up need a run of one.
  for (int i = 0; i < SHEET_SIZE; ++i) pixels[size_t(i)] = uint8_t((i * 37) >> 3);
  Sheet s;
  EXPECT_EQ(decode(pcxfile::header(0, 0, 319, 199), pcxfile::encodeLines(pixels, 320, 200), s), 200);
  EXPECT_EQ(s.px, pixels);
}

TEST(PcxDecode, MoreThan200LinesWritesOnly200) {
  const int lines = 260;
  std::vector<uint8_t> pixels(size_t(320) * lines);
  for (int l = 0; l < lines; ++l) std::memset(&pixels[size_t(l) * 320], (l % 200) + 1, 320);
  // The decoder writes into exactly the sheet's 64000 bytes (the sanitizer
  // build catches any write past them).
  std::vector<uint8_t> sheet(SHEET_SIZE, UNTOUCHED);
  std::vector<uint8_t> data = pcxfile::encodeLines(pixels, 320, lines);
  std::vector<uint8_t> header = pcxfile::header(0, 0, 319, lines - 1);
  EXPECT_EQ(decodePCX(header.data(), data.data(), data.size(), sheet.data(), 320, 200), 200);
  EXPECT_EQ(sheet[199 * 320], 200);
  EXPECT_EQ(sheet[199 * 320 + 319], 200);
}

TEST(PcxDecode, RunPastTheLineEndAndWiderThanTheSheetStayInside) {
  // A run of 63 on a 4-pixel line ends with the line; the next line starts afresh.
  Sheet s;
  // 0xFF asks for 63 pixels, of which 4 fit and 59 are dropped. If the rest carried over, the
  // second row would hold 9 and not 8.
  EXPECT_EQ(decode(pcxfile::header(0, 0, 3, 1), {0xFF, 9, 0xC4, 8}, s), 2);
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(s.at(x, 0), 9);
    EXPECT_EQ(s.at(x, 1), 8);
  }
  EXPECT_EQ(s.at(4, 0), UNTOUCHED);

  // An image 400 wide: what lies right of the sheet's row is dropped.
  std::vector<uint8_t> pixels(400 * 2);
  // Columns 0 to 319 hold 1 in the first line and 2 in the second; columns 320 to 399 hold 77.
  // Excess pixels spilling into the next row would put 77 at its start.
  for (int i = 0; i < 800; ++i) pixels[size_t(i)] = uint8_t(i % 400 < 320 ? 1 + i / 400 : 77);
  // Just two rows long, so excess pixels of the second line would land past the end of the vector.
  std::vector<uint8_t> sheet(2 * 320, UNTOUCHED);
  std::vector<uint8_t> data = pcxfile::encodeLines(pixels, 400, 2);
  std::vector<uint8_t> header = pcxfile::header(0, 0, 399, 1);
  EXPECT_EQ(decodePCX(header.data(), data.data(), data.size(), sheet.data(), 320, 2), 2);
  for (int x = 0; x < 320; ++x) {
    ASSERT_EQ(sheet[size_t(x)], 1);
    ASSERT_EQ(sheet[size_t(320 + x)], 2);
  }
}

TEST(PcxDecode, DamagedDataDecodeWhatIsThere) {
  struct Case {
    const char* name;
    std::vector<uint8_t> header;
    std::vector<uint8_t> data;
    int rows;
  };
  // A line that has been started counts as a row, even if its data stop early. Xmax 2 with Xmin 5
  // gives no width and therefore no rows. Xmax 0xFFFF must be taken as unsigned and the width kept
  // in more than 16 bits: 65535 + 1 cut to 16 bits would be 0, and the result 0 rows instead of 1.
  const std::vector<Case> cases = {
      {"data end mid-line", pcxfile::header(0, 0, 9, 9), {1, 2, 3}, 1},
      {"run byte without its value", pcxfile::header(0, 0, 9, 0), {0xC5}, 1},
      {"no data", pcxfile::header(0, 0, 9, 9), {}, 0},
      {"Xmax below Xmin", pcxfile::header(5, 0, 2, 9), {1, 2, 3}, 0},
      {"Ymax below Ymin", pcxfile::header(0, 5, 9, 2), {1, 2, 3}, 0},
      {"65536 wide", pcxfile::header(0, 0, 0xFFFF, 0), {0xFF, 3, 0xFF, 3}, 1},
  };
  for (const Case& c : cases) {
    Sheet s;
    EXPECT_EQ(decode(c.header, c.data, s), c.rows) << c.name;
  }
  // The row cut short keeps its three pixels, and the rest of it is not cleared.
  Sheet s;
  decode(pcxfile::header(0, 0, 9, 9), {1, 2, 3}, s);
  EXPECT_EQ(s.at(2, 0), 3);
  EXPECT_EQ(s.at(3, 0), UNTOUCHED);
}

// ---- Files --------------------------------------------------------------------

class PcxFile : public testing::Test {
 protected:
  void SetUp() override { folder = tempFolder(); ASSERT_FALSE(folder.empty()); }
  // The caller closes the file. Null if it can't be opened, so each test asserts the result before
  // using it.
  std::FILE* open(const std::vector<uint8_t>& bytes) {
    std::string path = folder + "/t.pcx";
    writeFile(path, bytes);
    return std::fopen(path.c_str(), "rb");
  }
  std::string folder;
};

TEST_F(PcxFile, HeaderPaletteAndImage) {
  std::vector<uint8_t> pal(768);
  // Values run over the whole range 0 to 255, so the comparison below also shows that the palette
  // is returned as stored, without scaling.
  for (int i = 0; i < 768; ++i) pal[size_t(i)] = uint8_t(255 - i % 256);
  std::vector<uint8_t> pixels = {1, 2, 3, 4, 5, 6};
  std::FILE* f = open(pcxfile::file(pcxfile::header(0, 0, 2, 1), pcxfile::encodeLines(pixels, 3, 2), pal));
  ASSERT_TRUE(f);
  uint8_t header[PCX_HEADERSIZE];
  EXPECT_TRUE(readPCXHeader(f, header));
  EXPECT_EQ(pcxWidth(header), 3);
  EXPECT_EQ(pcxLines(header), 2);
  uint8_t got[768] = {};
  // The palette lies at the end of the file but is read first; the image must still decode
  // afterwards, wherever this call leaves the file position.
  EXPECT_EQ(readPCXPalette(f, got), PCX_OK);
  EXPECT_EQ(0, std::memcmp(got, pal.data(), 768));
  Sheet s;
  long encoded = -1;
  EXPECT_EQ(readPCXImage(f, header, s.px.data(), SHEET_WIDTH, SHEET_HEIGHT, &encoded), PCX_OK);
  // Six different values below 0xC0 take one byte each; the header and the palette trailer are not
  // counted.
  EXPECT_EQ(encoded, 6);
  EXPECT_EQ(s.at(2, 0), 3);
  EXPECT_EQ(s.at(0, 1), 4);
  EXPECT_EQ(s.at(3, 0), UNTOUCHED);
  std::fclose(f);
}

TEST_F(PcxFile, WrongPaletteMarkerLeavesThePalette) {
  std::FILE* f = open(pcxfile::file(pcxfile::header(0, 0, 0, 0), {1}, std::vector<uint8_t>(768, 200), 0x0B));
  ASSERT_TRUE(f);
  uint8_t pal[768];
  // Differs from the 200 stored in the file, so even one copied byte would be noticed.
  std::memset(pal, 0x11, sizeof pal);
  EXPECT_EQ(readPCXPalette(f, pal), PCX_BADMARKER);
  for (uint8_t b : pal) ASSERT_EQ(b, 0x11);
  std::fclose(f);
}

TEST_F(PcxFile, ShortFiles) {
  // Shorter than the trailer: no palette; shorter than header plus trailer:
  // nothing to decode; a short header reads as zeros past the end.
  std::FILE* f = open(std::vector<uint8_t>(100, 0xC5));
  ASSERT_TRUE(f);
  uint8_t header[PCX_HEADERSIZE];
  EXPECT_FALSE(readPCXHeader(f, header));
  // Byte 100 is the first one past the end of the file. The array was not initialised here, so the
  // 0 comes from readPCXHeader.
  EXPECT_EQ(header[100], 0);
  uint8_t pal[768] = {};
  EXPECT_EQ(readPCXPalette(f, pal), PCX_FAILED);
  Sheet s;
  // The size fields all read 0xC5C5, which describes a valid 1 x 1 image; the failure is due to
  // the file's length, not to the header.
  EXPECT_EQ(readPCXImage(f, header, s.px.data(), SHEET_WIDTH, SHEET_HEIGHT), PCX_FAILED);
  EXPECT_EQ(s.at(0, 0), UNTOUCHED);
  std::fclose(f);
}

TEST_F(PcxFile, EncodedDataBeyond60000BytesAreRefused) {
  // Up to 60000 bytes fit the work buffer; 60001 do not.
  for (long size : {59999L, 60000L, 60001L, 200000L}) {
    std::vector<uint8_t> data(size_t(size), 0x05);
    std::FILE* f = open(pcxfile::file(pcxfile::header(0, 0, 319, 199), data, {}));
    ASSERT_TRUE(f);
    uint8_t header[PCX_HEADERSIZE];
    readPCXHeader(f, header);
    Sheet s;
    long encoded = 0;
    int result = readPCXImage(f, header, s.px.data(), SHEET_WIDTH, SHEET_HEIGHT, &encoded);
    // The size is reported for refused files too, so a caller can name it in a message.
    EXPECT_EQ(encoded, size);
    if (size <= PCX_WORKBUFFERSIZE) {
      EXPECT_EQ(result, PCX_OK) << size;
      // Literal pixels: 187 full lines, then 159 or 160 of line 187.
      EXPECT_EQ(s.at(319, 186), 5);
      EXPECT_EQ(s.at(158, 187), 5);
      EXPECT_EQ(s.at(159, 187), size == 60000 ? 5 : UNTOUCHED) << "the buffer's last byte is decoded";
      EXPECT_EQ(s.at(160, 187), UNTOUCHED);
    } else {
      EXPECT_EQ(result, PCX_TOOLARGE) << size;
      EXPECT_EQ(s.at(0, 0), UNTOUCHED) << "nothing decoded from a refused file";
    }
    std::fclose(f);
  }
}

// ---- readTilesGraphics ------------------------------------------------------------

class TilesGraphics : public testing::Test {
 protected:
  void SetUp() override {
    folder = tempFolder();
    ASSERT_FALSE(folder.empty());
    pc::machine::setDataFolder(folder);
  }
  // The data folder and the sheet pointers are global and outlive the test, so both are reset for
  // the next one.
  void TearDown() override {
    pc::machine::setDataFolder("");
    freeTilesGraphics();
  }
  // Four small sheets; sheet s is filled with colour s + 1.
  void writeSheets(uint8_t tiles1marker = 0x0C) {
    const char* names[4] = {"tiles1.pcx", "tiles2.pcx", "anims.pcx", "toons.pcx"};
    for (int s = 0; s < 4; ++s) {
      std::vector<uint8_t> pixels(16 * 4, uint8_t(s + 1));
      std::vector<uint8_t> pal(768);
      for (int i = 0; i < 768; ++i) pal[size_t(i)] = uint8_t(i);
      writeFile(folder + "/" + names[s],
                pcxfile::file(pcxfile::header(0, 0, 15, 3), pcxfile::encodeLines(pixels, 16, 4), pal, s == 0 ? tiles1marker : 0x0C));
    }
  }
  std::string folder;
};

TEST_F(TilesGraphics, LoadsTheFourSheetsAndThePaletteOfTheFirst) {
  writeSheets();
  std::memset(palette, 0, sizeof palette);
  EXPECT_TRUE(readTilesGraphics());
  // Copies the pointers, so it must come after the load that sets them.
  uint8_t* sheets[4] = {TILES1, TILES2, ANIMS, TOONS};
  for (int s = 0; s < 4; ++s) {
    ASSERT_TRUE(sheets[s]);
    EXPECT_EQ(sheets[s][0], s + 1);
    // Column 15 of row 3 is the image's last pixel. Beyond it the sheet holds 0, whereas decodePCX
    // alone leaves such bytes as they were.
    EXPECT_EQ(sheets[s][3 * 320 + 15], s + 1);
    EXPECT_EQ(sheets[s][3 * 320 + 16], 0) << "the rest of the sheet is left clear";
    EXPECT_EQ(sheets[s][4 * 320], 0);
  }
  EXPECT_EQ(palette[0], 0);
  EXPECT_EQ(palette[255], 255);
  // 767 modulo 256 is 255, the last byte of the palette.
  EXPECT_EQ(palette[767], 255);
}

TEST_F(TilesGraphics, MissingPaletteMarkerStillLoadsWithABlackPalette) {
  writeSheets(0x0D);
  // The file's palette is not all zero, so zeros after the load show that none of it was taken
  // over.
  std::memset(palette, 0, sizeof palette);
  EXPECT_TRUE(readTilesGraphics());
  for (uint8_t b : palette) ASSERT_EQ(b, 0);
  EXPECT_EQ(TILES1[0], 1);
}

TEST_F(TilesGraphics, MissingFileEndsWithItsMessage) {
  writeSheets();
  std::remove((folder + "/anims.pcx").c_str());
  std::string out = folder + "/out.txt";
  // The statement runs in a child process, so neither the exit nor the redirected output affects
  // the test itself. EXPECT_EXIT matches only standard error, so the message goes through a file.
  EXPECT_EXIT(
      {
        captureStdout(out);
        readTilesGraphics();
      },
      testing::ExitedWithCode(1), "");
  EXPECT_EQ(readText(out), "readTilesGraphics(): Unable to open file ANIMS.PCX\n");
}

TEST_F(TilesGraphics, OversizedFileEndsWithAMessageNamingIt) {
  writeSheets();
  // One byte over the limit; replaces the good sheet just written.
  writeFile(folder + "/toons.pcx", pcxfile::file(pcxfile::header(0, 0, 319, 199), std::vector<uint8_t>(60001, 1), {}));
  std::string out = folder + "/out.txt";
  EXPECT_EXIT(
      {
        captureStdout(out);
        readTilesGraphics();
      },
      testing::ExitedWithCode(1), "");
  std::string text = readText(out);
  // Searching backwards from position 0 can only match at the start, so this checks the prefix.
  EXPECT_EQ(text.rfind("readTilesGraphics(): File TOONS.PCX is too large", 0), 0u) << text;
  EXPECT_NE(text.find("(60001 bytes of image data, at most 60000)"), std::string::npos) << text;
}
