// The mouse pointer. The toolkit draws it into the frame buffer itself and
// keeps the pixels under it in a save area; the mouse driver only reports
// movements and buttons, through mouseEvent. Everything that draws beneath
// the pointer is bracketed by hidePointer / showPointer, which are mouseEvent
// calls too, so the busy guard keeps a driver event from cutting in.
#include "toolkit/pointer.h"

#include <cstdio>

#include "toolkit/screen.h"

int16_t mousex, mousey;
bool leftbutton, rightbutton;
bool prevleft, prevright;
int16_t pointershown;

namespace {

// ---- The built-in pointers ------------------------------------------------------

// 0 transparent, 9 COL_DARK, anything else that palette index.
constexpr uint8_t arrowimage[16 * 16] = {
    9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 0, 0, 0, 0,  //
    9, 2, 2, 2, 2, 2, 2, 2, 2, 2, 9, 0, 0, 0, 0, 0,  //
    9, 2, 2, 2, 2, 2, 2, 2, 2, 9, 0, 0, 0, 0, 0, 0,  //
    9, 2, 2, 2, 2, 2, 2, 2, 9, 0, 0, 0, 0, 0, 0, 0,  //
    9, 2, 2, 2, 2, 2, 2, 9, 0, 0, 0, 0, 0, 0, 0, 0,  //
    9, 2, 2, 2, 2, 2, 2, 9, 0, 0, 0, 0, 0, 0, 0, 0,  //
    9, 2, 2, 2, 2, 2, 2, 2, 9, 0, 0, 0, 0, 0, 0, 0,  //
    9, 2, 2, 2, 9, 2, 2, 2, 2, 9, 0, 0, 0, 0, 0, 0,  //
    9, 2, 2, 9, 0, 9, 2, 2, 2, 9, 0, 0, 0, 0, 0, 0,  //
    9, 2, 9, 0, 0, 0, 9, 2, 9, 0, 0, 0, 0, 0, 0, 0,  //
    9, 9, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0,  //
    9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
};

constexpr uint8_t textimage[5 * 15] = {
    9, 9, 0, 9, 9,  //
    0, 0, 9, 0, 0,  //
    0, 0, 9, 0, 0,  //
    0, 0, 9, 0, 0,  //
    0, 0, 9, 0, 0,  //
    0, 0, 9, 0, 0,  //
    0, 0, 9, 0, 0,  //
    0, 0, 9, 0, 0,  //
    0, 0, 9, 0, 0,  //
    0, 0, 9, 0, 0,  //
    0, 0, 9, 0, 0,  //
    0, 0, 9, 0, 0,  //
    0, 0, 9, 0, 0,  //
    0, 0, 9, 0, 0,  //
    9, 9, 0, 9, 9,  //
};

// The busy pointer: a 19 x 19 clock face. A sector of index 4 sweeps
// clockwise from the hand: frame k (1 to 8) covers the first k eighths of the
// turn, frame 8 + k (1 to 7) the last 8 - k eighths, frame 0 nothing.
constexpr int BUSY_SIZE = 19, BUSY_FRAMES = 16, BUSY_DELAY = 7;
using BusyImage = uint8_t[BUSY_SIZE * BUSY_SIZE];

// Clockwise angle from straight up in eighths of a turn, 0 <= a < 8, exact
// at the eight directions (a "diamond" angle: monotonic, no trigonometry).
constexpr double eighths(int dx, int dy) {
  const int u = dx, v = -dy;  // v points up
  double a = 0;
  if (u >= 0 && v > 0) a = double(u) / (u + v);
  else if (u > 0 && v <= 0) a = 1 + double(-v) / (u - v);
  else if (u <= 0 && v < 0) a = 2 + double(-u) / (-u - v);
  else if (u < 0 && v >= 0) a = 3 + double(v) / (v - u);
  return a * 2;
}

struct BusyImages {
  BusyImage frames[BUSY_FRAMES];
};

constexpr BusyImages makeBusyImages() {
  BusyImages images{};
  constexpr int c = BUSY_SIZE / 2;
  for (int k = 0; k < BUSY_FRAMES; k++) {
    for (int y = 0; y < BUSY_SIZE; y++) {
      for (int x = 0; x < BUSY_SIZE; x++) {
        const int dx = x - c, dy = y - c, d2 = dx * dx + dy * dy;
        uint8_t p = 0;
        if (d2 <= 90) p = 9;         // outline, radius about 9.5
        if (d2 <= 72) p = 2;         // inner ring
        if (d2 <= 56) {              // the face
          const double a = eighths(dx, dy);
          const bool swept = (dx != 0 || dy != 0) &&
                             ((k >= 1 && k <= 8 && a < k) || (k > 8 && a >= k - 8));
          p = swept || (k == 8) ? 4 : 0;
          if (dx == 0 && dy <= 0 && dy >= -6) p = 2;  // the hand
        }
        images.frames[k][y * BUSY_SIZE + x] = p;
      }
    }
  }
  return images;
}

constexpr BusyImages busyimages = makeBusyImages();

}  // namespace

