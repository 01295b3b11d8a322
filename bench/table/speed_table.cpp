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
#include <tuple>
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
#ifdef FUSEBRAT_X11
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#endif

namespace {

using namespace benchgame;
using benchtiming::clobber;
using benchtiming::formatNs;
using benchtiming::race;

// ---- The table --------------------------------------------------------------------

struct ROW {
  // The cells hold finished text, so the printing step only has to pad them; what the row helpers
  // leave unset prints as an empty cell.
  std::string what, figure, reference, ratio, goal;
  int met = -1;  // -1: no goal; 0 missed; 1 met
};
// Filled in measuring order and printed once at the end of the run, because the column widths
// depend on the longest cell of the whole table.
std::vector<ROW> rows;

// The format must take exactly one double and write a percent sign as %%. Text beyond 63
// characters is cut off.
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
  // Both are nanoseconds a call: 120 us against a reference of 100 us gives 1.20x, or +20 % in the
  // percent form.
  const double ratio = figure / reference;
  r.ratio = percent ? format("%+.0f %%", (ratio - 1) * 100) : format("%.2fx", ratio);
  // A limit of 0 means the row only informs: its goal stays empty and met stays -1, which keeps it
  // out of the count of missed goals.
  if (most > 0) {
    r.goal = percent ? format("at most %+.0f %%", (most - 1) * 100) : format("at most %.1fx", most);
    // The unrounded ratio decides, so 1.504 is shown as 1.50x and still misses a limit of 1.5.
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
  // Turned round from costRow, so that larger is better: 30 us against a reference of 90 us is
  // 3.00x faster.
  const double ratio = reference / figure;
  r.ratio = format("%.2fx faster", ratio);
  if (least > 0) {
    // Printed without decimals, so the goals given here should be whole numbers.
    r.goal = format("at least %.0fx faster", least);
    r.met = ratio >= least ? 1 : 0;
  }
  rows.push_back(r);
}

// For results that are not a pair of times, and for sections that were skipped or failed; the
// default met of -1 leaves such rows out of the goals.
void textRow(const std::string& what, const std::string& figure, const std::string& reference,
             const std::string& ratio, const std::string& goal = "", int met = -1) {
  rows.push_back(ROW{what, figure, reference, ratio, goal, met});
}

void printTable() {
  // The starting widths are the lengths of the five headings, so a column never gets narrower than
  // its own title.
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
    // Figure and ratio are set to the right, the other columns to the left. The casts matter: a *
    // width in printf takes an int, not a size_t.
    std::printf("| %-*s | %*s | %-*s | %*s | %-*s | %-4s |\n", int(w[0]), a.c_str(), int(w[1]), b.c_str(), int(w[2]),
                c.c_str(), int(w[3]), d.c_str(), int(w[4]), e.c_str(), f.c_str());
  };
  line("what", "figure", "reference", "ratio", "goal", "met");
  // Two dashes more than the width cover the blank on either side of a cell; the last column is
  // fixed at 4, hence its six dashes.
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
      // Skips the colon and the blank after it. The first entry is enough, since the file repeats
      // the line for further processors.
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
  // A race with a single contender, used for its best-of-batches timing. The result is the unit in
  // which the whole frame is later expressed.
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
  for (int n : {20, 200, 1000, -40}) {
    // -40: 40 objects left among 1000 numbers, as play leaves the table.
    makeSceneOf(n < 0 ? MAXOBJECTS : n);
    if (n < 0) {
      for (int i = 0; i < highestobjnr; ++i)
        if (objlist[i] && i % (MAXOBJECTS / -n) != 0) removeObjectFromList(objlist[i]);
      handleObjectRemoveList();
    }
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
    speedRow("RADIX_sort, " + std::to_string(nrofobjects) + " objects" +
                 (n < 0 ? " among " + std::to_string(highestobjnr + 1) + " numbers" : ""),
             t[0], "std::stable_sort", t[1], n == 1000 ? 3 : n == 200 ? 1 : 0);
  }
}

// ---- Selective updating ---------------------------------------------------------------------

