// Which pad each game controller drives, by the pad order (WindowSettings::
// padorder): a controller keeps the pad it has while that pad is still in
// the order and no controller plugged in before it holds it; the others
// take the order's free pads, first free first; one left without a pad
// drives nothing until one is free. The window's gamepads and the input
// script's controllers seat alike.
#pragma once

#include <array>
#include <cstdint>

#include "pc/backend.h"

namespace pc {

inline bool inPadOrder(const std::array<int8_t, MAX_PADS>& order, int pad) {
  for (int8_t p : order) {
    if (p < 0 || p >= MAX_PADS) return false;
    if (p == pad) return true;
  }
  return false;
}

constexpr int8_t SEAT_WAITING = -1;  // plugged in, no pad
constexpr int8_t SEAT_UNPLUGGED = -2;

// `seats`: per controller, lowest first, its pad, SEAT_WAITING or SEAT_UNPLUGGED.
inline void seatControllers(const std::array<int8_t, MAX_PADS>& order, std::array<int8_t, MAX_PADS>& seats) {
  std::array<bool, MAX_PADS> taken{};
  for (int8_t& s : seats) {
    if (s == SEAT_UNPLUGGED) continue;
    if (s >= 0 && inPadOrder(order, s) && !taken[size_t(s)]) taken[size_t(s)] = true;
    else s = SEAT_WAITING;
  }
  for (int8_t& s : seats) {
    if (s != SEAT_WAITING) continue;
    for (int8_t p : order) {
      if (p < 0 || p >= MAX_PADS) break;
      if (!taken[size_t(p)]) {
        taken[size_t(p)] = true;
        s = p;
        break;
      }
    }
  }
}

}  // namespace pc
