// The program `game`: command line, banner, start-up steps, the start prompt,
// the frame loop that draws while the tick plays, and the way out.
#include "game/game.h"

#include <cstdio>
#include <cstring>

#include "game/buildoptions.h"
#include "game/help/helpviewer.h"
#include "game/maps/map.h"
#include "game/match/match.h"
#include "game/match/options.h"
#include "game/match/screens.h"
#include "game/net/lockstep.h"
#include "game/platform/keyboard.h"
#include "game/render/bombocounter.h"
#include "game/render/effects.h"
#include "game/render/images.h"
#include "game/render/lighting.h"
#include "game/render/osb.h"
#include "game/render/palette.h"
#include "game/render/sheets.h"
#include "game/render/sprites.h"
#include "game/render/statuspanel.h"
#include "game/render/tiles.h"
#include "game/render/view.h"
#include "game/render/weather.h"
#include "game/sound/sound.h"
#include "game/tick.h"
#include "game/world/bomb.h"
#include "game/world/events.h"
#include "game/world/explosion.h"
#include "game/world/item.h"
#include "game/world/lifecycle.h"
#include "game/world/player.h"
#include "game/world/radix.h"
#include "game/world/setup.h"
#include "pc/pc.h"

namespace {
constexpr uint8_t ATTR_NORMAL = 0x07;  // grey on black
constexpr uint8_t ATTR_TITLE = 0x1F;   // bright white on blue
}  // namespace

void printBanner() {
  pc::setTextAttribute(ATTR_TITLE);
  pc::printf("                                 Fuse-Brat V0.0                                 \n");
  pc::setTextAttribute(ATTR_NORMAL);
  char rule[81];
  std::memset(rule, '=', 80);
  rule[80] = 0;
  pc::printf("%s", rule);
  pc::printf("                  \n");
  pc::printf("%s\n", rule);
}

namespace {
void printNotes() {
  pc::printf("\nNotes: - To start a multiplayer-game, enter the number of players at the\n");
  pc::printf("         command-line, e.g. GAME 3 to start a 3-player network game.\n");
  pc::printf("         To play with two players on one machine, type GAME 2 2.\n");
  pc::printf("         Note: Network-play is not working right now...\n");
  pc::printf("       - Push N for Normal weather, R for Rain, S for Snow, T for Thunderstorm.\n");
  pc::printf("       - Push B for bOoZe-MoDe, Z for normal (Zoom) mode.\n");
  pc::printf("       - Push 1 for Normal bombs, 2 for Remote Control, and 3 for Watch-bombs.\n");
  pc::printf("\nHit any key to start or ESCAPE to quit.");
  pc::flush();
}

}  // namespace

// Start-up, in this order; each step prints its own name and result and ends
// the program itself when it fails.
void startUp(bool players) {
  // 3. Start-up settings.
  lightsenabled = 0;
  pushenabled = 1;
  darkmode = buildoptions.darkmode;
  darkrows = 6;
  resetLevelMap();
  explosion_map = explosion_buffer;

  // 4.
  initOSB();
  readTilesGraphics();
  initTiles();
  initObjects();
  initKeyboard();
  if (players) initAllPlayers();
}

namespace {
// The palette as the first sheet holds it: setPalette turns it into the
// DAC's six bits in place, so a second game in one run starts from this.
uint8_t sheetpalette[PALETTE_BYTES];
bool sheetpalettekept = false;
}  // namespace

