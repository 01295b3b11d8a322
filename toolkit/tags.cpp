// Tags: a small box of text below a button, check box or radio button that
// the pointer has rested on for 100 event steps. Once one was shown, the
// next comes at once while the pointer stays on gadgets (tr.QuickTag).
#include "toolkit/tags.h"

#include <new>

#include "toolkit/fatal.h"
#include "toolkit/fonts.h"
#include "toolkit/pointer.h"
#include "toolkit/primitives.h"

TAG* hovertag;
TAG* showntag;

namespace {

constexpr int16_t TAGFONT = 1;
constexpr int16_t TAGDELAY = 100;  // event steps

int16_t tagbox[4];  // x1, y1, x2, y2 of the shown tag

}  // namespace

void placeTagBox(int16_t gx1, int16_t gy1, int16_t gy2, int textwidth, int16_t box[4]) {
  // Below the gadget, 8 pixels in from its left edge.
  int x1 = gx1 + 8, y1 = gy2 + 4;
  int x2 = gx1 + 12 + textwidth, y2 = gy2 + 18;
  const int w = x2 - x1, h = y2 - y1;
  // A box that would reach past the right edge is moved left until its right
  // edge is the screen's last column (but never past the left edge).
  if (x2 > tr.Xres - 1) {
    x2 = tr.Xres - 1;
    x1 = x2 - w;
    if (x1 < 0) x1 = 0;
  }
  // One that would reach past the bottom goes above the gadget instead, as
  // far above its top as it would have been below its bottom; where even that
  // does not fit, it sits on the screen's last rows.
  if (y2 > tr.Yres - 1) {
    y2 = gy1 - 4;
    y1 = y2 - h;
    if (y1 < 0) {
      y2 = tr.Yres - 1;
      y1 = y2 - h;
    }
  }
  box[0] = int16_t(x1), box[1] = int16_t(y1), box[2] = int16_t(x2), box[3] = int16_t(y2);
}

void handleTag(TAG* tag, int16_t x1, int16_t y1, int16_t /*x2*/, int16_t y2) {
  if (tag != showntag || leftbutton) {
    removeTag();
    if (leftbutton) tr.QuickTag = false;
  }
  if (!tag || leftbutton) {
    hovertag = nullptr;
    return;
  }
  if (tag != hovertag) {
    tag->count = 0;
  } else {
    if (tr.QuickTag && tag->count < TAGDELAY) tag->count = TAGDELAY;
    // The count stops past the delay: a pointer resting for hours must not
    // wrap it round to the delay again and show the tag a second time.
    const int16_t before = tag->count;
    if (before <= TAGDELAY) tag->count++;
    if (before == TAGDELAY) {
      tr.QuickTag = true;
      placeTagBox(x1, y1, y2, textWidth(TAGFONT, tag->text), tagbox);
      const size_t bytes = size_t(tagbox[2] - tagbox[0] + 1) * size_t(tagbox[3] - tagbox[1] + 1);
      tag->background = new (std::nothrow) uint8_t[bytes];
      if (!tag->background) toolkitFatal("handleTag: Out of memory.\n");
      {
        PointerHidden hidden;
        saveRect(tag->background, tagbox[0], tagbox[1], tagbox[2], tagbox[3]);
        fillRect(tagbox[0], tagbox[1], tagbox[2], tagbox[3], COL_SHADE);
        drawText(TAGFONT, tag->text, int16_t(tagbox[0] + 2), int16_t(tagbox[1] + 2), COL_LIGHT);
      }
      showntag = tag;
    }
  }
  hovertag = tag;
}

void removeTag() {
  if (!showntag) return;
  {
    PointerHidden hidden;
    restoreRect(showntag->background, tagbox[0], tagbox[1], tagbox[2], tagbox[3]);
  }
  delete[] showntag->background;
  showntag->background = nullptr;
  showntag = nullptr;
  hovertag = nullptr;
}
