// How the title menu looks: the game's big font for the title, its small
// font for the rows, boxes in the texts' ink, drawn into osbview over the
// composed view of the arena.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace menudraw {

constexpr int ROW_HEIGHT = 11;

// Where a screen's rows are: the panel box, the first row's top and where
// the values begin.
struct LAYOUT {
  int left, right, top, bottom, valuex;
};
LAYOUT layoutOf(int rows, bool title);

// Can the small font draw `c`?
bool smallFontHas(char c);

// "fuse brat" in big letters (with the rows under it on the title screen),
// or smaller above another screen's panel.
void drawTitle(bool title);
void drawPanel(const LAYOUT& l, const char* heading);
// One row: the chosen one on a bar, with arrows around a choice's value;
// a bad value in red.
void drawRow(const LAYOUT& l, int i, const std::string& label, const std::string& value, bool chosen,
             bool choice, bool bad);
// The line at the foot of the screen, `frames` after it was told.
void drawFoot(const std::string& text, bool bad, uint64_t frames = 0);
// The part of a foot line shown `frames` after it was told: all of it when it
// fits, else FOOT_COLUMNS characters of it running through the box (a second
// at its start, a character every FOOT_STEP frames, a second at its end, and
// again), so that a long message is read whole.
constexpr size_t FOOT_COLUMNS = 44;
constexpr uint64_t FOOT_STEP = 8, FOOT_HOLD = 70;
std::string footWindow(const std::string& text, uint64_t frames);
// The mouse pointer with its tip at (x, y).
void drawPointer(int x, int y);

}  // namespace menudraw
