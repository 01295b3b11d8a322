// The window's picture without a renderer: scaled on the processor straight
// into the window's own surface, which the window system shows as it is.
// Where SDL's renderer runs on a software rasteriser (no GPU), that
// rasteriser scales the picture up and redraws the whole window every frame
// on many threads; this costs a small part of that. The presentation is
// chosen by what a present costs (PresentMeter).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "pc/backend.h"
#include "pc/sdl/letterbox.h"
#include "pc/sdl/scaler.h"

namespace pc {

// Seconds of CPU time the process has used, all threads.
double processCpuSeconds();

// Nearest-neighbour scaling of a sw x sh picture (`spitch` pixels a row) to
// dw x dh pixels at `dst` (`dpitch` pixels a row): output pixel (x, y) is
// picture pixel (x sw / dw, y sh / dh), the one pictureAt names. Rows
// that repeat the row above are copied.
void scaleNearest(const uint32_t* src, int sw, int sh, int spitch, uint32_t* dst, int dw, int dh, int dpitch);

class SurfacePresenter {
 public:
  // Takes the window's surface (the window must have no renderer). False,
  // and nothing taken, when it is not 32-bit XRGB.
  bool open(SDL_Window* window);
  bool active() const { return window != nullptr; }
  void close();

  // The picture (w x h, 0xAARRGGBB, w pixels a row) into the surface, in the
  // box `scaling` gives, black around it. Kept for redraw().
  void draw(const uint32_t* picture, int w, int h, Scaling scaling);
  // A graphics picture (w x h bytes, `pitch` a row) shown through `dac`,
  // scaled sharp from its own pixels. With `changed` (a flag a row: the rows
  // that differ from the picture drawn last, which was drawn this way
  // through the same DAC), only the window rows that show them are drawn,
  // and only they are presented.
  void drawIndexed(const uint8_t* pixels, int pitch, const uint8_t* dac, int w, int h, const uint8_t* changed);
  // The kept picture again, when the window's surface is no longer the one
  // it was drawn into (the window changed size).
  void refresh();
  // The surface to the screen: the rows drawn since the last present, or
  // all of it after exposed() or a redraw.
  void present();
  // The window system lost the window's picture (shown, uncovered, resized):
  // the next present sends all of it.
  void exposed() { whole = true; }

 private:
  SDL_Surface* surface();
  void redraw();

  SDL_Window* window = nullptr;
  std::vector<uint32_t> kept;
  // drawIndexed's picture: its pixels and colours, kept instead of `kept`.
  bool indexed = false;
  std::vector<uint8_t> keptpixels;
  uint32_t keptcolours[256] = {};
  // The window rows drawn since the last present; `whole`: all of the window.
  std::vector<std::pair<int, int>> spans;
  bool whole = true;
  int keptw = 0, kepth = 0;
  Scaling keptscaling = Scaling::sharp;
  SharpScaler sharp;
  int barsw = -1, barsh = -1;  // the surface size the black bars were drawn for
  LetterBox barsbox;
  int drawnw = -1, drawnh = -1;  // the surface size the picture was drawn for
};

// CPU time of the whole process (a software rasteriser's threads as well)
// that drawing and presenting the pictures take, per present, over a number
// of presents after the first few.
class PresentMeter {
 public:
  void begin() { started = processCpuSeconds(); }
  void end() { spent += processCpuSeconds() - started; }
  // One picture presented; what was spent since the last one counts for it.
  void presented();
  bool done() const { return measured >= MEASURED; }
  double perPresent() const { return measured ? total / measured : 0; }  // seconds

 private:
  static constexpr int SKIPPED = 10, MEASURED = 30;
  int seen = 0, measured = 0;
  double started = 0, spent = 0, total = 0;
};


}  // namespace pc
