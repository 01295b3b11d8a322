/*
 * Renders each sound effect into signed 8-bit samples. synthesise picks a recipe, which fills a
 * Buffer of doubles layer by layer and hands it to quantise for scaling. Layers are summed without
 * limits, so their amplitudes matter only relative to each other; the loudness comes from
 * quantise's peak. The noise, filter and sweep objects carry state from sample to sample, so they
 * must be run in time order, and changing the number or order of noise draws changes the sound.
 */
#include "tools/soundgen/synth.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double RATE = SOUND_RATE;
constexpr double PI = 3.14159265358979323846;

// A fixed noise source per effect, so every build makes the same file.
struct Noise {
  uint32_t state;
  // Zero is the one state the shifts below can never leave, so a zero seed becomes 1. From any
  // other seed the state stays non-zero.
  explicit Noise(uint32_t seed) : state(seed ? seed : 1) {}
  double next() {  // -1..1
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return double(state) / 2147483648.0 - 1.0;
  }
};

// A one-pole low pass at `cutoff` Hz.
struct LowPass {
  double y = 0;
  double run(double x, double cutoff) {
    const double a = 1.0 - std::exp(-2 * PI * cutoff / RATE);
    y += a * (x - y);
    return y;
  }
};

// Rises over `attack` seconds, then falls by e every `decay` seconds.
double envelope(double t, double attack, double decay) {
  if (t < 0) return 0;
  if (t < attack) return t / attack;
  return std::exp(-(t - attack) / decay);
}

// A tone whose pitch slides from `from` to `to` Hz (exponentially) over `length`.
struct Sweep {
  double phase = 0;
  double run(double t, double from, double to, double length) {
    const double f = from * std::pow(to / from, std::min(t / length, 1.0));
    phase += 2 * PI * f / RATE;
    return std::sin(phase);
  }
};

// A hollow, square-ish voice: odd harmonics of a sine.
double reed(double phase) { return std::sin(phase) + std::sin(3 * phase) / 3 + std::sin(5 * phase) / 6; }

struct Buffer {
  std::vector<double> x;
  explicit Buffer(double seconds) : x(size_t(seconds * RATE), 0.0) {}
  size_t size() const { return x.size(); }
  double time(size_t i) const { return double(i) / RATE; }
};

// Notes one after another: (frequency, start, length), a reed voice each.
struct NOTE {
  double frequency, start, length;
};
// Mixes into b by adding, so a note's 0.03 s fade may overlap the next note's start. With {523, 0,
// 0.06} and {659, 0.07, 0.1} the first is silent at 0.09, while the second already sounds. The
// buffer's end cuts off whatever lies beyond it.
void notes(Buffer& b, std::initializer_list<NOTE> list, double amplitude, double decay) {
  for (const NOTE& n : list) {
    for (size_t i = size_t(n.start * RATE); i < b.size(); ++i) {
      // The start index is rounded down, so t can be slightly negative on the first sample;
      // envelope returns 0 there.
      const double t = b.time(i) - n.start;
      if (t > n.length + 0.03) break;
      const double fade = t > n.length ? 1 - (t - n.length) / 0.03 : 1;
      b.x[i] += amplitude * reed(2 * PI * n.frequency * t) * envelope(t, 0.004, decay) * fade;
    }
  }
}

// Short bursts of band-limited noise at random times, fewer as time goes.
void grains(Buffer& b, Noise& noise, double from, double to, double density, double cutoff, double amplitude) {
  LowPass low, high;
  double next = from;
  while (next < to) {
    const double length = 0.004 + 0.012 * (noise.next() + 1) / 2;
    const double level = amplitude * (0.5 + 0.5 * std::fabs(noise.next())) * (1 - (next - from) / (to - from));
    for (size_t i = size_t(next * RATE); i < b.size() && b.time(i) < next + length; ++i) {
      const double t = b.time(i) - next;
      const double n = noise.next();
      // The difference of two low passes fed the same noise leaves the band between cutoff / 4 and
      // cutoff.
      const double band = low.run(n, cutoff) - high.run(n, cutoff / 4);
      b.x[i] += level * band * 3 * envelope(t, 0.0005, length / 3);
    }
    // The gap is never below 0.5 / density, so the loop ends. At density 90 the first gap is about
    // 6 to 28 ms, and near `to` gaps are almost three times as long.
    next += (0.5 + (noise.next() + 1)) / density * (1 + 2 * (next - from) / (to - from));
  }
}

