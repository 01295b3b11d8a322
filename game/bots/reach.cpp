// The timed search: Dijkstra over (cell, window of safety), the earliest
// arrival in each; waiting is allowed wherever the window lasts, so the
// earliest arrival is the best one. A step is only taken when both cells are
// safe for the whole walk between their centres.
#include "game/bots/reach.h"

#include "game/bots/bots.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

uint64_t BOT_searches = 0, BOT_searchstates = 0;
namespace {

constexpr int drow[4] = {-1, 1, 0, 0};
constexpr int dcol[4] = {0, 0, -1, 1};

struct WINDOW {
  int16_t start, end;  // inclusive; end BOT_NEVER: for good; start > end: none
  uint8_t good;        // a place to stay: for good, or till a falling wall late enough
};

WINDOW windowOf(const BOTWORLD& w, const DANGERMAP& d, int cell, int win, const REACHRULES& rules) {
  WINDOW s{0, BOT_NEVER, 0};
  const int from = d.from[cell];
  const bool soft = rules.avoidsoft && d.soft[cell];
  if (win == 0) {
    if (soft) return {1, 0, 0};
    if (from < BOT_NEVER) s.end = int16_t(from - rules.margin - 1);
  } else {
    if (from >= BOT_NEVER || soft) return {1, 0, 0};
    s.start = int16_t(std::min<int>(BOT_NEVER - 1, d.to[cell] + rules.margin + 1));
  }
  const bool flamesdone = s.end >= BOT_NEVER;
  const int closing = w.closingat[cell];
  if (closing < BOT_NEVER) s.end = int16_t(std::min<int>(s.end, closing - rules.margin - 1));
  s.good = s.start <= s.end && (s.end >= BOT_NEVER || (flamesdone && s.end >= rules.closingok));
  return s;
}

// A small binary heap of (tick, state) keys; equal ticks come out by state,
// so that the search never depends on anything but the state.
struct HEAP {
  uint32_t key[BOT_STATES * 4 + 8];
  int n = 0;
  void push(uint32_t k) {
    if (n >= int(sizeof key / sizeof key[0])) return;
    int i = n++;
    while (i > 0) {
      const int p = (i - 1) / 2;
      if (key[p] <= k) break;
      key[i] = key[p];
      i = p;
    }
    key[i] = k;
  }
  uint32_t pop() {
    const uint32_t top = key[0];
    const uint32_t last = key[--n];
    int i = 0;
    for (;;) {
      int c = 2 * i + 1;
      if (c >= n) break;
      if (c + 1 < n && key[c + 1] < key[c]) ++c;
      if (key[c] >= last) break;
      key[i] = key[c];
      i = c;
    }
    key[i] = last;
    return top;
  }
};
HEAP heap;

// The windows of the states, worked out when a search first looks at a
// cell (once a search).
WINDOW windows[BOT_STATES];
uint32_t windowsgen[MAP_CELLS];
uint32_t currentgen = 0;
const BOTWORLD* windowworld = nullptr;
const DANGERMAP* windowdanger = nullptr;
REACHRULES windowrules;

void fillWindows(const BOTWORLD& w, const DANGERMAP& d, const REACHRULES& rules) {
  if (++currentgen == 0) {
    std::fill(std::begin(windowsgen), std::end(windowsgen), 0u);
    currentgen = 1;
  }
  windowworld = &w;
  windowdanger = &d;
  windowrules = rules;
}

// The two windows of `cell`, from windows[cell * 2].
const WINDOW* windowsOf(int cell) {
  if (windowsgen[cell] != currentgen) {
    windowsgen[cell] = currentgen;
    windows[cell * BOT_WINDOWS] = windowOf(*windowworld, *windowdanger, cell, 0, windowrules);
    windows[cell * BOT_WINDOWS + 1] = windowOf(*windowworld, *windowdanger, cell, 1, windowrules);
  }
  return &windows[cell * BOT_WINDOWS];
}

constexpr uint32_t keyOf(int tick, int state) { return uint32_t(tick) << 12 | uint32_t(state); }

// The search proper. `forced`: a start state whose cell is not safe; it is
// left at once, whatever burns there.
void search(const BOTWORLD& w, const REACHRULES& rules, REACH& r, int forced) {
  int safe = 0;
  ++BOT_searches;
  while (heap.n > 0 && r.nroforder < rules.maxstates && safe < rules.maxsafe) {
    const uint32_t k = heap.pop();
    const int a = int(k >> 12), s = int(k & 0xFFF);
    if (a > r.arrive[s]) continue;
    r.order[r.nroforder++] = int16_t(s);
    ++BOT_searchstates;
    const WINDOW& ws = windowsOf(s / BOT_WINDOWS)[s % BOT_WINDOWS];
    if (ws.good) ++safe;
    const int u = s / BOT_WINDOWS;
    const bool isforced = s == forced;
    const int endu = isforced ? BOT_NEVER : windowsOf(u)[s % BOT_WINDOWS].end;
    const int row = botRow(u), column = botColumn(u);
    for (int dir = 0; dir < 4; ++dir) {
      const int nr = row + drow[dir], nc = column + dcol[dir];
      if (nr < 0 || nr >= MAP_HEIGHT || nc < 0 || nc >= MAP_WIDTH) continue;
      const int v = botCell(nr, nc);
      if (w.cell[v] & BCELL_SOLID) continue;
      const int step = dir < 2 ? BOT_VSTEP : BOT_HSTEP;
      const WINDOW* wvs = windowsOf(v);
      // The item is picked up as soon as the step begins.
      const int itemwait = botLengthensArms(w.itemtype[v]) ? rules.armitemsfrom : 0;
      for (int win = 0; win < BOT_WINDOWS; ++win) {
        const WINDOW wv = wvs[win];
        if (wv.start > wv.end) continue;
        int dep = std::max({a, int(wv.start), itemwait});
        if (isforced && dep != a) continue;
        if (dep + step > std::min<int>(endu, wv.end)) continue;
        const int arr = dep + step;
        if (arr > rules.horizon) continue;
        const int t = v * BOT_WINDOWS + win;
        if (arr < r.arrive[t]) {
          r.arrive[t] = int16_t(arr);
          r.depart[t] = int16_t(dep);
          r.parent[t] = int16_t(s);
          heap.push(keyOf(arr, t));
        }
      }
    }
  }
}

void clear(const BOTWORLD& w, const DANGERMAP& d, const REACHRULES& rules, REACH& r) {
  fillWindows(w, d, rules);
  std::fill(std::begin(r.arrive), std::end(r.arrive), BOT_NEVER);
  std::fill(std::begin(r.parent), std::end(r.parent), int16_t(-1));
  r.nroforder = 0;
  heap.n = 0;
}

// A start on `cell` at tick `t`: in the window that holds [0, t], else forced.
int startOn(int cell, int t, REACH& r, bool mayforce) {
  for (int win = 0; win < BOT_WINDOWS; ++win) {
    const WINDOW s = windowsOf(cell)[win];
    if (s.start <= 0 && t <= s.end) {
      const int st = cell * BOT_WINDOWS + win;
      if (t < r.arrive[st]) {
        r.arrive[st] = int16_t(t);
        r.depart[st] = 0;
        r.parent[st] = -1;
        heap.push(keyOf(t, st));
      }
      return -1;
    }
  }
  if (!mayforce) return -1;
  const int st = cell * BOT_WINDOWS;
  r.arrive[st] = int16_t(t);
  r.depart[st] = 0;
  r.parent[st] = -1;
  heap.push(keyOf(t, st));
  return st;
}

}  // namespace