const POINTER arrowpointer = {16, 16, 0, 0, 10000, arrowimage, nullptr};
const POINTER textpointer = {5, 15, 2, 7, 10000, textimage, nullptr};

const POINTER busypointer[16] = {
    {BUSY_SIZE, BUSY_SIZE, 0, 0, BUSY_DELAY, busyimages.frames[0], &busypointer[1]},
    {BUSY_SIZE, BUSY_SIZE, 0, 0, BUSY_DELAY, busyimages.frames[1], &busypointer[2]},
    {BUSY_SIZE, BUSY_SIZE, 0, 0, BUSY_DELAY, busyimages.frames[2], &busypointer[3]},
    {BUSY_SIZE, BUSY_SIZE, 0, 0, BUSY_DELAY, busyimages.frames[3], &busypointer[4]},
    {BUSY_SIZE, BUSY_SIZE, 0, 0, BUSY_DELAY, busyimages.frames[4], &busypointer[5]},
    {BUSY_SIZE, BUSY_SIZE, 0, 0, BUSY_DELAY, busyimages.frames[5], &busypointer[6]},
    {BUSY_SIZE, BUSY_SIZE, 0, 0, BUSY_DELAY, busyimages.frames[6], &busypointer[7]},
    {BUSY_SIZE, BUSY_SIZE, 0, 0, BUSY_DELAY, busyimages.frames[7], &busypointer[8]},
    {BUSY_SIZE, BUSY_SIZE, 0, 0, BUSY_DELAY, busyimages.frames[8], &busypointer[9]},
    {BUSY_SIZE, BUSY_SIZE, 0, 0, BUSY_DELAY, busyimages.frames[9], &busypointer[10]},
    {BUSY_SIZE, BUSY_SIZE, 0, 0, BUSY_DELAY, busyimages.frames[10], &busypointer[11]},
    {BUSY_SIZE, BUSY_SIZE, 0, 0, BUSY_DELAY, busyimages.frames[11], &busypointer[12]},
    {BUSY_SIZE, BUSY_SIZE, 0, 0, BUSY_DELAY, busyimages.frames[12], &busypointer[13]},
    {BUSY_SIZE, BUSY_SIZE, 0, 0, BUSY_DELAY, busyimages.frames[13], &busypointer[14]},
    {BUSY_SIZE, BUSY_SIZE, 0, 0, BUSY_DELAY, busyimages.frames[14], &busypointer[15]},
    {BUSY_SIZE, BUSY_SIZE, 0, 0, BUSY_DELAY, busyimages.frames[15], nullptr},
};

// ---- Pointer state ----------------------------------------------------------------------

namespace {

const POINTER* firstpointer = &arrowpointer;  // the animation's start
const POINTER* curpointer = &arrowpointer;    // the frame on screen
const POINTER* savedpointer = nullptr;        // under the busy or text pointer

bool installed = false;        // initMouse's handler is on the driver
bool busy = false;             // mouseEvent is running
bool backgroundsaved = false;  // the save area holds the pixels under the pointer
int16_t bgx = 0, bgy = 0;      // where the pointer was drawn (its top-left)
uint8_t background[1024];      // pointers up to 32 x 32

// The two diagnostics of unbalanced calls: text mode and the message, on
// every such call; the program carries on.
void diagnostic(const char* message) {
  vbeSetMode(3, false, true);
  pc::printf("%s", message);
  pc::flush();
}

// Walks the pixels of the current frame at (ox, oy) that lie on the screen, in
// the order the save area holds them.
template <class Visit>
void walkPointer(int16_t ox, int16_t oy, Visit visit) {
  const POINTER* p = curpointer;
  int n = 0;
  for (int row = 0; row < p->height; row++) {
    const int y = oy + row;
    if (y >= tr.Yres) break;
    if (y < 0) continue;
    for (int col = 0; col < p->width; col++) {
      const int x = ox + col;
      if (x >= tr.Xres) break;
      if (x < 0) continue;
      if (n >= int(sizeof background)) return;
      visit(pixelAddress(x, y), background[n++], p->image[row * p->width + col]);
    }
  }
}

void driverEvent(uint16_t condition, uint16_t, int16_t x, int16_t y) {
  mouseEvent(condition, x, y);
}

}  // namespace

void mouseSaveBackground() {
  if (backgroundsaved) diagnostic("mouseSaveBackground: Background already saved\n");
  bgx = int16_t(mousex - curpointer->hotx);
  bgy = int16_t(mousey - curpointer->hoty);
  backgroundsaved = true;
}

