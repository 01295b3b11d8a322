// No window and no real time: the machine's clock jumps from one device event
// to the next, so a run is as fast as the program and always the same for the
// same input. Pictures are taken by the machine itself (FUSEBRAT_SHOTS).
#include "pc/backend.h"

namespace pc {
namespace {

class HeadlessBackend final : public Backend {
 public:
  bool realtime() const override { return false; }
  uint64_t hostClock() override { return 0; }
  void waitUntil(uint64_t, InputSink&) override {}
  void present(const Monitor&) override {}
  void close() override {}
};

}  // namespace

std::unique_ptr<Backend> makeHeadlessBackend() { return std::make_unique<HeadlessBackend>(); }

}  // namespace pc
