#include "game/tick.h"

#include "game/settings.h"
#include "game/match/input.h"
#include "game/match/match.h"
#include "game/match/options.h"
#include "game/match/record.h"
#include "game/net/exchange.h"
#include "game/net/lockstep.h"
#include "game/platform/keyboard.h"
#include "game/render/bombocounter.h"
#include "game/render/effects.h"
#include "game/render/images.h"
#include "game/render/palette.h"
#include "game/render/storm.h"
#include "game/render/tiles.h"
#include "game/render/weather.h"
#include "game/sound/sound.h"
#include "game/world/explosion.h"
#include "game/world/lifecycle.h"
#include "game/world/bomb.h"
#include "game/world/radix.h"
#include "game/world/player.h"
#include "game/world/setup.h"

uint16_t tickperiod = 0;
uint16_t tickphase = 1;  // the first interrupt after installation is the pre-retrace one
volatile uint8_t copyallowed = 0;
volatile uint8_t tickbusy = 0;
uint8_t overrunflag = 0;
uint32_t nrofoverruns = 0;
uint32_t nrofframes = 0;
volatile uint8_t tickdone = 0;
uint8_t timerinstalled = 0;

OBJECT* drawlist[2][DRAWLISTSIZE];
int16_t buildlist = 0;
int16_t showlist = 1;
uint8_t drawlistvalid[2] = {0, 0};
int32_t sortedcount = 0;
int16_t showcount = 0;
OBJECT snapshots[MAXOBJECTS];
int16_t snapshotnr = 0;
volatile uint8_t frameready = 0;
volatile uint8_t paletterequest = 0;
volatile uint8_t paused = 0;
volatile uint8_t replaypaused = 0;
uint8_t ticknewkey = 0;
const TICKOBSERVER* tickobserver = nullptr;

// A variable added above gets its start value here too.
void resetTickState() {
  tickperiod = 0;
  tickphase = 1;
  copyallowed = 0;
  tickbusy = 0;
  overrunflag = 0;
  nrofoverruns = 0;
  nrofframes = 0;
  tickdone = 0;
  for (auto& list : drawlist)
    for (auto& entry : list) entry = nullptr;
  buildlist = 0;
  showlist = 1;
  drawlistvalid[0] = drawlistvalid[1] = 0;
  sortedcount = 0;
  showcount = 0;
  for (auto& snapshot : snapshots) snapshot = OBJECT{};
  snapshotnr = 0;
  frameready = 0;
  paletterequest = 0;
  paused = 0;
  replaypaused = 0;
  ticknewkey = 0;
  tickobserver = nullptr;
}

namespace {
constexpr int TIMER_VECTOR = 8;
constexpr uint16_t TIMER_COUNT = 0x40;
constexpr uint16_t TIMER_MODE = 0x43;
constexpr uint8_t MODE_TERMINALCOUNT = 0x30;  // channel 0, low then high byte, mode 0
constexpr uint8_t MODE_SQUAREWAVE = 0x36;     // channel 0, low then high byte, mode 3
constexpr uint16_t PIC_COMMAND = 0x20;
constexpr uint8_t END_OF_INTERRUPT = 0x20;
constexpr uint16_t INPUT_STATUS = 0x3DA;
constexpr uint8_t STATUS_RETRACE = 0x08;
constexpr uint16_t DAC_WRITEINDEX = 0x3C8;
constexpr uint16_t DAC_DATA = 0x3C9;

pc::Handler oldtimerhandler = nullptr;

bool inRetrace() { return pc::inp(INPUT_STATUS) & STATUS_RETRACE; }

// Every poll lets machine time pass up to the next device event.
void waitRetraceStart() {
  while (inRetrace()) pc::idle();
  while (!inRetrace()) pc::idle();
}

void waitRetraceEnd() {
  while (!inRetrace()) pc::idle();
  while (inRetrace()) pc::idle();
}

void writeCount(uint16_t count) {
  pc::outp(TIMER_COUNT, uint8_t(count & 0xFF));
  pc::outp(TIMER_COUNT, uint8_t(count >> 8));
}
}  // namespace

void setBorderColour(uint8_t red, uint8_t green, uint8_t blue) {
  pc::outp(DAC_WRITEINDEX, 0);
  pc::outp(DAC_DATA, red);
  pc::outp(DAC_DATA, green);
  pc::outp(DAC_DATA, blue);
}

