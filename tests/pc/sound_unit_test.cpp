// The sound card as a program sees it: the DSP's reset and queries, DMA
// playback through channel 1 with its interrupts on the machine clock, and
// the FM chip's notes and timers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "pc/machine.h"
#include "pc/script.h"
#include "pc/soundcard.h"

namespace {

using pc::machine::now;

constexpr uint16_t DSP_RESET = 0x226, DSP_READ = 0x22A, DSP_WRITE = 0x22C, DSP_STATUS = 0x22E;

std::vector<int16_t> heard;
void listen(const int16_t* samples, size_t count) { heard.insert(heard.end(), samples, samples + count); }

void freshMachine(bool sound = true, bool tap = false) {
  pc::Settings settings;
  settings.headless = true;
  settings.sound = sound;
  settings.effectsvolume = 10;
  settings.musicvolume = 10;
  heard.clear();
  pc::audio::setTap(tap ? listen : nullptr);
  pc::machine::start(settings, pc::makeHeadlessBackend(), {});
}

// Clock by clock to `until`, so that every interrupt is taken at its own
// time (idle() would jump on to the next device event).
void runUntil(uint64_t until) {
  while (now() < until) pc::machine::pass(1);
}

void dsp(uint8_t byte) { pc::outp(DSP_WRITE, byte); }
uint8_t dspRead() { return pc::inp(DSP_READ); }

std::vector<uint64_t> irqs;
bool acknowledge = true;
void dspIrq() {
  irqs.push_back(now());
  if (acknowledge) pc::inp(DSP_STATUS);
  pc::outp(0x20, 0x20);
}

void installIrq() {
  irqs.clear();
  acknowledge = true;
  pc::setVector(8 + 7, dspIrq);
  pc::outp(0x21, uint8_t(pc::inp(0x21) & ~0x80));
}

// Channel 1 reads `length` bytes at `physical`, single or auto-init.
void programDma(uint32_t physical, uint16_t length, bool autoinit) {
  pc::outp(0x0A, 0x05);                       // mask channel 1
  pc::outp(0x0C, 0);                          // flip-flop
  pc::outp(0x0B, autoinit ? 0x59 : 0x49);     // single mode, read, channel 1
  pc::outp(0x02, uint8_t(physical));
  pc::outp(0x02, uint8_t(physical >> 8));
  pc::outp(0x83, uint8_t(physical >> 16));
  pc::outp(0x03, uint8_t(length - 1));
  pc::outp(0x03, uint8_t((length - 1) >> 8));
  pc::outp(0x0A, 0x01);                       // unmask
}

uint16_t dmaAddress() {
  pc::outp(0x0C, 0);
  const uint8_t low = pc::inp(0x02);
  return uint16_t(low | pc::inp(0x02) << 8);
}

void startAutoInit(uint8_t timeconstant, uint16_t block) {
  dsp(0xD1);
  dsp(0x40), dsp(timeconstant);
  dsp(0x48), dsp(uint8_t(block - 1)), dsp(uint8_t((block - 1) >> 8));
  dsp(0x1C);
}

// Clocks of `bytes` samples at a time constant.
double clocksOf(uint32_t bytes, uint8_t tc) { return bytes * (256.0 - tc) * pc::TIMER_HZ / 1e6; }

// ---- DSP --------------------------------------------------------------------------

TEST(Dsp, ResetAnswersAAAndTheVersionIs201) {
  freshMachine();
  pc::outp(DSP_RESET, 1);
  pc::outp(DSP_RESET, 0);
  EXPECT_EQ(pc::inp(DSP_STATUS) & 0x80, 0x80);
  EXPECT_EQ(dspRead(), 0xAA);
  EXPECT_EQ(pc::inp(DSP_STATUS) & 0x80, 0);
  EXPECT_EQ(pc::inp(DSP_WRITE) & 0x80, 0);  // ready for a command
  dsp(0xE1);
  EXPECT_EQ(dspRead(), 2);
  EXPECT_EQ(dspRead(), 1);
  dsp(0xE0), dsp(0x5A);
  EXPECT_EQ(dspRead(), 0xA5);
  dsp(0xD8);
  EXPECT_EQ(dspRead(), 0x00);  // the speaker is off after a reset
  dsp(0xD1), dsp(0xD8);
  EXPECT_EQ(dspRead(), 0xFF);
  // A reset in the middle of a command's parameters starts afresh.
  dsp(0x40);
  pc::outp(DSP_RESET, 1);
  pc::outp(DSP_RESET, 0);
  EXPECT_EQ(dspRead(), 0xAA);
  dsp(0xE1);
  EXPECT_EQ(dspRead(), 2);
}

TEST(Dsp, NoCardNoPortsNoBlaster) {
  freshMachine(false);
  pc::outp(DSP_RESET, 1);
  pc::outp(DSP_RESET, 0);
  EXPECT_EQ(dspRead(), 0xFF);
  EXPECT_EQ(pc::getenv("BLASTER"), nullptr);
  EXPECT_EQ(pc::inp(0x388), 0xFF);
  freshMachine(true);
  ASSERT_NE(pc::getenv("BLASTER"), nullptr);
  EXPECT_STREQ(pc::getenv("BLASTER"), "A220 I7 D1 T3");
  EXPECT_EQ(pc::getenv("PATH"), nullptr);
}

TEST(Dsp, TheTimeConstantGivesTheRateOfTheInterrupts) {
  struct Case {
    uint8_t tc;
    uint16_t block;
  };
  for (const Case c : {Case{165, 512}, Case{211, 128}, Case{131, 1000}, Case{0, 64}}) {
    SCOPED_TRACE(int(c.tc));
    freshMachine();
    installIrq();
    programDma(0x20000, 2 * c.block, true);
    const uint64_t start = now();
    startAutoInit(c.tc, c.block);
    runUntil(start + uint64_t(clocksOf(5 * c.block, c.tc)) + 10);
    ASSERT_EQ(irqs.size(), 5u);
    const double perblock = double(irqs[4] - irqs[0]) / 4;
    EXPECT_NEAR(perblock, clocksOf(c.block, c.tc), 1.0);
    // The rate the time constant asks for: 1000000 / (256 - tc) Hz.
    EXPECT_NEAR(c.block * pc::TIMER_HZ / perblock, 1e6 / (256 - c.tc), 1e-4 * 1e6 / (256 - c.tc));
    EXPECT_DOUBLE_EQ(pc::dsp::rate(), 1e6 / (256 - c.tc));
  }
}

TEST(Dsp, AutoInitWrapsAroundTheBufferWithAnInterruptPerBlock) {
  freshMachine();
  installIrq();
  constexpr uint32_t BUFFER = 0x30000;
  constexpr uint16_t BLOCK = 100;
  for (int i = 0; i < 2 * BLOCK; ++i) pc::lowmem()[BUFFER + i] = uint8_t(i);
  programDma(BUFFER, 2 * BLOCK, true);
  const uint64_t start = now();
  startAutoInit(206, BLOCK);  // 50 microseconds a sample
  const uint64_t uc0 = start * 1000000;
  const uint64_t period = 50ull * pc::TIMER_HZ;  // micro-clocks
  // Sample k is byte k % 200 of the buffer, also after the wrap.
  for (uint64_t k : {0ull, 1ull, 99ull, 100ull, 199ull, 200ull, 201ull, 450ull}) {
    const uint64_t at = uc0 + k * period;
    runUntil(at / 1000000 + 1);
    pc::dsp::advance(at);
    EXPECT_EQ(pc::dsp::level(at + period) / 256, int(k % 200) - 128) << "sample " << k;
  }
  // An interrupt at the last sample of every block; the address is back at the start after two.
  runUntil(start + uint64_t(clocksOf(6 * BLOCK, 206)));
  ASSERT_GE(irqs.size(), 5u);
  for (size_t i = 0; i < 5; ++i)
    EXPECT_NEAR(double(irqs[i] - start), clocksOf(uint32_t((i + 1) * BLOCK - 1), 206), 1.0) << i;
  EXPECT_NEAR(dmaAddress(), BUFFER & 0xFFFF, 1);
}

TEST(Dsp, UnacknowledgedInterruptRaisesNoOther) {
  freshMachine();
  installIrq();
  acknowledge = false;
  programDma(0x20000, 200, true);
  const uint64_t start = now();
  startAutoInit(206, 100);
  runUntil(start + uint64_t(clocksOf(500, 206)));
  EXPECT_EQ(irqs.size(), 1u);
  pc::inp(DSP_STATUS);  // acknowledged: the next block's end interrupts again
  runUntil(now() + uint64_t(clocksOf(100, 206)) + 2);
  EXPECT_EQ(irqs.size(), 2u);
}

TEST(Dsp, SingleCycleExitAutoInitAndPause) {
  // Single cycle: one interrupt, then the DSP is idle.
  freshMachine();
  installIrq();
  programDma(0x20000, 300, false);
  dsp(0xD1), dsp(0x40), dsp(206), dsp(0x14), dsp(299 & 0xFF), dsp(299 >> 8);
  runUntil(now() + uint64_t(clocksOf(1000, 206)));
  EXPECT_EQ(irqs.size(), 1u);
  EXPECT_EQ(pc::dsp::next(), pc::NEVER);

  // Exit auto-init: the block playing ends with its interrupt, and no more follow.
  freshMachine();
  installIrq();
  programDma(0x20000, 200, true);
  const uint64_t start = now();
  startAutoInit(206, 100);
  runUntil(start + uint64_t(clocksOf(150, 206)));
  dsp(0xDA);
  runUntil(start + uint64_t(clocksOf(1000, 206)));
  EXPECT_EQ(irqs.size(), 2u);

  // Pause holds the block; continue goes on where it stopped.
  freshMachine();
  installIrq();
  programDma(0x20000, 200, true);
  const uint64_t begin = now();
  startAutoInit(206, 100);
  runUntil(begin + uint64_t(clocksOf(50, 206)));
  dsp(0xD0);
  const uint64_t paused = now();
  runUntil(paused + uint64_t(clocksOf(300, 206)));
  EXPECT_TRUE(irqs.empty());
  dsp(0xD4);
  const uint64_t resumed = now();
  runUntil(resumed + uint64_t(clocksOf(60, 206)));
  ASSERT_EQ(irqs.size(), 1u);
  EXPECT_NEAR(double(irqs[0] - begin), clocksOf(99, 206) + double(resumed - paused), 3.0);
}

TEST(Dsp, MaskedChannelMakesTheDspWait) {
  freshMachine();
  installIrq();
  programDma(0x20000, 200, true);
  const uint64_t start = now();
  startAutoInit(206, 100);
  pc::outp(0x0A, 0x05);  // masked at once: nothing is fetched
  runUntil(start + uint64_t(clocksOf(400, 206)));
  EXPECT_TRUE(irqs.empty());
  const uint64_t unmasked = now();
  pc::outp(0x0A, 0x01);
  runUntil(unmasked + uint64_t(clocksOf(101, 206)));
  EXPECT_EQ(irqs.size(), 1u);
}

// ---- What the machine plays -----------------------------------------------------

TEST(Audio, DspSamplesReachTheSpeakerResampled) {
  freshMachine(true, true);
  installIrq();
  // A square wave of 20 samples high, 20 low at 20 kHz: 500 Hz.
  for (int i = 0; i < 400; ++i) pc::lowmem()[0x20000 + i] = (i / 20) % 2 ? 0x40 : 0xC0;
  programDma(0x20000, 400, true);
  runUntil(1000);
  pc::audio::catchUp(now());
  const size_t silent = heard.size();
  for (size_t i = 0; i < silent; ++i) ASSERT_EQ(heard[i], 0) << i;
  startAutoInit(206, 200);
  runUntil(now() + pc::TIMER_HZ / 10);
  pc::audio::catchUp(now());
  // 0.1 s at 44100 Hz from the start, and the wave's level while the speaker is on.
  EXPECT_NEAR(double(heard.size()), 4410.0 + silent, 2.0);
  int highest = 0, lowest = 0, crossings = 0;
  for (size_t i = silent + 100; i < heard.size(); ++i) {
    highest = std::max<int>(highest, heard[i]);
    lowest = std::min<int>(lowest, heard[i]);
    if ((heard[i - 1] < 0) != (heard[i] < 0)) ++crossings;
  }
  EXPECT_EQ(highest, 64 * 256);
  EXPECT_EQ(lowest, -64 * 256);
  EXPECT_NEAR(crossings, 2 * 500 * 0.1, 3);
  // Speaker off: silence, the DMA goes on.
  dsp(0xD3);
  const size_t off = heard.size();
  runUntil(now() + pc::TIMER_HZ / 50);
  pc::audio::catchUp(now());
  for (size_t i = off + 1; i < heard.size(); ++i) ASSERT_EQ(heard[i], 0);
}

// ---- FM ----------------------------------------------------------------------------

void fm(uint8_t reg, uint8_t value) {
  pc::outp(0x388, reg);
  pc::outp(0x389, value);
}

// The frequency with the most power in `x` (rate RATE), from 50 to 4000 Hz in 0.5 Hz steps.
double spectrumPeak(const std::vector<int16_t>& x) {
  double best = 0, at = 0;
  for (double f = 50; f < 4000; f += 0.5) {
    double re = 0, im = 0;
    const double w = 2 * M_PI * f / pc::audio::RATE;
    for (size_t i = 0; i < x.size(); ++i) {
      re += x[i] * std::cos(w * double(i));
      im += x[i] * std::sin(w * double(i));
    }
    if (re * re + im * im > best) best = re * re + im * im, at = f;
  }
  return at;
}

TEST(Fm, ANotesPitchIsTheFrequencyItsRegistersAskFor) {
  struct Note {
    uint16_t fnumber;
    uint8_t block;
  };
  for (const Note n : {Note{0x244, 4}, Note{0x158, 3}, Note{0x2AE, 5}, Note{0x1CA, 2}}) {
    SCOPED_TRACE(n.fnumber);
    freshMachine(true, true);
    fm(0x01, 0x20);                      // waveform select on
    fm(0x20, 0x01), fm(0x23, 0x01);      // multiple 1
    fm(0x40, 0x3F), fm(0x43, 0x00);      // the modulator silent: a sine from the carrier
    fm(0x60, 0xF0), fm(0x63, 0xF0);
    fm(0x80, 0x07), fm(0x83, 0x07);
    fm(0xC0, 0x01);
    fm(0xA0, uint8_t(n.fnumber));
    fm(0xB0, uint8_t(0x20 | n.block << 2 | n.fnumber >> 8));
    const size_t from = heard.size();
    runUntil(now() + pc::TIMER_HZ / 5);
    pc::audio::catchUp(now());
    std::vector<int16_t> tone(heard.begin() + from + 1000, heard.begin() + from + 1000 + 6000);
    const double asked = n.fnumber * 49716.0 / double(1 << (20 - n.block));
    EXPECT_NEAR(spectrumPeak(tone), asked, asked * 0.005);
  }
}

TEST(Fm, TheTimersRunOnTheMachineClock) {
  freshMachine();
  fm(0x04, 0x60);  // both masked
  fm(0x04, 0x80);  // flags reset
  EXPECT_EQ(pc::inp(0x388) & 0xE0, 0);
  fm(0x02, 0xFF);  // one count: 80 microseconds
  fm(0x04, 0x21);  // timer 1 on, timer 2 masked
  EXPECT_EQ(pc::inp(0x388) & 0xE0, 0);
  runUntil(now() + 80 * pc::TIMER_HZ / 1000000 + 1);
  EXPECT_EQ(pc::inp(0x388) & 0xE0, 0xC0);
  EXPECT_EQ(pc::inp(0x228) & 0xE0, 0xC0);  // the card's own window on the chip
  fm(0x04, 0x60);
  fm(0x04, 0x80);
  EXPECT_EQ(pc::inp(0x388) & 0xE0, 0);
}

TEST(Fm, NothingPlayedNothingHeard) {
  freshMachine(true, true);
  fm(0x20, 0x01), fm(0x40, 0x00), fm(0xA0, 0x44);  // no key on
  runUntil(pc::TIMER_HZ / 10);
  pc::audio::catchUp(now());
  EXPECT_FALSE(pc::fm::used());
  ASSERT_GT(heard.size(), 4000u);
  for (int16_t v : heard) ASSERT_EQ(v, 0);
}

}  // namespace

