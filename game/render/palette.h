// The game palette, the palette on the screen, the dark half and the grey
// ramp, and the DAC upload.
#pragma once

#include <cstdint>

constexpr uint8_t DARKBIT = 0x80;  // a pixel with this bit shows the dark half of the palette
constexpr int PALETTE_BYTES = 768;

extern uint8_t palette[PALETTE_BYTES];       // from "tiles1.pcx"; 6-bit after setPalette
extern uint8_t curpalette[PALETTE_BYTES];    // what is to be on the screen
extern uint8_t blackpalette[PALETTE_BYTES];  // target of the weather's fades
extern int16_t palstart;                     // first DAC index of the per-frame upload
extern int16_t palcount;                     // entries sent from the start of curpalette
extern const uint8_t darkmask[128];          // 1: the colour gets a tinted dark version
extern uint8_t greytable[256];

// Converts the 8-bit components in place to 6 bits, copies them to
// curpalette and sends all 256 entries to the DAC.
void setPalette(uint8_t* pal);
// DAC write index `first`, then 3 x count components.
void sendPalette(const uint8_t* entries, int first, int count);
// Would sendPalette(entries, first, count) change what the DAC holds now?
bool paletteDiffers(const uint8_t* entries, int first, int count);
// sendPalette, skipped when the DAC already holds exactly those entries: the
// DAC ends up the same either way, for any range.
void sendChangedPalette(const uint8_t* entries, int first, int count);
// Darker, bluish copies of the masked colours; unmasked colours are copied.
void makeDarkHalf(const uint8_t* source, uint8_t* target, const uint8_t* mask, int count);
// greytable from the 6-bit palette: 80 + brightest component / 8.
void makeGreyTable();
// The dark half of curpalette as at start (F11), or plain again (F10).
void rebuildDarkHalf();
void clearDarkHalf();
