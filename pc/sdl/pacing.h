// When a window on a display slower than the machine presents: at most once
// a refresh, a little before the refresh is due, so that the present (which
// waits for the display's vertical blank) waits little, and each refresh
// shows the newest frame. Times are host clocks; `refresh` is the display's
// period.
#pragma once

#include <algorithm>
#include <cstdint>

namespace pc {

// May a picture be presented at `now`, the last present having returned at `presentedat`?
constexpr bool presentDue(uint64_t now, uint64_t presentedat, uint64_t refresh) {
  return now + refresh / 8 >= presentedat + refresh;
}

// When a picture that may not be presented yet is due (never before `now` + 1).
constexpr uint64_t presentTime(uint64_t now, uint64_t presentedat, uint64_t refresh) {
  return std::max(presentedat + refresh - refresh / 8, now + 1);
}

}  // namespace pc
