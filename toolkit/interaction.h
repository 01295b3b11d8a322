// Gadget interaction: per-step handlers, the press, focus frame and default
// button, and the string gadgets' pop-up lists.
#pragma once

#include <cstdint>

#include "toolkit/trellis.h"

extern GADGET* activegadget;
extern GADGET* hovergadget;
extern GADGET* focusgadget;
extern BUTTON* defaultbutton;
extern bool pressoutside;
extern bool wantibeam;

void handleButton(BUTTON* b);
void handleCheckBox(CHECKBOX* box);
void handleRadioButton(RADIOBUTTON* r);
void handleCloseGadget(CLOSEGADGET* g);
void handleStringGadget(STRINGGADGET* s);

void setFocusFrame(GADGET* g, bool on);
void setFocus(GADGET* g, bool makedefault);
void setDefault(BUTTON* b, bool on);

uint8_t* openPopupList(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void closePopupList(STRINGGADGET* s);
