// Gadget drawing, by kind, and the built-in bitmaps.
#pragma once

#include <cstdint>

#include "toolkit/trellis.h"

extern const BITMAP checkmarkbitmap;
extern const BITMAP radiobitmaps[4];  // index: pressed x 2 + selected
extern const BITMAP popuparrowbitmap;

// The program's hooks for GADGET_CUSTOM gadgets; none set: they are skipped.
extern TR_CUSTOMHOOKS customhooks;
void setCustomGadgetHooks(GadgetHook draw, GadgetHook erase, GadgetHook handle);

// The window must be current (drawWindow or setCurrentWindow).
void drawGadgetList(GADGET* first);
void drawGadget(GADGET* g);
void eraseGadgetList(GADGET* first);

void drawButton(BUTTON* b, bool pressed);
// The default button's looks (drawDefaultFrame / drawDefaultSunkenFrame).
void drawDefaultButton(BUTTON* b, bool pressed);
void drawCheckBox(CHECKBOX* c, bool pressed, bool selected);
void drawRadioButton(RADIOBUTTON* r, bool pressed, bool selected);
void drawCloseGadget(bool pressed);
void drawGroupBox(GROUPBOX* g);
void drawStringGadget(STRINGGADGET* s);
void drawPopupButton(int16_t x1, int16_t y1, int16_t x2, int16_t y2, bool pressed);
