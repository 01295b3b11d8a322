// Helpers of the world unit tests: a clean object table per test, objects
// made by hand, and fatal ends read back from the console.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "game/world/lifecycle.h"
#include "game/world/object.h"

namespace worldtest {

// Frees what a test left behind (queued objects first, so their marks go)
// and leaves every slot free.
inline void clearObjectTable() {
  handleObjectRemoveList();
  removenr = 0;
  for (int n = 0; n < MAXOBJECTS; ++n) {
    if (!objlist[n]) continue;
    std::free(objects[n].data);
    objects[n].data = nullptr;
  }
  resetObjectTable();
}

class ObjectTable : public testing::Test {
 protected:
  void SetUp() override { clearObjectTable(); }
  void TearDown() override { clearObjectTable(); }
};

// An object in use of `type`, with nothing else set.
inline OBJECT* newObject(int16_t type = OBJTYPE_DECOR) {
  const int16_t n = allocNewObject();
  OBJECT* obj = &objects[n];
  objlist[n] = obj;
  obj->type = type;
  obj->flags = 0;
  return obj;
}

// Every number in use.
inline void fillTable() {
  while (nrofobjects < MAXOBJECTS) newObject();
}

// Runs `body` with the console's standard output sent to standard error,
// which is where a death test looks for the message.
template <typename Body>
void withConsoleOnStderr(Body body) {
  std::fflush(stdout);
  dup2(STDERR_FILENO, STDOUT_FILENO);
  body();
}

}  // namespace worldtest
