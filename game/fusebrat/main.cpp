// The program fusebrat: the game on the same engine with the rules chosen at
// start, a match of rounds at once (no start prompt), up to four players at
// one machine, recordings and replays, network matches with the master's
// options.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "game/bots/bots.h"
#include "game/fusebrat/cmdline.h"
#include "game/game.h"
#include "game/maps/map.h"
#include "game/match/match.h"
#include "game/match/netmatch.h"
#include "game/match/options.h"
#include "game/match/record.h"
#include "game/match/screens.h"
#include "game/help/helpviewer.h"
#include "game/menu/menu.h"
#include "game/net/agree.h"
#include "game/net/connect.h"
#include "game/net/lockstep.h"
#include "game/net/mapsend.h"
#include "game/platform/keyboard.h"
#include "game/render/sheets.h"
#include "game/render/storm.h"
#include "game/render/tiles.h"
#include "game/render/view.h"
#include "game/settings.h"
#include "game/sound/sound.h"
#include "game/tick.h"
#include "game/world/item.h"
#include "game/world/lifecycle.h"
#include "game/world/player.h"
#include "game/world/random.h"
#include "pc/pc.h"

namespace {

uint32_t seedFromClock() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const uint64_t ns = uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
  return uint32_t(ns ^ (ns >> 32));
}

// A network game: this station's players take part, the master's options
// hold for all.
void connectNetworkGame(const FUSEBRATCOMMAND& cmd) {
  // The map travels too: the first station that named one sends it.
  netoffermap = !cmd.map.empty();
  MATCH_prepareNetwork(cmd.net, matchoptions, cmd.options);
  if (!MATCH_takeNetwork(cmd.options)) {
    pc::printf("fusebrat: the master station sent match options this fusebrat cannot read\n");
    shutDown();
    endProgram(1);
  }
}

// How long the computer players thought, for ./dev bots: a picture copy
// timed now, nanoseconds and calls of BOT_think, and the plans, searches and
// danger maps they made.
// A picture copy (a 64000-byte memcpy) timed here and now, as the bots'
// yardstick, on the machine as it is loaded.
double pictureCopyNs() {
  static unsigned char from[64000], to[64000];
  double batches[101];
  for (double& ns : batches) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i) {
      from[i] = static_cast<unsigned char>(i);
      std::memcpy(to, from, sizeof to);
      asm volatile("" : : "r"(to) : "memory");
    }
    ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / 20;
  }
  // The median batch: like the bots' average, not the luckiest moment.
  std::nth_element(std::begin(batches), std::begin(batches) + 50, std::end(batches));
  return batches[50];
}

void writeBotStats(const std::string& path) {
  if (FILE* f = std::fopen(path.c_str(), "w")) {
    std::fprintf(f, "copy_ns %.0f\n", pictureCopyNs());
    std::fprintf(f, "bot_preempted %llu\n", static_cast<unsigned long long>(BOT_thinkpreempted));
    std::fprintf(f, "bot_ns %llu\nbot_calls %llu\nbot_decisions %llu\nbot_searches %llu\nbot_dangerbuilds %llu\n",
                 static_cast<unsigned long long>(BOT_thinkns), static_cast<unsigned long long>(BOT_thinkcalls),
                 static_cast<unsigned long long>(BOT_decisions), static_cast<unsigned long long>(BOT_searches),
                 static_cast<unsigned long long>(BOT_dangerbuilds));
    std::fprintf(f, "bot_bombs %llu\nbot_pushes %llu\nbot_ignites %llu\n", static_cast<unsigned long long>(BOT_bombs),
                 static_cast<unsigned long long>(BOT_pushes), static_cast<unsigned long long>(BOT_ignites));
    std::fclose(f);
  } else {
    std::fprintf(stderr, "fusebrat: cannot write the bots' times to %s\n", path.c_str());
  }
}