// ---- The fast ways against the plain ones ------------------------------------------

namespace fast {

uint32_t noise = 1;
uint32_t random(uint32_t below) {
  noise = noise * 1664525u + 1013904223u;
  return (noise >> 8) % below;
}

// What a program can see of the card and what it plays: the speaker's
// samples (with a listener), the interrupts' clocks, and at every step the
// DMA channel's address, count and status and the DSP's next block end.
struct Run {
  std::vector<int16_t> heard;
  std::vector<uint64_t> irqs;
  std::vector<uint32_t> seen;
};

// A program that plays the DSP every way it can, its writes at odd clocks:
// auto-init and single cycle, rates from 4 kHz to 90 kHz, a buffer over a
// 64 KB page's end and one read downwards, a DMA transfer shorter than the
// DSP's block, pauses, the speaker off and on, a masked channel, direct
// output, all with interrupts acknowledged. `listened`: with a listener on
// the speaker (the DSP renders), else with nothing listening (it only
// advances).
Run playTheDsp(bool plain, bool listened = true) {
  pc::audio::setPlainDsp(plain);
  freshMachine(true, listened);
  installIrq();
  noise = 7;
  Run run;
  uint8_t* memory = pc::lowmem();
  for (uint32_t i = 0; i < 0x800; ++i)  // runs of a level, runs of noise
    memory[0x2FC00 + i] = uint8_t((i / 64) % 3 == 0 ? 0x80 + (i / 64) : random(256));
  for (uint32_t i = 0; i < 0x100; ++i) memory[0x20000 + i] = uint8_t(random(256));
  programDma(0x2FE80, 0x300, true);  // over the page's end: on at 0x20000
  startAutoInit(211, 128);
  uint64_t at = now();
  for (int step = 0; step < 160; ++step) {
    at += pc::TIMER_HZ / 200 + random(4000);
    runUntil(at);
    run.seen.push_back(dmaAddress());
    pc::outp(0x0C, 0);
    run.seen.push_back(uint32_t(pc::inp(0x03) | pc::inp(0x03) << 8));
    run.seen.push_back(pc::inp(0x08));
    run.seen.push_back(uint32_t(pc::dsp::next()));
    switch (random(11)) {
      case 0: dsp(0x40), dsp(uint8_t(random(2) ? 6 + random(200) : 245)); break;  // rates of 4 to 90 kHz
      case 1: dsp(random(2) ? 0xD3 : 0xD1); break;
      case 2: dsp(0xD0); break;
      case 3: dsp(0xD4); break;
      case 4: pc::outp(0x0A, uint8_t(random(2) ? 0x05 : 0x01)); break;  // mask, unmask
      case 5: dsp(0x10), dsp(uint8_t(random(256))); break;
      case 6:  // single cycle, downwards
        pc::outp(0x0A, 0x05), pc::outp(0x0C, 0), pc::outp(0x0B, 0x69);
        pc::outp(0x02, 0xFF), pc::outp(0x02, 0xFD), pc::outp(0x83, 0x02);
        pc::outp(0x03, 0xFF), pc::outp(0x03, 0x01), pc::outp(0x0A, 0x01);
        dsp(0x14), dsp(uint8_t(random(256))), dsp(0x01);
        break;
      case 7: programDma(0x2FE80, 0x300, true), startAutoInit(uint8_t(150 + random(100)), uint16_t(16 + random(300))); break;
      case 8: dsp(0xDA); break;
      case 9:  // the DMA stops (single cycle) before the DSP's block ends; then it goes on
        programDma(0x2FC00, uint16_t(20 + random(100)), false);
        dsp(0x14), dsp(0xFF), dsp(0x01);
        break;
      default: break;
    }
  }
  runUntil(at + pc::TIMER_HZ / 20);
  pc::audio::catchUp(now());
  pc::audio::setPlainDsp(false);
  run.heard = heard;
  run.irqs = irqs;
  return run;
}

}  // namespace fast

