// Lockstep on the state packets.
//
// What changes the shared state, and how each station keeps it the same:
//   carried in the packets, applied at the same tick everywhere:
//     - the players' input bits (direction keys, bomb and ignite keys);
//     - the weather keys N, S, R, T (setWeather: the snow, the rain's splash
//       objects and the storm all draw random numbers);
//     - the bomb-kind keys 1, 2, 3 (the station's first local player);
//     - pause (Space held): a paused tick plays nothing but counts;
//     - the walker's keys M and K (either station's);
//     - Escape, which ends the game at one tick on every station.
//   made the same on every station: the watch bombs' trigger, player 1's
//     place, is the master's first player's (the tick hands it down), the
//     next station's once the master has left;
//   made a function of the ticks played: the tick counter nrofframes, which
//     seeds the random generator for each crumbled wall, counts played ticks
//     only; the lights' draw order in the tick's sort (netlights) follows
//     the storm's state as the tick sees it; every player's bombo-counter
//     bookkeeping (score) runs on every station; the walls a tick crumbles
//     become floor in the map at the end of that tick (settleClearedCells),
//     not when main gets to redraw them.
//   kept local, outside the shared state: the views B, Z, F12 and the zoom
//     keys, the closeup, the palette keys F10 and F11, Caps Lock and Tab,
//     the A key's counts, the text effects and counters shown for this
//     station's players, and the light animations main steps while drawing.
#include "game/net/lockstep.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "game/fatal.h"
#include "game/match/options.h"
#include "game/net/connect.h"
#include "game/net/exchange.h"
#include "game/net/fieldcount.h"
#include "game/net/ipx.h"
#include "game/platform/keyboard.h"
#include "game/render/images.h"
#include "game/render/storm.h"
#include "game/render/tiles.h"
#include "game/render/weather.h"
#include "game/tick.h"
#include "game/world/bomb.h"
#include "game/world/item.h"
#include "game/world/object.h"
#include "game/world/player.h"
#include "game/world/random.h"
#include "game/world/setup.h"
#include "pc/pc.h"

uint8_t netplay = 0;
volatile uint8_t netquit = 0;
uint32_t netticks = 0;
uint32_t netchecksum = 0;
uint8_t netlights = 0;
void (*netleave)(int16_t playernr) = nullptr;
uint32_t netwaits = 0;
uint16_t lockstepdelay = LOCKSTEP_DELAY;
uint32_t netpaceframes = 0, netpaceticks = 0, netlongestwait = 0;
volatile uint8_t netpaused = 0;
uint8_t netreturn = 0;
char netended[80] = "";