void mouseDrawPointer() {
  if (!backgroundsaved) diagnostic("mouseDrawPointer: Background not saved\n");
  walkPointer(bgx, bgy, [](uint8_t* pixel, uint8_t& save, uint8_t image) {
    save = *pixel;
    if (image != 0) *pixel = image == 9 ? COL_DARK : image;
  });
}

void mouseRestoreBackground() {
  if (!backgroundsaved) return;
  walkPointer(bgx, bgy, [](uint8_t* pixel, uint8_t& save, uint8_t) { *pixel = save; });
  backgroundsaved = false;
}

void mouseEvent(uint16_t conditions, int16_t x, int16_t y) {
  if (busy) return;  // lost: the main program is inside hidePointer / showPointer
  busy = true;
  if (conditions & 0x01) {
    mouseRestoreBackground();
    mousex = x;
    mousey = y;
    if (pointershown > 0) {
      mouseSaveBackground();
      mouseDrawPointer();
    }
  }
  if (conditions & 0x02) leftbutton = true;
  if (conditions & 0x04) leftbutton = false;
  if (conditions & 0x08) rightbutton = true;
  if (conditions & 0x10) rightbutton = false;
  if (conditions & 0x20) {
    if (--pointershown == 0) mouseRestoreBackground();
  }
  if (conditions & 0x40) {
    if (++pointershown == 1) {
      mouseSaveBackground();
      mouseDrawPointer();
    }
  }
  busy = false;
}

void pointerTick() {
  ++tr.ticks;
  // The frame change must not cut into a mouseEvent (it could come at a
  // delivery point inside one); the tick then leaves the frame for the next.
  if (busy) return;
  if (curpointer->delay == -1 || tr.ticks < curpointer->delay) return;
  if (pointershown > 0) mouseRestoreBackground();
  curpointer = curpointer->next ? curpointer->next : firstpointer;
  if (pointershown > 0) {
    mouseSaveBackground();
    mouseDrawPointer();
  }
  tr.ticks = 0;
}

const POINTER* currentPointer() { return curpointer; }

void hidePointer() { mouseEvent(0x20, 0, 0); }
void showPointer() { mouseEvent(0x40, 0, 0); }

void initMouse() {
  pc::mouseSetHandler(0x1F, driverEvent);
  installed = true;
  backgroundsaved = false;
  firstpointer = curpointer = &arrowpointer;
  savedpointer = nullptr;
  leftbutton = rightbutton = prevleft = prevright = false;
  pc::REGS r;
  r.eax = 0x0003;
  pc::int386(0x33, r);
  mousex = int16_t(r.ecx);
  mousey = int16_t(r.edx);
}

void shutMouse() {
  pc::mouseSetHandler(0, nullptr);
  installed = false;
}

bool mouseInstalled() { return installed; }

void setPointer(const POINTER* p) {
  mouseRestoreBackground();
  firstpointer = curpointer = p;
  // Called while the pointer is shown; a hidden pointer is not drawn, or it
  // would stand on the screen while hidden and trip the next showPointer.
  if (pointershown > 0) {
    mouseSaveBackground();
    mouseDrawPointer();
  }
  tr.ticks = 0;
}

void setBusyPointer() {
  if (tr.pointerflags & PTRF_BUSY) return;
  savedpointer = curpointer;
  setPointer(busypointer);
  tr.pointerflags |= PTRF_BUSY;
}

void clearBusyPointer() {
  if (!(tr.pointerflags & PTRF_BUSY)) return;
  setPointer(savedpointer);
  tr.pointerflags &= uint8_t(~PTRF_BUSY);
}

void setTextPointer() {
  if (tr.pointerflags & (PTRF_BUSY | PTRF_TEXT)) return;
  savedpointer = curpointer;
  setPointer(&textpointer);
  tr.pointerflags |= PTRF_TEXT;
}

void clearTextPointer() {
  if (!(tr.pointerflags & PTRF_TEXT) || (tr.pointerflags & PTRF_BUSY)) return;
  setPointer(savedpointer);
  tr.pointerflags &= uint8_t(~PTRF_TEXT);
}

void setMouseRange(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  pc::REGS r;
  r.eax = 0x0007;
  r.ecx = uint16_t(x1);
  r.edx = uint16_t(x2);
  pc::int386(0x33, r);
  r = {};
  r.eax = 0x0008;
  r.ecx = uint16_t(y1);
  r.edx = uint16_t(y2);
  pc::int386(0x33, r);
}

void resetMouseRange() { setMouseRange(0, 0, int16_t(tr.Xres - 1), int16_t(tr.Yres - 1)); }
