// The engine's speed in one table: every figure beside its reference, both
// measured in this run on one core, with the ratio and the goal it is held
// to. Run by ./dev bench; the README's Performance section keeps the latest.
#include <sched.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/arena.h"
#include "bench/common/program.h"
#include "bench/common/timing.h"
#include "game/render/pixelrows.h"
#include "game/render/sprites.h"
#include "game/sound/sound.h"
#include "game/world/item.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/script.h"
#include "pc/soundcard.h"
#ifdef FUSEBRAT_XSESSION
#include "support/xsession/xsession.h"
#endif

namespace {

using namespace benchgame;
using benchtiming::clobber;
using benchtiming::formatNs;
using benchtiming::race;

// ---- The table --------------------------------------------------------------------

struct ROW {
  std::string what, figure, reference, ratio, goal;
  int met = -1;  // -1: no goal; 0 missed; 1 met
};
std::vector<ROW> rows;

std::string format(const char* f, double v) {
  char text[64];
  std::snprintf(text, sizeof text, f, v);
  return text;
}

// A ratio where less is better (a cost in units of the reference).
void costRow(const std::string& what, double figure, const std::string& refname, double reference,
             double most, bool percent = false) {
  ROW r;
  r.what = what;
  r.figure = formatNs(figure);
  r.reference = refname + " " + formatNs(reference);
  const double ratio = figure / reference;
  r.ratio = percent ? format("%+.0f %%", (ratio - 1) * 100) : format("%.2fx", ratio);
  if (most > 0) {
    r.goal = percent ? format("at most %+.0f %%", (most - 1) * 100) : format("at most %.1fx", most);
    r.met = ratio <= most ? 1 : 0;
  }
  rows.push_back(r);
}

// A speed-up over the reference (more is better).
void speedRow(const std::string& what, double figure, const std::string& refname, double reference,
              double least) {
  ROW r;
  r.what = what;
  r.figure = formatNs(figure);
  r.reference = refname + " " + formatNs(reference);
  const double ratio = reference / figure;
  r.ratio = format("%.2fx faster", ratio);
  if (least > 0) {
    r.goal = format("at least %.0fx faster", least);
    r.met = ratio >= least ? 1 : 0;
  }
  rows.push_back(r);
}

void textRow(const std::string& what, const std::string& figure, const std::string& reference,
             const std::string& ratio, const std::string& goal = "", int met = -1) {
  rows.push_back(ROW{what, figure, reference, ratio, goal, met});
}

void printTable() {
  size_t w[5] = {4, 6, 9, 5, 4};
  for (const ROW& r : rows) {
    w[0] = std::max(w[0], r.what.size());
    w[1] = std::max(w[1], r.figure.size());
    w[2] = std::max(w[2], r.reference.size());
    w[3] = std::max(w[3], r.ratio.size());
    w[4] = std::max(w[4], r.goal.size());
  }
  auto line = [&](const std::string& a, const std::string& b, const std::string& c, const std::string& d,
                  const std::string& e, const std::string& f) {
    std::printf("| %-*s | %*s | %-*s | %*s | %-*s | %-4s |\n", int(w[0]), a.c_str(), int(w[1]), b.c_str(), int(w[2]),
                c.c_str(), int(w[3]), d.c_str(), int(w[4]), e.c_str(), f.c_str());
  };
  line("what", "figure", "reference", "ratio", "goal", "met");
  std::printf("|%s|%s|%s|%s|%s|------|\n", std::string(w[0] + 2, '-').c_str(), std::string(w[1] + 2, '-').c_str(),
              std::string(w[2] + 2, '-').c_str(), std::string(w[3] + 2, '-').c_str(),
              std::string(w[4] + 2, '-').c_str());
  for (const ROW& r : rows) line(r.what, r.figure, r.reference, r.ratio, r.goal, r.met < 0 ? "" : r.met ? "yes" : "NO");
}

std::string machineLine() {
  std::string cpu = "unknown processor";
  std::ifstream info("/proc/cpuinfo");
  for (std::string line; std::getline(info, line);)
    if (line.rfind("model name", 0) == 0) {
      cpu = line.substr(line.find(':') + 2);
      break;
    }
  utsname u{};
  uname(&u);
  char text[512];
  std::snprintf(text, sizeof text, "%s, %ld cores, Linux %s, %s", cpu.c_str(), sysconf(_SC_NPROCESSORS_ONLN),
                u.release, __VERSION__);
  return text;
}

// ---- The picture copy, the yardstick of the picture's work -----------------------------

double pictureCopy() {
  makeScene(SCENE_START);
  return race({[] {
    std::memcpy(osbview, osb, OSB_PLANE);
    clobber();
  }})[0];
}

// ---- Draw ordering -----------------------------------------------------------------------

void sortRows() {
  static OBJECT* target[DRAWLISTSIZE];
  std::vector<OBJECT*> sorted;
  sorted.reserve(MAXOBJECTS);
  for (int n : {20, 200, 1000}) {
    makeSceneOf(n);
    auto radix = [] {
      RADIX_sort(objlist, target, highestobjnr + 1, 0);
      clobber();
    };
    auto stable = [&] {
      sorted.clear();
      for (int i = 0; i <= highestobjnr; ++i)
        if (objlist[i]) sorted.push_back(objlist[i]);
      std::stable_sort(sorted.begin(), sorted.end(), [](const OBJECT* a, const OBJECT* b) { return a->depth < b->depth; });
      clobber();
    };
    radix();
    stable();
    if (!std::equal(sorted.begin(), sorted.end(), target) || target[sorted.size()] != nullptr)
      std::fprintf(stderr, "speed table: RADIX_sort and std::stable_sort disagree at %d objects\n", n);
    const auto t = race({radix, stable});
    speedRow("RADIX_sort, " + std::to_string(nrofobjects) + " objects", t[0], "std::stable_sort", t[1],
             n == 1000 ? 3 : n == 200 ? 1 : 0);
  }
}

// ---- Selective updating ---------------------------------------------------------------------

// A snapshot drawn as drawObject draws it, but with no background saved:
// the sprites alone.
void drawUnsaved(const OBJECT* s) {
  const IMAGE* img = s->image;
  const uint8_t* src = img->gfx;
  if (s->type == OBJTYPE_BLOCK) {
    uint8_t* target = osb + s->y * osbwidth + s->x;
    uint8_t shade = 0;
    for (int row = 0; row < 12; ++row, src += SHEET_WIDTH, target += osbwidth) {
      pixelrows::blockRow<false>(target, src, greytable, shade, nullptr);
      if (darkmode && row > 12 - darkrows) shade = DARKBIT;
    }
    return;
  }
  const int w = img->width, h = img->height;
  uint8_t* target = osb + s->y * osbwidth + s->x + img->xoffset;
  if (img->type == IMGTYPE_SOLID) {
    for (int row = 0; row < h; ++row, src += SHEET_WIDTH, target += osbwidth) pixelrows::copyRow(target, src, 16);
  } else {
    const bool dark = darkmode && !(s->source && (s->source->flags & OBJF_NODARK));
    const int shadefrom = dark && h - darkrows > 0 ? h - darkrows : h;
    for (int row = 0; row < h; ++row, src += SHEET_WIDTH, target += osbwidth)
      pixelrows::maskRow(target, src, w, row >= shadefrom ? DARKBIT : 0);
  }
  drawWallsInFront(s->x, s->y, w, h);
}

void selectiveRows() {
  for (int n : {25, 1000}) {
    makeSceneOf(n);
    handOver();
    OBJECT** list = drawlist[showlist];
    const int count = showcount;
    auto selective = [&] {
      drawcount = 0;
      bgptr = bgbuffer;
      for (int i = 0; i < count; ++i)
        if (list[i] && list[i]->image) drawObject(list[i]);
      handleRestoreInfoList();
      clobber();
    };
    // The walls in front are redrawn outside the saves: after one frame the
    // scene is what every later frame leaves.
    selective();
    const std::vector<uint8_t> bare(osb, osb + OSB_PLANE);
    auto alone = [&] {
      for (int i = 0; i < count; ++i)
        if (list[i] && list[i]->image) drawUnsaved(list[i]);
      clobber();
    };
    auto full = [&] {
      std::memcpy(osb, bare.data(), OSB_PLANE);
      alone();
    };
    const auto t = race({selective, full, alone});
    std::memcpy(osb, bare.data(), OSB_PLANE);
    const std::string what = "selective frame, " + std::to_string(count) + " objects";
    costRow(what, t[0], "full redraw", t[1], 0);
    costRow(what, t[0], "sprites alone", t[2], n == 25 ? 1.10 : 0, true);
  }
}

// ---- The view ------------------------------------------------------------------------------------

void viewRows(double copy) {
  makeScene(SCENE_START);
  auto memcopy = [] {
    std::memcpy(osbview, osb, OSB_PLANE);
    clobber();
  };
  for (int width : {320, 640, 1280}) {
    zoomwidth = int16_t(width);
    zoomheight = int16_t(width * 200 / 320);
    uint32_t xstep, ystep, x0, y0;
    viewWindow(xstep, ystep, x0, y0);
    const auto t = race({[&] {
                           zoomBlit(osb, osbview, xstep, ystep, x0, y0);
                           clobber();
                         },
                         memcopy});
    costRow("zoomBlit at " + std::to_string(width), t[0], "memcpy 64000", t[1], width == 320 ? 1.5 : 4);
  }
  zoomwidth = 320;
  zoomheight = 200;
  const auto t = race({[] {
                         boozeBlit(osb, osbview);
                         clobber();
                       },
                       memcopy});
  costRow("boozeBlit", t[0], "memcpy 64000", t[1], 2);
  (void)copy;
}

// ---- The whole frame, headless ------------------------------------------------------------------------

// One frame as the game runs it, without the waits: the objects drawn, the
// picture to the screen, the tick at the retrace, then the view composed,
// the scene restored and the changed cells redrawn.
void wholeFrame() {
  drawcount = 0;
  nrofcellupdates = 0;
  bgptr = bgbuffer;
  if (drawlistvalid[showlist]) {
    OBJECT** list = drawlist[showlist];
    for (int i = 0; i < showcount; ++i)
      if (list[i] && list[i]->image) drawObject(list[i]);
  }
  frameready = 1;
  paletterequest = 1;
  std::memcpy(pc::vgaMemory(), showbuffer, size_t(OSB_PLANE));
  preRetraceTick();
  handleCloseup();
  composeView();
  handleRestoreInfoList();
  handleCellUpdates();
  clobber();
}

// Nanoseconds of a frame at a scene of `objects`: the best of many frames,
// each scene made afresh every few frames so that it stays what it was.
double frameNs(int objects) {
  double best = 1e300;
  const double until = benchtiming::nowNs() + 1.5e9;
  for (int rep = 0; rep < 400 && (rep < 20 || benchtiming::nowNs() < until); ++rep) {
    makeSceneOf(objects);
    // The tick's lists start empty: the first frames sort, hand over, draw.
    sortedcount = 0;
    drawlistvalid[0] = drawlistvalid[1] = 0;
    frameready = 1;
    for (int k = 0; k < 3; ++k) wholeFrame();
    for (int k = 0; k < 4; ++k) {
      const double start = benchtiming::nowNs();
      wholeFrame();
      best = std::min(best, benchtiming::nowNs() - start);
    }
    if (drawcount != 0) std::fprintf(stderr, "speed table: drawcount %d after a frame\n", drawcount);
  }
  return best;
}

void frameRows(double copy) {
  for (int n : {25, 1000}) {
    const double t = frameNs(n);
    const double most = n == 25 ? 10 : 60;
    ROW r;
    r.what = "headless frame, " + std::to_string(n) + " objects";
    r.figure = formatNs(t);
    r.reference = "picture copy " + formatNs(copy);
    r.ratio = format("%.1f copies", t / copy);
    r.goal = format("at most %.0f copies", most);
    r.met = t / copy <= most ? 1 : 0;
    rows.push_back(r);
  }
}

// ---- Whole programs ----------------------------------------------------------------------------------

// The bare machine: frames passed with the retrace polled, nothing drawn.
double bareMachineFps(uint64_t frames) {
  const double start = benchtiming::nowNs();
  for (uint64_t f = 0; f < frames; ++f) {
    while (pc::inp(0x3DA) & 8) pc::idle();
    while (!(pc::inp(0x3DA) & 8)) pc::idle();
  }
  return double(frames) / ((benchtiming::nowNs() - start) / 1e9);
}

void programRow() {
  constexpr uint64_t ESCAPE = 3000;
  const std::string script = benchprogram::tempPath("keys");
  std::ofstream(script) << benchprogram::walkAndBomb(ESCAPE);
  double best = 0;
  std::string error;
  for (int run = 0; run < 3 && error.empty(); ++run) {
    benchprogram::Game game;
    if (!game.start({}, {"FUSEBRAT_DISPLAY=headless", "FUSEBRAT_KEYS=" + script, "FUSEBRAT_MAX_FRAMES=6000"}, error))
      break;
    if (!game.wait(120, error)) break;
    best = std::max(best, double(ESCAPE) / game.wall);
  }
  std::remove(script.c_str());
  if (!error.empty()) {
    textRow("headless game, frames a second", "failed: " + error, "", "");
    return;
  }
  const double bare = bareMachineFps(ESCAPE);
  textRow("headless game, frames a second", format("%.0f/s", best), "bare machine " + format("%.0f/s", bare),
          format("%.0fx real time", best / benchprogram::MACHINE_FPS));
}

#ifdef FUSEBRAT_XSESSION
// CPU time of the game per displayed frame in a window on a private Xvfb,
// in play: measured between 2 and 8 seconds after the start, while one
// player walks and bombs. `presenter` is FUSEBRAT_PRESENTER's value.
double windowCpuPerFrame(const std::string& display, const std::string& presenter, std::string& error) {
  const std::string script = benchprogram::tempPath("keys");
  // Escape at frame 800 leaves the game; then the help viewer and the
  // credits wait for keys.
  std::ofstream(script) << benchprogram::walkAndBomb(800)
                        << "980 tap Enter\n1040 tap Enter\n1100 tap Enter\n";
  benchprogram::Game game;
  std::vector<std::string> env = {"DISPLAY=" + display, "FUSEBRAT_KEYS=" + script, "SDL_AUDIODRIVER=dummy"};
  if (!presenter.empty()) env.push_back("FUSEBRAT_PRESENTER=" + presenter);
  double result = -1;
  if (game.start({}, env, error)) {
    auto at = [&](double seconds) {
      while (game.elapsed() < seconds) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      return std::make_pair(game.elapsed(), game.cpuNow());
    };
    const auto [t0, c0] = at(2.0);
    const auto [t1, c1] = at(8.0);
    if (c0 >= 0 && c1 >= 0) result = (c1 - c0) / ((t1 - t0) * benchprogram::MACHINE_FPS);
    if (!game.wait(30, error)) result = -1;
  }
  std::remove(script.c_str());
  return result;
}

void windowRow() {
  const std::string missing = xsession::missingTools();
  if (!missing.empty()) {
    textRow("game in a window (Xvfb), CPU a frame", "skipped: " + missing + " missing", "", "");
    return;
  }
  xsession::XServer x;
  std::string error;
  if (!x.start(error)) {
    textRow("game in a window (Xvfb), CPU a frame", "skipped: " + error, "", "");
    return;
  }
  const double chosen = windowCpuPerFrame(x.display(), "", error);
  const double renderer = error.empty() ? windowCpuPerFrame(x.display(), "renderer", error) : -1;
  if (chosen < 0 || renderer < 0) {
    textRow("game in a window (Xvfb), CPU a frame", "failed: " + error, "", "");
    return;
  }
  ROW r;
  r.what = "game in a window (Xvfb), CPU a frame";
  r.figure = formatNs(chosen * 1e9);
  r.reference = "SDL renderer " + formatNs(renderer * 1e9);
  r.ratio = format("%.0f %% of a core", chosen * benchprogram::MACHINE_FPS * 100);
  r.goal = "at most 1.5 ms";
  r.met = chosen <= 1.5e-3 ? 1 : 0;
  rows.push_back(r);
}
#endif

// All the measuring on the core the table started on.
void stayOnOneCore() {
  const int cpu = sched_getcpu();
  if (cpu < 0) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  sched_setaffinity(0, sizeof set, &set);
}

}  // namespace