namespace {

constexpr int RING = 64;  // ticks kept per station; a station is never more than the delay apart

// One station's input of one tick.
struct TICKINPUT {
  uint32_t tick;
  uint8_t valid;
  uint8_t input1, input2;
  uint8_t command;  // CMD_ bits
  uint8_t command2;
};

// The command byte.
constexpr uint8_t CMD_WEATHER = 0x07;  // 0 none, 1 normal, 2 snow, 3 rain, 4 storm
constexpr uint8_t CMD_BOMBKIND = 0x18;  // 0 none, 1 normal, 2 remote, 3 watch
constexpr int CMD_BOMBKINDSHIFT = 3;
constexpr uint8_t CMD_PAUSE = 0x20;
constexpr uint8_t CMD_WALKERRIGHT = 0x40;
constexpr uint8_t CMD_WALKERLEFT = 0x80;
constexpr uint8_t CMD2_QUIT = 0x01;

// flags of a lockstep packet beyond the described two bits.
constexpr uint8_t FLAG_CHECKSUM = 0x80;
constexpr uint8_t FLAG_ENDED = 0x40;  // the sender has reached the tick with the quit

// The rest of the payload after the 13 bytes of NODESTATE.
constexpr int EXT_COMMAND = 13, EXT_COMMAND2 = 14, EXT_CHECKTICK = 15, EXT_HISTORY = 17;
constexpr int HISTORY_ENTRY = 4;
static_assert(EXT_HISTORY + HISTORY_ENTRY * LOCKSTEP_REPEATS <= IPX_PAYLOADSIZE);

constexpr int16_t weathers[5] = {-1, WEATHER_NORMAL, WEATHER_SNOW, WEATHER_RAIN, WEATHER_STORM};
constexpr int16_t bombkinds[4] = {-1, BOMB_NORMAL, BOMB_REMOTE, BOMB_WATCH};

uint8_t started = 0;
volatile uint8_t quitrequest = 0;
uint32_t nexttick = 0;   // the tick to play next
uint32_t newest = 0;     // the newest tick of our own input
TICKINPUT inputs[MULTI_MAXNODES][RING];
struct CHECK {
  uint32_t tick;
  uint8_t valid;
  uint32_t sum;
};
CHECK ownchecks[RING];
CHECK claims[MULTI_MAXNODES];  // what each station said of a tick we had not played
uint64_t lastheard[MULTI_MAXNODES];
uint8_t endedheard[MULTI_MAXNODES];  // that station said it has ended
int16_t stationplayer[MULTI_MAXNODES][2];  // player numbers of each station, or -1
OBJECT* playerobject[MULTI_MAXPLAYERS];
uint8_t walkerbits = 0;
uint32_t waitrun = 0;  // frames waited in a row

// A station that leaves: silent for LOCKSTEP_SILENCE, the decider (the
// lowest-numbered station still heard, normally the master) asks every other
// station how far it got and what of the silent one's input it holds, and
// says at which tick it leaves, with its inputs before that tick, so that all
// play alike up to it and without it from it on.
constexpr uint32_t MULTI_LEAVEMAGIC = 0x5641454C;  // "LEAV"
constexpr uint8_t LEAVE_QUERY = 1, LEAVE_REPORT = 2, LEAVE_DECISION = 3;
constexpr int LEAVE_INPUTS = 8;  // ticks of input a report or a decision carries
static_assert(LEAVE_INPUTS >= LOCKSTEP_MAXDELAY, "a decision covers the stations' spread");
constexpr int LEAVE_TICKA = 6, LEAVE_TICKB = 10, LEAVE_DATA = 14;
static_assert(LEAVE_DATA + HISTORY_ENTRY * LEAVE_INPUTS <= IPX_PAYLOADSIZE);
struct REPORT {
  uint8_t valid;
  uint32_t next;  // the tick it plays next
  uint32_t held;  // it holds the silent station's input up to this tick
  uint8_t inputs[LEAVE_INPUTS][HISTORY_ENTRY];  // of ticks held - 7 .. held
};
uint8_t departed[MULTI_MAXNODES];
uint32_t departtick[MULTI_MAXNODES];
REPORT reports[MULTI_MAXNODES];  // of the station the decider asks about
int16_t asking = -1;             // the silent station the decider asks about
int16_t decisionrepeats = 0;
int16_t decided = -1;            // the last decision made here, sent again on request
uint32_t decidedtick = 0;
uint8_t decidedinputs[LEAVE_INPUTS][HISTORY_ENTRY];

TICKINPUT& slot(int16_t station, uint32_t tick) { return inputs[station][tick % RING]; }

// The full tick number of a 16-bit one near `near`.
uint32_t widen(uint16_t tick, uint32_t near) {
  return uint32_t(int64_t(near) + int16_t(uint16_t(tick - uint16_t(near))));
}

void put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

void printAddress(int16_t station) {
  pc::printf("station %d (node address 0x", station + 1);
  for (int i = 4; i < 10; ++i) pc::printf("%.2x", nodeaddress[station][i]);
  pc::printf(")");
}

void sendOwn();

// The others learn that the states parted from our checksum of the last tick
// played: it goes out again once a frame for a third of a second, so that
// one lost datagram (the last a station sends before it ends) does not leave
// a station waiting five seconds for a station that has gone.
void tellParted() {
  const uint64_t end = pc::frames() + 24;
  uint64_t sent = end;
  while (pc::frames() < end) {
    if (pc::frames() != sent) {
      sent = pc::frames();
      sendOwn();
    }
    pc::idle();
  }
}

// The start of the line that says why the game cannot go on: in text mode,
// unless the game ends here and the program goes on (netreturn).
void sayEnd() {
  if (!netreturn) setTextMode();
  pc::printf("MULTI_lockstep(): ");
}

// The game over: the program ends; with netreturn, the game ends here as an
// Escape ends it (the packets go on saying this station's last checksum, and
// that it ended), `why` kept for the program.
void endAfterSaying(const char* why) {
  if (netreturn) {
    pc::flush();
    std::snprintf(netended, sizeof netended, "%s", why);
    netquit = 1;
    netpaused = 0;
    return;
  }
  TIMER_shutDown();
  KEY_restoreHandler();
  endProgram(1);
}

void outOfSync(int16_t station, uint32_t tick) {
  if (netended[0]) return;  // said once
  sayEnd();
  pc::printf("out of sync at tick %u: ", unsigned(tick));
  printAddress(station);
  pc::printf(" has another state than this station.\n");
  if (!netreturn) {
    TIMER_shutDown();
    KEY_restoreHandler();
    tellParted();
    endProgram(1);
  }
  char why[80];
  std::snprintf(why, sizeof why, "out of sync with station %d at tick %u", station + 1, unsigned(tick));
  endAfterSaying(why);
}

void aloneAfter(int16_t station, uint32_t tick) {
  if (netended[0]) return;
  sayEnd();
  printAddress(station);
  pc::printf(" left at tick %u: nothing heard from it for 5 seconds, and no other station is left; the game ends.\n",
             unsigned(tick));
  char why[80];
  std::snprintf(why, sizeof why, "station %d left: nobody else is here", station + 1);
  endAfterSaying(why);
}

void silent(int16_t station) {
  if (netended[0]) return;
  sayEnd();
  pc::printf("nothing heard from ");
  printAddress(station);
  pc::printf(" for 5 seconds, at tick %u.\n", unsigned(nexttick));
  char why[80];
  std::snprintf(why, sizeof why, "nothing heard from station %d for 5 seconds", station + 1);
  endAfterSaying(why);
}

// Our packet: the newest input, the ones before it, and the checksum of the
// last tick played.
void sendOwn() {
  NODESTATE& s = nodestate[thisnode];
  const TICKINPUT& own = slot(thisnode, newest);
  s.magic = MULTI_STATEMAGIC;
  s.sequence = uint16_t(newest);
  s.flags = uint8_t((player1 ? NODESTATE_PLAYER1 : 0) | (player2 ? NODESTATE_PLAYER2 : 0) |
                    (netquit ? FLAG_ENDED : 0));
  s.input1 = own.input1;
  s.input2 = own.input2;
  uint16_t checktick = 0;
  std::memset(s.reserved, 0, sizeof s.reserved);
  if (netticks > 0) {
    const CHECK& c = ownchecks[(netticks - 1) % RING];
    s.flags |= FLAG_CHECKSUM;
    std::memcpy(s.reserved, &c.sum, 4);
    checktick = uint16_t(c.tick);
  }
  uint8_t* payload = sendbuffer.block + IPX_PAYLOADOFFSET;
  std::memset(payload, 0, IPX_PAYLOADSIZE);
  std::memcpy(payload, &s, sizeof s);
  payload[EXT_COMMAND] = own.command;
  payload[EXT_COMMAND2] = own.command2;
  put16(payload + EXT_CHECKTICK, checktick);
  for (uint16_t j = 1; j <= LOCKSTEP_REPEATS && j <= newest; ++j) {
    const TICKINPUT& e = slot(thisnode, newest - j);
    uint8_t* h = payload + EXT_HISTORY + HISTORY_ENTRY * (j - 1);
    h[0] = e.input1;
    h[1] = e.input2;
    h[2] = e.command;
    h[3] = e.command2;
  }
  IPX_send(&sendbuffer);
}

void store(int16_t station, uint32_t tick, const uint8_t* entry) {
  if (tick < nexttick || tick >= nexttick + RING) return;
  TICKINPUT& e = slot(station, tick);
  if (e.valid && e.tick == tick) return;  // a station's input of a tick never changes
  e = TICKINPUT{tick, 1, entry[0], entry[1], entry[2], entry[3]};
}

void compare(int16_t station, uint32_t tick, uint32_t sum) {
  const CHECK& own = ownchecks[tick % RING];
  if (own.valid && own.tick == tick) {
    if (own.sum != sum) outOfSync(station, tick);
    return;
  }
  if (netticks == 0 || tick > netticks - 1) claims[station] = CHECK{tick, 1, sum};
}

// One arrived packet: a state packet of a station of the game, found by its
// verified address in the sorted node table, goes to that station's slots.
void takeLeave(int16_t from, const uint8_t* payload);

void take(const IPXBUFFER& b) {
  const uint8_t* payload = b.block + IPX_PAYLOADOFFSET;
  NODESTATE s;
  std::memcpy(&s, payload, sizeof s);
  if (s.magic != MULTI_STATEMAGIC && s.magic != MULTI_LEAVEMAGIC) return;
  const int16_t station = MULTI_findNode(b.packet + IPXH_SOURCENETWORK);
  if (station < 0 || station >= nrofnodes || station == thisnode || departed[station]) return;
  lastheard[station] = pc::frames();
  if (s.magic == MULTI_LEAVEMAGIC) return takeLeave(station, payload);
  if (s.flags & FLAG_ENDED) endedheard[station] = 1;
  const uint32_t tick = widen(s.sequence, nexttick);
  const uint8_t first[4] = {s.input1, s.input2, payload[EXT_COMMAND], payload[EXT_COMMAND2]};
  store(station, tick, first);
  for (uint16_t j = 1; j <= LOCKSTEP_REPEATS && j <= tick; ++j)
    store(station, tick - j, payload + EXT_HISTORY + HISTORY_ENTRY * (j - 1));
  if (s.flags & FLAG_CHECKSUM) {
    uint32_t sum;
    std::memcpy(&sum, s.reserved, 4);
    compare(station, widen(get16(payload + EXT_CHECKTICK), nexttick), sum);
  }
}

uint32_t get32(const uint8_t* p) { return uint32_t(get16(p)) | uint32_t(get16(p + 2)) << 16; }
void put32(uint8_t* p, uint32_t v) {
  put16(p, uint16_t(v));
  put16(p + 2, uint16_t(v >> 16));
}

void sendLeave(uint8_t kind, int16_t station, uint32_t a, uint32_t b, const uint8_t (*entries)[HISTORY_ENTRY]) {
  uint8_t* payload = sendbuffer.block + IPX_PAYLOADOFFSET;
  std::memset(payload, 0, IPX_PAYLOADSIZE);
  put32(payload, MULTI_LEAVEMAGIC);
  payload[4] = kind;
  payload[5] = uint8_t(station);
  put32(payload + LEAVE_TICKA, a);
  put32(payload + LEAVE_TICKB, b);
  if (entries) std::memcpy(payload + LEAVE_DATA, entries, size_t(HISTORY_ENTRY) * LEAVE_INPUTS);
  IPX_send(&sendbuffer);
}

bool holds(int16_t station, uint32_t tick) {
  const TICKINPUT& e = slot(station, tick);
  return e.valid && e.tick == tick;
}

// How far this station holds `station`'s input without a gap, and the
// entries of the last LEAVE_INPUTS ticks of it.
uint32_t heldOf(int16_t station, uint8_t (*entries)[HISTORY_ENTRY]) {
  uint32_t held = nexttick;
  while (held < nexttick + RING - 1 && holds(station, held)) ++held;
  // held - 1 is the last tick held (nexttick - 1: only what was played).
  std::memset(entries, 0, size_t(HISTORY_ENTRY) * LEAVE_INPUTS);
  for (int i = 0; i < LEAVE_INPUTS; ++i) {
    const int64_t t = int64_t(held) - LEAVE_INPUTS + i;
    if (t >= 0 && holds(station, uint32_t(t))) {
      const TICKINPUT& e = slot(station, uint32_t(t));
      const uint8_t entry[HISTORY_ENTRY] = {e.input1, e.input2, e.command, e.command2};
      std::memcpy(entries[i], entry, HISTORY_ENTRY);
    }
  }
  return held;
}

int16_t liveStations() {
  int16_t n = 0;
  for (int16_t k = 0; k < nrofnodes; ++k) n += !departed[k];
  return n;
}

// `station` leaves at `tick`; its entries of the ticks before it are these.
void applyLeave(int16_t station, uint32_t tick, const uint8_t (*entries)[HISTORY_ENTRY]) {
  if (departed[station]) return;
  for (int i = 0; i < LEAVE_INPUTS; ++i) {
    const int64_t t = int64_t(tick) - LEAVE_INPUTS + i;
    if (t >= 0) store(station, uint32_t(t), entries[i]);
  }
  departed[station] = 1;
  departtick[station] = tick;
  claims[station].valid = 0;
  if (liveStations() <= 1) return aloneAfter(station, tick);
  pc::printf("Network game: ");
  printAddress(station);
  pc::printf(" left at tick %u: nothing heard from it for 5 seconds; the game goes on.\n", unsigned(tick));
  pc::flush();
}

void takeLeave(int16_t from, const uint8_t* payload) {
  const uint8_t kind = payload[4];
  const int16_t station = payload[5];
  if (station < 0 || station >= nrofnodes || station == from) return;
  const uint32_t a = get32(payload + LEAVE_TICKA), b = get32(payload + LEAVE_TICKB);
  uint8_t entries[LEAVE_INPUTS][HISTORY_ENTRY];
  std::memcpy(entries, payload + LEAVE_DATA, sizeof entries);
  if (kind == LEAVE_QUERY) {
    if (station == thisnode) return;  // asked about this station: it is heard, and goes on
    if (departed[station]) return;    // the decision was here: its decider will say it again
    const uint32_t held = heldOf(station, entries);
    sendLeave(LEAVE_REPORT, station, nexttick, held, entries);
  } else if (kind == LEAVE_REPORT) {
    if (departed[station] && decided == station) {
      sendLeave(LEAVE_DECISION, station, decidedtick, 0, decidedinputs);  // it missed the decision
      return;
    }
    if (station != asking) return;
    reports[from] = REPORT{1, a, b, {}};
    std::memcpy(reports[from].inputs, entries, sizeof entries);
  } else if (kind == LEAVE_DECISION) {
    if (station == thisnode) {
      // The others no longer hear this station: it has left their game.
      if (netended[0]) return;
      sayEnd();
      pc::printf("the other stations heard nothing from this one for 5 seconds; it left their game at tick %u.\n",
                 unsigned(a));
      return endAfterSaying("the others heard nothing from this station");
    }
    applyLeave(station, a, entries);
  }
}

// The decider's part, once a frame while `station` is silent: ask, and once
// every other station has answered, decide.
void decideLeave(int16_t station) {
  if (asking != station) {
    asking = station;
    std::memset(reports, 0, sizeof reports);
  }
  sendLeave(LEAVE_QUERY, station, 0, 0, nullptr);
  // The tick it leaves at: the furthest any station got (each played up to
  // it with the silent one's input, which the others get with the decision).
  uint32_t tick = nexttick, lowest = nexttick;
  for (int16_t k = 0; k < nrofnodes; ++k) {
    if (k == thisnode || k == station || departed[k]) continue;
    if (!reports[k].valid) return;
    tick = std::max(tick, reports[k].next);
    lowest = std::min(lowest, reports[k].next);
  }
  uint8_t entries[LEAVE_INPUTS][HISTORY_ENTRY] = {};
  uint8_t own[LEAVE_INPUTS][HISTORY_ENTRY];
  const uint32_t ownheld = heldOf(station, own);
  for (int i = 0; i < LEAVE_INPUTS; ++i) {
    const int64_t t = int64_t(tick) - LEAVE_INPUTS + i;
    if (t < 0) continue;
    bool found = false;
    auto from = [&](uint32_t held, const uint8_t (*in)[HISTORY_ENTRY]) {
      const int64_t at = t - (int64_t(held) - LEAVE_INPUTS);
      if (!found && t < int64_t(held) && at >= 0 && at < LEAVE_INPUTS) {
        std::memcpy(entries[i], in[at], HISTORY_ENTRY);
        found = true;
      }
    };
    from(ownheld, own);
    for (int16_t k = 0; k < nrofnodes; ++k)
      if (reports[k].valid) from(reports[k].held, reports[k].inputs);
    if (!found && t >= int64_t(lowest)) return;  // nobody has it (yet): ask again
  }
  decided = station;
  decidedtick = tick;
  std::memcpy(decidedinputs, entries, sizeof entries);
  decisionrepeats = 70;
  asking = -1;
  applyLeave(station, tick, entries);
}

// A departed station's player as the game itself loses one: caught, its
// remote-control bombs set off, gone from the arena once its animation ends.
void losePlayerHere(int16_t playernr) {
  OBJECT* o = LOCKSTEP_playerObject(playernr);
  if (!o || playerData(o)->caught) return;
  losePlayer(o);
  setOffRemoteBombs(o);
}

void receive() {
  for (int16_t i = MULTI_findReceived(); i >= 0; i = MULTI_findReceived()) {
    take(receivebuffers[i]);
    if (!IPX_prepareReceive(&receivebuffers[i], multisocket))
      fatalError("MULTI_lockstep(): unable to re-initialize receive-packet %d\n", i);
  }
}

// Our keys as commands.
uint8_t ownCommand() {
  uint8_t weather = 0, kind = 0, c = 0;
  if (KEY_isDown(KEY_N)) weather = 1;
  if (KEY_isDown(KEY_S)) weather = 2;
  if (KEY_isDown(KEY_R)) weather = 3;
  if (KEY_isDown(KEY_T)) weather = 4;
  if (KEY_isDown(KEY_1)) kind = 1;
  if (KEY_isDown(KEY_2)) kind = 2;
  if (KEY_isDown(KEY_3)) kind = 3;
  if (KEY_isDown(KEY_SPACE)) c |= CMD_PAUSE;
  if (KEY_isDown(KEY_WALKER_RIGHT)) c |= CMD_WALKERRIGHT;
  if (KEY_isDown(KEY_WALKER_LEFT)) c |= CMD_WALKERLEFT;
  return uint8_t(c | weather | kind << CMD_BOMBKINDSHIFT);
}

// FNV-1a.
struct Hash {
  uint32_t h = 2166136261u;
  void add(const void* data, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
  }
  void add(int32_t v) { add(&v, sizeof v); }
};

int32_t objectNr(const OBJECT* o) {
  return o && o >= objects && o < objects + MAXOBJECTS ? int32_t(o - objects) : -1;
}
int32_t imageNr(const IMAGE* i) { return i && i >= images && i < images + MAXIMAGES ? int32_t(i - images) : -1; }
void addAnim(Hash& h, const ANIM* a) {
  if (!a) return h.add(-1);
  h.add(imageNr(a->image));
  h.add(a->delay);
  h.add(a->flags);
  h.add(a->event);
}

}  // namespace