// After the start key: graphics, the arena, and the tick.
void startGame() {
  // 7. Mode 13h and the game palette.
  setVideoMode(0x13);
  std::memset(blackpalette, 0, sizeof blackpalette);
  if (sheetpalettekept) {
    std::memcpy(palette, sheetpalette, sizeof palette);
  } else {
    std::memcpy(sheetpalette, palette, sizeof palette);
    sheetpalettekept = true;
  }
  setPalette(palette);

  // 8. The arena into the scene; block cells become block objects.
  drawArena();

  // 9.
  EFFECT_init();
  setWeather(WEATHER_NORMAL);
  RADIX_init();
  initItemChances();
  makeGreyTable();
  initPlayerState(0);

  // 10.
  if (darkmode) makeDarkHalf(palette, curpalette + 3 * 128, darkmask, 128);

  // The sound card, when there is one, after everything that takes memory
  // of the DOS extender's: it changes nothing of the game.
  SOUND_init();

  // 11. From here on the tick runs.
  startGameTick();

  // 12.
  addWalker(MAP_current().walker.x, MAP_current().walker.y, nullptr);  // (96, 110) in the built-in arena

  // A network game's ticks are played from here on, the arena the same everywhere.
  LOCKSTEP_start();
}

void stopGame() {
  TIMER_shutDown();
  SOUND_shutDown();
  // The objects, as initObjects leaves the table.
  handleObjectRemoveList();
  removenr = 0;
  freeAllObjects();
  std::memset(static_cast<void*>(objects), 0, sizeof objects);
  resetObjectTable();
  EVENT_init();
  resetTickState();
  KEY_clearPresses();
  EFFECT_freeAll();
  EFFECT_init();
  WEATHER_reset();
  VIEW_reset();
  nroflights = 0;
  resetStatusPanel();
  panelcount = 0;
  player1 = player2 = nullptr;
  curinput = 0;
  // Whole records: a network game's checksum sees every player's object and
  // input, which the game before (the menu's) left behind.
  for (int16_t i = 0; i < MAXPLAYERS; ++i) {
    playerstate[i] = PLAYERSTATE{};
    initPlayerState(i);
  }
  firstlocal = 0;
  walkerinput = 0;
  watchtrigger = nullptr;
  closeuptimer = 0;
  resetLevelMap();
  nrofcellupdates = 0;
  netlights = 0;
}

namespace {
// The key commands, tested once per frame in this order; a held key acts
// again every frame.
void handleKeyCommands() {
  if (KEY_isDown(KEY_A)) pc::printf("nrofobjects: %d, highestobjnr: %d\n", nrofobjects, highestobjnr);
  // In a network game the weather and bomb-kind keys travel with the
  // tick's input and act at the same tick on every station; fusebrat's
  // tick reads them itself at one machine too (and keeps them in a
  // recording).
  const bool tickcommands = netplay || matchoptions.active;
  if (!tickcommands) {
    if (KEY_isDown(KEY_N)) setWeather(WEATHER_NORMAL);
    if (KEY_isDown(KEY_S)) setWeather(WEATHER_SNOW);
    if (KEY_isDown(KEY_R)) setWeather(WEATHER_RAIN);
    if (KEY_isDown(KEY_T)) setWeather(WEATHER_STORM);
  }
  if (KEY_isDown(KEY_B)) viewmode = VIEW_BOOZE;
  if (KEY_isDown(KEY_Z)) viewmode = VIEW_ZOOM;
  if (KEY_isDown(KEY_F12)) viewmode = VIEW_DIRECT;
  // The bomb type of player1's next bombs.
  if (player1 && !tickcommands) {
    if (KEY_isDown(KEY_1)) playerData(player1)->bombtype = BOMB_NORMAL;
    if (KEY_isDown(KEY_2)) playerData(player1)->bombtype = BOMB_REMOTE;
    if (KEY_isDown(KEY_3)) playerData(player1)->bombtype = BOMB_WATCH;
  }
}

// fusebrat: Escape ends the match with its results (in a network game at
// one tick on every station); Enter or Escape on the results ends the loop.
bool matchPlaying() {
  if (netplay && netquit && matchphase != PHASE_OVER) MATCH_escape();
  if (matchphase == PHASE_OVER) return !MATCH_resultsDone();
  // Held, or pressed and let go within the frame (a quick tap in a window).
  if (KEY_isDown(KEY_ESCAPE) || KEY_takePress(KEY_ESCAPE)) {
    if (netplay)
      LOCKSTEP_requestQuit();
    else
      MATCH_escape();
  }
  return true;
}

// Escape ends the game; in a network game it ends at one tick on every
// station, whichever pressed it.
bool playing() {
  if (matchoptions.active) return matchPlaying();
  if (!netplay) return !KEY_isDown(KEY_ESCAPE);
  if (KEY_isDown(KEY_ESCAPE)) LOCKSTEP_requestQuit();
  return !netquit;
}

}  // namespace

