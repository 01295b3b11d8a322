/*
 * Turns the loaded colours into what the VGA DAC shows and derives the dark half and the grey ramp
 * from them. setPalette comes first, because the other tables are computed from its 6-bit values.
 * Changes to curpalette stay invisible until an upload sends them.
 */
#include "game/render/palette.h"

#include <algorithm>
#include <cstring>

#include "pc/pc.h"

uint8_t palette[PALETTE_BYTES];
uint8_t curpalette[PALETTE_BYTES];
uint8_t blackpalette[PALETTE_BYTES];
int16_t palstart = 0;
int16_t palcount = 256;

// Colours 112 to 125 keep their look in the dark half.
const uint8_t darkmask[128] = {
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1,
};

uint8_t greytable[256];

void setPalette(uint8_t* pal) {
  // Works in place, so a second call on the same array darkens it again: 255 becomes 63, then 15.
  for (int i = 0; i < PALETTE_BYTES; ++i) pal[i] = uint8_t(pal[i] >> 2);
  std::memcpy(curpalette, pal, PALETTE_BYTES);
  sendPalette(curpalette, 0, 256);
}

void sendPalette(const uint8_t* entries, int first, int count) {
  // The DAC advances its index by itself after every three component writes, so one index serves
  // the whole range.
  pc::outp(0x3C8, uint8_t(first));
  for (int i = 0; i < 3 * count; ++i) pc::outp(0x3C9, entries[i]);
}

bool paletteDiffers(const uint8_t* entries, int first, int count) {
  // The DAC keeps six bits of each component and its index wraps at 256,
  // as the upload would leave it.
  const uint8_t* dac = pc::dacEntries();
  if (count <= 0) return false;
  // With first 10 and count 300, the first 44 entries would be overwritten after the wrap, so
  // comparison starts at index 54 with 256 entries.
  if (count > 256) {
    // Only the last write to each index stays.
    entries += 3 * (count - 256);
    first += count - 256;
    count = 256;
  }
  // A quick accept only: a mismatch may lie just in the two high bits the DAC drops, which the
  // loop below masks off.
  if (first >= 0 && first + count <= 256 && std::memcmp(dac + 3 * first, entries, size_t(3 * count)) == 0)
    return false;
  for (int i = 0; i < count; ++i) {
    const uint8_t* now = dac + 3 * ((first + i) & 255);
    const uint8_t* want = entries + 3 * i;
    if (now[0] != (want[0] & 63) || now[1] != (want[1] & 63) || now[2] != (want[2] & 63)) return true;
  }
  return false;
}

void sendChangedPalette(const uint8_t* entries, int first, int count) {
  if (paletteDiffers(entries, first, count)) sendPalette(entries, first, count);
}

void makeDarkHalf(const uint8_t* source, uint8_t* target, const uint8_t* mask, int count) {
  for (int i = 0; i < count; ++i) {
    const uint8_t* s = source + 3 * i;
    uint8_t* t = target + 3 * i;
    if (mask[i]) {
      t[0] = uint8_t(s[0] * 90 / 100);
      t[1] = uint8_t(s[1] * 90 / 100);
      // Blue is set, not scaled: (40, 20, 10) becomes (36, 18, 53), and black becomes (0, 0, 63).
      t[2] = s[2] >= 1 ? 53 : 63;
    } else {
      t[0] = s[0];
      t[1] = s[1];
      t[2] = s[2];
    }
  }
}

void makeGreyTable() {
  for (int i = 0; i < 128; ++i) {
    const uint8_t* c = palette + 3 * i;
    uint8_t m = std::max({c[0], c[1], c[2]});
    // Both halves share one grey, so a pixel's dark bit does not affect the lookup. With 6-bit
    // components the result runs from 80 to 87.
    greytable[i] = greytable[i + 128] = uint8_t(80 + m / 8);
  }
}

// Reads from palette, not curpalette, so repeated calls do not darken further. Byte 384 is colour
// 128.
void rebuildDarkHalf() { makeDarkHalf(palette, curpalette + 384, darkmask, 128); }

// With both halves equal, DARKBIT no longer changes a pixel's colour once this is uploaded.
void clearDarkHalf() { std::memcpy(curpalette + 384, palette, 384); }
