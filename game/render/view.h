// The picture the player sees, composed each frame from the scene: zoomed
// around player 1, wobbling ("bOoZe-MoDe"), or the scene itself.
#pragma once

#include <cstdint>

constexpr int16_t VIEW_ZOOM = 0;
constexpr int16_t VIEW_BOOZE = 1;
constexpr int16_t VIEW_DIRECT = 2;

extern int16_t viewmode;
// The largest zoomwidth: the zoom keys and the automatic zoom stop there.
constexpr int16_t MAXZOOMWIDTH = 32767;
extern int16_t zoomwidth;   // width the 320-pixel scene would have on the screen; 320 to MAXZOOMWIDTH
extern int16_t zoomheight;  // zoomwidth x 200 / 320
extern int16_t zoomspeed;   // change of zoomwidth per frame while an automatic zoom runs
extern int16_t zoomtarget;  // where the automatic zoom stops

constexpr int BOOZETABLE_SIZE = 1024;
extern int16_t boozetable1[BOOZETABLE_SIZE];  // vertical, 0 to 5, ten periods
extern int16_t boozetable2[BOOZETABLE_SIZE];  // vertical, 0 to 9, five periods
extern int16_t boozetable3[BOOZETABLE_SIZE];  // horizontal, -6 to 6, one period
// Wobble phases: byte offsets into the tables, 0 to 2046, even.
extern uint16_t boozephase[3];

// fusebrat with several players at one machine: the box (scene pixels) that
// holds every player still in the round, which the view keeps in sight: its
// middle is the view's centre and the zoom goes no closer than shows it all.
// Returns false when there is nobody to show. Null: player 1 is followed.
extern bool (*viewplayers)(int& left, int& top, int& right, int& bottom);

// Composes the next picture, sets showbuffer, steps the automatic zoom and
// reads the zoom keys. Once per frame.
void composeView();
// The zoom view of the whole scene, the wobble at its start: as the program
// starts (a new match in one run).
void VIEW_reset();
// The view's centre in scene pixels: the middle of player 1's image, or the
// scene's middle while there is none.
void viewCentre(int& cx, int& cy);
// This frame's zoom window: 16.16 steps and top left corner in the scene,
// centred on the view's centre and kept inside the scene.
void viewWindow(uint32_t& xstep, uint32_t& ystep, uint32_t& x0, uint32_t& y0);
// Scaled copy into a 320 x 200 target; 16.16 steps and start in source pixels.
void zoomBlit(const uint8_t* source, uint8_t* target, uint32_t xstep, uint32_t ystep, uint32_t x0,
              uint32_t y0);
// The same picture without the byte shuffles (as on a processor without
// them): the columns from the window's table.
void zoomBlitByTable(const uint8_t* source, uint8_t* target, uint32_t xstep, uint32_t ystep, uint32_t x0,
                     uint32_t y0);
// Wobbling copy into a 320 x 200 target.
void boozeBlit(const uint8_t* source, uint8_t* target);
