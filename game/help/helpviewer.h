// The help viewer shown when the game ends: one page of "fusebrat.htc" at a
// time in a framed blue text window, a selection moving through the links on
// the screen, line-by-line scrolling, links followed and gone back through.
#pragma once

#include <cstdint>

#include "game/help/helpfile.h"

constexpr int MAXHELPLINKS = 100;   // links tracked on one screen
constexpr int MAXHELPHISTORY = 50;  // pages that Left can go back to
constexpr int LINKTEXTSIZE = 80;    // link texts of at most 79 characters and their zero

struct LINK {
  char text[LINKTEXTSIZE];
  int16_t column;
  int16_t row;
  int16_t topic;  // -1: the target name is in no topic, the link cannot be followed
};

struct HISTORY {
  const uint8_t* topline;
  const uint8_t* page;
  int16_t selectedlink;
};

// HELP_drawLine's ways of recording the links of a line.
constexpr int HELP_APPEND = 0;  // after the links already on the screen
constexpr int HELP_INSERT = 1;  // in front of them, in the line's order

extern int16_t winleft, wintop, winright, winbottom;
extern const uint8_t* currentpage;  // the first line of the page on the screen
extern const uint8_t* helptopline;  // the page line in row wintop + 1 (the key loop's)
extern LINK helplinks[MAXHELPLINKS];
extern int16_t nroflinks;
extern int16_t selectedlink;  // any negative value: none
extern HISTORY helphistory[MAXHELPHISTORY];
extern int16_t historynr;
extern uint8_t helptitleshown;  // a page title has been drawn; never cleared

// Text mode 3, cursor hidden, the double frame, the status line in the
// bottom frame row and the scroll bar over the right one.
void HELP_openWindow(int16_t left, int16_t top, int16_t right, int16_t bottom);
// Shows the file until Escape. 0; 1 when the file cannot be opened; 3 when
// its memory cannot be had (the window then keeps "Loading...").
int HELP_view(const char* name);
void HELP_hideCursor();
void HELP_showCursor();  // scan lines 12 to 13

// The viewer on the loaded `helpbuffer`: state set, the first page shown.
void HELP_start();
// One key of the key loop: `key` as the console read it, `scan` the second
// byte of an extended key (key 0). False after Escape.
bool HELP_handleKey(int key, int scan);

// The page whose first line is p from the top row on, `select` (or the first
// link, for -1) selected.
void HELP_showPage(const uint8_t* p, int16_t select);
// Draws the line at p in `row`, records its links; the place after its end byte.
const uint8_t* HELP_drawLine(const uint8_t* p, int16_t row, int mode);
// Down and Up: the next or previous link on the screen, else a line of
// scrolling within the page; the new top line.
const uint8_t* HELP_lineDown(const uint8_t* top);
const uint8_t* HELP_lineUp(const uint8_t* top);
// The line n lines after p, or the page's end byte if it comes first.
const uint8_t* HELP_skipLines(const uint8_t* p, int n);
// The line before p, which is not the first line of `currentpage`.
const uint8_t* HELP_previousLine(const uint8_t* p);
// Draws link `index` as selected (15 on 3) or not (14 on 1); an index
// outside the links on the screen draws nothing.
void HELP_selectLink(int16_t index);
void HELP_deselectLink(int16_t index);