// The pads of the players, in their order: a pad plugged in plays the first
// of them that has none (without pad slots, the first two pads, as in the
// game).
void usePadsOf(const MATCHOPTIONS& o) {
  int8_t pads[MATCH_MAXSLOTS] = {0, 1};
  int npads = 0;
  for (int16_t i = 0; i < o.nrofslots; ++i) {
    const uint8_t kind = o.slots[i].kind;
    if (kind >= SLOT_PAD1 && kind <= SLOT_PAD4) pads[npads++] = int8_t(kind - SLOT_PAD1);
  }
  pc::setPadOrder(pads, npads > 0 ? npads : 2);
}

// ---- The title menu -------------------------------------------------------------------

// Frames and overruns of every game of the run, for the statistics at the end.
uint32_t framesbefore = 0, overrunsbefore = 0;

void endGame() {
  framesbefore += nrofframes;
  overrunsbefore += nrofoverruns;
  stopGame();
}

MENUEXIT menuexit = MENU_STAY;
bool menuGoing() {
  menuexit = MENU_frame();
  return menuexit == MENU_STAY;
}
constexpr FRAMESHELL menushell = {menuGoing, MENU_draw};

// The menu over the arena, until a choice leaves it. Behind it four
// computer players play under the classic rules (nobody is caught, so no
// round ends and nothing is printed), the same every time.
MENUEXIT showMenu() {
  matchoptions = MATCH_defaultOptions();
  matchoptions.active = 1;
  matchoptions.rules = RULES_CLASSIC;
  matchoptions.nrofslots = MATCH_MAXSLOTS;
  for (MATCHSLOT& slot : matchoptions.slots) slot = MATCHSLOT{SLOT_BOT, BOT_NORMAL};
  darkmode = 1;
  MAP_reset();
  resetLevelMap();
  MATCH_createPlayers(false);
  RANDOM_seed(1);
  MATCH_begin();
  startGame();
  MATCH_go();
  SOUND_startMusic(TUNE_TITLE);
  // Every pad steers the menu (and its A claims a slot); a controller keeps
  // the pad it played with.
  static constexpr int8_t allpads[] = {0, 1, 2, 3};
  pc::setPadOrder(allpads, 4);
  MENU_open();
  frameshell = &menushell;
  frameLoop();
  frameshell = nullptr;
  endGame();
  return menuexit;
}

// A match with the menu's choices, its results, and back.
void playMenuMatch(const FUSEBRATCOMMAND& cmd) {
  std::string error;
  const bool remembered = MENU_rememberChoices(error);
  matchoptions = menuchoices.options;
  // The slots after the last player are not in the match (its lines name
  // every slot).
  while (matchoptions.nrofslots > 1 && matchoptions.slots[matchoptions.nrofslots - 1].kind == SLOT_OFF)
    --matchoptions.nrofslots;
  matchoptions.active = 1;
  matchoptions.seed = cmd.seedgiven ? cmd.options.seed : seedFromClock();
  usePadsOf(matchoptions);
  MAP_reset();
  if (menuchoices.map > 0) {
    MAPDATA map;
    std::string why;
    if (MAP_read(MENU_mapFile(int16_t(menuchoices.map - 1)), map, why))
      MAP_apply(map);
    else
      error = why, std::fprintf(stderr, "fusebrat: %s\n", why.c_str());
  }
  resetLevelMap();
  // The map's starting items, then the players, as every later round and a
  // match from the command line lay them (the menu's game took its own).
  addStartingItems();
  darkmode = matchoptions.dark;
  stormoverdarkrows = 1;
  MATCH_createPlayers(false);
  // With several players at this machine the view keeps all of them in sight.
  if (numlocal > 1) viewplayers = MATCH_viewBox;
  pc::printf("match: seed %u\n", unsigned(matchoptions.seed));
  pc::flush();
  RANDOM_seed(matchoptions.seed);
  MATCH_begin();
  startGame();
  MATCH_go();
  SOUND_startMusic(TUNE_MATCH);
  frameLoop();
  endGame();
  viewplayers = nullptr;
  MAP_reset();
  if (!remembered) MENU_tell(error);
}