uint16_t TIMER_lockToRetrace() {
  pc::disable();
  pc::outp(TIMER_MODE, MODE_TERMINALCOUNT);
  waitRetraceStart();
  writeCount(0);  // 65536: counts down one per clock from here
  waitRetraceStart();  // exactly one frame later
  uint8_t low = pc::inp(TIMER_COUNT);
  uint8_t high = pc::inp(TIMER_COUNT);
  uint16_t elapsed = uint16_t(0x10000 - (low | high << 8));
  uint16_t period = uint16_t(elapsed - RETRACE_LEAD);
  // Re-arm at the end of a retrace; mode 0 raises IRQ 0 when the count runs out.
  waitRetraceEnd();
  writeCount(period);
  pc::enable();
  return period;
}

void TIMER_init(pc::Handler handler) {
  if (timerinstalled) return;
  oldtimerhandler = pc::getVector(TIMER_VECTOR);
  pc::setVector(TIMER_VECTOR, handler);
  tickperiod = TIMER_lockToRetrace();
  timerinstalled = 1;
}

void TIMER_shutDown() {
  if (!timerinstalled) return;
  pc::setVector(TIMER_VECTOR, oldtimerhandler);
  pc::outp(TIMER_MODE, MODE_SQUAREWAVE);
  writeCount(0);  // 65536: the standard 18.2 Hz
  timerinstalled = 0;
}

void startGameTick() { TIMER_init(gameTick); }

void TIMER_sync() {
  overrunflag = tickbusy;
  if ((tickphase & 0xFF) == 0) {
    // Mid-frame: main may copy; the pre-retrace interrupt follows after the count.
    tickphase = 1;
    copyallowed = 1;
    writeCount(MIDFRAME_COUNT);
    pc::outp(PIC_COMMAND, END_OF_INTERRUPT);
    return;
  }
  // Pre-retrace: late (the retrace has begun) shrinks the period, early grows
  // it, so the interrupt settles a few clocks before the retrace.
  if (inRetrace())
    tickperiod = uint16_t(tickperiod - 7);
  else
    tickperiod = uint16_t(tickperiod + 1);
  while (!inRetrace()) pc::idle();
  // Re-armed at the start of the retrace.
  writeCount(uint16_t(tickperiod - MIDFRAME_COUNT));
  pc::outp(PIC_COMMAND, END_OF_INTERRUPT);
  tickphase = 0;
  copyallowed = 0;
  tickbusy = 1;
}

void handOverDrawList() {
  OBJECT** list = drawlist[buildlist];
  for (int32_t i = 0; i < sortedcount; ++i) {
    OBJECT* live = list[i];
    OBJECT& snapshot = snapshots[snapshotnr];
    snapshot.source = live;
    snapshot.type = live->type;
    snapshot.x = live->x;
    snapshot.y = live->y;
    snapshot.depth = live->depth;
    snapshot.image = live->image;
    snapshot.colourset = live->colourset;
    snapshot.flags = OBJ_SNAPSHOT;
    list[i] = &snapshot;
    snapshotnr = int16_t(snapshotnr == MAXOBJECTS - 1 ? 0 : snapshotnr + 1);
  }
  showcount = int16_t(sortedcount);
  frameready = 0;
  showlist = buildlist;
  buildlist = int16_t(buildlist - 1 < 0 ? 1 : buildlist - 1);
}

