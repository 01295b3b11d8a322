// The play tests' small arena with computer players in it: the tick forms
// each bot's input before the objects are processed, walls it crumbles open
// at once (as a network game's tick does), and a player whose cell holds a
// flame is caught and leaves the round (the match's rule, judged here by the
// cell the bots themselves use).
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/bots/botworld.h"
#include "game/bots/bots.h"
#include "tests/play/arena.h"

namespace bottest {

using playtest::CRUMBLY;
using playtest::PLAINWALL;

// A text picture of an arena: '#' wall, '%' destructible wall, 'B' block,
// '.' floor; up to 20 cells a line and 18 lines (the rest is wall).
using PICTURE = std::vector<const char*>;

struct CATCH {
  int player;
  int tick;
  int by;  // player number of the flame's owner, -1 unknown
};

class BotArena : public playtest::Arena {
 protected:
  struct SLOT {
    OBJECT* obj = nullptr;
    int16_t level = -1;  // -1: not a bot (stands still); WALKER: walks `loop` for ever
    bool caught = false;
    int16_t loop[8] = {};  // cells the walker goes round, in order
    int nrofloop = 0, next = 0;
  };
  static constexpr int16_t WALKER = -2;

  // The input bits that walk a slot round its loop of cells, centre to centre.
  static uint8_t walkLoop(SLOT& s) {
    if (s.nrofloop == 0) return 0;
    const int target = s.loop[s.next];
    const int tx = botCentreX(target), ty = botCentreY(target);
    if (s.obj->x == tx && s.obj->y == ty) {
      s.next = (s.next + 1) % s.nrofloop;
      return walkLoop(s);
    }
    uint8_t bits = 0;
    if (s.obj->x < tx) bits |= DIR_RIGHT;
    if (s.obj->x > tx) bits |= DIR_LEFT;
    if (s.obj->y < ty) bits |= DIR_DOWN;
    if (s.obj->y > ty) bits |= DIR_UP;
    return bits;
  }
  SLOT slots[MAXPLAYERS];
  int nrofslots = 0;
  std::vector<CATCH> catches;
  std::string history[MAXPLAYERS][160];
  std::string cornerpicture[MAXPLAYERS];
  bool wascornered[MAXPLAYERS] = {};
  int tickcount = 0;

  void SetUp() override {
    Arena::SetUp();
    for (SLOT& s : slots) s = SLOT{};
    nrofslots = 0;
    catches.clear();
    tickcount = 0;
    BOT_reset();
  }
  void TearDown() override {
    BOT_reset();
    Arena::TearDown();
  }

  void draw(const PICTURE& rows) {
    for (int r = 0; r < MAP_HEIGHT; ++r)
      for (int c = 0; c < MAP_WIDTH; ++c) {
        const char k = r < int(rows.size()) && c < int(std::strlen(rows[r])) ? rows[r][c] : '#';
        map[r * MAP_WIDTH + c] = k == '#' ? PLAINWALL : k == '%' ? CRUMBLY : TILE_FLOOR;
        if (k == 'B') addBlock(int16_t(c * CELL_WIDTH), int16_t(r * CELL_ROWS));
      }
  }

  // The game's own arena, its blocks as objects.
  void builtinArena() {
    for (int i = 0; i < MAP_CELLS; ++i) {
      map[i] = sheetlayout::builtinlevelmap[i];
      if (map[i] == TILE_BLOCK) {
        map[i] = TILE_FLOOR;
        addBlock(int16_t((i % MAP_WIDTH) * CELL_WIDTH), int16_t((i / MAP_WIDTH) * CELL_ROWS));
      }
    }
  }

  // A player centred on cell (row, column); level -1 for one the test steers.
  OBJECT* addSlot(int row, int column, int16_t level, int range = 1, int bombs = 1) {
    const int nr = nrofslots++;
    OBJECT* p = addTestPlayer(botCentreX(botCell(row, column)), botCentreY(botCell(row, column)), int16_t(nr),
                              int16_t(nr & 1));
    playerData(p)->flamerange = int16_t(range);
    playerData(p)->maxbombs = int16_t(bombs);
    playerData(p)->canpush = 0;
    slots[nr].obj = p;
    slots[nr].level = level;
    return p;
  }

  bool inRound(int nr) const { return !slots[nr].caught; }

