// Where the monitor's 4:3 picture sits in a window of any shape, and which
// picture pixel a point of the window is over.
#pragma once

#include "pc/backend.h"

namespace pc {

struct LetterBox {
  int x = 0, y = 0, w = 0, h = 0;  // the picture's rectangle in the window
};

// The largest 4:3 rectangle that fits in a windoww x windowh window, centred;
// the rest of the window stays black.
LetterBox letterbox(int windoww, int windowh);

// Where a picturew x pictureh picture goes in the window: the 4:3 letterbox,
// or in integer scaling the largest whole multiple (at least 1) centred.
LetterBox pictureBox(Scaling scaling, int windoww, int windowh, int picturew, int pictureh);

// The smallest window that shows the 640 x 400 text screen's every pixel.
constexpr int MIN_WINDOW_W = 640, MIN_WINDOW_H = 480;

// The window's size when it opens: 320 x 240 times `scale`, but at least the
// text screen's need and at most the desktop's usable `deskw` x `deskh`
// (<= 0: unknown), keeping 4:3.
void openingSize(int scale, int deskw, int deskh, int* w, int* h);

// The pixel of a picturew x pictureh picture shown in `box` under the window
// point (x, y), clamped into the picture. Returns whether the point is over
// the picture.
bool pictureAt(const LetterBox& box, int picturew, int pictureh, int x, int y, int* px, int* py);

}  // namespace pc