// The network match the menu has connected: the agreement, the master's
// match, its results, and back to the menu (the network let go, every
// network module as at the start), as after a match at this machine; so
// also when the stations do not agree or the game cannot go on (a station
// left, out of sync), with the reason.
void playNetworkMatch() {
  // The local players as the menu offered them to the others.
  MATCHOPTIONS local = MATCH_defaultOptions();
  local.nrofslots = numlocal;
  for (int16_t i = 0; i < MATCH_MAXSLOTS; ++i)
    local.slots[i] = MATCHSLOT{uint8_t(i == 0 ? SLOT_KEYS1 : i == 1 && numlocal == 2 ? SLOT_KEYS2 : SLOT_OFF), BOT_NORMAL};
  usePadsOf(local);
  netreturn = 1;
  if (const int16_t r = MULTI_agree()) {
    MENU_endNetwork(netrefusal[0]              ? netrefusal
                    : r == MULTI_REFUSED ? "the stations play different games"
                    : r == MULTI_SILENT  ? "a station stopped answering"
                                         : "the network game did not come about",
                    true);
    return;
  }
  // The play screen's arena is this station's offer: the first station
  // that offers one sends it, else the master its built-in arena.
  MAP_reset();
  netoffermap = 0;
  if (menuchoices.map > 0) {
    MAPDATA map;
    std::string why;
    if (MAP_read(MENU_mapFile(int16_t(menuchoices.map - 1)), map, why)) {
      MAP_apply(map);
      netoffermap = 1;
    } else {
      std::fprintf(stderr, "fusebrat: %s\n", why.c_str());
    }
  }
  if (const int16_t r = MULTI_shareMap()) {
    MAP_reset();
    MENU_endNetwork(r == MULTI_REFUSED  ? "a station cannot take the map"
                    : r == MULTI_SILENT ? "the map did not reach every station"
                                        : "the network game did not come about",
                    true);
    return;
  }
  netplay = 1;
  stormoverdarkrows = 1;
  if (!MATCH_takeNetwork(local)) {
    pc::printf("fusebrat: the master station sent match options this fusebrat cannot read\n");
    pc::flush();
    MAP_reset();
    MENU_endNetwork("the master's options are not this fusebrat's", true);
    return;
  }
  darkmode = matchoptions.dark;
  if (numlocal > 1) viewplayers = MATCH_viewBox;
  pc::printf("match: seed %u\n", unsigned(matchoptions.seed));
  pc::flush();
  RANDOM_seed(matchoptions.seed);
  MATCH_begin();
  startGame();
  SOUND_startMusic(TUNE_MATCH);
  MATCH_go();
  frameLoop();
  SOUND_stopMusic();
  LOCKSTEP_finish();
  KEY_installHandler();  // LOCKSTEP_finish gave the keyboard to the BIOS
  printNetworkStatistics();
  pc::flush();
  const std::string why = netended;
  endGame();
  viewplayers = nullptr;
  MAP_reset();
  MENU_endNetwork(why.empty() ? "the network game is over" : why, !why.empty());
}

// The help viewer in text mode, with the BIOS's keyboard, and back.
void showHelp() {
  KEY_restoreHandler();
  setTextMode();
  while (pc::kbhit()) pc::getch();
  HELP_openWindow(4, 2, 77, 24);
  HELP_view("fusebrat.htc");
  KEY_installHandler();
  KEY_clearPresses();
}