// Adds a blast starting at `at` seconds, so calls can be layered. The two filters get separate
// noise draws, which keeps the hiss and the deep body independent; `sub` sets the level of the
// sliding sine beneath them.
void explosion(Buffer& b, Noise& noise, double decay, double sub, double at) {
  LowPass low, body;
  Sweep rumble;
  for (size_t i = size_t(at * RATE); i < b.size(); ++i) {
    const double t = b.time(i) - at;
    // The noise starts bright and turns dull: 3000 Hz at first, about 1290 Hz after 0.08 s, then
    // settling towards 300 Hz.
    const double cutoff = 300 + 2700 * std::exp(-t / 0.08);
    const double n = low.run(noise.next(), cutoff);
    const double deep = body.run(noise.next(), 120);
    b.x[i] += envelope(t, 0.003, decay) * (2.2 * n + 3.0 * deep + sub * rumble.run(t, 70, 32, 0.6));
  }
}

std::vector<int8_t> quantise(const Buffer& b, double peak) {
  // Scaled so that the loudest sample is `peak` of full scale.
  double most = 1e-9;
  for (double v : b.x) most = std::max(most, std::fabs(v));
  std::vector<int8_t> out(b.size());
  for (size_t i = 0; i < b.size(); ++i)
    out[i] = int8_t(std::clamp(std::lround(b.x[i] / most * peak * 127), -127L, 127L));
  return out;
}

}  // namespace