namespace {
// Step 11: draw-order keys from the current images; no moves yet this tick.
void refreshDepths() {
  for (int n = 0; n <= highestobjnr; ++n) {
    OBJECT& obj = objects[n];
    if (obj.flags & OBJF_REMOVED) continue;
    if (obj.image) obj.depth = uint16_t(obj.y + obj.image->height - 1);
    obj.moved = 0;
  }
}

// Steps 14 to 20, the game's work of a tick that plays. A network game keeps
// every station's players' counters, so that the scores agree, sorts the
// lights by the storm as the tick sees it, and opens the walls it crumbled
// at once (main, which redraws them, may be late or held in its pause loop).
void playTick(bool netgame) {
  // 14.
  WEATHER_step();
  EFFECT_step();

  // 15. A finished chain's points go to the score here, once.
  if (matchoptions.active) {
    for (OBJECT* p : matchplayer)
      if (p) updateBomboCounter(p);
  } else if (netgame) {
    for (int16_t i = 0; i < MAXPLAYERS; ++i)
      if (OBJECT* p = LOCKSTEP_playerObject(i)) updateBomboCounter(p);
  } else {
    if (player1) updateBomboCounter(player1);
    if (player2) updateBomboCounter(player2);
  }

  // 16. The objects removed during the previous tick are freed.
  handleObjectRemoveList();
  removenr = 0;

  // 17. Hand-over, only when main has finished drawing.
  if (frameready) handOverDrawList();

  // 18. Every object in use, back to front.
  RADIX_sort(objlist, drawlist[buildlist], highestobjnr + 1, netgame ? netlights : lightsenabled);

  // 19.
  drawlistvalid[buildlist] = 1;
  sortedcount = nrofobjects;

  // 20.
  buildExplosionMap(drawlist[buildlist]);
  if (tickobserver) tickobserver->before(drawlist[buildlist]);
  processObjectList(drawlist[buildlist]);
  handleObjectAnimations(drawlist[buildlist]);
  if (tickobserver) tickobserver->after(drawlist[buildlist]);
  if (netgame) settleClearedCells();
  // A match's rules, after the objects' work: falling walls, catches, the
  // round's end (they change the map too, so settled again).
  if (matchoptions.active) {
    MATCH_endTick();
    settleClearedCells();
  }
}

// Every slot's input bits of this tick, for the recording; once the match
// is over nothing more counts.
void recordTick(uint8_t command) {
  if (matchphase == PHASE_OVER) return;
  uint8_t inputs[MATCH_MAXSLOTS] = {};
  for (int16_t i = 0; i < matchoptions.nrofslots && i < MATCH_MAXSLOTS; ++i)
    if (OBJECT* p = matchplayer[i]) inputs[i] = playerstate[playerData(p)->playernr].playerinput;
  RECORD_tick(command, inputs, matchoptions.nrofslots);
}

// fusebrat at one machine: every input of a tick (the players', the
// commands) is formed first, or taken from the replay, and recorded; then
// the tick is played as a network game's is, so that the world never
// depends on how main keeps up (replays play the same in a window and
// headless).
void matchTick() {
  if (KEY_isDown(KEY_F11)) rebuildDarkHalf();
  if (KEY_isDown(KEY_F10)) clearDarkHalf();
  if (paletterequest && frameready) {
    sendChangedPalette(curpalette, palstart, palcount);
    paletterequest = 0;
  }
  // Main sets the next round up, or a replay is held with Space: no tick.
  if (MATCH_held() || (replaying && KEY_isDown(KEY_SPACE))) {
    if (MATCH_held()) replaypaused = 0;  // main is to set the round up
    tickdone = 1;
    tickbusy = 0;
    return;
  }
  uint8_t command = 0;
  if (replaying) {
    if (!REPLAY_nextTick()) {
      // The recording is over: as it ended, so does the replay.
      replaypaused = 0;
      if (matchphase != PHASE_OVER) MATCH_escape();
      tickdone = 1;
      tickbusy = 0;
      return;
    }
    command = REPLAY_command();
    // A recorded pause holds main as the held Space did (the weather it
    // draws stands still with it), but not the results.
    replaypaused = (command & MCMD_PAUSE) != 0 && matchphase != PHASE_OVER;
  } else {
    command = MATCH_keyCommand();
  }
  ++nrofframes;
  // A paused tick plays nothing: the players' presses wait for the next
  // tick that plays.
  if (!(command & MCMD_PAUSE)) {
    MATCH_formLocalInput();
    MATCH_formSharedInput();
  }
  recordTick(command);
  MATCH_applyCommand(command);
  watchtrigger = player1;
  if (getWeather() == WEATHER_STORM && STORM_isLightning()) netlights = 1;
  if (getWeather() == WEATHER_NORMAL) netlights = 0;  // normal weather after a storm: the lights are out
  if (!(command & MCMD_PAUSE)) {
    if (MATCH_worldRuns()) {
      copyallowed = 0;
      refreshDepths();
      MATCH_beginTick();
      playTick(true);
    } else {
      MATCH_frozenTick();
    }
  }
  tickdone = 1;
  tickbusy = 0;
}

// What a network tick's exchange did, as a record's command byte: the
// weather it chose, pause, the walker's keys (the stations' bomb-kind keys
// are off in a match).
uint8_t netCommand(int16_t weatherbefore, bool pausedtick) {
  uint8_t c = 0;
  const int16_t w = getWeather();
  if (w != weatherbefore) {
    constexpr int16_t modes[4] = {WEATHER_NORMAL, WEATHER_SNOW, WEATHER_RAIN, WEATHER_STORM};
    for (uint8_t k = 0; k < 4; ++k)
      if (modes[k] == w) c = uint8_t(k + 1);
  }
  if (pausedtick) c |= MCMD_PAUSE;
  if (walkerinput & DIR_RIGHT) c |= MCMD_WALKERRIGHT;
  if (walkerinput & DIR_LEFT) c |= MCMD_WALKERLEFT;
  return c;
}

// The tick of a network game in lockstep: the same steps, played only when
// every station's input of the tick is here; the palette and the timing
// colours stay this station's own.
void netplayTick() {
  if (KEY_isDown(KEY_F11)) rebuildDarkHalf();
  if (KEY_isDown(KEY_F10)) clearDarkHalf();
  if (paletterequest && frameready) {
    sendChangedPalette(curpalette, palstart, palcount);
    paletterequest = 0;
  }
  // Main sets a match's next round up: nothing is played, nothing sent.
  if (matchoptions.active && MATCH_held()) {
    tickdone = 1;
    tickbusy = 0;
    return;
  }
  // Waiting for a station, or the game is over: nothing is played.
  if (!LOCKSTEP_frame()) {
    tickdone = 1;
    tickbusy = 0;
    return;
  }
  ++nrofframes;

  // Input bits and key commands of this tick go to a later tick; those of
  // every station for this tick take their places.
  ticknewkey = KEY_getNewKey();
  if (matchoptions.active) {
    MATCH_formLocalInput();
  } else {
    if (player1) readPlayerInput(player1);
    if (player2) readPlayerInput(player2);
  }
  const int16_t weatherbefore = getWeather();
  const bool pausedtick = LOCKSTEP_exchange();
  // What the world reads besides the players' bits, the same on every station.
  walkerinput = LOCKSTEP_walkerInput();
  watchtrigger = LOCKSTEP_watchTrigger();
  if (netquit) {
    tickdone = 1;
    tickbusy = 0;
    return;
  }
  if (matchoptions.active) {
    if (getWeather() == WEATHER_NORMAL) netlights = 0;  // normal weather after a storm: the lights are out
    // Computer players think only in ticks that play (a paused one plays none).
    if (!pausedtick) MATCH_formSharedInput();
    recordTick(netCommand(weatherbefore, pausedtick));
  }
  if (!pausedtick) {
    if (!matchoptions.active || MATCH_worldRuns()) {
      copyallowed = 0;
      refreshDepths();
      if (matchoptions.active) MATCH_beginTick();
      playTick(true);
    } else {
      MATCH_frozenTick();
    }
  }
  LOCKSTEP_tickDone();
  tickdone = 1;
  tickbusy = 0;
}
}  // namespace

