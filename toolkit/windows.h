// Windows: the stack of ten, opening, drawing, erasing, closing, dragging.
#pragma once

#include "toolkit/trellis.h"

// 0, TRERR_TOOMANYWINDOWS or TRERR_NOMEMORY; on failure nothing is drawn.
int openWindow(WINDOW* win);
// `win` must be the front window. Always 0.
int closeWindow(WINDOW* win);
// Draws the window (not its gadgets) and makes it current.
void drawWindow(WINDOW* win);
void eraseWindow(WINDOW* win);
// Makes the window current without drawing: tr.curwindow and tr.bodyorigin.
void setCurrentWindow(const WINDOW* win);
bool isDragable(const WINDOW* win);
// Runs a drag when the pointer is on the title bar: 0 or TRERR_NOMEMORY.
int dragWindow(WINDOW* win);
