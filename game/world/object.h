// The object record and the fixed table of 1000 objects: everything in the
// arena that is not a map tile.
#pragma once

#include <cstdint>

struct IMAGE;
struct ANIM;
struct RESTOREINFO;

constexpr int MAXOBJECTS = 1000;

// Object types.
constexpr int16_t OBJTYPE_DECOR = 0;
constexpr int16_t OBJTYPE_PLAYER = 1;
constexpr int16_t OBJTYPE_BOMB = 2;
constexpr int16_t OBJTYPE_FLAME = 3;
constexpr int16_t OBJTYPE_ITEM = 4;
constexpr int16_t OBJTYPE_BLOCK = 5;
constexpr int16_t OBJTYPE_WALKER = 6;
constexpr int16_t OBJTYPE_CRUMBLE = 7;

// Flag bits.
constexpr uint16_t OBJF_PASSABLE = 0x01;
constexpr uint16_t OBJF_REMOVED = 0x02;
constexpr uint16_t OBJF_DRAWLAST = 0x04;
constexpr uint16_t OBJF_FIREPROOF = 0x08;
constexpr uint16_t OBJF_NODARK = 0x10;

// The whole flags word of a draw snapshot (it also has OBJF_REMOVED set, so
// test the whole word).
constexpr uint16_t OBJ_SNAPSHOT = 9999;

// Direction bits: input, movement, facing, pushing, sliding.
constexpr uint8_t DIR_UP = 1;
constexpr uint8_t DIR_DOWN = 2;
constexpr uint8_t DIR_LEFT = 4;
constexpr uint8_t DIR_RIGHT = 8;

struct OBJECT {
  OBJECT* source;      // draw snapshots only: the live object copied
  int16_t nr;
  int16_t type;
  OBJECT* owner;       // flame segments: the player credited
  uint16_t flags;
  int16_t x, y;        // top left of the current image, arena pixels
  uint16_t depth;      // draw-order key: y + image height - 1
  int16_t footdepth;   // footprint band against cells, flames, items
  int16_t blockdepth;  // footprint band between moving objects
  int16_t facing;
  uint8_t moved;       // direction bits moved or attempted this tick
  RESTOREINFO* restore;
  IMAGE* image;        // null: not drawn
  const ANIM* anim;    // null: not animated
  const ANIM* animstart;
  int16_t animcount;
  int16_t animdelay;
  IMAGE* lightimage;
  const ANIM* lightanim;
  int16_t lightcount;
  int16_t lightdelay;
  int16_t lighttype;
  OBJECT* pushing;     // players: the bomb pushed against this tick
  int16_t colourset;   // players: whose figure colours it wears, 0 player 1's (fusebrat sets others)
  void* data;          // the type's data record, owned by the object
};

extern OBJECT objects[MAXOBJECTS];
extern OBJECT* objlist[MAXOBJECTS];
extern int16_t nrofobjects;
extern int16_t highestobjnr;
extern int16_t nextobjnr;
extern int16_t lastobjnr;

// Every objlist entry null and every record's flags OBJF_REMOVED; counters reset.
void resetObjectTable();

// Consistency check of highestobjnr against `list` (1000 pointers); a mismatch
// ends the program.
void determineHighestObjectNr(OBJECT* const* list);
