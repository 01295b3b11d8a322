// Where the monitor's 4:3 picture sits in a window of any shape, and which
// picture pixel a point of the window is over.
#pragma once

namespace pc {

struct LetterBox {
  int x = 0, y = 0, w = 0, h = 0;  // the picture's rectangle in the window
};

// The largest 4:3 rectangle that fits in a windoww x windowh window, centred;
// the rest of the window stays black.
LetterBox letterbox(int windoww, int windowh);

// The pixel of a picturew x pictureh picture shown in `box` under the window
// point (x, y), clamped into the picture. Returns whether the point is over
// the picture.
bool pictureAt(const LetterBox& box, int picturew, int pictureh, int x, int y, int* px, int* py);

}  // namespace pc
