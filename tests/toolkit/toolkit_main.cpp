// One process for the toolkit's unit tests; cases that need the machine
// start a fresh headless one (freshMachine).
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  for (const char* name :
       {"FUSEBRAT_KEYS", "FUSEBRAT_SHOTS", "FUSEBRAT_SHOT_FRAMES", "FUSEBRAT_MAX_FRAMES", "FUSEBRAT_DATA"})
    unsetenv(name);
  setenv("FUSEBRAT_DISPLAY", "headless", 1);
  setenv("FUSEBRAT_SETTINGS", "/dev/null", 1);  // not the developer's own settings file
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
