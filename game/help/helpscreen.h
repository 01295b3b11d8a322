// The help viewer's text-screen primitives: cells written straight into the
// 80 x 25 text screen, positions (column, row) counted from 1 at the top
// left. A cell outside the screen is not written, so no text of the help
// file can reach beyond the screen's memory.
#pragma once

#include <cstdint>

constexpr uint8_t HELP_ATTR_NORMAL = 0x1F;     // frame, interior, page text: 15 on 1
constexpr uint8_t HELP_ATTR_TITLE = 0x1E;      // titles and links: 14 on 1
constexpr uint8_t HELP_ATTR_HIGHLIGHT = 0x1A;  // highlighted words: 10 on 1
constexpr uint8_t HELP_ATTR_SELECTED = 0x3F;   // the selected link: 15 on 3
constexpr uint8_t HELP_ATTR_CLEARED = 0x17;    // cleared text area: 7 on 1
constexpr uint8_t HELP_ATTR_SCROLLBAR = 0x31;  // 1 on 3

// The attribute of the next writes.
extern uint8_t textcolour;

// One character at (column, row) in `textcolour`.
void HELP_putChar(uint8_t character, int column, int row);
// A zero-terminated string from (column, row) on, left to right.
void HELP_putString(const char* text, int column, int row);
// The same, but only into columns up to `lastcolumn`.
void HELP_putStringClipped(const char* text, int column, int row, int lastcolumn);

// Frame in 15 on 1 with a blank interior, the title in 14 on 1 at
// (left + 2, top). Style 0 single lines, 1 double lines.
void HELP_drawBox(int left, int top, int right, int bottom, const char* title, int style);
// A string whose "~1", "~2", "~3" switch the colour to 0x1E, 0x1A, 0x1F;
// a "~" and its digit are not shown.
void HELP_putCodedString(const char* text, int column, int row);
// Columns left to right - 1 of rows top to bottom: character 0 in 7 on 1.
void HELP_clearArea(int left, int top, int right, int bottom);
// Rows top to bottom (columns left to right) up one row, row bottom cleared.
void HELP_scrollUp(int left, int top, int right, int bottom);
// Rows top to bottom (columns left to right) down one row, row top cleared.
void HELP_scrollDown(int left, int top, int right, int bottom);