// A variable added above gets its start value here too.
void LOCKSTEP_reset() {
  netplay = 0;
  netquit = 0;
  netticks = 0;
  netchecksum = 0;
  netlights = 0;
  netleave = nullptr;
  netwaits = 0;
  lockstepdelay = LOCKSTEP_DELAY;
  netpaceframes = netpaceticks = netlongestwait = 0;
  netpaused = 0;
  netreturn = 0;
  netended[0] = 0;
  started = 0;
  quitrequest = 0;
  nexttick = newest = 0;
  std::memset(inputs, 0, sizeof inputs);
  std::memset(ownchecks, 0, sizeof ownchecks);
  std::memset(claims, 0, sizeof claims);
  std::memset(lastheard, 0, sizeof lastheard);
  std::memset(endedheard, 0, sizeof endedheard);
  std::memset(stationplayer, 0, sizeof stationplayer);
  for (OBJECT*& o : playerobject) o = nullptr;
  walkerbits = 0;
  waitrun = 0;
  std::memset(departed, 0, sizeof departed);
  std::memset(departtick, 0, sizeof departtick);
  std::memset(reports, 0, sizeof reports);
  asking = -1;
  decisionrepeats = 0;
  decided = -1;
  decidedtick = 0;
  std::memset(decidedinputs, 0, sizeof decidedinputs);
}

