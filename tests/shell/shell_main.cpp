// The shell unit tests: one process, a fresh headless machine per case
// (support/testmain boots the first).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "game/platform/keyboard.h"
#include "game/tick.h"
#include "game/world/object.h"
#include "pc/machine.h"
#include "pc/script.h"
#include "tests/shell/shell_test.h"

// Filled in by main before the first test; by the time a test runs, others may have changed the
// table.
bool tablefreeatstart = false;

namespace shelltest {

void resetShellState() {
  resetTickState();
  KEY_reset();
  resetObjectTable();
}

}  // namespace shelltest

// The object table as the program finds it, before any test touches it.
class TableAtStart : public testing::Environment {
 public:
  void SetUp() override {
    tablefreeatstart = nrofobjects == 0 && highestobjnr == -1;
    for (int n = 0; n < MAXOBJECTS; ++n)
      if (objlist[n] || objects[n].flags != OBJF_REMOVED) tablefreeatstart = false;
  }
};
[[maybe_unused]] testing::Environment* const tableatstart = testing::AddGlobalTestEnvironment(new TableAtStart);
