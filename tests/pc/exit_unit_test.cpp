// How a process on the machine ends: whatever ends it, the backend is never
// torn down among the exit-time destructors. A window's backend calls SDL and
// the graphics driver when it closes, and by then the driver's own libraries
// (LLVM's pass registry under Mesa's software rasteriser) may be destroyed
// already: the segmentation fault seen at the end of a windowed game when
// Xlib's error handler called exit() with the window still open.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "pc/machine.h"
#include "pc/script.h"

namespace {

// Ends the process with 99 if it is closed or destroyed: a backend at its end
// must have been closed by pc::exit or not at all.
class LastingBackend final : public pc::Backend {
 public:
  explicit LastingBackend(bool closeable) : closeable(closeable) {}
  ~LastingBackend() override { _exit(99); }
  bool realtime() const override { return false; }
  uint64_t hostClock() override { return 0; }
  void waitUntil(uint64_t, pc::InputSink&) override {}
  void present(const pc::Monitor&) override {}
  void close() override {
    if (!closeable) _exit(98);
  }

 private:
  bool closeable;
};

void startWith(bool closeable) {
  pc::Settings settings;
  settings.headless = true;
  pc::machine::start(settings, std::make_unique<LastingBackend>(closeable), {});
  for (int i = 0; i < 100; ++i) pc::idle();
}

TEST(ProcessEnd, AnExitFromElsewhereLeavesTheBackendAlone) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // exit() called by a library (Xlib's default error handler) or any other
  // code: the exit code it gives, with no close and no destructor run.
  EXPECT_EXIT((startWith(false), std::exit(7)), testing::ExitedWithCode(7), "");
  // pc::exit closes the backend once, and then nothing destroys it either.
  EXPECT_EXIT((startWith(true), pc::exit(5)), testing::ExitedWithCode(5), "");
}

}  // namespace