void BOT_reach(const BOTWORLD& w, const DANGERMAP& d, const OBJECT* player, const REACHRULES& rules,
               REACH& r) {
  clear(w, d, rules, r);
  const int a = botPlayerCell(player);
  r.startcell = int16_t(a);
  const int dx = player->x - botCentreX(a), dy = player->y - botCentreY(a);
  const int forced = startOn(a, std::abs(dx) + std::abs(dy), r, true);
  // Half-way to a neighbour: going on is a start of its own.
  const int row = botRow(a), column = botColumn(a);
  if (dx != 0) {
    const int nc = column + (dx > 0 ? 1 : -1);
    if (nc >= 0 && nc < MAP_WIDTH && !(w.cell[botCell(row, nc)] & BCELL_SOLID))
      startOn(botCell(row, nc), BOT_HSTEP - std::abs(dx) + std::abs(dy), r, false);
  }
  if (dy != 0) {
    const int nr = row + (dy > 0 ? 1 : -1);
    if (nr >= 0 && nr < MAP_HEIGHT && !(w.cell[botCell(nr, column)] & BCELL_SOLID))
      startOn(botCell(nr, column), BOT_VSTEP - std::abs(dy) + std::abs(dx), r, false);
  }
  search(w, rules, r, forced);
}

void BOT_reachFrom(const BOTWORLD& w, const DANGERMAP& d, int cell, int16_t t0, const REACHRULES& rules,
                   REACH& r) {
  clear(w, d, rules, r);
  r.startcell = int16_t(cell);
  const int forced = startOn(cell, t0, r, true);
  search(w, rules, r, forced);
}

bool BOT_staysSafe(const DANGERMAP& d, const BOTWORLD& w, int state, const REACHRULES& rules) {
  return windowOf(w, d, state / BOT_WINDOWS, state % BOT_WINDOWS, rules).good;
}

int16_t BOT_windowEnd(const DANGERMAP& d, const BOTWORLD& w, int state, const REACHRULES& rules) {
  const WINDOW s = windowOf(w, d, state / BOT_WINDOWS, state % BOT_WINDOWS, rules);
  return s.start <= s.end ? s.end : int16_t(-1);
}

int BOT_path(const REACH& r, int state, int16_t* cells, int16_t* departs, int room) {
  int16_t revc[BOT_STATES], revd[BOT_STATES];
  int n = 0;
  for (int s = state; s >= 0 && n < BOT_STATES; s = r.parent[s]) {
    revc[n] = int16_t(s / BOT_WINDOWS);
    revd[n] = r.depart[s];  // when the walk into s began
    ++n;
  }
  // cells[i] is left at departs[i]: the walk into cells[i + 1] began then.
  const int m = std::min(n, room);
  for (int i = 0; i < m; ++i) {
    cells[i] = revc[n - 1 - i];
    departs[i] = i + 1 < n ? revd[n - 2 - i] : BOT_NEVER;
  }
  return m;
}
