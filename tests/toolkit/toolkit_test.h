// Helpers of the toolkit's unit tests: a fresh headless machine, a screen of
// any size and row pitch in plain memory, and a .fnt file builder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/testmain/freshmachine.h"
#include "toolkit/trellis.h"

namespace tktest {

// A fresh headless machine with an input script (FUSEBRAT_KEYS syntax).
using testenv::freshMachine;

// tr.screen points into this buffer: `height` rows of `pitch` bytes, of
// which the first `width` are the visible row. Every byte starts as `fill`
// and the rows are surrounded by guard bytes, so writes outside show.
struct TestScreen {
  static constexpr int GUARD = 4096;
  static constexpr uint8_t GUARDBYTE = 0xEE;
  int width, height, pitch;
  std::vector<uint8_t> memory;

  TestScreen(int width, int height, int pitch = 0, uint8_t fill = 0);
  uint8_t at(int x, int y) const { return memory[GUARD + size_t(y) * pitch + x]; }
  uint8_t& at(int x, int y) { return memory[GUARD + size_t(y) * pitch + x]; }
  // Pixels of the visible area equal to `colour`.
  int count(uint8_t colour) const;
  // True when every guard and padding byte is still untouched.
  bool outsideUntouched() const;
  // The visible area, row after row.
  std::vector<uint8_t> pixels() const;
};

// Pixels as characters: '.' 0, D dark, S shade, L light, W shadow, T title,
// F face, B body, 2 and 3 the group box's etch colours, '?' any other.
// roleMap gives rows y1..y2, columns x1..x2, rows joined with '\n'.
char roleChar(uint8_t colour);
std::string roleMap(const TestScreen& screen, int x1, int y1, int x2, int y2);

// A .fnt file. Glyphs are given as rows of '#' and '.', all of the font's height.
struct FontBuilder {
  int16_t height = 0, spacing = 1, interval = 0;
  uint16_t kind = 0;
  struct Glyph {
    uint8_t code;
    std::vector<std::string> rows;
  };
  std::vector<Glyph> glyphs;
  std::vector<std::pair<uint8_t, uint8_t>> blankwidths;  // code, width: glyphs with no set bits
  std::vector<uint8_t> bytes() const;  // lays the glyphs out side by side
};

// Frees every font and loads `builder`'s font into slot 0.
FONT* loadTestFont(const FontBuilder& builder);

}  // namespace tktest
