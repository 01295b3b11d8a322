// The mouse pointer: the toolkit draws it into the frame buffer itself;
// callers bracket drawing under it with hidePointer / showPointer (they nest),
// or with a PointerHidden for the scope.
#pragma once

#include <cstdint>

#include "toolkit/trellis.h"

extern int16_t mousex, mousey;
extern bool leftbutton, rightbutton;
extern bool prevleft, prevright;
extern int16_t pointershown;

extern const POINTER arrowpointer;
extern const POINTER textpointer;
extern const POINTER busypointer[16];

void initMouse();
void shutMouse();
void mouseEvent(uint16_t conditions, int16_t x, int16_t y);
void hidePointer();
void showPointer();

// Hides the pointer for as long as it lives, around drawing beneath it: the
// pointer is shown again on every way out of the scope.
class PointerHidden {
 public:
  PointerHidden() { hidePointer(); }
  ~PointerHidden() { showPointer(); }
  PointerHidden(const PointerHidden&) = delete;
  PointerHidden& operator=(const PointerHidden&) = delete;
};
void mouseSaveBackground();
void mouseDrawPointer();
void mouseRestoreBackground();
void setPointer(const POINTER* p);
void setBusyPointer();
void clearBusyPointer();
void setTextPointer();
void clearTextPointer();
void setMouseRange(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void resetMouseRange();

// Whether initMouse's event handler is installed (shutMouse removes it).
bool mouseInstalled();
// The timer's part: counts the tick and steps an animated pointer to its
// next frame when the frame's delay has run out.
void pointerTick();
// The frame on screen (or that would be, while hidden).
const POINTER* currentPointer();