bool LOCKSTEP_wanted() { return pc::settingNumber("netplay") == 1; }

void LOCKSTEP_start() {
  if (!netplay || !multiconnected) return;
  std::memset(inputs, 0, sizeof inputs);
  std::memset(ownchecks, 0, sizeof ownchecks);
  std::memset(claims, 0, sizeof claims);
  for (int16_t k = 0; k < nrofnodes; ++k)
    for (uint32_t t = 0; t < lockstepdelay; ++t) slot(k, t) = TICKINPUT{t, 1, 0, 0, 0, 0};
  // The player numbers as MULTI_assignNodes gave them.
  int16_t p = 0;
  for (int16_t k = 0; k < MULTI_MAXNODES; ++k) {
    stationplayer[k][0] = stationplayer[k][1] = -1;
    if (k >= nrofnodes) continue;
    const int16_t count = nodeinfo[k].localplayers == 2 ? 2 : 1;
    for (int16_t n = 0; n < count && p < MULTI_MAXPLAYERS; ++n) stationplayer[k][n] = p++;
  }
  LOCKSTEP_findPlayers();
  nexttick = 0;
  newest = lockstepdelay - 1;
  netticks = 0;
  netpaceframes = netpaceticks = netlongestwait = waitrun = 0;
  std::memset(departed, 0, sizeof departed);
  std::memset(departtick, 0, sizeof departtick);
  asking = decided = -1;
  decisionrepeats = 0;
  netchecksum = LOCKSTEP_checksum();
  for (uint64_t& t : lastheard) t = pc::frames();
  std::memset(endedheard, 0, sizeof endedheard);
  netpaused = 0;
  started = 1;
}