void gameTick() {
  // 1. Phase bookkeeping first; from then on keyboard interrupts and the next
  //    timer interrupt may come in.
  TIMER_sync();
  pc::enable();

  // 2. A tick is still running: this interrupt only counts.
  if (overrunflag) {
    ++nrofoverruns;
    overrunflag = 0;
    return;
  }

  // 3. Mid-frame interrupt: Caps Lock shows it as blue.
  if (tickphase == 1) {
    if (KEY_isDown(KEY_CAPSLOCK)) setBorderColour(0, 0, 63);
    return;
  }

  preRetraceTick();
}

void preRetraceTick() {
  // 4. Pre-retrace interrupt: Caps Lock shows the tick's work as red.
  if (KEY_isDown(KEY_CAPSLOCK)) setBorderColour(63, 0, 0);

  // The music's step, paused or not; none plays in the described programs.
  SOUND_musicTick();

  // A network game that plays goes its own way from here, and so does
  // fusebrat's match at one machine.
  if (netplay) {
    netplayTick();
    return;
  }
  if (matchoptions.active) {
    matchTick();
    return;
  }

  // 5.
  ++nrofframes;

  // 6. F11 rebuilds the dark palette half, F10 makes it plain; both show
  //    with the next palette send.
  if (KEY_isDown(KEY_F11)) rebuildDarkHalf();
  if (KEY_isDown(KEY_F10)) clearDarkHalf();

  // 7. The palette goes out only while main is between frames, and only
  //    when the range differs from what the DAC holds.
  if (paletterequest && frameready) {
    sendChangedPalette(curpalette, palstart, palcount);
    paletterequest = 0;
  }

  // 8. Paused: the frame counts, nothing else happens.
  if (paused) {
    tickdone = 1;
    tickbusy = 0;
    return;
  }

  // 9.
  copyallowed = 0;

  // 10. A game of several players tells the network its players' input.
  if (numplayers > 1) MULTI_sendState(player1, player2);

  // 11.
  refreshDepths();

  // 12. The one new key of this tick.
  ticknewkey = KEY_getNewKey();

  // 13. Player input of the local players, and what else the world reads
  //     this tick: the walker's keys, and player 1 whose place arms the
  //     watch bombs.
  if (player1) readPlayerInput(player1);
  if (player2) readPlayerInput(player2);
  walkerinput = uint8_t((KEY_isDown(KEY_WALKER_RIGHT) ? DIR_RIGHT : 0) | (KEY_isDown(KEY_WALKER_LEFT) ? DIR_LEFT : 0));
  watchtrigger = player1;

  // 14 to 20.
  playTick(false);

  // 21.
  tickdone = 1;
  tickbusy = 0;
}

void waitForRetrace() {
  while (inRetrace() && !tickdone) pc::idle();
  while (!inRetrace() && !tickdone) pc::idle();
  tickdone = 0;
}
