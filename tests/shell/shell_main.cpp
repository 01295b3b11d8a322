// One headless machine for all shell unit tests.
#include <gtest/gtest.h>

#include <cstdlib>

#include "game/world/object.h"
#include "pc/pc.h"
#include "tests/shell/shell_test.h"

bool tablefreeatstart = false;

int main(int argc, char** argv) {
  // The object table as the program finds it, before any test touches it.
  tablefreeatstart = nrofobjects == 0 && highestobjnr == -1;
  for (int n = 0; n < MAXOBJECTS; ++n)
    if (objlist[n] || objects[n].flags != OBJF_REMOVED) tablefreeatstart = false;

  setenv("FUSEBRAT_DISPLAY", "headless", 1);
  for (const char* name : {"FUSEBRAT_KEYS", "FUSEBRAT_SHOTS", "FUSEBRAT_SHOT_FRAMES", "FUSEBRAT_MAX_FRAMES"})
    unsetenv(name);
  testing::InitGoogleTest(&argc, argv);
  if (!pc::boot("shell tests")) return 1;
  return RUN_ALL_TESTS();
}