void LOCKSTEP_findPlayers() {
  for (OBJECT*& o : playerobject) o = nullptr;
  for (int n = 0; n < MAXOBJECTS; ++n) {
    OBJECT& o = objects[n];
    if (!(o.flags & OBJF_REMOVED) && o.type == OBJTYPE_PLAYER && o.data) {
      const int16_t nr = playerData(&o)->playernr;
      if (nr >= 0 && nr < MULTI_MAXPLAYERS) playerobject[nr] = &o;
    }
  }
}

void LOCKSTEP_requestQuit() { quitrequest = 1; }

void LOCKSTEP_finish() {
  if (!started) return;
  while (pc::kbhit()) pc::getch();  // what was typed before the game's end
  KEY_restoreHandler();
  auto allended = [] {
    for (int16_t k = 0; k < nrofnodes; ++k)
      if (k != thisnode && !endedheard[k] && !departed[k]) return false;
    return true;
  };
  const uint64_t end = pc::frames() + 70;
  while (pc::frames() < end && !allended()) pc::idle();
}

bool LOCKSTEP_frame() {
  if (!started) return false;
  receive();
  if (nexttick >= LOCKSTEP_SETTLED && !netquit) ++netpaceframes;
  if (netquit) {
    sendOwn();
    return false;
  }
  const uint64_t now = pc::frames();
  if (decisionrepeats > 0) {
    --decisionrepeats;
    sendLeave(LEAVE_DECISION, decided, decidedtick, 0, decidedinputs);
  }
  for (int16_t k = 0; k < nrofnodes; ++k) {
    if (k == thisnode || departed[k] || now - lastheard[k] <= LOCKSTEP_SILENCE) continue;
    // The decider is the first station still heard.
    int16_t decider = -1;
    for (int16_t j = 0; j < nrofnodes && decider < 0; ++j)
      if (!departed[j] && (j == thisnode || now - lastheard[j] <= LOCKSTEP_SILENCE)) decider = j;
    if (decider == thisnode) decideLeave(k);
    else if (now - lastheard[k] > 2 * LOCKSTEP_SILENCE) silent(k);  // no decision came: never a wait for ever
    if (departed[k]) continue;
  }
  if (netquit) return false;  // the game ended here (netreturn)
  for (int16_t k = 0; k < nrofnodes; ++k) {
    if (departed[k] && nexttick >= departtick[k]) continue;
    const TICKINPUT& e = slot(k, nexttick);
    if (!e.valid || e.tick != nexttick) {
      ++netwaits;
      if (nexttick >= LOCKSTEP_SETTLED) netlongestwait = std::max(netlongestwait, ++waitrun);
      sendOwn();  // stalled: the others may need what we sent before
      return false;
    }
  }
  waitrun = 0;
  return true;
}

