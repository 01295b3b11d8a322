/*
 * Owns the scene plane, the two view planes and the buffer of saved backgrounds. Drawing code
 * records each rectangle through addRestoreInfo and copies its pixels behind the two magic bytes;
 * handleRestoreInfoList later walks the list backwards and puts the pixels back into the scene. On
 * the display side, showPicture remembers which plane the monitor reads, and freeViewPlane uses
 * that to hand out the other one. initOSB must run before either side is used.
 */
#include "game/render/osb.h"

#include <cstdlib>
#include <cstring>

#include "game/fatal.h"
#include "game/render/pixelrows.h"
#include "pc/pc.h"

uint8_t* osb = nullptr;
uint8_t* osbview = nullptr;
uint8_t* showbuffer = nullptr;

uint8_t* bgbuffer = nullptr;
uint8_t* bgptr = nullptr;
size_t bgbuffersize = 0;
RESTOREINFO restoreinfo[MAXRESTOREINFO];
int16_t restorenr = 0;
int16_t drawcount = 0;

bool plainviewplane = false;

namespace {
uint8_t* osbmemory = nullptr;
// The view's second plane (the first follows the scene in osbmemory), and
// the plane the monitor shows from, if any.
alignas(64) uint8_t secondviewplane[OSB_PLANE];
const uint8_t* onscreen = nullptr;

// The scene plane at osbmemory itself does not count, so a showbuffer aimed at osb is copied
// instead of shown in place.
bool isViewPlane(const uint8_t* p) { return p && (p == osbmemory + OSB_PLANE || p == secondviewplane); }
}  // namespace

uint8_t* freeViewPlane() {
  uint8_t* first = osbmemory + OSB_PLANE;
  // With nothing on screen from a plane, or with the second plane showing, the first is free.
  return !plainviewplane && onscreen == first ? secondviewplane : first;
}

void showPicture() {
  if (!plainviewplane && isViewPlane(showbuffer)) {
    pc::showPlane(showbuffer);
    onscreen = showbuffer;
    return;
  }
  // The scene itself (the direct view) changes while it is shown: a copy.
  pc::putPicture(showbuffer);
  onscreen = nullptr;
}

bool initOSB() {
  pc::puts("initOSB()");
  pc::flush();
  osbmemory = static_cast<uint8_t*>(pc::flatAlloc(size_t(OSB_PLANE) * 2));
  if (!osbmemory) {
    pc::puts(": Not enough memory\n");
    endProgram(1);
  }
  osb = osbmemory;
  osbview = osbmemory + OSB_PLANE;
  showbuffer = osbview;
  pc::printf(": located at 0x%p, size=%dx%dx2 (%d bytes)\n", static_cast<void*>(osbmemory), osbwidth,
             osbheight, OSB_PLANE * 2);
  pc::flush();
  return true;
}

void freeOSB() {
  // A picture on screen from the plane goes into video memory first.
  if (onscreen) (void)pc::vgaMemory();
  onscreen = nullptr;
  pc::flatFree(osbmemory);
  osbmemory = osb = osbview = showbuffer = nullptr;
}

bool allocBackgroundBuffer(size_t size) {
  pc::flatFree(bgbuffer);
  bgbuffer = static_cast<uint8_t*>(pc::flatAlloc(size));
  bgptr = bgbuffer;
  // After a failed allocation the size is 0, so bgbufferLeft gives 0 and orLight refuses to draw.
  bgbuffersize = bgbuffer ? size : 0;
  return bgbuffer != nullptr;
}

void freeBackgroundBuffer() {
  pc::flatFree(bgbuffer);
  bgbuffer = bgptr = nullptr;
  bgbuffersize = 0;
}

void restoreListFull(const char* routine) {
  fatalError("%s(): restorenr out of range.\nrestorenr: %d\n", routine, restorenr);
}

uint8_t* saveBackground(uint8_t* dest, uint8_t* block, int w, int h) {
  uint8_t* saved = bgptr;
  // addRestoreInfo writes at bgptr, so bgptr is lent to the caller's block and put back
  // afterwards. A 16 x 16 rectangle moves the returned position on by 2 + 256 = 258 bytes.
  bgptr = block;
  addRestoreInfo(dest, w, h, "saveBackground");
  uint8_t* out = bgptr;
  bgptr = saved;
  for (int row = 0; row < h; ++row, out += w) pixelrows::copyRow(out, dest + row * osbwidth, w);
  return out;
}

void handleRestoreInfoList() {
  // Where rectangles overlap, the later save holds pixels of the earlier drawing; going backwards
  // lets the oldest background land last.
  for (int n = restorenr - 1; n >= 0; --n) {
    const RESTOREINFO& info = restoreinfo[n];
    const uint8_t* p = info.gfx;
    if (p[0] != RESTORE_MAGIC0 || p[1] != RESTORE_MAGIC1)
      fatalError(
          "handleRestoreInfoList(): Bad magic\nrestorenr: %d\np (restoreinfo[%d].gfx): 0x%p\n"
          "p[0]: 0x%.2x\np[1]: 0x%.2x\n",
          n, n, static_cast<const void*>(p), p[0], p[1]);
    p += 2;
    uint8_t* dest = info.dest;
    const int w = info.width;
    if (w == 16) {
      // The common width of tiles, bombs, items and flames: one block a row.
      for (int row = 0; row < info.height; ++row, p += 16, dest += osbwidth)
        pixelrows::store<16>(dest, pixelrows::load<16>(p));
    } else if (w > 0) {
      for (int row = 0; row < info.height; ++row, p += w, dest += osbwidth) pixelrows::copyRow(dest, p, w);
    }
    // Every entry counts down, even one of zero width, so whoever adds an entry must have raised
    // drawcount.
    --drawcount;
  }
  // Only the list is emptied; bgptr stays where it is.
  restorenr = 0;
}