[[noreturn]] void runMenu(const FUSEBRATCOMMAND& cmd) {
  MENU_init(cmd.options);
  resultsfoot = "enter or escape - back to the menu";
  for (;;) {
    // A network match offers a seed of its own unless one was given (a
    // match at this machine takes its own in playMenuMatch).
    if (!cmd.seedgiven) menuchoices.options.seed = seedFromClock();
    switch (showMenu()) {
      case MENU_PLAY: playMenuMatch(cmd); break;
      case MENU_HELP: showHelp(); break;
      case MENU_NETWORK: playNetworkMatch(); break;
      case MENU_QUIT:
      case MENU_STAY: {
        shutDown();
        freeAllObjects();
        setTextMode();
        nrofframes += framesbefore;
        nrofoverruns += overrunsbefore;
        printStatistics();
        pc::flush();
        pc::exit(0);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  FUSEBRATCOMMAND cmd;
  std::string error;
  switch (FUSEBRAT_parseCommandLine(argc, argv, cmd, error)) {
    case CMDLINE::help: FUSEBRAT_printHelp(stdout); return 0;
    case CMDLINE::version: FUSEBRAT_printVersion(stdout); return 0;
    case CMDLINE::refused:
      std::fprintf(stderr, "fusebrat: %s\n%s\n", error.c_str(), FUSEBRAT_USAGE);
      return 1;
    case CMDLINE::play: break;
  }
  if (!cmd.replay.empty()) {
    if (!REPLAY_load(cmd.replay, cmd.options, error)) {
      std::fprintf(stderr, "fusebrat: %s\n", error.c_str());
      return 1;
    }
    replaying = 1;
  } else if (!cmd.seedgiven) {
    cmd.options.seed = seedFromClock();
  }
  if (!cmd.map.empty()) {
    // A name alone is also looked for in the player's and the installed maps.
    const std::string path = MAP_resolve(cmd.map.c_str());
    MAPDATA map;
    if (path.empty()) {
      std::fprintf(stderr, "fusebrat: --map %s: no such file, nor a map of that name in %s\n", cmd.map.c_str(),
                   MAP_folders().empty() ? "the maps folders" : MAP_folders().back().c_str());
      std::string names;
      for (const std::string& file : MAP_listAll())
        names += (names.empty() ? "" : ", ") + std::filesystem::path(file).stem().string();
      if (!names.empty()) std::fprintf(stderr, "fusebrat: the maps there: %s\n", names.c_str());
      return 1;
    }
    if (!MAP_read(path.c_str(), map, error)) {
      std::fprintf(stderr, "fusebrat: %s\n", error.c_str());
      return 1;
    }
    MAP_apply(map);
  } else if (REPLAY_hasMap()) {
    MAP_apply(REPLAY_map());  // the recording's own arena
  }
  if (!cmd.record.empty() && !RECORD_open(cmd.record, error)) {
    std::fprintf(stderr, "fusebrat: %s\n", error.c_str());
    return 1;
  }

  usePadsOf(cmd.options);

  if (!pc::boot("Fuse-Brat")) pc::exit(1);
  // Ctrl+C ends a match as closing the window does: its recording is whole.
  pc::endOnSignals();
  if (cmd.menu) {
    setTextMode();
    printBanner();
    startUp(false);
    runMenu(cmd);
  }
  matchoptions = cmd.options;
  matchoptions.active = 1;
  stormoverdarkrows = 1;
  const std::string botstats = pc::settingText("bot_stats");
  BOT_timing = !botstats.empty();

  setTextMode();
  printBanner();
  startUp(false);
  darkmode = matchoptions.dark;
  if (cmd.net > 0)
    connectNetworkGame(cmd);
  else
    MATCH_createPlayers();
  // With several players at this machine the view keeps all of them in sight.
  if (numlocal > 1 || replaying) viewplayers = MATCH_viewBox;
  pc::printf("match: seed %u\n", unsigned(matchoptions.seed));
  pc::flush();
  RECORD_begin(matchoptions);
  RANDOM_seed(matchoptions.seed);
  MATCH_begin();

  startGame();
  // The match tune, from the game's timer, while the match plays.
  SOUND_startMusic(TUNE_MATCH);
  MATCH_go();
  frameLoop();
  SOUND_stopMusic();

  LOCKSTEP_finish();
  if (!botstats.empty()) writeBotStats(botstats);
  const bool recorded = RECORD_finish(matchstopped != 0);
  shutDown();
  freeAllObjects();
  setTextMode();
  printStatistics();
  pc::flush();
  pc::exit(recorded ? 0 : 1);
}
