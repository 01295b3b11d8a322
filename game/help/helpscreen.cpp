// Cells of the help window, written straight into the text screen at 0xB8000.
#include "game/help/helpscreen.h"

#include <algorithm>
#include <cstring>

#include "pc/pc.h"

// Draws text, frames and scrolled areas by turning positions counted from 1 into character and
// attribute byte pairs. Single characters pass through putCell, which drops those off the screen,
// while row copies and clears cut their columns to the screen first. The drawing calls share
// textcolour and some leave it changed, so a caller sets it before writing text that needs a
// certain colour.
uint8_t textcolour = HELP_ATTR_NORMAL;

namespace {

bool onScreen(int column, int row) {
  return column >= 1 && column <= pc::TEXT_COLUMNS && row >= 1 && row <= pc::TEXT_ROWS;
}

uint8_t* cell(int column, int row) {
  // Two bytes a cell: column 3 of row 2 is (80 + 2) * 2 = 164 bytes in. Only positions already
  // checked or clipped may come here.
  return pc::textMemory() + ((row - 1) * pc::TEXT_COLUMNS + (column - 1)) * 2;
}

void putCell(uint8_t character, uint8_t attribute, int column, int row) {
  if (!onScreen(column, row)) return;
  uint8_t* c = cell(column, row);
  c[0] = character;
  c[1] = attribute;
}

// Columns left to right cut to the screen's; false when none is left.
bool clipColumns(int& left, int& right) {
  left = std::max(left, 1);
  right = std::min(right, pc::TEXT_COLUMNS);
  return left <= right;
}

bool rowOnScreen(int row) { return row >= 1 && row <= pc::TEXT_ROWS; }

// One row's cells from column left to right, copied from row `from` to `to`.
void copyRow(int left, int right, int from, int to) {
  if (!clipColumns(left, right) || !rowOnScreen(from) || !rowOnScreen(to)) return;
  std::memmove(cell(left, to), cell(left, from), size_t(right - left + 1) * 2);
}

void clearRow(int left, int right, int row) {
  if (!clipColumns(left, right) || !rowOnScreen(row)) return;
  for (uint8_t* c = cell(left, row); left <= right; ++left, c += 2) {
    c[0] = 0;
    c[1] = HELP_ATTR_CLEARED;
  }
}

}  // namespace

void HELP_putChar(uint8_t character, int column, int row) { putCell(character, textcolour, column, row); }

void HELP_putString(const char* text, int column, int row) {
  for (; *text; ++text, ++column) HELP_putChar(uint8_t(*text), column, row);
}

void HELP_putStringClipped(const char* text, int column, int row, int lastcolumn) {
  for (; *text && column <= lastcolumn; ++text, ++column) HELP_putChar(uint8_t(*text), column, row);
}

void HELP_drawBox(int left, int top, int right, int bottom, const char* title, int style) {
  // top-left, top-right, bottom-left, bottom-right, horizontal, vertical
  static constexpr uint8_t frames[2][6] = {{0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},
                                           {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA}};
  const uint8_t* f = frames[style == 0 ? 0 : 1];
  textcolour = HELP_ATTR_NORMAL;
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) {
      uint8_t c = ' ';
      const bool edgerow = row == top || row == bottom;
      const bool edgecolumn = column == left || column == right;
      // The bottom right corner gives 2 + 1 = 3, the fourth byte of the frame.
      if (edgerow && edgecolumn)
        c = f[(row == bottom ? 2 : 0) + (column == right ? 1 : 0)];
      else if (edgerow)
        c = f[4];
      else if (edgecolumn)
        c = f[5];
      HELP_putChar(c, column, row);
    }
  }
  // This colour stays set after the return.
  textcolour = HELP_ATTR_TITLE;
  HELP_putString(title, left + 2, top);
}

void HELP_putCodedString(const char* text, int column, int row) {
  static constexpr uint8_t codes[3] = {HELP_ATTR_TITLE, HELP_ATTR_HIGHLIGHT, HELP_ATTR_NORMAL};
  for (; *text; ++text) {
    if (*text == '~') {
      // A lone tilde at the end stops here, as skipping it would carry the loop past the
      // terminating zero.
      if (text[1] == 0) break;
      ++text;
      // Any other character after the tilde is swallowed too and leaves the colour as it was.
      if (*text >= '1' && *text <= '3') textcolour = codes[*text - '1'];
      continue;
    }
    HELP_putChar(uint8_t(*text), column++, row);
  }
}

void HELP_clearArea(int left, int top, int right, int bottom) {
  for (int row = top; row <= bottom; ++row) clearRow(left, right - 1, row);
}

void HELP_scrollUp(int left, int top, int right, int bottom) {
  // Top row first, so each row is copied before the next one overwrites it. Row top lands on top -
  // 1, outside the area, unless that is off the screen.
  for (int row = top; row <= bottom; ++row) copyRow(left, right, row, row - 1);
  clearRow(left, right, bottom);
}

void HELP_scrollDown(int left, int top, int right, int bottom) {
  // Bottom row first for the same reason; going downwards would repeat row top all the way.
  for (int row = bottom; row >= top; --row) copyRow(left, right, row, row + 1);
  clearRow(left, right, top);
}