const FRAMESHELL* frameshell = nullptr;

void frameLoop() {
  while (frameshell ? frameshell->going() : playing()) {
    // A match's next round is set up here, between two frames.
    if (matchoptions.active) MATCH_frame();

    // 1.
    drawcount = 0;

    // 2. (A menu over the arena has keys of its own.)
    if (!frameshell) handleKeyCommands();

    // 3. The tick adds the cells that change during this frame.
    nrofcellupdates = 0;

    // 4. Space pauses the tick's game work while it is held; in a network
    // game the pause is the tick's, from any station, and holds main alike,
    // and so does a replay's recorded pause (until Escape ends the replay).
    while (!frameshell &&
           (netplay ? netpaused && !netquit : KEY_isDown(KEY_SPACE) || (replaypaused && !KEY_isDown(KEY_ESCAPE)))) {
      paused = 1;
      pc::idle();
    }
    paused = 0;

    // 5.
    bgptr = bgbuffer;
    nroflights = 0;

    // 6. The snapshots the tick handed over, back to front.
    if (drawlistvalid[showlist]) {
      OBJECT** list = drawlist[showlist];
      for (int i = 0; i < showcount; ++i)
        if (list[i] && list[i]->image) drawObject(list[i]);
    }

    // 7. The flames' lights, over every object of the frame.
    if (lightsenabled) LIGHT_drawQueue();

    // 8. The tick may hand over the next draw list.
    frameready = 1;

    // 9.
    if (KEY_isDown(KEY_TAB)) clearBorderColour();

    // 10. The next tick that finds frameready sends the palette range.
    paletterequest = 1;

    // 11. The mid-frame interrupt allows the copy.
    while (!copyallowed) pc::idle();
    copyallowed = 0;

    // 12. The picture to the screen at 0xA0000.
    showPicture();

    // 13.
    waitForRetrace();

    // 14.
    handleCloseup();
    composeView();
    // The overlays, into the composed view.
    EFFECT_draw();
    WEATHER_draw();
    drawBomboCounter(player1);
    if (player2) drawBomboCounter(player2);
    drawStatusPanel();
    if (matchoptions.active) MATCH_drawScreens();
    if (frameshell) frameshell->overlay();
    handleRestoreInfoList();
    handleCellUpdates();

    // 15. Every saved rectangle must have been put back.
    if (drawcount != 0) fatalError("main(): drawcount = %d. this sucks...\n", drawcount);
    if (framecheck) framecheck();
  }
}

void printStatistics() {
  pc::printf("\nTotal number of frames: %d\n", int(nrofframes));
  pc::printf("Number of IRQ-overruns: %d\n", int(nrofoverruns));
  printNetworkStatistics();
}

void printNetworkStatistics() {
  if (netplay) {
    pc::printf("Network game: ticks %u, state checksum %.8x\n", unsigned(netticks), unsigned(netchecksum));
    pc::printf("Network game: %u frames waited for the other stations\n", unsigned(netwaits));
    if (const uint32_t refused = pc::networkRefused(); refused > 0)
      pc::printf("Network game: %u datagrams refused, their source beyond its bound\n", unsigned(refused));
    if (netpaceframes > 0)
      pc::printf("Network game: from tick %u on, %u ticks in %u frames (%u.%u %%), at most %u frames waited in a row\n",
                 unsigned(LOCKSTEP_SETTLED), unsigned(netpaceticks), unsigned(netpaceframes),
                 unsigned(netpaceticks * 1000ull / netpaceframes / 10), unsigned(netpaceticks * 1000ull / netpaceframes % 10),
                 unsigned(netlongestwait));
  }
}

