// The off-screen buffer (the scene and the composed view) and selective
// updating: every rectangle an object or light covers is saved before it is
// drawn and put back, newest first, once the frame's picture is composed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/render/sheetlayout.h"
#include "game/world/object.h"

constexpr int osbwidth = 320;
constexpr int osbheight = 200;
constexpr int OSB_PLANE = osbwidth * osbheight;

constexpr uint8_t RESTORE_MAGIC0 = 0x21;
constexpr uint8_t RESTORE_MAGIC1 = 0x35;

// Every entry of a handed-over draw list (at most one per object) saves one
// rectangle, and with lights on a bomb or a flame saves one more for its
// light: no frame can save more than two rectangles per object.
constexpr int MAXRESTOREINFO = 2 * MAXOBJECTS;

namespace osbdetail {
constexpr long largestArea(bool lightsonly) {
  long most = 0;
  for (const sheetlayout::IMAGELAYOUT& l : sheetlayout::imagelayouts) {
    bool light = false;
    for (int16_t i : sheetlayout::lightimageindices) light = light || i == l.index;
    if (lightsonly && !light) continue;
    long area = long(l.width) * l.height;
    if (area > most) most = area;
  }
  return most;
}
}  // namespace osbdetail

// The background buffer holds the largest frame the game can draw: every
// object with the largest image, and a light of the largest light image for
// each of them, each block with its two magic bytes. Never less than the
// 640000 bytes the game was laid out with.
constexpr long BGBUFFER_LEAST = 640000;
constexpr long BGBUFFER_BOUND = MAXOBJECTS * (2 + osbdetail::largestArea(false)) +
                                MAXOBJECTS * (2 + osbdetail::largestArea(true));
constexpr size_t BGBUFFERSIZE = size_t(BGBUFFER_BOUND > BGBUFFER_LEAST ? BGBUFFER_BOUND : BGBUFFER_LEAST);

struct RESTOREINFO {
  uint8_t* gfx;   // the saved block in bgbuffer, at its first magic byte
  uint8_t* dest;  // top left pixel of the rectangle in osb
  int16_t width;
  int16_t height;
};

extern uint8_t* osb;         // the scene
extern uint8_t* osbview;     // the composed view and its overlays
extern uint8_t* showbuffer;  // the plane copied to the screen

// The composed view takes turns between two planes: the monitor shows the
// last picture straight from its plane (pc::showPlane) while the next is
// composed into the other, so no copy of it goes to video memory.
// Where the view plane picked for the next picture lies: not on screen.
uint8_t* freeViewPlane();
// The picture in showbuffer to the screen at 0xA0000.
void showPicture();
// For tests: the plain way, one view plane and the picture copied to video
// memory every frame; set before initOSB.
extern bool plainviewplane;

extern uint8_t* bgbuffer;
extern uint8_t* bgptr;       // next free byte of bgbuffer
extern size_t bgbuffersize;
extern RESTOREINFO restoreinfo[MAXRESTOREINFO];
extern int16_t restorenr;
extern int16_t drawcount;    // rectangles saved and not yet restored

// Start-up step: the 320 x 200 x 2 buffer, cleared.
bool initOSB();
void freeOSB();

// The background buffer, allocated by initObjects; false when out of memory.
bool allocBackgroundBuffer(size_t size);
void freeBackgroundBuffer();

// Bytes left between bgptr and the end of bgbuffer.
inline long bgbufferLeft() { return long(bgbuffer + bgbuffersize - bgptr); }

// Records (dest, w, h) with the block at bgptr and writes the magic bytes;
// the caller then saves the pixels. `routine` names the caller in the
// message when the list is full.
[[noreturn]] void restoreListFull(const char* routine);
inline RESTOREINFO* addRestoreInfo(uint8_t* dest, int w, int h, const char* routine = "drawObject") {
  if (restorenr >= MAXRESTOREINFO) restoreListFull(routine);
  RESTOREINFO* info = &restoreinfo[restorenr++];
  info->gfx = bgptr;
  info->dest = dest;
  info->width = int16_t(w);
  info->height = int16_t(h);
  bgptr[0] = RESTORE_MAGIC0;
  bgptr[1] = RESTORE_MAGIC1;
  bgptr += 2;
  return info;
}

// Records and saves a w x h rectangle of osb at dest into block; returns the
// block's new free position. Does not count drawcount.
uint8_t* saveBackground(uint8_t* dest, uint8_t* block, int w, int h);

// The restore pass.
void handleRestoreInfoList();
