#include "tests/e2e/soakscript.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <string_view>
#include <vector>

namespace e2e {

namespace {

constexpr uint32_t START_FRAME = 10;   // the key that starts the game
constexpr uint32_t FIRST_EVENT = 20;

// A small generator of our own, so that a seed gives the same script with
// any standard library.
struct Random {
  uint64_t state;
  explicit Random(uint32_t seed) : state(0x9E3779B97F4A7C15ull ^ (uint64_t(seed) * 0xD1B54A32D192ED03ull)) {}
  uint32_t next() {
    state += 0x9E3779B97F4A7C15ull;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return uint32_t((z ^ (z >> 31)) >> 16);
  }
  // lo to hi, both included.
  uint32_t range(uint32_t lo, uint32_t hi) { return lo + next() % (hi - lo + 1); }
  bool chance(uint32_t percent) { return next() % 100 < percent; }
  template <typename T, size_t N>
  const T& pick(const T (&items)[N]) { return items[next() % N]; }
};

struct CONTROLS {
  std::string_view up, down, left, right, bomb, ignite;
};
constexpr CONTROLS controls[2] = {
    {"Up", "Down", "Left", "Right", "Left Ctrl", "Left Alt"},
    {"Keypad 8", "Keypad 2", "Keypad 4", "Keypad 6", "Right Ctrl", "Right Alt"},
};

constexpr std::string_view bombkinds[] = {"1", "2", "3"};
constexpr std::string_view views[] = {"B", "Z", "F12"};
constexpr std::string_view weathers[] = {"N", "S", "R", "T"};
constexpr std::string_view zoomkeys[] = {"Equals", "Minus"};
constexpr std::string_view shifts[] = {"Left Shift", "Right Shift"};
constexpr std::string_view colourkeys[] = {"Caps Lock", "Tab", "F10", "F11"};
constexpr std::string_view walkerkeys[] = {"M", "K"};
// Keys the game gives no meaning to: they must do no harm either.
constexpr std::string_view noise[] = {"Enter", "Q", "X", "Home", "End", "Page Up", "Page Down",
                                      "Insert", "Delete", "F1", "F5", "Keypad 5", "Num Lock",
                                      "Keypad Enter", "Keypad Divide", "Backspace", "Grave",
                                      "Scroll Lock", "0", "9", "Keypad Plus", "Slash"};
// Everything but Escape, for mashing.
constexpr std::string_view anykey[] = {
    "Up", "Down", "Left", "Right", "Left Ctrl", "Left Alt", "Keypad 8", "Keypad 2", "Keypad 4",
    "Keypad 6", "Right Ctrl", "Right Alt", "1", "2", "3", "B", "Z", "F12", "N", "S", "R", "T",
    "Equals", "Minus", "Left Shift", "Right Shift", "Caps Lock", "Tab", "F10", "F11", "M", "K",
    "Space", "Enter", "Q", "Home", "Keypad 5", "Keypad Enter", "F1"};

class Builder {
 public:
  Builder(uint32_t last) : last_(last) {}

  // Key down at `from`, up at `to` (clipped to the last frame); refused
  // while the key is still held from before.
  bool hold(std::string_view key, uint32_t from, uint32_t to) {
    if (from >= last_) return false;
    auto& free = freeat_[std::string(key)];
    if (from < free) return false;
    if (to <= from) to = from + 1;
    if (to > last_) to = last_;
    add(from, "down " + std::string(key));
    add(to, "up " + std::string(key));
    free = to + 1;
    return true;
  }
  bool tap(std::string_view key, uint32_t at) { return hold(key, at, at + 1); }

  std::string text(uint32_t escape) {
    std::stable_sort(events_.begin(), events_.end(),
                     [](const EVENT& a, const EVENT& b) { return a.frame < b.frame; });
    std::string out = std::to_string(START_FRAME) + " tap Enter\n";
    for (const EVENT& e : events_) out += std::to_string(e.frame) + " " + e.action + "\n";
    // Escape ends the game; the later ones leave a help screen, if one is up.
    for (uint32_t f : {escape, escape + 40, escape + 80}) out += std::to_string(f) + " tap Escape\n";
    return out;
  }

 private:
  struct EVENT {
    uint32_t frame;
    std::string action;
  };
  void add(uint32_t frame, std::string action) { events_.push_back({frame, std::move(action)}); }

