// Prints a soak script, for runs by hand or longer hunts than the test's:
//   soakgen SEED FRAMES [2]      (2: drive both players' control sets)
#include <cstdio>
#include <cstdlib>

#include "tests/e2e/soakscript.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: soakgen SEED FRAMES [2]\n");
    return 2;
  }
  e2e::SoakOptions options;
  options.seed = uint32_t(std::strtoul(argv[1], nullptr, 0));
  options.frames = uint32_t(std::strtoul(argv[2], nullptr, 0));
  options.twoplayers = argc > 3 && argv[3][0] == '2';
  std::fputs(e2e::soakScript(options).c_str(), stdout);
  std::printf("# escape at %u\n", e2e::soakEscapeFrame(options));
  return 0;
}
