// The game palette in 6 bits, the DAC upload, the dark half and the grey table.
#include <gtest/gtest.h>

#include <cstring>

#include "game/render/palette.h"
#include "pc/pc.h"

namespace {

// Known colours are put into the global palette, one conversion is run, and the result is compared
// as Rgb values. Results come either from packed three-byte arrays through entry() or from the
// emulated DAC ports through readDac(). palette, curpalette and greytable are globals that keep
// their contents between tests, so a test that depends on them sets its input first.
struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

// Port 0x3C7 selects the colour to read; successive reads of 0x3C9 then yield red, green and blue,
// so the order of the calls matters.
Rgb readDac(uint8_t index) {
  pc::outp(0x3C7, index);
  Rgb c;
  c.r = pc::inp(0x3C9);
  c.g = pc::inp(0x3C9);
  c.b = pc::inp(0x3C9);
  return c;
}

Rgb entry(const uint8_t* pal, int i) { return {pal[3 * i], pal[3 * i + 1], pal[3 * i + 2]}; }

}  // namespace

TEST(Palette, SetPaletteConvertsToSixBitsAndSendsAll256) {
  for (int i = 0; i < 256; ++i) {
    // The three components follow different ramps, so swapped components or a shifted colour would
    // be noticed.
    palette[3 * i] = uint8_t(255 - i);
    palette[3 * i + 1] = uint8_t(i);
    palette[3 * i + 2] = uint8_t(i * 3);
  }
  // The conversion works in place on the array passed in: colour 0 goes in as (255, 0, 0) and is
  // (63, 0, 0) afterwards.
  setPalette(palette);
  EXPECT_EQ(entry(palette, 0), (Rgb{63, 0, 0}));
  EXPECT_EQ(entry(palette, 255), (Rgb{0, 63, (255 * 3 % 256) >> 2}));
  EXPECT_EQ(0, std::memcmp(curpalette, palette, 768));
  for (int i : {0, 1, 127, 128, 255}) EXPECT_EQ(readDac(uint8_t(i)), entry(palette, i)) << i;
}

TEST(Palette, SendPaletteStartsAtTheGivenDacIndex) {
  uint8_t entries[6] = {1, 2, 3, 4, 5, 6};
  // The last argument counts colours, not bytes, and the values arrive in the DAC without another
  // shift to 6 bits.
  sendPalette(entries, 200, 2);
  EXPECT_EQ(readDac(200), (Rgb{1, 2, 3}));
  EXPECT_EQ(readDac(201), (Rgb{4, 5, 6}));
}

TEST(Palette, DarkHalf) {
  struct Case {
    Rgb in;
    uint8_t mask;
    Rgb out;
  };
  const Case cases[] = {
      {{40, 20, 0}, 1, {36, 18, 63}},  // blue 0 becomes 63
      {{40, 20, 5}, 1, {36, 18, 53}},  // any other blue becomes 53
      {{63, 63, 63}, 1, {56, 56, 53}},
      {{9, 1, 1}, 1, {8, 0, 53}},      // x 90 / 100, truncated
      {{40, 20, 5}, 0, {40, 20, 5}},   // unmasked: copied
  };
  uint8_t source[3 * 5], target[3 * 5], mask[5];
  for (int i = 0; i < 5; ++i) {
    source[3 * i] = uint8_t(cases[i].in.r);
    source[3 * i + 1] = uint8_t(cases[i].in.g);
    source[3 * i + 2] = uint8_t(cases[i].in.b);
    mask[i] = cases[i].mask;
  }
  // The count is in colours: 15 bytes of source and target, but one mask byte per colour.
  makeDarkHalf(source, target, mask, 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(entry(target, i), cases[i].out) << "case " << i;
}

TEST(Palette, DarkMaskKeepsColours112To125) {
  for (int i = 0; i < 128; ++i) EXPECT_EQ(darkmask[i], (i >= 112 && i <= 125) ? 0 : 1) << i;
}

TEST(Palette, F11RebuildsAndF10ClearsTheDarkHalf) {
  for (int i = 0; i < 768; ++i) palette[i] = uint8_t(i % 64);
  // palette was filled without setPalette(), so curpalette has to be brought level by hand.
  std::memcpy(curpalette, palette, 768);
  rebuildDarkHalf();
  EXPECT_EQ(0, std::memcmp(curpalette, palette, 384)) << "the first half stays";
  // Colour 10 is bytes 30, 31, 32, so its dark twin at 138 becomes (27, 27, 53).
  Rgb p = entry(palette, 10), d = entry(curpalette, 128 + 10);
  EXPECT_EQ(d, (Rgb{p.r * 90 / 100, p.g * 90 / 100, p.b ? 53 : 63}));
  EXPECT_EQ(entry(curpalette, 128 + 120), entry(palette, 120)) << "unmasked colour";
  clearDarkHalf();
  // 384 bytes are 128 colours: clearing brings back palette's own colours 128 to 255.
  EXPECT_EQ(0, std::memcmp(curpalette + 384, palette, 384));
}

TEST(Palette, GreyTableFromTheBrightestComponent) {
  // The grey is 80 plus an eighth of the largest component, rounded down: 7 gives 80, 8 gives 81,
  // 50 gives 86 and 63 gives 87.
  std::memset(palette, 0, 768);
  const struct {
    int colour;
    Rgb c;
    int grey;
  } cases[] = {{0, {0, 0, 0}, 80}, {1, {63, 63, 63}, 87}, {2, {7, 0, 0}, 80}, {3, {0, 8, 0}, 81},
               {4, {0, 0, 40}, 85}, {127, {20, 50, 10}, 86}};
  for (const auto& c : cases) {
    palette[3 * c.colour] = uint8_t(c.c.r);
    palette[3 * c.colour + 1] = uint8_t(c.c.g);
    palette[3 * c.colour + 2] = uint8_t(c.c.b);
  }
  // The dark half of palette is not looked at: colour i + 128 is grey of colour i.
  palette[3 * 130] = 63;
  // Colour 130 now has red 63, which would give 87, but its entry must be 80, taken from colour 2.
  makeGreyTable();
  for (const auto& c : cases) {
    EXPECT_EQ(greytable[c.colour], c.grey) << c.colour;
    EXPECT_EQ(greytable[c.colour + 128], c.grey) << c.colour + 128;
  }
}

TEST(Palette, White255BecomesGrey87) {
  for (int i = 0; i < 768; ++i) palette[i] = 255;
  setPalette(palette);
  EXPECT_EQ(palette[0], 63);
  // The table expects 6-bit input: 63 / 8 is 7, giving 87, while an unconverted 255 would give 80
  // + 31 = 111.
  makeGreyTable();
  EXPECT_EQ(greytable[0], 87);
  EXPECT_EQ(greytable[255], 87);
}
