// The status panel of each local player at the top of the view: the player's
// icon, the score in seven digits and the counter. With more than one player
// the two numbers take turns, scrolling over from one to the other.
#pragma once

#include <cstdint>

constexpr int PANELSTRIP_W = 320;
constexpr int PANELSTRIP_H = 10;
constexpr int PANEL_ROW = 3;        // the panels' row in the view
constexpr int PANEL_NUMBERX = 23;   // the number window's x in the strip and beside the icon
constexpr int PANEL_WINDOW = 57;    // width of the number window
constexpr int PANEL_SECONDX = 80;   // where the other number waits in the strip
constexpr int16_t PANEL_SHOWFRAMES = 200;  // frames each number stands

// Each panel is assembled here (its first 6 rows are used), again only when
// its player, numbers or order change.
extern uint8_t panelstrip[4][PANELSTRIP_W * PANELSTRIP_H];
extern int16_t panelscroll;  // 0: standing; else pixels scrolled
extern int16_t panelswap;    // 1: the counter is in front
extern int16_t paneltimer;   // frames left before the next scroll

// The panel's x in the view, by number of local players and local index.
int16_t panelX(int16_t locals, int16_t localindex);

// fusebrat shows a panel for every player of a match, not only this
// machine's: the player numbers, in order (panelcount 0: the described
// panels of the local players).
extern int16_t panelcount;
extern int16_t panelplayer[4];
// x of panel `index` of `count` such panels (1 to 4), side by side.
int16_t playerPanelX(int16_t count, int16_t index);

// Once a frame, into osbview, after the counters.
void drawStatusPanel();
// The panel state as at start.
void resetStatusPanel();
