// main() of the unit tests: the settings cleared (testenv.h); with
// TESTMAIN_MACHINE, one headless machine booted for the whole run, named
// after the executable.
#include <gtest/gtest.h>

#include <cstring>

#include "support/testmain/testenv.h"
#ifdef TESTMAIN_MACHINE
#include "pc/pc.h"
#endif

int main(int argc, char** argv) {
  testenv::clearSettings();
  testing::InitGoogleTest(&argc, argv);
  // Death tests fork; the machine keeps no threads of its own headless.
  GTEST_FLAG_SET(death_test_style, "fast");
#ifdef TESTMAIN_MACHINE
  const char* slash = std::strrchr(argv[0], '/');
  if (!pc::boot(slash ? slash + 1 : argv[0])) return 1;
#endif
  return RUN_ALL_TESTS();
}
