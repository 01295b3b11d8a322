#include "game/render/view.h"

#include <algorithm>

#include "game/platform/keyboard.h"
#include "game/render/images.h"
#include "game/render/osb.h"
#include "game/world/object.h"
#include "game/world/player.h"

int16_t viewmode = VIEW_ZOOM;
int16_t zoomwidth = 320;
int16_t zoomheight = 200;
int16_t zoomspeed = 0;
int16_t zoomtarget = 0;
bool (*viewplayers)(int& left, int& top, int& right, int& bottom) = nullptr;

// A variable added above gets its start value here too.
void VIEW_reset() {
  viewmode = VIEW_ZOOM;
  zoomwidth = 320;
  zoomheight = 200;
  zoomspeed = 0;
  zoomtarget = 0;
  for (uint16_t& phase : boozephase) phase = 0;
}

namespace {
// The zoom keys.
constexpr uint8_t KEY_MINUS = 0x0C;
constexpr uint8_t KEY_EQUALS = 0x0D;
constexpr uint8_t KEY_LEFTSHIFT = 0x2A;
constexpr uint8_t KEY_RIGHTSHIFT = 0x36;

constexpr int64_t ONE = 65536;  // 1.0 in 16.16

// The zoom grows no further than its 16-bit field holds; past it the width
// would wrap round to a negative one and the view snap back to the whole scene.
int16_t limitedWidth(int width) { return int16_t(std::min(width, int(MAXZOOMWIDTH))); }
}  // namespace

namespace {
// Scene pixels kept around the players' box.
constexpr int VIEWMARGIN = 24;

// The widest zoom that still shows the box with its margin, or the largest.
int widthShowing(int left, int top, int right, int bottom) {
  const int w = right - left + 2 * VIEWMARGIN, h = bottom - top + 2 * VIEWMARGIN;
  int limit = MAXZOOMWIDTH;
  if (w > 0) limit = std::min(limit, 320 * 320 / w);
  if (h > 0) limit = std::min(limit, 320 * 200 / h);
  return std::max(limit, 320);
}
}  // namespace

void viewCentre(int& cx, int& cy) {
  int left, top, right, bottom;
  if (viewplayers && viewplayers(left, top, right, bottom)) {
    cx = (left + right) / 2;
    cy = (top + bottom) / 2;
    return;
  }
  // The middle of player 1's current image, read from the live object; the
  // scene's middle while there is no player or no image.
  if (player1 && player1->image) {
    cx = player1->x + player1->image->width / 2;
    cy = player1->y + player1->image->height / 2;
    return;
  }
  cx = osbwidth / 2;
  cy = osbheight / 2;
}

void viewWindow(uint32_t& xstep, uint32_t& ystep, uint32_t& x0, uint32_t& y0) {
  xstep = uint32_t(320 * ONE) / uint32_t(zoomwidth);
  ystep = uint32_t(200 * ONE) / uint32_t(zoomheight);
  int cx, cy;
  viewCentre(cx, cy);
  int64_t x = cx * ONE - 160 * int64_t(xstep);
  int64_t y = cy * ONE - 100 * int64_t(ystep);
  // The window stays inside the scene.
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  if (x + 320 * int64_t(xstep) > 320 * ONE) x = 320 * ONE - 320 * int64_t(xstep);
  if (y + 200 * int64_t(ystep) > 200 * ONE) y = 200 * ONE - 200 * int64_t(ystep);
  x0 = uint32_t(x);
  y0 = uint32_t(y);
}

void composeView() {
  uint32_t xstep, ystep, x0, y0;
  viewWindow(xstep, ystep, x0, y0);
  osbview = freeViewPlane();

  switch (viewmode) {
    case VIEW_ZOOM:
      zoomBlit(osb, osbview, xstep, ystep, x0, y0);
      showbuffer = osbview;
      break;
    case VIEW_BOOZE:
      boozeBlit(osb, osbview);
      showbuffer = osbview;
      break;
    case VIEW_DIRECT:
      showbuffer = osb;
      break;
    default:
      break;
  }

  // The automatic zoom stops where its last step took it, not at the target.
  if (zoomspeed != 0) {
    zoomwidth = limitedWidth(zoomwidth + zoomspeed);
    if ((zoomspeed > 0 && zoomwidth >= zoomtarget) || (zoomspeed < 0 && zoomwidth <= zoomtarget))
      zoomspeed = 0;
  }

  const int step = KEY_isDown(KEY_LEFTSHIFT) || KEY_isDown(KEY_RIGHTSHIFT) ? 10 : 2;
  int width = zoomwidth;
  if (KEY_isDown(KEY_EQUALS)) width += step;
  if (KEY_isDown(KEY_MINUS)) width -= step;

  zoomwidth = limitedWidth(std::max(width, 320));
  // Several players at one machine: none of them zoomed out of sight.
  int left, top, right, bottom;
  if (viewplayers && viewplayers(left, top, right, bottom))
    zoomwidth = int16_t(std::min<int>(zoomwidth, widthShowing(left, top, right, bottom)));
  zoomheight = int16_t(zoomwidth * 200 / 320);
}