// The DSP's render, a stretch at a time, against its advance and level
// sample by sample: the same samples, at the same interrupts.
TEST(Audio, TheDspsRenderGivesItsSamplesOneByOne) {
  const fast::Run plain = fast::playTheDsp(true), rendered = fast::playTheDsp(false);
  ASSERT_GT(plain.heard.size(), 44100u / 2);
  size_t sounding = 0;
  for (int16_t v : plain.heard) sounding += v != 0;
  EXPECT_GT(sounding, plain.heard.size() / 4);  // it played
  EXPECT_GT(plain.irqs.size(), 20u);
  ASSERT_EQ(plain.heard.size(), rendered.heard.size());
  for (size_t i = 0; i < plain.heard.size(); ++i) ASSERT_EQ(plain.heard[i], rendered.heard[i]) << "sample " << i;
  EXPECT_EQ(plain.irqs, rendered.irqs);
  EXPECT_EQ(plain.seen, rendered.seen);
}

// With nothing listening the DSP takes its due bytes in runs: what a program
// sees of it (interrupts, the DMA's registers, the next block end) is what
// it sees of the card fetching sample by sample, and of the card rendering.
TEST(Audio, TheIdleDspsRunsAreItsFetchesOneByOne) {
  const fast::Run plain = fast::playTheDsp(true, false), runs = fast::playTheDsp(false, false),
                  rendered = fast::playTheDsp(false, true);
  EXPECT_TRUE(plain.heard.empty());
  EXPECT_GT(plain.irqs.size(), 20u);
  EXPECT_EQ(plain.irqs, runs.irqs);
  EXPECT_EQ(plain.seen, runs.seen);
  EXPECT_EQ(plain.irqs, rendered.irqs);
  EXPECT_EQ(plain.seen, rendered.seen);
}