bool LOCKSTEP_exchange() {
  // Ours, for later.
  const uint32_t later = nexttick + lockstepdelay;
  uint8_t command2 = 0;
  if (quitrequest) {
    command2 |= CMD2_QUIT;
    quitrequest = 0;
  }
  const uint8_t in1 = player1 ? playerstate[playerData(player1)->playernr].playerinput : 0;
  const uint8_t in2 = player2 ? playerstate[playerData(player2)->playernr].playerinput : 0;
  slot(thisnode, later) = TICKINPUT{later, 1, in1, in2, ownCommand(), command2};
  newest = later;

  // A quit from any station ends the game before this tick: ticks 0 to
  // nexttick - 1 were played, and netchecksum is that of the last.
  for (int16_t k = 0; k < nrofnodes; ++k)
    if (departed[k] && nexttick == departtick[k])
      for (int n = 0; n < 2; ++n)
        if (const int16_t p = stationplayer[k][n]; p >= 0) netleave ? netleave(p) : losePlayerHere(p);
  auto gone = [](int16_t k) { return departed[k] && nexttick >= departtick[k]; };
  for (int16_t k = 0; k < nrofnodes; ++k)
    if (!gone(k) && (slot(k, nexttick).command2 & CMD2_QUIT)) {
      netquit = 1;
      // No tick is played after this one: a pause of the tick before must
      // not hold main, which has to see the end.
      netpaused = 0;
      sendOwn();
      return true;
    }

  // Everyone's, now, in station order.
  bool pausing = false;
  walkerbits = 0;
  for (int16_t k = 0; k < nrofnodes; ++k) {
    const TICKINPUT none = TICKINPUT{nexttick, 1, 0, 0, 0, 0};
    const TICKINPUT& e = gone(k) ? none : slot(k, nexttick);
    const uint8_t weather = e.command & CMD_WEATHER;
    if (weather >= 1 && weather <= 4) setWeather(weathers[weather]);
    const uint8_t kind = uint8_t((e.command & CMD_BOMBKIND) >> CMD_BOMBKINDSHIFT);
    const int16_t first = stationplayer[k][0];
    // In a match (fusebrat) the bomb-kind keys would decide it: they are off.
    const bool kindsoff = matchoptions.active && matchoptions.rules == RULES_MATCH;
    if (kind && !kindsoff && first >= 0 && playerobject[first])
      playerData(playerobject[first])->bombtype = bombkinds[kind];
    pausing |= (e.command & CMD_PAUSE) != 0;
    walkerbits |= e.command & (CMD_WALKERRIGHT | CMD_WALKERLEFT);
    for (int n = 0; n < 2; ++n) {
      const int16_t p = stationplayer[k][n];
      if (p >= 0) playerstate[p].playerinput = n == 0 ? e.input1 : e.input2;
    }
  }
  if (getWeather() == WEATHER_STORM && STORM_isLightning()) netlights = 1;
  netpaused = pausing;
  return pausing;
}

