// The small font of the counters: glyphs 6 pixels wide, set 7 apart.
#pragma once

#include <cstdint>

// Draws text masked at target (a pixel of osbview), the first n rows (at most
// 8) of every glyph. No clipping: the caller keeps the text inside the view.
void drawText(uint8_t* target, const char* text, int n);
