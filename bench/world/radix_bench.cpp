// RADIX_sort as the tick runs it every frame: every object number up to
// highestobjnr, into a draw list, with the depths the images give.
#include <benchmark/benchmark.h>

#include "bench/common/arena.h"
#include "game/tick.h"
#include "game/world/radix.h"

namespace {

using namespace benchgame;

// Arguments: the scene, and drawlastfirst (1 while the lights are on).
void BM_RADIX_sort(benchmark::State& state) {
  const int scene = int(state.range(0));
  const int drawlastfirst = int(state.range(1));
  makeScene(scene);
  const int n = highestobjnr + 1;
  static OBJECT* target[DRAWLISTSIZE];
  for (auto _ : state) {
    RADIX_sort(objlist, target, n, drawlastfirst);
    benchmark::DoNotOptimize(target);
    benchmark::ClobberMemory();
  }
  // The list must hold every object, back to front.
  int k = 0;
  while (target[k]) ++k;
  for (int i = 1; i < k; ++i)
    if (target[i - 1]->depth > target[i]->depth) state.SkipWithError("the draw list is out of order");
  if (k != nrofobjects) state.SkipWithError("the draw list misses objects");
  state.SetItemsProcessed(int64_t(state.iterations()) * nrofobjects);
  state.counters["objects"] = nrofobjects;
  state.SetLabel(sceneName(scene));
}
BENCHMARK(BM_RADIX_sort)
    ->ArgNames({"scene", "drawlastfirst"})
    ->Args({SCENE_START, 0})
    ->Args({SCENE_FULL, 0})
    ->Args({SCENE_FULL, 1});

}  // namespace

int main(int argc, char** argv) { return benchgame::run(argc, argv, "world benchmarks"); }
