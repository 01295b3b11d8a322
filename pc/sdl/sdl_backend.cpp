// Placeholder until the window backend lands: reports that no window can be opened.
#include <cstdio>

#include "pc/backend.h"

namespace pc {
std::unique_ptr<Backend> makeSdlBackend(const char*, int, bool) {
  std::fprintf(stderr, "the window backend is not built yet; set FUSEBRAT_DISPLAY=headless\n");
  return nullptr;
}
}  // namespace pc
