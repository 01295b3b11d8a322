// What drawing costs: the PCX decoder on the generated sheets (start-up),
// and per frame the snapshots drawn with their backgrounds saved and put
// back, and the view composed from the scene, zoomed or wobbling.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/common/arena.h"
#include "game/render/osb.h"
#include "game/render/pcx.h"
#include "game/render/sheets.h"
#include "game/render/sprites.h"
#include "game/render/view.h"
#include "game/tick.h"

namespace {

using namespace benchgame;

// Argument: the sheet number (tiles1, tiles2, anims, toons).
void BM_decodePCX(benchmark::State& state) {
  const int sheet = int(state.range(0));
  const std::string path = dataDir() + "/" + sheetlayout::sheetfilenames[sheet];
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (file.size() < size_t(PCX_HEADERSIZE + PCX_TRAILERSIZE)) {
    state.SkipWithError(("cannot read " + path).c_str());
    return;
  }
  const uint8_t* header = file.data();
  const uint8_t* data = file.data() + PCX_HEADERSIZE;
  const size_t size = file.size() - PCX_HEADERSIZE - PCX_TRAILERSIZE;
  std::vector<uint8_t> pixels(SHEET_SIZE);
  int rows = 0;
  for (auto _ : state) {
    rows = decodePCX(header, data, size, pixels.data(), SHEET_WIDTH, SHEET_HEIGHT);
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
  // The sheet the game loaded at boot came through the same decoder.
  if (rows != SHEET_HEIGHT || std::memcmp(pixels.data(), sheetOf(sheet), SHEET_SIZE) != 0)
    state.SkipWithError("the decoded sheet differs from the one the game loaded");
  state.SetBytesProcessed(int64_t(state.iterations()) * SHEET_SIZE);
  state.counters["encoded bytes"] = double(size);
  state.SetLabel(sheetlayout::sheetfilenames[sheet]);
}
BENCHMARK(BM_decodePCX)->ArgName("sheet")->DenseRange(0, sheetlayout::NROFSHEETS - 1);

// One frame's sprite work: every snapshot of the handed-over draw list drawn
// into the scene, its background saved, and the restore pass that puts the
// scene back. Argument: the scene.
void BM_drawFrame(benchmark::State& state) {
  const int scene = int(state.range(0));
  makeScene(scene);
  handOver();
  OBJECT** list = drawlist[showlist];
  long saved = 0;
  auto frame = [&] {
    drawcount = 0;
    bgptr = bgbuffer;
    for (int i = 0; i < showcount; ++i)
      if (list[i] && list[i]->image) drawObject(list[i]);
    saved = long(bgptr - bgbuffer);
    handleRestoreInfoList();
  };
  // The walls in front of objects are redrawn outside the saves; after one
  // frame the scene is what every later frame leaves behind.
  frame();
  const std::vector<uint8_t> after(osb, osb + OSB_PLANE);
  for (auto _ : state) {
    frame();
    benchmark::DoNotOptimize(osb);
    benchmark::ClobberMemory();
  }
  if (drawcount != 0) state.SkipWithError("rectangles left unrestored");
  if (std::memcmp(after.data(), osb, OSB_PLANE) != 0) state.SkipWithError("the scene was not put back");
  state.SetItemsProcessed(int64_t(state.iterations()) * showcount);
  state.counters["objects"] = showcount;
  state.counters["saved bytes"] = double(saved);
  state.SetLabel(sceneName(scene));
}
BENCHMARK(BM_drawFrame)->ArgName("scene")->Arg(SCENE_START)->Arg(SCENE_FULL);

// The zoomed view around player 1. Argument: zoomwidth (320 is 1:1; the
// close-ups on items zoom in).
void BM_zoomBlit(benchmark::State& state) {
  makeScene(SCENE_START);
  zoomwidth = int16_t(state.range(0));
  zoomheight = int16_t(zoomwidth * 200 / 320);
  uint32_t xstep, ystep, x0, y0;
  viewWindow(xstep, ystep, x0, y0);
  for (auto _ : state) {
    zoomBlit(osb, osbview, xstep, ystep, x0, y0);
    benchmark::DoNotOptimize(osbview);
    benchmark::ClobberMemory();
  }
  zoomwidth = 320;
  zoomheight = 200;
  state.SetBytesProcessed(int64_t(state.iterations()) * OSB_PLANE);
}
BENCHMARK(BM_zoomBlit)->ArgName("zoomwidth")->Arg(320)->Arg(480)->Arg(640);

// bOoZe-MoDe: the wobbling copy, its phases moving on every frame.
void BM_boozeBlit(benchmark::State& state) {
  makeScene(SCENE_START);
  for (auto _ : state) {
    boozeBlit(osb, osbview);
    benchmark::DoNotOptimize(osbview);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * OSB_PLANE);
}
BENCHMARK(BM_boozeBlit);

}  // namespace

int main(int argc, char** argv) { return benchgame::run(argc, argv, "render benchmarks"); }
