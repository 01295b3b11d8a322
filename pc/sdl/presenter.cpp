/*
 * Scales a picture on the processor into the window's own surface and sends that surface to the
 * screen. draw() and drawIndexed() first copy the picture, so that redraw() can paint it again
 * when refresh() finds a surface of another size. A full paint sets `whole`; a partial one,
 * possible only in drawIndexed(), adds window rows to `spans`. present() reads both to choose what
 * to send, then resets them. PresentMeter, apart from this, averages the CPU time spent per
 * present.
 */
#include "pc/sdl/presenter.h"

#include "pc/picture.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace pc {

void scaleNearest(const uint32_t* src, int sw, int sh, int spitch, uint32_t* dst, int dw, int dh, int dpitch) {
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  std::vector<int> column(static_cast<size_t>(dw));
  // The column map is worked out once and used for each row. The 64-bit products keep x * sw from
  // overflowing. Rows map the same way: 200 rows shown on 480 give window rows 0 to 2 picture row
  // 0, and rows 3 and 4 picture row 1.
  for (int x = 0; x < dw; ++x) column[size_t(x)] = int(int64_t(x) * sw / dw);
  int lastrow = -1;
  const uint32_t* lastout = nullptr;
  for (int y = 0; y < dh; ++y) {
    uint32_t* out = dst + int64_t(y) * dpitch;
    const int row = int(int64_t(y) * sh / dh);
    if (row == lastrow) {
      std::memcpy(out, lastout, size_t(dw) * 4);
      continue;
    }
    const uint32_t* in = src + int64_t(row) * spitch;
    for (int x = 0; x < dw; ++x) out[x] = in[column[size_t(x)]];
    lastrow = row;
    lastout = out;
  }
}

bool SurfacePresenter::open(SDL_Window* w) {
  // The surface itself, not one that SDL backs with a renderer of its own.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Surface* s = SDL_GetWindowSurface(w);
  if (!s || s->format->BytesPerPixel != 4 || s->format->Rmask != 0x00FF0000 || s->format->Gmask != 0x0000FF00 ||
      s->format->Bmask != 0x000000FF)
    return false;
  window = w;
  // No surface has a size of -1, so the first redraw() paints the bars too.
  barsw = barsh = drawnw = drawnh = -1;
  whole = true;
  return true;
}

// The surface belongs to the SDL window, so only the kept picture and the drawing state are
// dropped here.
void SurfacePresenter::close() {
  window = nullptr;
  kept.clear();
  keptpixels.clear();
  indexed = false;
  spans.clear();
  whole = true;
}

SDL_Surface* SurfacePresenter::surface() {
  // A new one after every change of the window's size.
  return window ? SDL_GetWindowSurface(window) : nullptr;
}

void SurfacePresenter::draw(const uint32_t* picture, int w, int h, Scaling scaling) {
  kept.assign(picture, picture + size_t(w) * h);
  keptw = w, kepth = h;
  keptscaling = scaling;
  // Makes the next drawIndexed() ignore its `changed` flags, since the surface no longer shows an
  // indexed picture.
  indexed = false;
  redraw();
}