void LOCKSTEP_tickDone() {
  const uint32_t tick = nexttick;
  const uint32_t sum = LOCKSTEP_checksum();
  ownchecks[tick % RING] = CHECK{tick, 1, sum};
  netticks = tick + 1;
  netchecksum = sum;
  if (tick >= LOCKSTEP_SETTLED) ++netpaceticks;
  nexttick = tick + 1;
  // Ours goes out first, so that a station that differs learns it too.
  sendOwn();
  for (int16_t k = 0; k < nrofnodes; ++k)
    if (claims[k].valid && claims[k].tick == tick && !departed[k]) {
      claims[k].valid = 0;
      if (claims[k].sum != sum) outOfSync(k, tick);
    }
}

uint8_t LOCKSTEP_walkerInput() {
  return uint8_t(((walkerbits & CMD_WALKERRIGHT) ? DIR_RIGHT : 0) | ((walkerbits & CMD_WALKERLEFT) ? DIR_LEFT : 0));
}

OBJECT* LOCKSTEP_playerObject(int16_t playernr) {
  return playernr >= 0 && playernr < MULTI_MAXPLAYERS ? playerobject[playernr] : nullptr;
}

bool LOCKSTEP_hasLeft(int16_t playernr) {
  for (int16_t k = 0; k < nrofnodes; ++k)
    for (int n = 0; n < 2; ++n)
      if (stationplayer[k][n] == playernr && playernr >= 0) return departed[k] && nexttick >= departtick[k];
  return false;
}

