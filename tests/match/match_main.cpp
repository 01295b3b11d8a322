// One headless machine for the match unit tests.
#include <gtest/gtest.h>

#include <cstdlib>

#include "pc/pc.h"

int main(int argc, char** argv) {
  setenv("FUSEBRAT_DISPLAY", "headless", 1);
  setenv("FUSEBRAT_SETTINGS", "/dev/null", 1);  // not the developer's own settings file
  for (const char* name : {"FUSEBRAT_KEYS", "FUSEBRAT_SHOTS", "FUSEBRAT_SHOT_FRAMES", "FUSEBRAT_MAX_FRAMES"})
    unsetenv(name);
  testing::InitGoogleTest(&argc, argv);
  if (!pc::boot("match tests")) return 1;
  return RUN_ALL_TESTS();
}
