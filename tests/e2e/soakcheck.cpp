// The game with the soak's rules checked in every tick: as `game` (or one of
// its variants, by the build options linked in), but a broken rule ends the
// program at once with the rule on standard error and exit code 4.
#include <cstdio>
#include <string>

#include "game/game.h"
#include "game/tick.h"
#include "pc/pc.h"
#include "tests/e2e/soakrules.h"

namespace {

soakrules::BombRules bombrules;

void before(OBJECT* const* list) { bombrules.before(list); }

void after(OBJECT* const* list) {
  std::string error;
  if (bombrules.after(list, error)) return;
  std::fprintf(stderr, "soak rule broken in tick %u: %s\n", unsigned(nrofframes), error.c_str());
  pc::exit(4);
}

const TICKOBSERVER observer{before, after};

}  // namespace

int main(int argc, char** argv) {
  tickobserver = &observer;
  gameMain(argc, argv);
}
