// Modal dialogs built from the toolkit's windows and buttons: a message box
// that waits for one of its buttons.
#pragma once

#include <cstdint>

#include "toolkit/trellis.h"

constexpr int MSGBOX_MAXLINES = 12;
constexpr int MSGBOX_MAXBUTTONS = 4;

// Opens a modal window titled `title` with up to MSGBOX_MAXLINES lines of
// text (font `font`) and up to MSGBOX_MAXBUTTONS buttons ("_Save": S is its
// hot key), centred on the screen, and runs the event loop until a button is
// released, its hot key or Alt and its hot key is typed, Enter (the default
// button, `defaultchoice`) or Escape (`cancelchoice`, none when -1). Returns
// the button's index; the screen under the window comes back. `settled`,
// when given, is asked every frame: once it says the question has settled
// itself (what it was about has ended), the box closes as `defaultchoice`.
int messageBox(const char* title, const char* const* lines, int nroflines, const char* const* buttons,
               int nrofbuttons, int defaultchoice, int cancelchoice, int16_t font = 0, bool (*settled)() = nullptr);

// Opens a modal file dialog titled `title`: the files in `folder` whose
// names end in `extension` (sorted; a click puts one in the name field, a
// second click on it or Enter takes it; Up and Down walk the list), a name
// field one types into, and `oklabel` and "_Cancel" buttons (Escape
// cancels). True with the name (no folder) in `name`, `namesize` bytes
// with its 0, when a name was taken; false when cancelled. `name` comes in
// as the name shown first.
bool fileDialog(const char* title, const char* folder, const char* extension, char* name, int namesize,
                const char* oklabel, int16_t font = 0);

// The hot key of a label ("Save _as": 'a'), lower case; 0 for none.
char hotkeyOf(const char* label);
// The letter of an Alt key combination's scan code (Alt+S: 0x1F gives 's'), or 0.
char altLetter(int scancode);
