// Images (rectangles of the graphics sheets with their footprints) and the
// built-in animations, as chains of constant frames.
#pragma once

#include <cstdint>

constexpr int MAXIMAGES = 200;
constexpr int IMAGE_FALLINGWALL = 176;  // sudden death's falling wall (fusebrat)
constexpr int SHEET_WIDTH = 320;

constexpr uint8_t IMGTYPE_SOLID = 1;   // every pixel copied; exactly 16 wide
constexpr uint8_t IMGTYPE_MASKED = 2;  // pixel 0 is transparent

struct IMAGE {
  uint8_t* gfx;  // top left pixel in its sheet; rows SHEET_WIDTH apart
  uint8_t type;
  int16_t width;
  int16_t footwidth;
  int16_t height;
  int16_t xoffset;
  int16_t footleft;
  int16_t footright;
};

// Frame flags.
constexpr uint16_t ANIMF_LAST = 1;
constexpr uint16_t ANIMF_LOOP = 2;
constexpr uint16_t ANIMF_DELETEAFTEREND = 4;
constexpr uint16_t ANIMF_EVENT = 8;

struct ANIM {
  int16_t delay;  // 0: the object's default delay
  uint16_t flags;
  IMAGE* image;
  const ANIM* next;
  int16_t event;
};

extern IMAGE images[MAXIMAGES];

// Built-in animations. An animation is named by the frame it starts with; each
// array holds the frames of one chain in playing order, so a chain can be
// entered at any frame (itemanim + 7 starts at its 8th frame).
extern const ANIM bombanim[];
extern const ANIM bomblightanim[];
extern const ANIM remotebombanim[];
extern const ANIM watchbombanim[];
extern const ANIM itemanim[];
extern const ANIM crumbleanim[];
extern const ANIM caughtanim[];  // a player caught in a match, or whose station left the game
extern const ANIM splashanim[];
extern const ANIM hflamelightanim[];
extern const ANIM vflamelightanim[];
extern const ANIM* const flameanims[13];        // one per kind of flame segment, in table order
extern const ANIM* const playerstandanims[4];  // facing left, right, up, down
extern const ANIM* const playerwalkanims[4];   // left, right, up, down
extern const ANIM* const walkeranims[4];       // the four two-frame cycles, in table order

// Start-up step: resets the object table, allocates the background buffer,
// fills `images`, creates the nine starting items. Returns true.
bool initObjects();
