// The keyboard side of the gadgets: text typed into string gadgets that have
// a buffer, the keyboard focus moved with Tab and Shift+Tab, Enter for the
// focused or the default button, Escape for the cancel button (BUT_CANCEL),
// Alt and a hot key for a button or a string gadget's label. A program hands
// the keys it reads to handleGadgetKey; one that does not is as before.
#pragma once

#include <cstdint>

#include "toolkit/trellis.h"

// Shift held (for Shift+Tab), from the BIOS's shift flags.
bool shiftHeld();

// One key as the BIOS gave it (ascii, and the scan code when ascii is 0 or
// 0xE0), for the front window. True when a gadget took it; a pressed button
// sends its MSG_GADGETUP as a release of the mouse does.
bool handleGadgetKey(int ascii, int scan, bool shift);

// Moves the keyboard focus to g (the front window's): a button, check box
// or radio button shows its focus frame, a string gadget its caret.
void focusGadget(GADGET* g);

// The string gadget's text and its caret when it has the focus, in the
// text area drawStringGadget laid out.
void drawStringText(STRINGGADGET* s);
// A press at screen column x in the text area: the caret goes there and the
// gadget takes the focus (the window must be the current one).
void clickStringText(STRINGGADGET* s, int16_t x);
// Puts `text` into the buffer (cut to fit), the caret at its end, and draws
// it when the gadget's window is the current one.
void setStringText(STRINGGADGET* s, const char* text);

// Typing replaces the character under the caret instead of inserting (Insert switches).
extern bool typeover;
