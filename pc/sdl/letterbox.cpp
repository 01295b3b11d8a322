/*
 * Integer geometry between a window and the picture in it: boxes are fitted and centred, and
 * pictureAt maps a window point back through such a box to a picture pixel. Products that are then
 * divided are widened to 64 bits first. A window side of zero or less gives an empty box.
 */
#include "pc/sdl/letterbox.h"

#include <algorithm>
#include <cstdint>

namespace pc {

LetterBox letterbox(int windoww, int windowh) {
  LetterBox box;
  if (windoww <= 0 || windowh <= 0) return box;
  // Width-limited or height-limited, whichever leaves the picture whole.
  if (int64_t(windoww) * 3 <= int64_t(windowh) * 4) {
    box.w = windoww;
    box.h = int(int64_t(windoww) * 3 / 4);
  } else {
    // A 1920 x 1080 window comes here: h = 1080, w = 1440, and x becomes 240.
    box.h = windowh;
    box.w = int(int64_t(windowh) * 4 / 3);
  }
  box.x = (windoww - box.w) / 2;
  box.y = (windowh - box.h) / 2;
  return box;
}

LetterBox pictureBox(Scaling scaling, int windoww, int windowh, int picturew, int pictureh) {
  if (scaling != Scaling::integer || picturew <= 0 || pictureh <= 0) return letterbox(windoww, windowh);
  LetterBox box;
  if (windoww <= 0 || windowh <= 0) return box;
  // A picture larger than the window divides to 0, which max lifts to 1 so the box is not empty.
  const int k = std::max(1, std::min(windoww / picturew, windowh / pictureh));
  box.w = picturew * k, box.h = pictureh * k;
  box.x = (windoww - box.w) / 2;
  box.y = (windowh - box.h) / 2;
  return box;
}

void openingSize(int scale, int deskw, int deskh, int* w, int* h) {
  int64_t width = 320 * int64_t(std::max(scale, 1));
  width = std::max<int64_t>(width, MIN_WINDOW_W);
  if (deskw > 0 && deskh > 0) {
    // Width of the largest 4:3 window on the desktop.
    const int64_t fits = std::min<int64_t>(deskw, int64_t(deskh) * 4 / 3) / 4 * 4;
    // Applied after the minimum, so a small desktop wins; multiples of 4 make the height exact.
    width = std::min(width, std::max<int64_t>(fits, 4));
  }
  *w = int(width);
  *h = int(width * 3 / 4);
}

bool pictureAt(const LetterBox& box, int picturew, int pictureh, int x, int y, int* px, int* py) {
  *px = 0, *py = 0;
  if (box.w <= 0 || box.h <= 0 || picturew <= 0 || pictureh <= 0) return false;
  const int64_t dx = int64_t(x) - box.x, dy = int64_t(y) - box.y;
  const bool inside = dx >= 0 && dy >= 0 && dx < box.w && dy < box.h;
  // Floor division so points left of or above the picture clamp to 0.
  auto scale = [](int64_t d, int size, int pixels) {
    if (d < 0) return 0;
    // Points past the far edge clamp to the last pixel.
    return int(std::min<int64_t>(d * pixels / size, pixels - 1));
  };
  *px = scale(dx, box.w, picturew);
  *py = scale(dy, box.h, pictureh);
  return inside;
}

}  // namespace pc
