// The PCX writer, read back by the decoder written to the game's rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/pcx/pcxfile.h"

namespace {

struct CASE {
  const char* name;
  int width, height;
  // A plain function pointer, so the lambdas below can capture nothing and a pixel depends on its
  // position alone.
  uint8_t (*pixel)(int x, int y);
};

// Each picture strains one rule. In the second, row 0 ends in 20 sevens and row 1 is all sevens,
// 340 equal bytes in memory that must still be split at the line end. Values from 0xC0 up look
// like run counts, so even a single one needs a count byte. A run of 130 exceeds the six-bit count
// and takes at least three: 63 + 63 + 4.
const CASE cases[] = {
    {"all zero", 320, 200, [](int, int) -> uint8_t { return 0; }},
    {"runs across line ends", 320, 200, [](int x, int y) -> uint8_t { return uint8_t(x >= 300 || y % 2 ? 7 : 0); }},
    {"values that need escaping", 320, 200, [](int x, int y) -> uint8_t { return uint8_t(0xC0 + (x / 3 + y) % 64); }},
    {"every value, alternating", 320, 200, [](int x, int y) -> uint8_t { return uint8_t((x * 7 + y * 13) & 0xFF); }},
    {"long runs of one value", 320, 200, [](int x, int) -> uint8_t { return uint8_t(x < 130 ? 0xFF : 0x80); }},
    {"a small picture", 16, 10, [](int x, int y) -> uint8_t { return uint8_t(x * y); }},
};

TEST(PcxWrite, RoundTripsThroughTheGamesRules) {
  uint8_t palette[768];
  // The values wrap at 256 (entry 52 is 260, stored as 4), and neighbours always differ, so a
  // palette read back one byte off would not match.
  for (int i = 0; i < 768; i++) palette[i] = uint8_t(i * 5);
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> pixels(size_t(c.width) * c.height);
    for (int y = 0; y < c.height; y++)
      for (int x = 0; x < c.width; x++) pixels[size_t(y) * c.width + x] = c.pixel(x, y);
    std::vector<uint8_t> file = pcxfile::encode(pixels.data(), c.width, c.height, palette);
    pcxfile::DECODED pcx;
    std::string error;
    ASSERT_TRUE(pcxfile::decode(file, pcx, error)) << error;
    EXPECT_EQ(pcx.width, c.width);
    EXPECT_EQ(pcx.height, c.height);
    EXPECT_TRUE(pcx.linesexact);
    EXPECT_TRUE(pcx.dataexact);
    EXPECT_TRUE(pcx.marker);
    EXPECT_EQ(pcx.datasize, pcxfile::dataSize(file));
    EXPECT_EQ(pcx.pixels, pixels);
    EXPECT_EQ(std::vector<uint8_t>(pcx.palette, pcx.palette + 768), std::vector<uint8_t>(palette, palette + 768));
  }
}

// A sheet of noise cannot be compressed below the game's 60000-byte buffer;
// the generator must notice (see the art generator's test).
TEST(PcxWrite, NoiseOutgrowsTheGamesBuffer) {
  std::vector<uint8_t> pixels(320 * 200);
  uint32_t state = 1;
  for (uint8_t& p : pixels) {
    // A fixed starting state gives the same noise on every run. The byte is taken from bit 16 up
    // because the lowest bits of such a generator repeat after short periods. The first is 198,
    // already one that needs two bytes in the file.
    state = state * 1103515245u + 12345u;
    p = uint8_t(state >> 16);
  }
  uint8_t palette[768] = {};
  std::vector<uint8_t> file = pcxfile::encode(pixels.data(), 320, 200, palette);
  EXPECT_GT(pcxfile::dataSize(file), pcxfile::MAXDATA);
}

}  // namespace
