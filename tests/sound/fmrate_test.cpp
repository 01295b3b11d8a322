// The FM chip runs at half the machine's rate and its sound is doubled back
// by a filter (pc/fm.cpp): against the chip at the full rate, each tune
// keeps its level and the shape of its spectrum, and what the half rate
// cannot carry (above 11 kHz) was next to nothing at the full one.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "game/sound/sound.h"
#include "pc/machine.h"
#include "pc/script.h"
#include "pc/soundcard.h"

namespace {

std::vector<int16_t> heard;
void listen(const int16_t* samples, size_t count) { heard.insert(heard.end(), samples, samples + count); }

// Six seconds of `tune` on the game's timer, the chip at the full rate or not.
std::vector<int16_t> playTune(int16_t tune, bool fullrate) {
  SOUND_shutDown();
  pc::fm::setPlain(fullrate, false);
  pc::Settings settings;
  settings.headless = true;
  settings.sound = true;
  settings.musicvolume = 10;
  heard.clear();
  pc::audio::setTap(listen);
  pc::machine::start(settings, pc::makeHeadlessBackend(), {});
  pc::machine::setDataFolder(FUSEBRAT_BIN);
  SOUND_init();
  SOUND_startMusic(tune);
  const double tick = pc::TIMER_HZ / 70.0;
  for (int t = 0; t < 6 * 70; ++t) {
    while (pc::machine::now() < uint64_t((t + 1) * tick)) pc::idle();
    SOUND_musicTick();
  }
  pc::audio::catchUp(pc::machine::now());
  SOUND_shutDown();
  pc::fm::setPlain(false, false);
  return heard;
}

// The power of `x` in bands of the spectrum: averaged over windows of 4096
// samples (Hann), summed between the band edges in Hz.
std::vector<double> bandPowers(const std::vector<int16_t>& x, const std::vector<double>& edges) {
  constexpr size_t N = 4096;
  std::vector<double> power(N / 2, 0.0);
  std::vector<std::complex<double>> a(N);
  for (size_t start = pc::audio::RATE / 2; start + N <= x.size(); start += N / 2) {
    for (size_t i = 0; i < N; ++i) a[i] = double(x[start + i]) * (0.5 - 0.5 * std::cos(2 * M_PI * double(i) / (N - 1)));
    for (size_t i = 1, j = 0; i < N; ++i) {  // an FFT, radix 2
      size_t bit = N >> 1;
      for (; j & bit; bit >>= 1) j ^= bit;
      j ^= bit;
      if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= N; len <<= 1) {
      const std::complex<double> w1 = std::polar(1.0, -2 * M_PI / double(len));
      for (size_t i = 0; i < N; i += len) {
        std::complex<double> w = 1;
        for (size_t j = 0; j < len / 2; ++j, w *= w1) {
          const std::complex<double> u = a[i + j], v = a[i + j + len / 2] * w;
          a[i + j] = u + v, a[i + j + len / 2] = u - v;
        }
      }
    }
    for (size_t k = 0; k < N / 2; ++k) power[k] += std::norm(a[k]);
  }
  std::vector<double> bands(edges.size() - 1, 0.0);
  for (size_t k = 0; k < N / 2; ++k) {
    const double f = double(k) * pc::audio::RATE / N;
    for (size_t b = 0; b + 1 < edges.size(); ++b)
      if (f >= edges[b] && f < edges[b + 1]) bands[b] += power[k];
  }
  return bands;
}

double db(double ratio) { return 10 * std::log10(ratio); }

TEST(FmRate, AtHalfTheRateEachTuneKeepsItsLevelAndSpectrum) {
  // Octaves from 62.5 Hz to 8 kHz, then 8 to 11 kHz, then what is above.
  const std::vector<double> edges = {62.5, 125, 250, 500, 1000, 2000, 4000, 8000, 11025, 22050};
  for (const int16_t tune : {int16_t(TUNE_TITLE), int16_t(TUNE_MATCH)}) {
    SCOPED_TRACE(soundtunenames[tune]);
    const std::vector<int16_t> full = playTune(tune, true), half = playTune(tune, false);
    ASSERT_EQ(full.size(), half.size());
    const std::vector<double> f = bandPowers(full, edges), h = bandPowers(half, edges);
    double ftotal = 0, htotal = 0;
    for (size_t b = 0; b < f.size(); ++b) ftotal += f[b], htotal += h[b];
    ASSERT_GT(ftotal, 0);
    EXPECT_NEAR(db(htotal / ftotal), 0, 0.5) << "the level";
    for (size_t b = 0; b + 2 < f.size(); ++b) {
      // Bands with a thousandth of the power or more keep it within 1.5 dB.
      if (f[b] < ftotal / 1000) continue;
      EXPECT_NEAR(db(h[b] / f[b]), 0, 1.5) << "the band from " << edges[b] << " Hz";
    }
    EXPECT_LT(db(f.back() / ftotal), -35) << "the full rate had more above 11 kHz";
    EXPECT_LT(db(h.back() / htotal), -48) << "the filter lets the chip's images through";
  }
}

}  // namespace
