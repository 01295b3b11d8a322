// What happens in the game, told to whoever listens: the sound. Telling
// changes nothing of the game, and the world knows nothing of the listener
// (there may be none: then a telling costs a test of a pointer).
#pragma once

#include <cstdint>

enum HAPPENING : int16_t {
  HAPPEN_BOMBLAID,
  HAPPEN_EXPLOSION,    // value: the chain this bomb makes (1 alone)
  HAPPEN_CRUMBLE,      // a wall crumbles
  HAPPEN_BLOCKCRACK,
  HAPPEN_BLOCKBREAK,
  HAPPEN_ITEMAPPEAR,
  HAPPEN_ITEMPICKED,   // value: the item's kind (ITEM_...)
  HAPPEN_BOMBPUSHED,   // a pushed bomb starts to slide
  HAPPEN_BOMBSTOPPED,  // a sliding bomb stops
  HAPPEN_TEXT,         // a line of the text effect
  HAPPEN_PRAISE,       // value: the chain the bombo-counter praises
  HAPPEN_RAIN,         // every tick: value 1 while it rains, 0 when not
  HAPPEN_THUNDER,      // a lightning flash; value: its brightness, 0 to 64
  HAPPEN_CAUGHT,       // fusebrat: a player caught in a flame
  HAPPEN_SUDDENDEATH,
  HAPPEN_ROUNDWON,
  HAPPEN_MENUMOVE,     // the menus' moves and choices
  HAPPEN_MENUCHOICE,
};

using HAPPENLISTENER = void (*)(HAPPENING what, int16_t value);
extern HAPPENLISTENER happenlistener;

inline void HAPPEN_tell(HAPPENING what, int16_t value = 0) {
  if (happenlistener) happenlistener(what, value);
}