// A snapshot drawn as drawObject draws it, but with no background saved:
// the sprites alone.
void drawUnsaved(const OBJECT* s) {
  // The image is used unchecked, so callers have to pass over snapshots that have none.
  const IMAGE* img = s->image;
  const uint8_t* src = img->gfx;
  if (s->type == OBJTYPE_BLOCK) {
    uint8_t* target = osb + s->y * osbwidth + s->x;
    uint8_t shade = 0;
    for (int row = 0; row < 12; ++row, src += SHEET_WIDTH, target += osbwidth) {
      pixelrows::blockRow<false>(target, src, greytable, shade, nullptr);
      // Set after the row is drawn, so it takes effect one row later: with darkrows at 6, row 7
      // switches it on and rows 8 to 11 come out dark.
      if (darkmode && row > 12 - darkrows) shade = DARKBIT;
    }
    return;
  }
  const int w = img->width, h = img->height;
  uint8_t* target = osb + s->y * osbwidth + s->x + img->xoffset;
  if (img->type == IMGTYPE_SOLID) {
    for (int row = 0; row < h; ++row, src += SHEET_WIDTH, target += osbwidth) pixelrows::copyRow(target, src, 16);
  } else {
    // A snapshot without a source has no flag to consult and is darkened like the rest whenever
    // darkmode is on.
    const bool dark = darkmode && !(s->source && (s->source->flags & OBJF_NODARK));
    // An image of 20 rows with darkrows at 6 is shaded from row 14 on. One of 6 rows or fewer gets
    // shadefrom = h, which no row reaches, so it stays unshaded.
    const int shadefrom = dark && h - darkrows > 0 ? h - darkrows : h;
    for (int row = 0; row < h; ++row, src += SHEET_WIDTH, target += osbwidth)
      pixelrows::maskRow(target, src, w, row >= shadefrom ? DARKBIT : 0);
  }
  // Comes after the sprite, since these walls have to cover it.
  drawWallsInFront(s->x, s->y, w, h);
}

