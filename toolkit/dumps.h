// Diagnostic dumps on the text screen. All but dumpMemory switch to text
// mode first and wait for a key at the end.
#pragma once

#include <cstddef>

#include "toolkit/trellis.h"

void dumpInternalInfo();
void dumpWindow(const WINDOW* win);
void dumpFont(const FONT* fnt);
void dumpFont(int font);  // fonts[font]
void dumpMemory(const void* data, size_t length);
