// Text checks of the map reader and the name rule.
#pragma once

#include <cstddef>

// Is [text, text + n) valid UTF-8 (shortest forms, no surrogates, at most U+10FFFF)?
bool MAP_validUtf8(const char* text, size_t n);
// The offset of the first control character (below 0x20 but tab, or 0x7F), or -1.
long MAP_findControl(const char* text, size_t n);
