#include "game/render/lighting.h"

#include <cstring>

#include "game/fatal.h"
#include "game/render/images.h"
#include "game/render/osb.h"
#include "game/render/pixelrows.h"
#include "game/render/sheets.h"
#include "game/render/sprites.h"
#include "game/render/storm.h"
#include "game/settings.h"
#include "game/world/bomb.h"
#include "game/world/object.h"
#include "pc/pc.h"

LIGHTENTRY lightqueue[MAXLIGHTS];
int16_t nroflights = 0;
int32_t lightsdropped = 0;

namespace {

[[noreturn]] void lightFatal(const char* routine, const IMAGE* image, bool full) {
  setVideoMode(3);
  if (!full) {
    pc::printf("%s(): NULL image\n", routine);
  } else {
    pc::printf("%s(): Not enough space left in background-buffer.\n", routine);
    pc::printf("Need: %d, got: %ld\n", image->width * image->height, bgbufferLeft());
    pc::printf("Image: 0x%p\n", static_cast<const void*>(image));
    pc::printf("width: %d, height: %d\n", image->width, image->height);
  }
  shutDown();
  endProgram(1);
}

void orLight(const char* routine, IMAGE* image, int16_t x, int16_t y) {
  if (!image) lightFatal(routine, image, false);
  const int w = image->width, h = image->height;
  if (2L + long(w) * h > bgbufferLeft()) lightFatal(routine, image, true);
  ++drawcount;
  uint8_t* target = osb + y * osbwidth + x;  // the image's xoffset is not applied
  addRestoreInfo(target, w, h, "drawObject");
  const uint8_t* src = image->gfx;
  if (stormoverdarkrows && darkmode) {
    // fusebrat: a light takes a lighter colour of the pixel's own half.
    for (int row = 0; row < h; ++row, src += SHEET_WIDTH, target += osbwidth, bgptr += w) {
      std::memcpy(bgptr, target, size_t(w));
      for (int i = 0; i < w; ++i)
        if (src[i]) target[i] = STORM_lit(target[i]);
    }
    return;
  }
  // A row's background saved with the same load that ORs it.
  for (int row = 0; row < h; ++row, src += SHEET_WIDTH, target += osbwidth, bgptr += w)
    pixelrows::orRowSaving(target, src, w, bgptr);
}

// The live object behind a snapshot, when it is still the object the
// snapshot was taken of.
OBJECT* liveOf(const OBJECT* snapshot) {
  OBJECT* live = snapshot->source;
  return live && live->type == snapshot->type ? live : nullptr;
}

}  // namespace

void LIGHT_draw(IMAGE* image, int16_t x, int16_t y) {
  orLight("LIGHT_draw", image, x, y);
  drawWallsInFront(x, y, image->width, image->height);
}

void LIGHT_drawQuick(IMAGE* image, int16_t x, int16_t y) { orLight("LIGHT_drawQuick", image, x, y); }

void LIGHT_queue(IMAGE* image, int16_t x, int16_t y) {
  // The queue holds one frame's lights; with more than MAXLIGHTS in a frame
  // the extra ones are dropped (counted), never written past the queue.
  if (nroflights >= MAXLIGHTS) {
    ++lightsdropped;
    return;
  }
  lightqueue[nroflights++] = LIGHTENTRY{image, x, y};
}

void LIGHT_drawQueue() {
  for (int i = 0; i < nroflights; ++i) LIGHT_drawQuick(lightqueue[i].image, lightqueue[i].x, lightqueue[i].y);
}

int16_t handleObjectLightAnimation(OBJECT* obj) {
  const ANIM* f = obj->lightanim;
  if (!f) return 0;
  const int16_t delay = f->delay ? f->delay : obj->lightdelay;
  if (++obj->lightcount < delay) return 0;
  obj->lightcount = 0;
  if (f->flags & ANIMF_DELETEAFTEREND) {
    // No built-in light animation has it. A light cannot delete its object,
    // so the frame is taken as one without the flag; the game goes on in its
    // graphics mode, and the lines go to the console.
    pc::printf("handleObjectLightAnimation(): ANIMF_DELETEAFTEREND set in flags\n");
    pc::printf("obj: 0x%p\n", static_cast<void*>(obj));
    pc::printf("anim: 0x%p\n", static_cast<const void*>(f));
    pc::printf("anim->flags: 0x%.4x\n", unsigned(f->flags));
  }
  if ((f->flags & ANIMF_LAST) && !(f->flags & ANIMF_LOOP)) {
    obj->lightimage = nullptr;  // the light goes out; lightanim stays on f
    return 1;
  }
  obj->lightanim = f->next;
  obj->lightimage = f->next ? f->next->image : nullptr;
  return 1;
}

void drawBombLight(const OBJECT* snapshot) {
  OBJECT* bomb = liveOf(snapshot);
  if (!bomb || !bomb->data || bombData(bomb)->bombtype != BOMB_NORMAL) return;
  handleObjectLightAnimation(bomb);
  LIGHT_draw(bomb->lightimage, snapshot->x, snapshot->y);
}

void queueFlameLight(const OBJECT* snapshot) {
  OBJECT* flame = liveOf(snapshot);
  if (!flame) return;
  handleObjectLightAnimation(flame);
  switch (flame->lighttype) {
    case 1: LIGHT_queue(flame->lightimage, int16_t(snapshot->x - 3), snapshot->y); break;
    case 2: LIGHT_queue(flame->lightimage, snapshot->x, int16_t(snapshot->y - 3)); break;
    default: break;
  }
}