void SurfacePresenter::drawIndexed(const uint8_t* pixels, int pitch, const uint8_t* dac, int w, int h,
                                   const uint8_t* changed) {
  SDL_Surface* s = surface();
  // The flags count only against a surface that still shows the previous indexed picture at the
  // same size and scaling. Otherwise everything is drawn; without a surface redraw() paints
  // nothing, but the picture stays kept.
  if (!indexed || keptw != w || kepth != h || keptscaling != Scaling::sharp || !s || s->w != drawnw ||
      s->h != drawnh)
    changed = nullptr;
  keptpixels.resize(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    if (!changed || changed[y]) std::memcpy(keptpixels.data() + size_t(y) * w, pixels + size_t(y) * pitch, size_t(w));
  // Rows not flagged keep the colours they were painted with, so `changed` must be null once the
  // DAC differs.
  for (int i = 0; i < 256; ++i) keptcolours[i] = dacColour(dac[3 * i], dac[3 * i + 1], dac[3 * i + 2]);
  keptw = w, kepth = h;
  keptscaling = Scaling::sharp;
  indexed = true;
  kept.clear();
  if (!changed) {
    redraw();
    return;
  }
  if (!s || (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0)) return;
  const LetterBox box = pictureBox(keptscaling, s->w, s->h, keptw, kepth);
  const int pitchpx = s->pitch / 4;
  uint32_t* target = static_cast<uint32_t*>(s->pixels) + int64_t(box.y) * pitchpx + box.x;
  std::vector<std::pair<int, int>> made;
  sharp.scaleIndexed(keptpixels.data(), keptcolours, keptw, kepth, keptw, target, box.w, box.h, pitchpx, changed,
                     &made);
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  // `made` counts rows from the top of the box, `spans` from the top of the window: with box.y 10,
  // [24, 27) becomes [34, 37).
  for (const auto& [first, end] : made) spans.emplace_back(box.y + first, box.y + end);
}

void SurfacePresenter::refresh() {
  SDL_Surface* s = surface();
  if (s && (s->w != drawnw || s->h != drawnh)) redraw();
}

void SurfacePresenter::redraw() {
  SDL_Surface* s = surface();
  if (!s || (indexed ? keptpixels.empty() : kept.empty())) return;
  whole = true;
  drawnw = s->w, drawnh = s->h;
  const LetterBox box = pictureBox(keptscaling, s->w, s->h, keptw, kepth);
  if (box.w <= 0 || box.h <= 0) return;
  if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return;
  // SDL gives the pitch in bytes; open() accepted only 4-byte pixels.
  const int pitch = s->pitch / 4;
  uint32_t* pixels = static_cast<uint32_t*>(s->pixels);
  // The bars around the box are black; drawn again only when the box moves.
  if (s->w != barsw || s->h != barsh || box.x != barsbox.x || box.y != barsbox.y || box.w != barsbox.w ||
      box.h != barsbox.h) {
    for (int y = 0; y < s->h; ++y) {
      uint32_t* row = pixels + int64_t(y) * pitch;
      if (y < box.y || y >= box.y + box.h) {
        std::fill(row, row + s->w, 0xFF000000u);
      } else {
        std::fill(row, row + box.x, 0xFF000000u);
        std::fill(row + box.x + box.w, row + s->w, 0xFF000000u);
      }
    }
    // The scalers write only inside the box, so the bars last until the surface size or the box
    // changes.
    barsw = s->w, barsh = s->h, barsbox = box;
  }
  uint32_t* target = pixels + int64_t(box.y) * pitch + box.x;
  if (indexed)
    sharp.scaleIndexed(keptpixels.data(), keptcolours, keptw, kepth, keptw, target, box.w, box.h, pitch, nullptr,
                       nullptr);
  else if (keptscaling == Scaling::sharp)
    sharp.scale(kept.data(), keptw, kepth, keptw, target, box.w, box.h, pitch);
  else
    scaleNearest(kept.data(), keptw, kepth, keptw, target, box.w, box.h, pitch);
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
}

void SurfacePresenter::present() {
  if (!window) return;
  // Only the rows drawn, where that is known: the window system copies no more.
  SDL_Surface* s = whole ? nullptr : surface();
  if (s && !spans.empty()) {
    std::vector<SDL_Rect> rects;
    for (const auto& [first, end] : spans) {
      if (!rects.empty() && rects.back().y + rects.back().h >= first) {
        rects.back().h = std::max(rects.back().h, end - rects.back().y);
        continue;
      }
      rects.push_back(SDL_Rect{0, first, s->w, end - first});
    }
    SDL_UpdateWindowSurfaceRects(window, rects.data(), int(rects.size()));
  } else if (whole || !spans.empty()) {
    // Also taken when spans wait but no surface was returned. With no spans and `whole` false,
    // nothing is sent.
    SDL_UpdateWindowSurface(window);
  }
  spans.clear();
  whole = false;
}

double processCpuSeconds() {
  // CPU time leaves out time spent blocked, such as waiting for the vertical blank.
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void PresentMeter::presented() {
  // Presents 1 to 10 are dropped, 11 to 40 measured, later ones ignored. `spent` is cleared in
  // each case, so no cost carries over to the next present.
  if (++seen > SKIPPED && !done()) {
    total += spent;
    ++measured;
  }
  spent = 0;
}

}  // namespace pc
