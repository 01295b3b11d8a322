// The image table, filled from the sheet layout that the art is drawn to.
#include "game/render/images.h"

#include "game/fatal.h"
#include "game/render/osb.h"
#include "game/render/sheetlayout.h"
#include "game/render/sheets.h"
#include "game/world/item.h"
#include "game/world/object.h"
#include "pc/pc.h"

IMAGE images[MAXIMAGES];

namespace {

void fillImages() {
  // Entries that the layout does not list keep a null gfx, which marks them as having no picture.
  for (IMAGE& img : images)
    img = IMAGE{nullptr, IMGTYPE_MASKED, 0, sheetlayout::NOTGIVEN, 0, 0, sheetlayout::NOTGIVEN, 0};

  for (const sheetlayout::IMAGELAYOUT& l : sheetlayout::imagelayouts) {
    IMAGE& img = images[l.index];
    // The address is fixed here, so the sheets must already be in place. A rectangle at x 16, y 2
    // starts 2 * 320 + 16 = 656 bytes into its sheet.
    img.gfx = sheetOf(l.sheet) + l.y * SHEET_WIDTH + l.x;
    img.width = l.width;
    img.height = l.height;
    img.type = l.type == sheetlayout::SOLID ? IMGTYPE_SOLID : IMGTYPE_MASKED;
    img.footwidth = l.footwidth;
    img.footleft = l.footleft;
    if (l.footright != sheetlayout::NOTGIVEN) img.footright = l.footright;
  }

  // Runs after the layout pass because the defaults need the final width: without a given left
  // edge, the footprint spans the whole image.
  for (IMAGE& img : images) {
    if (img.footwidth == sheetlayout::NOTGIVEN) img.footwidth = img.width;
    if (img.footleft == sheetlayout::NOTGIVEN) {
      img.footleft = 0;
      img.footright = img.width;
    }
  }
}

}  // namespace

bool initObjects() {
  pc::puts("initObjects()");
  pc::flush();
  // Has to precede addStartingItems, whose objects go into this table.
  resetObjectTable();
  if (!allocBackgroundBuffer(BGBUFFERSIZE)) {
    pc::puts(": Not enough memory for background-buffer\n");
    shutDown();
    endProgram(1);
  }
  fillImages();
  addStartingItems();
  pc::printf(": %d objects initialized\n", nrofobjects);
  pc::flush();
  return true;
}