OBJECT* LOCKSTEP_watchTrigger() {
  // Player 0's, as always, until its station leaves.
  for (int16_t p = 0; p < MULTI_MAXPLAYERS; ++p)
    if (!LOCKSTEP_hasLeft(p)) return playerobject[p];
  return nullptr;
}


// Every field of the shared state's records is counted here: those hashed
// below plus those left out on purpose. A field added to one of the records
// stops the build at its count: hash it below (or, if it is this station's
// own and may differ between stations, name it among those left out) and
// add it to the count.
uint32_t LOCKSTEP_checksum() {
  // Hashed: nr (as n), data (by type) and 17 more (colourset only when
  // set). Left out: source, restore (drawing's own), lightimage, lightanim,
  // lightcount, lightdelay, lighttype (the lights main steps while drawing).
  static_assert(fieldcount::of<OBJECT>() == 19 + 7, "OBJECT: a field the checksum does not see");
  // Hashed: 14 (caught only when set). Left out: keyset, control (how this
  // station reads the player), spare.
  static_assert(fieldcount::of<PLAYERDATA>() == 14 + 3, "PLAYERDATA: a field the checksum does not see");
  // Left out: spare1, spare2.
  static_assert(fieldcount::of<BOMBDATA>() == 12 + 2, "BOMBDATA: a field the checksum does not see");
  static_assert(fieldcount::of<ITEMDATA>() == 1, "ITEMDATA: a field the checksum does not see");
  // Left out: spare.
  static_assert(fieldcount::of<BLOCKDATA>() == 1 + 1, "BLOCKDATA: a field the checksum does not see");
  // Left out: reserved, spare.
  static_assert(fieldcount::of<PLAYERSTATE>() == 4 + 2, "PLAYERSTATE: a field the checksum does not see");
  Hash h;
  h.add(nrofobjects);
  h.add(highestobjnr);
  h.add(int32_t(nrofframes));
  h.add(int32_t(randomstate));
  h.add(getWeather());
  // What decides the next splash and the storm's next flash, and the arena's
  // cells (walls crumble).
  for (int32_t v : {int32_t(splashcountdown), int32_t(raindelay), int32_t(rainon), int32_t(stormstate),
                    int32_t(stormcounter), int32_t(flashstate), int32_t(flashesleft), int32_t(netlights)})
    h.add(v);
  if (levelmap) h.add(levelmap, size_t(MAP_HEIGHT) * size_t(mapwidth));
  for (int n = 0; n < MAXOBJECTS; ++n) {
    const OBJECT& o = objects[n];
    if (o.flags & OBJF_REMOVED) continue;
    h.add(n);
    h.add(o.type);
    h.add(o.flags);
    h.add(o.x);
    h.add(o.y);
    h.add(o.depth);
    h.add(o.footdepth);
    h.add(o.blockdepth);
    h.add(o.facing);
    h.add(o.moved);
    h.add(objectNr(o.owner));
    h.add(objectNr(o.pushing));
    h.add(imageNr(o.image));
    addAnim(h, o.anim);
    addAnim(h, o.animstart);
    h.add(o.animcount);
    h.add(o.animdelay);
    // fusebrat's figure colours: only when set, so that a game's sum is as it was.
    if (o.colourset) h.add(o.colourset);
    if (!o.data) continue;
    switch (o.type) {
      case OBJTYPE_PLAYER: {
        const PLAYERDATA& p = *playerData(&o);
        for (int32_t v : {int32_t(p.playernr), int32_t(p.direction), int32_t(p.maxbombs),
                          int32_t(p.bombsout), int32_t(p.bombtype), int32_t(p.flamerange), int32_t(p.canpush),
                          objectNr(p.remotefirst), objectNr(p.remotelast), int32_t(p.chain),
                          int32_t(p.chainshown), int32_t(p.chaintimer), int32_t(p.showtimer)})
          h.add(v);
        if (p.caught) h.add(p.caught);  // a match's rules only
        break;
      }
      case OBJTYPE_BOMB: {
        const BOMBDATA& b = *static_cast<const BOMBDATA*>(o.data);
        for (int32_t v : {objectNr(b.owner), int32_t(b.bombtype), int32_t(b.pushcount), objectNr(b.pusher),
                          objectNr(b.lastpusher), int32_t(b.pushdir), int32_t(b.slidedir), int32_t(b.fuse),
                          objectNr(b.prev), objectNr(b.next), objectNr(b.igniter), int32_t(b.blinktimer)})
          h.add(v);
        break;
      }
      case OBJTYPE_ITEM: h.add(itemData(&o)->itemtype); break;
      case OBJTYPE_BLOCK: h.add(blockData(&o)->state); break;
      default: break;
    }
  }
  for (const PLAYERSTATE& p : playerstate) {
    h.add(objectNr(p.object));
    h.add(p.score);
    h.add(p.counter);
    h.add(p.playerinput);
  }
  return h.h;
}
