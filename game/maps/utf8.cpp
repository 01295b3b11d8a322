/*
 * Two single-pass scans over a counted byte range, so a zero byte is ordinary data and an empty
 * text passes both.
 */
#include "game/maps/utf8.h"

#include <cstdint>

bool MAP_validUtf8(const char* text, size_t n) {
  const auto* s = reinterpret_cast<const uint8_t*>(text);
  size_t k = 0;
  while (k < n) {
    const uint8_t b = s[k];
    if (b < 0x80) {
      ++k;
      continue;
    }
    int more;
    uint32_t c, least;
    if ((b & 0xE0) == 0xC0) more = 1, c = b & 0x1F, least = 0x80;
    else if ((b & 0xF0) == 0xE0) more = 2, c = b & 0x0F, least = 0x800;
    else if ((b & 0xF8) == 0xF0) more = 3, c = b & 0x07, least = 0x10000;
    else return false;
    // The lead byte counts too: a three-byte form with n - k = 2 stops here, before s[k + 2] is
    // read past the end.
    if (n - k <= size_t(more)) return false;
    for (int i = 1; i <= more; ++i) {
      if ((s[k + i] & 0xC0) != 0x80) return false;
      c = c << 6 | (s[k + i] & 0x3F);
    }
    // C0 80 decodes to 0, below its least of 0x80, so it fails as overlong.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    k += size_t(more) + 1;
  }
  return true;
}

long MAP_findControl(const char* text, size_t n) {
  for (size_t k = 0; k < n; ++k) {
    const auto b = uint8_t(text[k]);
    if ((b < 0x20 && b != '\t') || b == 0x7F) return long(k);
  }
  return -1;
}
