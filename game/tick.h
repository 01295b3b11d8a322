// The retrace-locked game tick: all game logic runs in the timer interrupt,
// once per displayed frame just before the vertical retrace; main only draws.
// The two sides meet through the single-byte flags and the draw lists here.
#pragma once

#include <cstdint>

#include "game/world/object.h"
#include "pc/pc.h"

// ---- Timer -------------------------------------------------------------------

// Clocks from the re-arming at the start of a retrace to the next pre-retrace
// interrupt; adjusted every frame by TIMER_sync.
extern uint16_t tickperiod;
// 1: the next interrupt is the pre-retrace one; 0: the mid-frame one.
extern uint16_t tickphase;
extern volatile uint8_t copyallowed;  // set by the mid-frame interrupt
extern volatile uint8_t tickbusy;     // a tick's work is running
extern uint8_t overrunflag;           // tickbusy as found at the start of an interrupt
extern uint32_t nrofoverruns;         // interrupts that arrived while a tick was running
extern uint32_t nrofframes;           // ticks that did their work or were paused
extern volatile uint8_t tickdone;     // set at the end of a tick, cleared by waitForRetrace
extern uint8_t timerinstalled;

// Mid-frame count: the copy signal comes this many clocks before the next
// pre-retrace interrupt.
constexpr uint16_t MIDFRAME_COUNT = 0x0500;
// Taken off one measured frame so the first interrupt lands before the retrace.
constexpr uint16_t RETRACE_LEAD = 0xC0;

// ---- Hand-over state shared with main ------------------------------------------

constexpr int DRAWLISTSIZE = MAXOBJECTS + 1;  // room for the null end

// drawlist[buildlist] is sorted into by the tick, drawlist[showlist] is drawn
// by main; a list ends at its first null entry.
extern OBJECT* drawlist[2][DRAWLISTSIZE];
extern int16_t buildlist;
extern int16_t showlist;
extern uint8_t drawlistvalid[2];  // 1 once the tick has filled that list
extern int32_t sortedcount;       // entries in the latest sort
extern int16_t showcount;         // entries of the list handed to main

// Ring of draw snapshots: what main draws of an object, copied at hand-over.
extern OBJECT snapshots[MAXOBJECTS];
extern int16_t snapshotnr;  // next ring position

extern volatile uint8_t frameready;      // main has finished drawing showlist
extern volatile uint8_t paletterequest;  // main asks for the palette range to be sent
extern volatile uint8_t paused;          // main: Space is held
extern volatile uint8_t replaypaused;    // a replay's latest tick was a paused one: main holds

// The key KEY_getNewKey returned in this tick; players compare their bomb
// and ignite keys with it.
extern uint8_t ticknewkey;

// Watches the objects' work of every tick: `before` just before the objects
// are processed, `after` once their animations have advanced, each with the
// list being built. None in the game; the soak tests check rules with it.
struct TICKOBSERVER {
  void (*before)(OBJECT* const* list);
  void (*after)(OBJECT* const* list);
};
extern const TICKOBSERVER* tickobserver;

// ---- Routines ---------------------------------------------------------------------

// Every variable above back to its start value, but timerinstalled (which
// TIMER_shutDown clears with the handler): for a fresh start in one process.
void resetTickState();

// Installs gameTick on the timer interrupt.
void startGameTick();
// Installs `handler` on vector 8 and locks the timer to the retrace; nothing
// when already installed.
void TIMER_init(pc::Handler handler);
// Puts the saved vector back and restores the standard 18.2 Hz timer.
void TIMER_shutDown();
// Measures one frame and arms the first pre-retrace interrupt; returns the
// first tickperiod.
uint16_t TIMER_lockToRetrace();
// Start of every timer interrupt, with interrupts disabled: the phase
// bookkeeping and the re-arming.
void TIMER_sync();

// The timer interrupt handler.
void gameTick();
// Its work at a pre-retrace interrupt that is not an overrun: input, the
// objects, the hand-over and the sort. Benchmarks run it on its own.
void preRetraceTick();

// Copies the build list into the snapshot ring and hands it to main; the two
// lists swap roles. Run by the tick when main has set frameready.
void handOverDrawList();

// main, after the copy to the screen: returns at the start of the next
// retrace, or as soon as a tick has finished.
void waitForRetrace();

// DAC colour 0, the colour of the screen's background and border.
void setBorderColour(uint8_t red, uint8_t green, uint8_t blue);
