// Lights: images OR-ed into the scene, so they change the colours under them
// (a light pixel 0x80 sends its scene pixel to the dark half of the palette,
// which the storm fills with the normal colours). Drawn only while
// lightsenabled is set. A bomb's light is drawn right after its bomb; flame
// lights are queued and drawn after every object of the frame.
#pragma once

#include <cstdint>

struct IMAGE;
struct OBJECT;

constexpr int MAXLIGHTS = 1000;

struct LIGHTENTRY {
  IMAGE* image;
  int16_t x, y;
};

extern LIGHTENTRY lightqueue[MAXLIGHTS];
extern int16_t nroflights;  // main sets it to 0 at the start of every frame
extern int32_t lightsdropped;  // lights LIGHT_queue had no room for, since start

// OR-draws a light at (x, y) of osb, saving the background, then redraws the
// walls in front of it.
void LIGHT_draw(IMAGE* image, int16_t x, int16_t y);
// The same without the walls.
void LIGHT_drawQuick(IMAGE* image, int16_t x, int16_t y);
// Appends a light to the frame's queue.
void LIGHT_queue(IMAGE* image, int16_t x, int16_t y);
// LIGHT_drawQuick for every queued light, in order.
void LIGHT_drawQueue();
// Steps obj's light animation by one; the result bits as for the object
// animation step (1: a new frame).
int16_t handleObjectLightAnimation(OBJECT* obj);

// The hooks of drawObject, for a snapshot just drawn, while lightsenabled:
// a normal bomb's light (before the walls in front of the bomb go back), and
// a flame's queued light (after them).
void drawBombLight(const OBJECT* snapshot);
void queueFlameLight(const OBJECT* snapshot);
