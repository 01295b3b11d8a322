// The VGA's 8 x 16 text font in code page 437 order: 16 rows of 8 pixels per
// character, bit 7 the leftmost pixel. Made at build time by tools/vgafont.
#pragma once

#include <cstdint>

namespace pc {

extern const uint8_t vgafont[256][16];

}  // namespace pc
