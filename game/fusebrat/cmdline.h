// fusebrat's command line: GNU-style options from one table, each row with
// its name, the name of its value, its help line and the routine that takes
// the value. A new option is one more row.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "game/match/options.h"

struct FUSEBRATCOMMAND {
  MATCHOPTIONS options = MATCH_defaultOptions();
  bool seedgiven = false;
  std::string record;  // --record FILE, or empty
  std::string replay;  // --replay FILE, or empty
  std::string map;     // --map FILE as given, or empty: the built-in arena
  int16_t net = 0;     // --net N: players of a network game in all; 0 for a game at this machine
  bool menu = false;   // --menu, or no options at all: the title menu
  uint32_t given = 0;  // bit i: the option of row i was given
};

enum class CMDLINE { play, help, version, refused };

// Reads the arguments after the program name into `c`. `refused` comes with
// the reason in `error` (naming the option or the argument). Without any
// argument `c.menu` is set: fusebrat started so opens its title menu.
CMDLINE FUSEBRAT_parseCommandLine(int argc, char** argv, FUSEBRATCOMMAND& c, std::string& error);

// The usage line, for a refused command line.
extern const char* const FUSEBRAT_USAGE;
// --help: the usage and one line for every option.
void FUSEBRAT_printHelp(std::FILE* out);
// --version.
void FUSEBRAT_printVersion(std::FILE* out);

