/*
 * Parses the input script and starts a headless machine with its events.
 */
#include "support/testmain/freshmachine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/script.h"

namespace testenv {

void freshMachine(std::string_view script) {
  std::vector<pc::ScriptEvent> events;
  std::string error;
  // A script that does not parse is a fatal test failure and returns before the machine is
  // started.
  ASSERT_TRUE(pc::parseScript(script, events, error)) << error;
  pc::Settings settings;
  settings.headless = true;
  pc::machine::start(settings, pc::makeHeadlessBackend(), std::move(events));
}

}  // namespace testenv
