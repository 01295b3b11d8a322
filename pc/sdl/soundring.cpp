#include "pc/sdl/soundring.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pc {
namespace {

constexpr size_t MASK = SoundRing::CAPACITY - 1;
static_assert((SoundRing::CAPACITY & MASK) == 0);

// The controller. The device's rate against the machine's: the device
// samples taken for the machine samples pushed, over about RATE_S (a late
// machine pushes nothing for a while, then all it owes at once, so only a
// long view of the two counts tells the rate). On top, the fill's error (a
// fraction of the target, smoothed over SMOOTH_S) corrects by KP of itself.
// Slow on purpose: the pitch holds still, a late frame moves nothing.
constexpr double RATE_S = 2;
constexpr double SMOOTH_S = 0.05;
constexpr double KP = 0.05;
// The stretch itself follows over STRETCH_S: the counts step by a period at a time.
constexpr double STRETCH_S = 0.05;

}  // namespace

void SoundRing::start(int machinerate, int rate, size_t period) {
  head.store(0);
  tail.store(0);
  started.store(false);
  underrun.store(0);
  took.store(0);
  everstarted = false;
  devicerate = rate;
  deviceperiod = period;
  // The target is the fill at a push; the device takes a period at a time,
  // so it needs at least a period and a half.
  targetfill = std::max(samples(TARGET_MS), period * 3 / 2);
  firstfill = std::max(samples(FIRST_MS), 2 * targetfill);
  maxfill = std::min(std::max(samples(MAXFILL_MS), 2 * firstfill), CAPACITY - 1);
  inrate = machinerate;
  nominal = double(rate) / double(machinerate);
  stretch = 1;
  takenrecent = pushedrecent = 0;
  takenbefore = 0;
  error = 0;
  phase = 0;
  last = 0;
}

size_t SoundRing::push(const int16_t* samples, size_t count) {
  if (count == 0) return 0;
  size_t h = head.load(std::memory_order_relaxed);

  const double fill = double(h - tail.load(std::memory_order_acquire));
  const double seconds = double(count) / double(inrate);
  const uint64_t took_ = took.load();
  const double keep = std::max(0.0, 1.0 - seconds / RATE_S);
  takenrecent = takenrecent * keep + double(took_ - takenbefore);
  pushedrecent = pushedrecent * keep + double(count);
  takenbefore = took_;
  const double e = (double(targetfill) - fill) / double(targetfill);
  error += (e - error) * std::min(1.0, seconds / SMOOTH_S);
  // Until a quarter of a second has been pushed the rates say it.
  const double rate = pushedrecent * 4 > double(inrate) ? takenrecent / pushedrecent / nominal : 1.0;
  const double wanted = std::clamp(rate * (1.0 + KP * error), 1.0 - MAXSTRETCH, 1.0 + MAXSTRETCH);
  stretch += (wanted - stretch) * std::min(1.0, seconds / STRETCH_S);

  // Linear between the machine's samples. Position 0 is the last sample of
  // the push before, k is samples[k - 1].
  const double step = 1.0 / (nominal * stretch);
  auto at = [&](size_t k) { return k == 0 ? double(last) : double(samples[k - 1]); };
  size_t n = 0;
  for (; phase < double(count); phase += step, ++n) {
    const size_t i = size_t(phase);
    const double a = at(i), b = at(i + 1);
    ring[(h + n) & MASK] = int16_t(std::lround(a + (b - a) * (phase - double(i))));
  }
  phase -= double(count);
  last = samples[count - 1];
  h += n;
  // Far ahead of the device (it stalled, or its clock is slower than the
  // machine's): the oldest sound goes, so that the delay stays short. The
  // device side may take some meanwhile; it only ever moves the tail on.
  size_t t = tail.load(std::memory_order_acquire);
  while (h - t > maxfill && !tail.compare_exchange_weak(t, h - targetfill, std::memory_order_acq_rel)) {
  }
  head.store(h, std::memory_order_release);
  return n;
}

void SoundRing::pull(int16_t* out, size_t count) {
  const size_t h = head.load(std::memory_order_acquire);
  size_t t = tail.load(std::memory_order_acquire);
  size_t have = h - t;
  took.fetch_add(count);
  if (!started.load()) {
    // After an underrun the ring fills to its target again before playing,
    // so that the delay and the margin are what they were.
    if (have < (everstarted ? targetfill : firstfill)) {
      std::memset(out, 0, count * sizeof *out);
      return;
    }
    // Again after an underrun: what the machine pushed at once when it came
    // back is the sound of the time gone silent; beyond the target it goes.
    if (everstarted && have > targetfill + deviceperiod) {
      size_t expected = t;
      if (tail.compare_exchange_strong(expected, h - targetfill, std::memory_order_acq_rel)) t = h - targetfill;
      else t = expected;
      have = h - t;
    }
    started.store(true);
    everstarted = true;
  }
  const size_t n = std::min(have, count);
  const size_t first = std::min(n, CAPACITY - (t & MASK));
  std::memcpy(out, ring.data() + (t & MASK), first * sizeof *out);
  std::memcpy(out + first, ring.data(), (n - first) * sizeof *out);
  if (n < count) {
    std::memset(out + n, 0, (count - n) * sizeof *out);
    underrun.fetch_add(1);
    started.store(false);
  }
  // Only moves on; the machine side may have dropped past it meanwhile.
  size_t expected = t;
  tail.compare_exchange_strong(expected, t + n, std::memory_order_acq_rel);
}

}  // namespace pc
