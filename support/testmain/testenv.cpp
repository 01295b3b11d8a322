/*
 * Rewrites the process's own environment, so that whatever reads it later sees the test settings.
 */
#include "support/testmain/testenv.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace testenv {

void clearSettings() {
  // The names are gathered first because unsetenv changes the very array being walked.
  std::vector<std::string> names;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "FUSEBRAT_", 9) == 0) names.emplace_back(*e, std::strcspn(*e, "="));
  for (const std::string& name : names) unsetenv(name.c_str());
  setenv("FUSEBRAT_DISPLAY", "headless", 1);
  setenv("FUSEBRAT_SETTINGS", "/dev/null", 1);  // not the developer's own settings file
}

}  // namespace testenv