  uint32_t last_;
  std::vector<EVENT> events_;
  std::map<std::string, uint32_t> freeat_;
};

// A hold length: mostly short steps, sometimes a long walk.
uint32_t holdLength(Random& rnd) {
  switch (rnd.range(0, 3)) {
    case 0: return rnd.range(1, 8);
    case 1:
    case 2: return rnd.range(10, 80);
    default: return rnd.range(100, 400);
  }
}

void walk(Builder& b, Random& rnd, const CONTROLS& c, uint32_t t) {
  const std::string_view dirs[] = {c.up, c.down, c.left, c.right};
  b.hold(rnd.pick(dirs), t, t + holdLength(rnd));
}

// Two directions at once: diagonal, or opposite (which must cancel).
void walkTwo(Builder& b, Random& rnd, const CONTROLS& c, uint32_t t) {
  const std::string_view dirs[] = {c.up, c.down, c.left, c.right};
  const uint32_t len = holdLength(rnd);
  b.hold(rnd.pick(dirs), t, t + len);
  b.hold(rnd.pick(dirs), t + rnd.range(0, 5), t + len + rnd.range(0, 20));
}

void burst(Builder& b, Random& rnd, std::string_view key, uint32_t t) {
  const uint32_t n = rnd.range(3, 25), gap = rnd.range(2, 4);
  for (uint32_t i = 0; i < n; ++i) b.tap(key, t + i * gap);
}

// Lays bombs while walking, so that they lie all over the arena.
void bombWalk(Builder& b, Random& rnd, const CONTROLS& c, uint32_t t) {
  const uint32_t len = rnd.range(40, 300);
  const std::string_view dirs[] = {c.up, c.down, c.left, c.right};
  b.hold(rnd.pick(dirs), t, t + len);
  for (uint32_t f = t; f < t + len; f += rnd.range(2, 20)) b.tap(c.bomb, f);
}

// A bomb every other frame, standing or zigzagging, by one player or both
// in turns: enough flames at once to fill the object table in the boosted
// builds.
void frenzy(Builder& b, Random& rnd, bool both, uint32_t t) {
  const uint32_t len = rnd.range(40, 120);
  if (rnd.chance(50)) {
    const CONTROLS& c = controls[both ? rnd.next() % 2 : 0];
    const std::string_view dirs[] = {c.up, c.down, c.left, c.right};
    for (uint32_t f = t; f < t + len; f += 15) b.hold(rnd.pick(dirs), f, f + 14);
  }
  for (uint32_t f = t; f < t + len; f += 2) {
    b.tap(controls[0].bomb, f);
    if (both) b.tap(controls[1].bomb, f + 1);
  }
}

// Lays a bomb, steps off it and walks back into it long enough to push it
// (it slides where the player has the push ability).
void push(Builder& b, Random& rnd, const CONTROLS& c, uint32_t t) {
  const std::string_view away[] = {c.up, c.down, c.left, c.right};
  const std::string_view back[] = {c.down, c.up, c.right, c.left};
  const uint32_t d = rnd.next() % 4;
  b.tap(c.bomb, t);
  const uint32_t step = rnd.range(14, 24);
  b.hold(away[d], t + 2, t + 2 + step);
  b.hold(back[d], t + 4 + step, t + 4 + step + rnd.range(15, 60));
}

}  // namespace

uint32_t soakEscapeFrame(const SoakOptions& options) {
  return std::max(options.frames, FIRST_EVENT + 1) + 5;
}

std::string soakScript(const SoakOptions& options) {
  Random rnd(options.seed);
  const uint32_t last = std::max(options.frames, FIRST_EVENT + 1);
  Builder b(last);

  uint32_t t = FIRST_EVENT;
  while (t < last) {
    // Player 2's keys are pressed in a one-player game too: there they must do nothing.
    const CONTROLS& c = controls[options.twoplayers || rnd.chance(10) ? rnd.next() % 2 : 0];
    const uint32_t action = rnd.range(0, 99);
    if (action < 2) {
      frenzy(b, rnd, options.twoplayers, t);
    } else if (action < 5) {
      push(b, rnd, c, t);
    } else if (action < 30) {
      walk(b, rnd, c, t);
    } else if (action < 36) {
      walkTwo(b, rnd, c, t);
    } else if (action < 50) {
      b.tap(c.bomb, t);
    } else if (action < 55) {
      burst(b, rnd, c.bomb, t);
    } else if (action < 59) {
      bombWalk(b, rnd, c, t);
    } else if (action < 63) {
      b.tap(c.ignite, t);
    } else if (action < 65) {
      burst(b, rnd, c.ignite, t);
    } else if (action < 67) {
      // Both bomb keys in one frame: only one new key per tick.
      b.tap(controls[0].bomb, t);
      b.tap(controls[1].bomb, t);
    } else if (action < 73) {
      if (rnd.chance(80))
        b.tap(rnd.pick(bombkinds), t);
      else
        b.hold(rnd.pick(bombkinds), t, t + rnd.range(2, 100));
    } else if (action < 78) {
      b.tap(rnd.pick(views), t);
    } else if (action < 83) {
      // Zoom, now and then far past any sensible width.
      const uint32_t len = rnd.chance(3) ? rnd.range(2000, 3500) : rnd.range(1, 600);
      if (rnd.chance(50)) b.hold(rnd.pick(shifts), t, t + len + 2);
      b.hold(rnd.pick(zoomkeys), t + 1, t + 1 + len);
    } else if (action < 87) {
      if (rnd.chance(70))
        b.hold("Space", t, t + rnd.range(1, 120));
      else
        burst(b, rnd, "Space", t);
    } else if (action < 91) {
      b.hold(rnd.pick(colourkeys), t, t + rnd.range(1, 200));
    } else if (action < 94) {
      b.hold(rnd.pick(walkerkeys), t, t + rnd.range(10, 300));
    } else if (action < 96) {
      b.tap(rnd.pick(weathers), t);
    } else if (action < 97) {
      b.hold("A", t, t + rnd.range(1, 3));
    } else if (action < 98) {
      b.tap(rnd.pick(noise), t);
    } else {
      // Mashing: many keys within a few frames.
      const uint32_t n = rnd.range(5, 20);
      for (uint32_t i = 0; i < n; ++i) {
        const uint32_t at = t + rnd.range(0, 10);
        b.hold(rnd.pick(anykey), at, at + rnd.range(1, 6));
      }
    }
    t += rnd.chance(85) ? rnd.range(0, 12) : rnd.range(20, 80);
  }
  return b.text(soakEscapeFrame(options));
}

}  // namespace e2e
