// The floating text effect: a line of big letters ("extra bomb", "extreme
// closeup!") that stands still, then flies apart letter by letter under
// gravity. Stepped by the tick, drawn into osbview by main.
#pragma once

#include <cstdint>

constexpr int16_t EFFECT_TEXTLINE = 1;
constexpr int MAXEFFECTS = 10;

constexpr int16_t EFFECT_WAIT = 100;  // ticks the line stands still
constexpr int16_t EFFECT_LIFE = 200;  // ticks until it is freed
constexpr int32_t EFFECT_Y = 170;     // the line's row
constexpr int16_t EFFECT_LETTERGAP = 3;  // ticks between two letters leaving

// One letter; positions and speeds in 16.16 fixed point (pixels, pixels a tick).
struct CHARSPRITE {
  uint8_t glyph;  // its bigfont glyph
  int16_t delay;  // ticks after `wait` before it moves
  int32_t x, y;
  int32_t dx, dy;
  int32_t ddx, ddy;
};

// One allocation: this header, then `length` CHARSPRITE records.
struct alignas(CHARSPRITE) EFFECT {
  int16_t type;
  int16_t length;
  int16_t spare;
  int16_t wait;
  int16_t life;
};

inline CHARSPRITE* effectChars(EFFECT* effect) { return reinterpret_cast<CHARSPRITE*>(effect + 1); }

// Only the first slot is ever filled; the others stay null.
extern EFFECT* effects[MAXEFFECTS];

void EFFECT_init();
// Starts a text line, unless one is running: then the text is dropped.
void EFFECT_addTextLine(const char* text);
void EFFECT_step();
void EFFECT_draw();
void EFFECT_free(EFFECT* effect);
void EFFECT_freeAll();
