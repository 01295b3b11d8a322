// What the emulated PC costs a program, with no program work at all: 1000
// displayed frames (about 14 s of machine time) passed on a fresh headless
// machine in mode 13h, the ways the game passes them.
#include <benchmark/benchmark.h>

#include "pc/machine.h"
#include "pc/script.h"

namespace {

constexpr uint64_t FRAMES = 1000;

void freshMachine() {
  pc::Settings settings;
  settings.headless = true;
  pc::machine::start(settings, pc::makeHeadlessBackend(), {});
  pc::REGS regs;
  regs.eax = 0x13;
  pc::int386(0x10, regs);
}

void countFrames(benchmark::State& state, uint64_t first) {
  if (pc::frames() - first != FRAMES * state.iterations()) state.SkipWithError("frames went missing");
  state.counters["frames/s"] = benchmark::Counter(double(FRAMES), benchmark::Counter::kIsIterationInvariantRate);
}

// A bare idle loop: the clock jumps from one device event to the next.
void BM_idleFrames(benchmark::State& state) {
  freshMachine();
  const uint64_t first = pc::frames();
  for (auto _ : state) {
    const uint64_t end = pc::frames() + FRAMES;
    while (pc::frames() < end) pc::idle();
  }
  countFrames(state, first);
}
BENCHMARK(BM_idleFrames);

// The retrace wait of waitForRetrace: input status polled with inp(0x3DA),
// idle between the reads.
void BM_retracePolling(benchmark::State& state) {
  freshMachine();
  const uint64_t first = pc::frames();
  for (auto _ : state) {
    for (uint64_t f = 0; f < FRAMES; ++f) {
      while (pc::inp(0x3DA) & 8) pc::idle();
      while (!(pc::inp(0x3DA) & 8)) pc::idle();
    }
  }
  countFrames(state, first);
}
BENCHMARK(BM_retracePolling);

// The same with the game's interrupt load: the timer at twice the frame rate
// (mode 3), a handler that only acknowledges, and the frame polled as above.
int timerirqs = 0;
void acknowledge() {
  ++timerirqs;
  pc::outp(0x20, 0x20);
}
void BM_retracePollingWithTimer(benchmark::State& state) {
  freshMachine();
  pc::setVector(8, acknowledge);
  const uint16_t count = uint16_t(pc::TIMER_HZ / 140);
  pc::outp(0x43, 0x36);
  pc::outp(0x40, uint8_t(count & 0xFF));
  pc::outp(0x40, uint8_t(count >> 8));
  timerirqs = 0;
  const uint64_t first = pc::frames();
  for (auto _ : state) {
    for (uint64_t f = 0; f < FRAMES; ++f) {
      while (pc::inp(0x3DA) & 8) pc::idle();
      while (!(pc::inp(0x3DA) & 8)) pc::idle();
    }
  }
  countFrames(state, first);
  if (timerirqs == 0) state.SkipWithError("no timer interrupt came");
  state.counters["irqs/frame"] = double(timerirqs) / double(pc::frames() - first);
}
BENCHMARK(BM_retracePollingWithTimer);

}  // namespace

BENCHMARK_MAIN();