void selectiveRows() {
  for (int n : {25, 1000}) {
    makeSceneOf(n);
    // Sorts the scene into the list that becomes drawlist[showlist], so the list and count may be
    // read only after it. No tick runs below, so the contenders share the same snapshots.
    handOver();
    OBJECT** list = drawlist[showlist];
    const int count = showcount;
    auto selective = [&] {
      // The save area is used from its beginning again for every frame; without this reset the
      // saves of repeated calls would pile up.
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
    // Puts the whole scene back before drawing, the plain alternative to saving and restoring only
    // what the sprites cover.
    auto full = [&] {
      std::memcpy(osb, bare.data(), OSB_PLANE);
      alone();
    };
    const auto t = race({selective, full, alone});
    // The last contender leaves its sprites standing in the scene; this copy takes them out again.
    std::memcpy(osb, bare.data(), OSB_PLANE);
    const std::string what = "selective frame, " + std::to_string(count) + " objects";
    costRow(what, t[0], "full redraw", t[1], 0);
    // At 25 objects, saving and restoring may add a tenth to the bare drawing: 11 us against 10 us
    // reads +10 %.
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
    // Takes the zoom from the globals just set, so it has to follow them. It stays outside the
    // timing, which covers the blit alone.
    viewWindow(xstep, ystep, x0, y0);
    const auto t = race({[&] {
                           zoomBlit(osb, osbview, xstep, ystep, x0, y0);
                           clobber();
                         },
                         memcopy});
    costRow("zoomBlit at " + std::to_string(width), t[0], "memcpy 64000", t[1], width == 320 ? 1.5 : 4);
  }
  // These globals outlast the function, and sections run later would otherwise start with the last
  // zoom tried.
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
  showPicture();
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
  // At least 20 scenes and at most 400, stopping in between once 1.5 seconds are used up.
  for (int rep = 0; rep < 400 && (rep < 20 || benchtiming::nowNs() < until); ++rep) {
    makeSceneOf(objects);
    // The tick's lists start empty: the first frames sort, hand over, draw.
    sortedcount = 0;
    drawlistvalid[0] = drawlistvalid[1] = 0;
    frameready = 1;
    for (int k = 0; k < 3; ++k) wholeFrame();
    // Four timed frames follow three untimed ones, so a scene lives for only seven ticks, and the
    // minimum is taken over 80 to 1600 frames.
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
    r.goal = format("at most %g copies", most);
    r.met = t / copy <= most ? 1 : 0;
    rows.push_back(r);
  }
}

// ---- Whole programs ----------------------------------------------------------------------------------

// The bare machine: frames passed with the retrace polled, nothing drawn.
double bareMachineFps(uint64_t frames) {
  // Waiting for the bit to clear and then to set counts one retrace per pass; with the second wait
  // alone, a single retrace could be counted several times.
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

// ---- Real frames: the programs played headless --------------------------------------------

// The input of `players` players at one keyboard (1 or 2): every 60 frames
// each lays a bomb and walks for half a second, right, down, left, up in
// turn (the second one mirrored), until frame `end`; T for a thunderstorm at
// frame 30. `prompt`: an Enter at frame 10 starts the game.
std::string walkers(int players, bool storm, uint64_t end, bool prompt) {
  std::string s = prompt ? "10 tap Enter\n" : "";
  if (storm) s += "30 tap T\n";
  const char* dirs[2][4] = {{"Right", "Down", "Left", "Up"}, {"Keypad 4", "Keypad 8", "Keypad 6", "Keypad 2"}};
  const char* bomb[2] = {"Left Ctrl", "Right Ctrl"};
  int k = 0;
  for (uint64_t f = 40; f + 60 <= end; f += 60, ++k)
    for (int p = 0; p < players; ++p) {
      s += std::to_string(f) + " tap " + bomb[p] + "\n";
      s += std::to_string(f + 2) + " down " + dirs[p][k % 4] + "\n";
      s += std::to_string(f + 30) + " up " + dirs[p][k % 4] + "\n";
    }
  return s;
}

struct PLAYRUN {
  std::string what, program;
  std::vector<std::string> args;
  std::string script;    // empty: no input
  uint64_t from, to;     // the frames measured: from the first to the second
  double goal;           // picture copies
};

// CPU nanoseconds a frame of play: the program run headless to frame
// `from` and to frame `to` (FUSEBRAT_MAX_FRAMES), the best of three runs
// each, taken in turn; the difference over the frames between them leaves
// the start and the end out. -1 with `error` when a run failed.
double playFrameNs(const PLAYRUN& run, std::string& error) {
  const std::string script = run.script.empty() ? "" : benchprogram::tempPath("keys");
  if (!script.empty()) std::ofstream(script) << run.script;
  double best[2] = {1e300, 1e300};
  for (int k = 0; k < 3 && error.empty(); ++k)
    for (int i = 0; i < 2 && error.empty(); ++i) {
      const uint64_t frames = i ? run.to : run.from;
      std::vector<std::string> env = {"FUSEBRAT_DISPLAY=headless", "FUSEBRAT_MAX_FRAMES=" + std::to_string(frames)};
      if (!script.empty()) env.push_back("FUSEBRAT_KEYS=" + script);
      benchprogram::Game game;
      if (!game.start(run.args, env, error, run.program)) break;
      if (!game.wait(300, error, 3)) break;
      best[i] = std::min(best[i], game.cpu);
    }
  if (!script.empty()) std::remove(script.c_str());
  if (!error.empty()) return -1;
  return (best[1] - best[0]) / double(run.to - run.from) * 1e9;
}

void copiesRow(const std::string& what, double ns, double copy, double most) {
  ROW r;
  r.what = what;
  r.figure = formatNs(ns);
  r.reference = "picture copy " + formatNs(copy);
  r.ratio = format("%.1f copies", ns / copy);
  if (most > 0) {
    r.goal = format("at most %g copies", most);
    r.met = ns / copy <= most ? 1 : 0;
  }
  rows.push_back(r);
}

void playRows(double copy) {
  const std::vector<PLAYRUN> runs = {
      {"play: one player walking and bombing, a frame", "game", {}, walkers(1, false, 40000, true), 2000, 32000, 4},
      {"play: the same in a thunderstorm, a frame", "game", {}, walkers(1, true, 40000, true), 2000, 32000, 6},
      {"play: two players walking and bombing, storm, a frame", "game", {"2", "2"}, walkers(2, true, 40000, true),
       2000, 32000, 10},
      // Seed 1's match lasts past frame 21000.
      {"play: four bots, a fusebrat match, a frame", "fusebrat",
       {"--players", "bot,bot,bot,bot", "--seed", "1", "--wins", "9"}, "", 1000, 21000, 12},
  };
  for (const PLAYRUN& run : runs) {
    std::string error;
    const double ns = playFrameNs(run, error);
    if (ns < 0)
      textRow(run.what, "failed: " + error, "", "");
    else
      copiesRow(run.what, ns, copy, run.goal);
  }
}

// ---- Computer players ----------------------------------------------------------------------------

// A bot's thinking a tick (BOT_think), as fusebrat counts it with
// FUSEBRAT_BOT_STATS: whole matches of four bots, and of two, headless; the
// best of three seeds (a seed's match takes its own ways). The goal: about
// one picture copy a bot a tick.
void botRows(double copy) {
  struct BOTRUN {
    const char* what;
    const char* players;
  };
  const BOTRUN runs[] = {{"bots: one bot's thinking a tick, four bots", "bot,bot,bot,bot"},
                         {"bots: the same, bot:hard and bot:easy, two each", "bot:hard,bot:easy,bot:hard,bot:easy"},
                         {"bots: the same, two bots", "bot,bot"}};
  const std::string stats = benchprogram::tempPath("botstats");
  std::string enter;
  for (int f = 300; f < 200000; f += 300) enter += std::to_string(f) + " tap Enter\n";
  const std::string script = benchprogram::tempPath("keys");
  std::ofstream(script) << enter;
  for (const BOTRUN& run : runs) {
    double best = -1;
    std::string error;
    for (int seed = 1; seed <= 3 && error.empty(); ++seed) {
      benchprogram::Game game;
      if (!game.start({"--players", run.players, "--seed", std::to_string(seed), "--wins", "3"},
                      {"FUSEBRAT_DISPLAY=headless", "FUSEBRAT_KEYS=" + script, "FUSEBRAT_MAX_FRAMES=200000",
                       "FUSEBRAT_BOT_STATS=" + stats},
                      error, "fusebrat"))
        break;
      if (!game.wait(300, error)) break;
      double ns = 0, calls = 0;
      std::ifstream in(stats);
      for (std::string key; in >> key;) {
        double v = 0;
        in >> v;
        if (key == "bot_ns") ns = v;
        if (key == "bot_calls") calls = v;
      }
      if (calls > 0 && (best < 0 || ns / calls < best)) best = ns / calls;
    }
    std::remove(stats.c_str());
    if (best < 0)
      textRow(run.what, "failed: " + (error.empty() ? std::string("no times written") : error), "", "");
    else
      copiesRow(run.what, best, copy, 1.1);
  }
  std::remove(script.c_str());
}

// ---- Start-up ---------------------------------------------------------------------------------

// Wall time from the exec of `game` headless to its end at its first frame
// (FUSEBRAT_MAX_FRAMES=1), the best of 20, beside the same for /bin/true.
void startRows() {
  double best = 1e300, bare = 1e300;
  std::string error;
  for (int k = 0; k < 20 && error.empty(); ++k) {
    benchprogram::Game game;
    if (!game.start({}, {"FUSEBRAT_DISPLAY=headless", "FUSEBRAT_MAX_FRAMES=1"}, error)) break;
    if (!game.wait(30, error, 3)) break;
    best = std::min(best, game.wall);
    process::Process t;
    process::Options o;
    o.argv = {"/bin/true"};
    const auto t0 = std::chrono::steady_clock::now();
    if (t.start(o, error) && t.wait(10000))
      bare = std::min(bare, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  if (!error.empty()) {
    textRow("start-up headless, exec to first frame", "failed: " + error, "", "");
    return;
  }
  textRow("start-up headless, exec to first frame", formatNs(best * 1e9), "exec of /bin/true " + formatNs(bare * 1e9),
          format("%.1fx", best / bare), "at most 5 ms", best <= 5e-3 ? 1 : 0);
}

#ifdef FUSEBRAT_XSESSION
// ---- The window ----------------------------------------------------------------------------------

struct WINDOWRUN {
  double game = -1, server = -1;  // CPU seconds per shown frame
  double resident = -1;           // bytes, at the end of the measured time
};

// The game in a window on the private X server `x`, one player walking and
// bombing: its CPU time and the X server's per displayed frame between 2 and
// 8 seconds of play, and its resident size at 8 seconds. `env`: the run's
// settings besides the display.
WINDOWRUN windowRun(const xsession::XServer& x, const std::vector<std::string>& settings, std::string& error) {
  const std::string script = benchprogram::tempPath("keys");
  // Escape at frame 800 leaves the game; then the help viewer and the
  // credits wait for keys.
  std::ofstream(script) << benchprogram::walkAndBomb(800) << "980 tap Enter\n1040 tap Enter\n1100 tap Enter\n";
  benchprogram::Game game;
  std::vector<std::string> env = {"DISPLAY=" + x.display(), "FUSEBRAT_KEYS=" + script, "SDL_AUDIODRIVER=dummy"};
  env.insert(env.end(), settings.begin(), settings.end());
  WINDOWRUN result;
  if (game.start({}, env, error)) {
    auto at = [&](double seconds) {
      while (game.elapsed() < seconds) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      return std::make_tuple(game.elapsed(), game.cpuNow(), benchprogram::cpuOf(x.pid()));
    };
    const auto [t0, c0, s0] = at(2.0);
    const auto [t1, c1, s1] = at(8.0);
    result.resident = benchprogram::residentOf(game.pid());
    const double frames = (t1 - t0) * benchprogram::MACHINE_FPS;
    if (c0 >= 0 && c1 >= 0) result.game = (c1 - c0) / frames;
    if (s0 >= 0 && s1 >= 0) result.server = (s1 - s0) / frames;
    if (!game.wait(30, error)) result.game = -1;
  }
  std::remove(script.c_str());
  return result;
}

#ifdef FUSEBRAT_X11
// Milliseconds from the exec of the game to its window's mapping on `x`
// (the window is shown with the first picture), the best of `tries`.
double firstPictureMs(const xsession::XServer& x, int tries, std::string& error) {
  Display* d = XOpenDisplay(x.display().c_str());
  if (!d) {
    error = "cannot connect to " + x.display();
    return -1;
  }
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
  double best = 1e300;
  for (int k = 0; k < tries && error.empty(); ++k) {
    XSync(d, True);
    benchprogram::Game game;
    if (!game.start({}, {"DISPLAY=" + x.display(), "SDL_AUDIODRIVER=dummy"}, error)) break;
    bool mapped = false;
    while (!mapped && game.elapsed() < 20) {
      while (XPending(d)) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == MapNotify && !e.xmap.override_redirect) mapped = true;
      }
      if (!mapped) {
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        poll(&p, 1, 50);
      }
    }
    const double t = game.elapsed();
    if (!mapped) error = "no window was shown within 20 s";
    else best = std::min(best, t);
    kill(game.pid(), SIGKILL);
    std::string ignored;
    game.wait(10, ignored);
  }
  XCloseDisplay(d);
  return error.empty() ? best * 1e3 : -1;
}
#endif

void windowRows() {
  const std::string missing = xsession::missingTools();
  if (!missing.empty()) {
    textRow("window", "skipped: " + missing + " missing", "", "");
    return;
  }
  std::string error;
  {
    xsession::XServer x;
    if (!x.start(error)) {
      textRow("window", "skipped: " + error, "", "");
      return;
    }
#ifdef FUSEBRAT_X11
    const double ms = firstPictureMs(x, 5, error);
    if (ms < 0)
      textRow("start-up in a window, exec to first picture", "failed: " + error, "", "");
    else
      textRow("start-up in a window, exec to first picture", format("%.0f ms", ms), "", "", "at most 60 ms",
              ms <= 60 ? 1 : 0);
    error.clear();
#endif
    const WINDOWRUN chosen = windowRun(x, {"FUSEBRAT_SCALE=3"}, error);
    const WINDOWRUN renderer = error.empty() ? windowRun(x, {"FUSEBRAT_SCALE=3", "FUSEBRAT_PRESENTER=renderer"}, error)
                                             : WINDOWRUN{};
    if (chosen.game < 0 || renderer.game < 0) {
      textRow("window 960 x 720, game CPU a shown frame", "failed: " + error, "", "");
      return;
    }
    textRow("window 960 x 720, game CPU a shown frame", formatNs(chosen.game * 1e9),
            "SDL renderer " + formatNs(renderer.game * 1e9),
            format("%.0f %% of a core", chosen.game * benchprogram::MACHINE_FPS * 100), "at most 0.4 ms",
            chosen.game <= 0.4e-3 ? 1 : 0);
    textRow("window 960 x 720, X server CPU a shown frame", formatNs(chosen.server * 1e9),
            "SDL renderer " + formatNs(renderer.server * 1e9), "", "at most 0.15 ms",
            chosen.server <= 0.15e-3 ? 1 : 0);
    textRow("window 960 x 720, resident size", format("%.0f MB", chosen.resident / 1e6),
            "SDL renderer " + format("%.0f MB", renderer.resident / 1e6), "", "at most 100 MB",
            chosen.resident <= 100e6 ? 1 : 0);
  }
  xsession::XServer x;
  if (!x.start(error, true, "1920x1080")) {
    textRow("full screen 1920 x 1080", "skipped: " + error, "", "");
    return;
  }
  const WINDOWRUN full = windowRun(x, {"FUSEBRAT_FULLSCREEN=1"}, error);
  if (full.game < 0) {
    textRow("full screen 1920 x 1080, game + X server CPU a shown frame", "failed: " + error, "", "");
    return;
  }
  textRow("full screen 1920 x 1080, game + X server CPU a shown frame",
          formatNs(full.game * 1e9) + " + " + formatNs(full.server * 1e9), "", "", "at most 0.8 + 0.4 ms",
          full.game <= 0.8e-3 && full.server <= 0.4e-3 ? 1 : 0);
}
#endif

// All the measuring on the core the table started on.
void stayOnOneCore() {
  const int cpu = sched_getcpu();
  if (cpu < 0) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  // The 0 means the calling thread. Threads and processes started afterwards inherit the setting,
  // so the launched games share this core too. If the call fails, the table is measured unpinned.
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
  // The DSP's buffer full of effects, as while a match plays: the card's
  // interrupts are taken for a few blocks (its handler mixes them in); from
  // then on the buffer plays them again and again.
  for (int v = 0; v < MAXVOICES; ++v) SOUND_play(v % 2 ? SFX_THUNDER : SFX_BIGEXPLOSION, 48);
  for (int i = 0; i < 8; ++i) pc::machine::pass(uint64_t(FRAMECLOCKS / 4));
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
  costRow("sound: DSP (effects) to the speaker, FM chip silent, a frame", quiet[1] / 2, "memcpy 64000", quiet[2], 1.0);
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
  // Sections to run (sort, selective, view, frame, program, play, start, sound,
  // bots, window); all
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
  if (wanted("play")) playRows(copy);
  if (wanted("start")) startRows();
  if (wanted("sound")) soundRows(copy);
  if (wanted("bots")) botRows(copy);
#ifdef FUSEBRAT_XSESSION
  if (wanted("window")) windowRows();
#else
  if (wanted("window")) textRow("window", "not built (no X session helpers)", "", "");
#endif
  printTable();
  int missed = 0;
  for (const ROW& r : rows) missed += r.met == 0;
  std::printf("\n%d of the goals missed.\n", missed);
  return 0;
}