std::vector<int8_t> synthesise(SOUNDEFFECT effect) {
  // The seed follows from the effect's number, so renumbering the effects changes the noise in
  // their samples. Adding 1 keeps effect 0 from producing a zero seed.
  Noise noise(0x9E3779B9u * uint32_t(effect + 1));
  switch (effect) {
    case SFX_BOMBLAID: {
      Buffer b(0.14);
      Sweep s;
      for (size_t i = 0; i < b.size(); ++i) {
        const double t = b.time(i);
        // A falling tone with a noise click on top that dies away within a few milliseconds.
        b.x[i] = s.run(t, 190, 65, 0.1) * envelope(t, 0.002, 0.035) + 0.4 * noise.next() * envelope(t, 0.0005, 0.003);
      }
      return quantise(b, 0.7);
    }
    case SFX_EXPLOSION: {
      Buffer b(0.75);
      explosion(b, noise, 0.17, 0.6, 0);
      return quantise(b, 0.85);
    }
    case SFX_BIGEXPLOSION: {
      Buffer b(1.5);
      explosion(b, noise, 0.35, 1.0, 0);
      // The second blast goes on drawing from the same noise source, so it is not an echo of the
      // first.
      explosion(b, noise, 0.3, 0.6, 0.09);
      return quantise(b, 1.0);
    }
    case SFX_CRUMBLE: {
      Buffer b(0.5);
      grains(b, noise, 0, 0.42, 90, 1400, 1.0);
      return quantise(b, 0.6);
    }
    case SFX_BLOCKCRACK: {
      Buffer b(0.13);
      LowPass low;
      Sweep ring;
      for (size_t i = 0; i < b.size(); ++i) {
        const double t = b.time(i);
        const double n = noise.next();
        // Subtracting the low-passed noise from the noise itself leaves the high part, a sharp
        // snap over the short ringing tone.
        b.x[i] = (n - low.run(n, 2000)) * envelope(t, 0.0003, 0.012) + 0.5 * ring.run(t, 950, 700, 0.1) * envelope(t, 0.001, 0.03);
      }
      return quantise(b, 0.6);
    }
    case SFX_BLOCKBREAK: {
      Buffer b(0.4);
      LowPass low;
      Sweep thud;
      for (size_t i = 0; i < b.size(); ++i) {
        const double t = b.time(i);
        const double n = noise.next();
        b.x[i] = (n - low.run(n, 1800)) * envelope(t, 0.0003, 0.02) + 0.8 * thud.run(t, 120, 60, 0.2) * envelope(t, 0.002, 0.07);
      }
      grains(b, noise, 0.02, 0.35, 70, 1100, 0.8);
      return quantise(b, 0.75);
    }
    case SFX_ITEMAPPEAR: {
      Buffer b(0.32);
      for (const NOTE n : {NOTE{880, 0, 0.2}, NOTE{1320, 0.07, 0.15}, NOTE{1760, 0.14, 0.12}})
        for (size_t i = size_t(n.start * RATE); i < b.size(); ++i) {
          const double t = b.time(i) - n.start;
          // Plain sines that ring on under each other until the buffer ends. The last one has by
          // then decayed to about 3 percent of its peak.
          b.x[i] += std::sin(2 * PI * n.frequency * t) * envelope(t, 0.002, 0.05);
        }
      return quantise(b, 0.45);
    }
    case SFX_PICKBOMB: {
      Buffer b(0.2);
      notes(b, {{523, 0, 0.06}, {659, 0.07, 0.1}}, 1, 0.08);
      return quantise(b, 0.5);
    }
    case SFX_PICKFLAME: {
      Buffer b(0.22);
      Sweep s;
      for (size_t i = 0; i < b.size(); ++i) {
        const double t = b.time(i);
        b.x[i] = s.run(t, 500, 1000, 0.18) * envelope(t, 0.003, 0.08) + 0.15 * noise.next() * envelope(t, 0.01, 0.05);
      }
      return quantise(b, 0.5);
    }
    case SFX_PICKMEGAFLAME: {
      Buffer b(0.34);
      // The buffer has to hold the last note with its fade: 0.165 + 0.14 + 0.03 = 0.335 s, just
      // inside 0.34.
      notes(b, {{523, 0, 0.05}, {659, 0.055, 0.05}, {784, 0.11, 0.05}, {1047, 0.165, 0.14}}, 1, 0.1);
      return quantise(b, 0.55);
    }
    case SFX_PICKPUSH: {
      Buffer b(0.22);
      notes(b, {{392, 0, 0.07}, {523, 0.08, 0.1}}, 1, 0.08);
      return quantise(b, 0.5);
    }
    case SFX_PICKREMOTE: {
      Buffer b(0.26);
      notes(b, {{659, 0, 0.05}, {523, 0.07, 0.05}, {659, 0.14, 0.09}}, 1, 0.06);
      return quantise(b, 0.5);
    }
    case SFX_PICKCLOSEUP: {
      Buffer b(0.25);
      Sweep s;
      for (size_t i = 0; i < b.size(); ++i) {
        const double t = b.time(i);
        b.x[i] = s.run(t, 1100, 480, 0.2) * envelope(t, 0.003, 0.09);
      }
      return quantise(b, 0.5);
    }
    case SFX_BOMBPUSHED: {
      Buffer b(0.16);
      LowPass low, high;
      for (size_t i = 0; i < b.size(); ++i) {
        const double t = b.time(i);
        const double n = noise.next();
        const double band = low.run(n, 900) - high.run(n, 300);
        // The 38 Hz sine moves the level between 0.2 and 1.0, which gives the noise a rough,
        // scraping flutter.
        b.x[i] = band * (0.6 + 0.4 * std::sin(2 * PI * 38 * t)) * envelope(t, 0.02, 0.06);
      }
      return quantise(b, 0.4);
    }
    case SFX_BOMBSTOPPED: {
      Buffer b(0.09);
      Sweep s;
      for (size_t i = 0; i < b.size(); ++i) {
        const double t = b.time(i);
        b.x[i] = s.run(t, 130, 60, 0.06) * envelope(t, 0.001, 0.022);
      }
      return quantise(b, 0.6);
    }
    case SFX_TEXT: {
      Buffer b(0.26);
      LowPass low;
      Sweep s;
      for (size_t i = 0; i < b.size(); ++i) {
        const double t = b.time(i);
        // The filter opens tenfold every 0.2 s, from 300 Hz to 3000 Hz, while the slow 0.08 s
        // attack makes it swell instead of strike.
        b.x[i] = low.run(noise.next(), 300 * std::pow(10.0, t / 0.2)) * 2 * envelope(t, 0.08, 0.05) +
                 0.3 * s.run(t, 600, 1200, 0.2) * envelope(t, 0.08, 0.05);
      }
      return quantise(b, 0.4);
    }
    case SFX_PRAISE: {
      Buffer b(0.55);
      notes(b, {{523, 0, 0.08}, {659, 0.09, 0.08}, {784, 0.18, 0.08}, {1047, 0.27, 0.22}}, 1, 0.15);
      return quantise(b, 0.5);
    }
    case SFX_RAIN: {
      // One second that loops without a seam: the last tenth fades into the first.
      Buffer b(1.1);
      LowPass low, high;
      for (size_t i = 0; i < b.size(); ++i) {
        const double n = noise.next();
        b.x[i] = low.run(n, 3500) - high.run(n, 400);
      }
      grains(b, noise, 0, 1.1, 25, 2500, 0.5);
      const size_t loop = size_t(RATE * 1.0), overlap = b.size() - loop;
      Buffer out(1.0);
      for (size_t i = 0; i < loop; ++i) {
        out.x[i] = b.x[i];
        if (i < overlap) {
          // At i = 0 the weight is 0, so the output starts with b.x[loop], the sample that follows
          // the loop's last one, b.x[loop - 1]. That makes the wrap continuous. The grains are
          // mixed in earlier so that they pass through the same crossfade.
          const double w = double(i) / double(overlap);
          out.x[i] = b.x[i] * w + b.x[loop + i] * (1 - w);
        }
      }
      return quantise(out, 0.3);
    }
    case SFX_THUNDER: {
      Buffer b(2.6);
      LowPass low, deep, swell;
      for (size_t i = 0; i < b.size(); ++i) {
        const double t = b.time(i);
        const double n = noise.next();
        const double crack = (n - low.run(n, 1500)) * envelope(t, 0.001, 0.03);
        // Noise filtered at 4 Hz drifts slowly and makes the rumble roll; the 0.5 keeps it from
        // dropping out when the drift crosses zero.
        const double wobble = 0.5 + 2.5 * std::fabs(swell.run(noise.next(), 4));
        const double rumble = deep.run(noise.next(), 140) * 9 * wobble * envelope(t, 0.06, 0.8);
        b.x[i] = 0.5 * crack + rumble;
      }
      return quantise(b, 1.0);
    }
    case SFX_CAUGHT: {
      Buffer b(0.75);
      double phase = 0;
      for (size_t i = 0; i < b.size(); ++i) {
        const double t = b.time(i);
        // Falls three octaves in 0.7 s with a 3 percent vibrato at 9 Hz. The phase is summed here
        // because reed needs the phase itself, while Sweep returns only its sine.
        const double f = 880 * std::pow(110.0 / 880, t / 0.7) * (1 + 0.03 * std::sin(2 * PI * 9 * t));
        phase += 2 * PI * f / RATE;
        b.x[i] = reed(phase) * envelope(t, 0.005, 0.35);
      }
      return quantise(b, 0.6);
    }
    case SFX_SUDDENDEATH: {
      Buffer b(0.95);
      // The decay of 1.0 s is long against the 0.1 s notes, so each keeps about 90 percent of its
      // level until its fade.
      notes(b, {{660, 0, 0.1}, {880, 0.11, 0.1}, {660, 0.22, 0.1}, {880, 0.33, 0.1}, {660, 0.44, 0.1},
                {880, 0.55, 0.3}},
            1, 1.0);
      return quantise(b, 0.55);
    }
    case SFX_ROUNDWON: {
      Buffer b(1.0);
      notes(b, {{523, 0, 0.11}, {659, 0.12, 0.11}, {784, 0.24, 0.11}, {1047, 0.36, 0.11}, {784, 0.48, 0.1},
                {1047, 0.6, 0.35}},
            1, 0.3);
      return quantise(b, 0.55);
    }
    case SFX_MENUMOVE: {
      Buffer b(0.04);
      for (size_t i = 0; i < b.size(); ++i) {
        const double t = b.time(i);
        b.x[i] = std::sin(2 * PI * 1500 * t) * envelope(t, 0.0005, 0.008);
      }
      return quantise(b, 0.4);
    }
    case SFX_MENUCHOICE: {
      Buffer b(0.13);
      notes(b, {{784, 0, 0.04}, {1175, 0.05, 0.06}}, 1, 0.05);
      return quantise(b, 0.45);
    }
    // The count is no effect: it leaves the switch and yields an empty vector, as does any value
    // without a case.
    case NROFSOUNDEFFECTS: break;
  }
  return {};
}
