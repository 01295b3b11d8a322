// The map gadget: the editor's own gadget kind, through the toolkit's custom
// hooks. While the pointer is over its area it frames the 32 x 32 cell under
// the pointer; the pixels under the frame are saved first, so the area comes
// back exactly when the frame moves on or goes.
#include "editor/mapgadget.h"

#include <new>

#include "toolkit/fatal.h"
#include "toolkit/pointer.h"
#include "toolkit/primitives.h"

namespace {

constexpr int16_t CELLMASK = ~int16_t(31);  // cells are 32 x 32 pixels
constexpr int MAPBUFFERSIZE = 256;          // a cell's frame needs 124 bytes

MAPGADGET* mapGadget(GADGET* g) { return g->type == GADGET_MAP ? static_cast<MAPGADGET*>(g) : nullptr; }

}  // namespace

void drawMapGadget(GADGET* g) {
  MAPGADGET* m = mapGadget(g);
  if (!m) return;
  delete[] m->buffer;  // a redraw without an erase between must not leak it
  m->buffer = new (std::nothrow) uint8_t[MAPBUFFERSIZE];
  if (!m->buffer) toolkitFatal("drawMapGadget(): Out of memory.\n");
  m->cursorx1 = m->cursory1 = m->cursorx2 = m->cursory2 = -1;
}

void eraseMapGadget(GADGET* g) {
  MAPGADGET* m = mapGadget(g);
  if (!m) return;
  delete[] m->buffer;
  m->buffer = nullptr;
}

void handleMapGadget(GADGET* g) {
  MAPGADGET* m = mapGadget(g);
  if (!m || !m->buffer) return;
  const int16_t mx = mousex, my = mousey;
  if (mx >= m->x1 && mx <= m->x2 && my >= m->y1 && my <= m->y2) {
    PointerHidden hidden;
    const int16_t cx = int16_t(m->x1 + (int16_t(mx - m->x1) & CELLMASK));
    const int16_t cy = int16_t(m->y1 + (int16_t(my - m->y1) & CELLMASK));
    const int16_t cx2 = int16_t(cx + 31), cy2 = int16_t(cy + 31);
    if (cx != m->cursorx1 || cy != m->cursory1 || cx2 != m->cursorx2 || cy2 != m->cursory2) {
      if (m->cursorx1 != -1) restoreFrame(m->buffer, m->cursorx1, m->cursory1, m->cursorx2, m->cursory2);
      m->cursorx1 = cx, m->cursory1 = cy, m->cursorx2 = cx2, m->cursory2 = cy2;
      saveFrame(m->buffer, cx, cy, cx2, cy2);
      drawRect(cx, cy, cx2, cy2, COL_LIGHT);
    }
  } else if (m->cursorx1 != -1) {
    {
      PointerHidden hidden;
      restoreFrame(m->buffer, m->cursorx1, m->cursory1, m->cursorx2, m->cursory2);
    }
    m->cursorx1 = -1;
  }
}