// ---- Sound ------------------------------------------------------------------------------

void noSpeaker(const int16_t*, size_t) {}

// A frame's sound: the game's mix of eight effects into the DMA blocks of a
// frame, and the machine's mix of the DSP and the FM chip for the speaker.
void soundRows(double copy) {
  pc::audio::setTap(noSpeaker);  // rendered as for a window or a WAV file
  SOUND_init();
  if (!soundpresent) {
    textRow("sound, a frame", "no sound card or sound file", "", "");
    return;
  }
  constexpr double FRAMECLOCKS = pc::TIMER_HZ / 70.086;
  constexpr int BLOCKS = 5;  // two frames' worth at 22222 Hz: 2.48 blocks a frame
  uint64_t clock = pc::machine::now();
  uint8_t block[SOUND_BLOCK];
  auto effects = [&] {
    for (int v = 0; v < MAXVOICES; ++v)
      if (!voices[v].data || voices[v].position + 2 * SOUND_BLOCK * BLOCKS > voices[v].length) {
        voices[v].data = nullptr;
        SOUND_play(v % 2 ? SFX_THUNDER : SFX_BIGEXPLOSION, 48);
      }
    for (int b = 0; b < BLOCKS; ++b) SOUND_mixBlock(block, SOUND_BLOCK);
    clobber();
  };
  auto speaker = [&] {
    clock += uint64_t(2 * FRAMECLOCKS);
    SOUND_musicTick();
    SOUND_musicTick();
    pc::audio::catchUp(clock);
    clobber();
  };
  const auto quiet = race({effects, speaker, [] {
                             std::memcpy(osbview, osb, OSB_PLANE);
                             clobber();
                           }});
  costRow("sound: 8 effects mixed, a frame", quiet[0] / 2, "memcpy 64000", quiet[2], 1.0);
  costRow("sound: DSP to the speaker, FM chip silent, a frame", quiet[1] / 2, "memcpy 64000", quiet[2], 1.0);
  SOUND_startMusic(TUNE_MATCH);
  for (int i = 0; i < 70; ++i) speaker();  // the tune's voices going
  const auto music = race({speaker, [] {
                             std::memcpy(osbview, osb, OSB_PLANE);
                             clobber();
                           }});
  costRow("sound: DSP and the FM chip playing a tune, a frame", music[0] / 2, "memcpy 64000", music[1], 1.0);
  SOUND_shutDown();
  pc::audio::setTap(nullptr);
  (void)copy;
}