void (*framecheck)() = nullptr;

bool parseCommandLine(int argc, char** argv) {
  numplayers = 1;
  numlocal = 1;
  if (argc > 1) {
    char c = argv[1][0];
    if (c < '0' || c > '9') {
      pc::printf("\nBad number of players: %.1s\n", argv[1]);  // the first character
      return false;
    }
    numplayers = int16_t(c - '0');
    if (numplayers < 1 || numplayers > MAXPLAYERS) {
      pc::printf("\nBad number of players: %d (a game has 1 to %d players)\n", numplayers,
                 MAXPLAYERS);
      return false;
    }
  }
  if (argc > 2) {
    numlocal = int16_t(argv[2][0] - '0');
    // One player never reads the local count; more need one or two players
    // here, one for each control set.
    if (numplayers > 1 && (numlocal < 1 || numlocal > MAXLOCALPLAYERS)) {
      pc::printf("\nBad number of local players: %.1s (1 or %d can play at one machine)\n",
                 argv[2], MAXLOCALPLAYERS);
      return false;
    }
  }
  return true;
}

void clearBorderColour() { setBorderColour(0, 0, 0); }

void showCredits() {
  setTextMode();
  pc::printf("Fuse-Brat V0.0");
  pc::printf("\n\n");
  pc::printf("Programming: the Fuse-Brat for Linux contributors\n");
  pc::printf("Graphics:    the Fuse-Brat for Linux contributors\n");
  pc::printf("Game-engine features:\n\n");
  constexpr const char* features[] = {
      "Semi-isometric display with selective updating",
      "Network-play with up to 4 players (up to 2 players on one machine)",
      "Uses Radix-sort for fast sorting",
      "Different weather-conditions (ooh yeah! :)",
      "Bombo-counter indicates number of bombs that explodes",
      "Lighting [Not finished yet!]",
  };
  for (const char* feature : features) {
    pc::printf("   \xFE %s\n", feature);
    if (feature == features[1]) pc::printf("     [Network-play is not working right now]\n");
  }
}

void gameMain(int argc, char** argv) {
  if (!pc::boot("Fuse-Brat")) pc::exit(1);

  // 1. Command line, before anything is set up. A refused one ends at once,
  // its message on the terminal: no window waits for a key.
  if (!parseCommandLine(argc, argv)) {
    // The refusal is the game's own; how to start it right is the port's
    // word to someone who tried `game --help`.
    std::fputs("usage: game [players [local]]  (game: one player; game 2 2: two at one keyboard; see game(6))\n",
               stderr);
    pc::exit(1);
  }

  // 2. Text mode and the banner.
  setTextMode();
  printBanner();

  // 3, 4.
  startUp(true);

  // 5, 6. The start prompt: Escape leaves before any graphics. A network
  // game that plays starts at once: the stations start together.
  if (netplay) {
    pc::printf("\nNetwork game: every station is here, the game starts.\n");
  } else {
    printNotes();
  }
  if (!netplay && KEY_waitForKey() == KEY_ESCAPE) {
    pc::printf("\n");
    shutDown();
    pc::exit(0);
  }

  startGame();
  frameLoop();

  // Shutdown, after Escape.
  LOCKSTEP_finish();
  shutDown();
  freeAllObjects();
  // Drain the BIOS keyboard buffer; a network game did so when it ended, and
  // what was typed since is for the help.
  if (!netplay)
    while (pc::kbhit()) pc::getch();
  // The help, until Escape; a help file that cannot be had leaves
  // "Loading..." in the window and the credits follow all the same.
  HELP_openWindow(4, 2, 77, 24);
  HELP_view("fusebrat.htc");
  HELP_showCursor();
  showCredits();
  printStatistics();
  endProgram(0);
}
