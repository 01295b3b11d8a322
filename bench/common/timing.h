// Timing for the speed table: each contender in batches of about two
// milliseconds, the contenders of one comparison in turn, batch after batch,
// so that a disturbance of the machine hits them alike; each keeps its best
// batch.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace benchtiming {

// Keeps the compiler from dropping or merging the work being timed.
inline void clobber() { asm volatile("" ::: "memory"); }

inline double nowNs() {
  return double(std::chrono::duration_cast<std::chrono::nanoseconds>(
                    std::chrono::steady_clock::now().time_since_epoch())
                    .count());
}

using WORK = std::function<void()>;

inline double batchNs(const WORK& work, long calls) {
  const double start = nowNs();
  for (long i = 0; i < calls; ++i) work();
  return (nowNs() - start) / double(calls);
}

// Calls a batch needs to take about `ns`.
inline long callsFor(const WORK& work, double ns = 2e6) {
  long calls = 1;
  for (;;) {
    const double t = batchNs(work, calls) * double(calls);
    if (t >= ns / 4 || calls >= (1L << 30)) return std::max(1L, long(double(calls) * ns / std::max(t, 1.0)));
    calls *= 4;
  }
}

// Nanoseconds a call of each contender: the best of `rounds` batches each.
inline std::vector<double> race(const std::vector<WORK>& contenders, int rounds = 25) {
  std::vector<long> calls;
  for (const WORK& w : contenders) calls.push_back(callsFor(w));
  std::vector<double> best(contenders.size(), std::numeric_limits<double>::infinity());
  for (int r = 0; r < rounds; ++r)
    for (size_t i = 0; i < contenders.size(); ++i)
      best[i] = std::min(best[i], batchNs(contenders[i], calls[i]));
  return best;
}

inline std::string formatNs(double ns) {
  char text[32];
  if (ns < 1e3)
    std::snprintf(text, sizeof text, "%.0f ns", ns);
  else if (ns < 1e5)
    std::snprintf(text, sizeof text, "%.2f us", ns / 1e3);
  else if (ns < 1e6)
    std::snprintf(text, sizeof text, "%.1f us", ns / 1e3);
  else
    std::snprintf(text, sizeof text, "%.2f ms", ns / 1e6);
  return text;
}

}  // namespace benchtiming