  // One tick of a match: the bots' input, the objects, walls opened, catches.
  void matchTick() {
    for (int i = 0; i < nrofslots; ++i) {
      SLOT& s = slots[i];
      if (s.caught) continue;
      if (s.level == WALKER) playerstate[i].playerinput = walkLoop(s);
      if (s.level < 0) continue;
      playerstate[i].playerinput = BOT_think(s.obj, s.level);
      if (std::getenv("BOTCATCH")) {
        history[i][tickcount % 160] = BOT_describe(i);
        history[i][tickcount % 160] += " input " + std::to_string(playerstate[i].playerinput);
        history[i][tickcount % 160] += " range " + std::to_string(playerData(s.obj)->flamerange) + " bombs";
        for (int n = 0; n <= highestobjnr; ++n) {
          const OBJECT* o = objlist[n];
          if (!o || o->type != OBJTYPE_BOMB || (o->flags & OBJF_REMOVED)) continue;
          const BOMBDATA* bd = bombData(o);
          history[i][tickcount % 160] += " " + std::to_string((o->y + o->image->height - o->footdepth / 2) / CELL_ROWS) + "," +
                                         std::to_string((o->x + 8) / CELL_WIDTH) + ":" +
                                         std::to_string(bd->owner ? playerData(bd->owner)->playernr + 1 : 0) + ":" +
                                         std::to_string(bd->fuse) + (bd->slidedir ? "s" : "");
        }
        const bool cornered = history[i][tickcount % 160].find(" cornered") != std::string::npos;
        if (cornered && !wascornered[i]) cornerpicture[i] = "cornered at tick " + std::to_string(tickcount) + "\n" + picture();
        wascornered[i] = cornered;
      }
    }
    tick();
    settleClearedCells();
    nrofcellupdates = 0;
    ++tickcount;
    if (const char* at = std::getenv("BOTWORLDAT"); at && std::atoi(at) == tickcount) {
      static BOTWORLD w;
      static DANGERMAP d;
      BOT_readWorld(w);
      for (int i = 0; i < w.nrofbombs; ++i)
        std::printf("bomb %d,%d owner %d remote %d fuseat %d range %d\n", botRow(w.bombs[i].cell),
                    botColumn(w.bombs[i].cell), w.bombs[i].ownernr, w.bombs[i].remote, w.bombs[i].fuseat, w.bombs[i].range);
      BOT_buildDanger(w, d, 2, nullptr, 0);
      std::printf("viewer 2: (3,4) %d-%d soft %d\n%s", d.from[botCell(3, 4)], d.to[botCell(3, 4)], d.soft[botCell(3, 4)], picture().c_str());
    }
    for (int i = 0; i < nrofslots; ++i) {
      SLOT& s = slots[i];
      if (s.caught) continue;
      const int cell = botPlayerCell(s.obj);
      for (int n = 0; n <= highestobjnr; ++n) {
        const OBJECT* f = objlist[n];
        if (!f || f->type != OBJTYPE_FLAME || (f->flags & OBJF_REMOVED)) continue;
        if (botCell((f->y + 9) / CELL_ROWS, f->x / CELL_WIDTH) != cell) continue;
        s.caught = true;
        if (std::getenv("BOTCATCH"))
          std::printf("tick %d: player %d caught at %d,%d (x %d y %d) by %d's flame\n%s\n%s", tickcount, i + 1,
                      botRow(cell), botColumn(cell), s.obj->x, s.obj->y,
                      f->owner && f->owner->data ? playerData(f->owner)->playernr + 1 : 0, BOT_describe(i),
                      picture().c_str());
        if (std::getenv("BOTCATCH") && catches.size() < 1000) {
          for (int k = tickcount - 159; k <= tickcount; ++k)
            if (k >= 0) std::printf("  %s\n", history[i][k % 160].c_str());
          if (wascornered[i]) std::printf("%s", cornerpicture[i].c_str());
        }
        catches.push_back({i, tickcount, f->owner && f->owner->data ? playerData(f->owner)->playernr : -1});
        // Gone for the round: no input, not seen by the bots, out of the way.
        playerstate[i].playerinput = 0;
        playerData(s.obj)->caught = 1;
        // As the match has it: a caught player's remote-control bombs go off at once.
        for (int guard = 0; playerData(s.obj)->remotefirst && guard < MAXOBJECTS; ++guard)
          explodeBomb(playerData(s.obj)->remotefirst, s.obj);
        break;
      }
    }
  }
  // The arena as text: walls, blocks, items, bombs (their fuse's tens),
  // flames and the players (1 to 4), for looking at a match.
  std::string picture() const {
    std::string out;
    char grid[MAP_HEIGHT][MAP_WIDTH + 1];
    for (int r = 0; r < MAP_HEIGHT; ++r) {
      for (int c = 0; c < MAP_WIDTH; ++c) {
        const uint8_t t = map[r * MAP_WIDTH + c];
        grid[r][c] = t == CRUMBLY ? '%' : tiles[t].upperrows > 0 ? '#' : '.';
      }
      grid[r][MAP_WIDTH] = 0;
    }
    for (int n = 0; n <= highestobjnr; ++n) {
      const OBJECT* o = objlist[n];
      if (!o || (o->flags & OBJF_REMOVED) || !o->image) continue;
      const int r = (o->y + o->image->height - o->footdepth / 2) / CELL_ROWS, c = (o->x + 8) / CELL_WIDTH;
      if (r < 0 || r >= MAP_HEIGHT || c < 0 || c >= MAP_WIDTH) continue;
      if (o->type == OBJTYPE_BLOCK && !(o->flags & OBJF_PASSABLE)) grid[r][c] = 'B';
      if (o->type == OBJTYPE_ITEM) grid[r][c] = 'i';
      if (o->type == OBJTYPE_FLAME) grid[(o->y + 9) / CELL_ROWS][o->x / CELL_WIDTH] = '*';
      if (o->type == OBJTYPE_BOMB) grid[r][c] = char('0' + std::min(9, bombData(o)->fuse / 10));
    }
    for (int i = 0; i < nrofslots; ++i)
      if (!slots[i].caught) grid[botPlayerRow(slots[i].obj)][botPlayerColumn(slots[i].obj)] = char('A' + i);
    for (int r = 1; r < MAP_HEIGHT; ++r) out += std::string(grid[r]) + "\n";
    return out;
  }

  void matchTicks(int n) {
    for (int i = 0; i < n; ++i) matchTick();
  }
  int caughtBy(int nr) const {
    for (const CATCH& c : catches)
      if (c.player == nr) return c.by;
    return -2;
  }
};

}  // namespace bottest