// A silent chip is not run; what it plays when it sounds again is what a
// chip run all along plays, vibrato and tremolo at their depths included.
TEST(Fm, ASilentChipIsNotRunAndSoundsTheSameAfter) {
  std::vector<int16_t> runs[2];
  uint64_t skipped[2] = {};
  for (const bool skip : {false, true}) {
    pc::fm::setPlain(false, !skip);
    freshMachine(true, true);
    fm(0x01, 0x20);
    fm(0xBD, 0xC0);                            // deep tremolo and vibrato
    fm(0x20, 0xE1), fm(0x23, 0xE2);            // both on, sustained, multiples 1 and 2
    fm(0x40, 0x10), fm(0x43, 0x00);
    fm(0x60, 0xF4), fm(0x63, 0xF4);
    fm(0x80, 0x0F), fm(0x83, 0x0F);            // the fastest release
    fm(0xC0, 0x06);
    fm(0xA0, 0x44), fm(0xB0, 0x32);            // a note on
    runUntil(now() + pc::TIMER_HZ / 5);
    fm(0xB0, 0x12);                            // off: soon nothing sounds
    runUntil(now() + pc::TIMER_HZ * 3 / 4);
    fm(0xA0, 0x81), fm(0xB0, 0x2E);            // another, the vibrato and tremolo where they went on to
    runUntil(now() + pc::TIMER_HZ / 3);
    pc::audio::catchUp(now());
    runs[skip] = heard;
    skipped[skip] = pc::fm::skipped();
  }
  pc::fm::setPlain(false, false);
  EXPECT_EQ(skipped[0], 0u);
  EXPECT_GT(skipped[1], uint64_t(pc::audio::RATE / 2 * 3 / 5 / 2));  // over half a second of the chip's samples
  ASSERT_EQ(runs[0].size(), runs[1].size());
  size_t sounding = 0;
  for (size_t i = 0; i < runs[0].size(); ++i) {
    ASSERT_EQ(runs[0][i], runs[1][i]) << "sample " << i;
    sounding += runs[0][i] != 0;
  }
  EXPECT_GT(sounding, runs[0].size() / 3);
}
