// The map editor's main program.
#pragma once

#include "editor/mapgadget.h"
#include "toolkit/trellis.h"

// Start-up, the main loop, shutdown; ends the program (exit code 0, or 1
// after a failed start-up).
[[noreturn]] void editorMain();

// What the editor prints for a failed initScreen (results 1 to 4).
const char* initScreenMessage(int16_t result);

// The editor's static windows and gadgets, for tests.
extern WINDOW mapwindow;
extern WINDOW testwindow;
extern MAPGADGET mapgadget;
extern MAPGADGET stripgadget;