int main(int argc, char** argv) {
  // Sections to run (sort, selective, view, frame, program, sound, window); all
  // when none is named.
  auto wanted = [&](const char* section) {
    if (argc < 2) return true;
    for (int i = 1; i < argc; ++i)
      if (std::strcmp(argv[i], section) == 0) return true;
    return false;
  };
  stayOnOneCore();
  if (!boot("speed table")) return 1;
  std::printf("Fuse-Brat speed table: %s\n", machineLine().c_str());
  std::printf("Each figure is the best of 25 batches of about 2 ms, taken in turn with its reference.\n\n");
  std::fflush(stdout);
  const double copy = pictureCopy();
  if (wanted("sort")) sortRows();
  if (wanted("selective")) selectiveRows();
  if (wanted("view")) viewRows(copy);
  if (wanted("frame")) frameRows(copy);
  if (wanted("program")) programRow();
  if (wanted("sound")) soundRows(copy);
#ifdef FUSEBRAT_XSESSION
  if (wanted("window")) windowRow();
#else
  if (wanted("window")) textRow("game in a window (Xvfb), CPU a frame", "not built (no X session helpers)", "", "");
#endif
  printTable();
  int missed = 0;
  for (const ROW& r : rows) missed += r.met == 0;
  std::printf("\n%d of the goals missed.\n", missed);
  return 0;
}
