// The game's sound: effects on the Sound Blaster's DSP and music on its FM
// chip, found through BLASTER as a DOS game finds them. Without a card (no
// BLASTER, or no DSP answering at its address) every routine here does
// nothing, and the game plays as it would with one: nothing here changes the
// game.
//
// Effects: up to MAXVOICES play at once, mixed with saturation into one half
// of an auto-init DMA buffer of two blocks at each of the card's interrupts,
// while the DSP plays the other half. Music: a tune's register writes sent to
// the FM chip from the game's timer, one step a tick.
#pragma once

#include <cstdint>

#include "game/sound/soundlist.h"
#include "game/world/happen.h"

constexpr int MAXVOICES = 8;
constexpr int SOUND_BLOCK = 128;   // samples a block: 5.8 ms, so an effect starts within 11.5 ms
constexpr int16_t SOUND_FULL = 64;  // an effect's full volume

struct VOICE {
  const int8_t* data;  // null: free
  uint32_t length;
  uint32_t position;
  int16_t volume;      // 0..SOUND_FULL
  int16_t effect;
  uint8_t loop;
};

struct SOUNDCARD {
  uint16_t base;  // 0x220
  uint8_t irq;    // 7
  uint8_t dma;    // 1
  uint8_t type;   // 3: Sound Blaster 2.0
};

extern uint8_t soundpresent;  // the card answered and the sound file is loaded
extern SOUNDCARD soundcard;
extern VOICE voices[MAXVOICES];

// Reads BLASTER ("A220 I7 D1 T3"); false when it is missing or says
// something this game cannot use (another IRQ than 2 to 7, a 16-bit DMA channel).
bool SOUND_parseBlaster(const char* text, SOUNDCARD& card);

// Finds the card, loads "fusebrat.snd", starts the DSP on the DMA buffer and
// listens to what happens in the game. Quietly nothing without a card.
void SOUND_init();
// Stops the DSP and the FM chip and gives the interrupt back.
void SOUND_shutDown();

// Starts an effect at `volume` (0..SOUND_FULL). With every voice busy the one
// nearest its end makes room.
void SOUND_play(int16_t effect, int16_t volume);
// A looping effect on (volume > 0) or off; one voice, started once.
void SOUND_loop(int16_t effect, int16_t volume);

// Music: a tune (TUNE_TITLE, TUNE_MATCH) from its start, again and again.
void SOUND_startMusic(int16_t tune);
void SOUND_stopMusic();
// One tick of the game's timer: the tune's writes that are due.
void SOUND_musicTick();

// The listener of the game's happenings (game/world/happen.h).
void SOUND_hear(HAPPENING what, int16_t value);

// The mix of one block into `out` (unsigned 8-bit), advancing the voices.
void SOUND_mixBlock(uint8_t* out, int count);
