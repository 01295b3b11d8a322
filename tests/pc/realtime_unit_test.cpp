// idle() in real time, against a host clock the test moves by hand.
#include <gtest/gtest.h>

#include <memory>

#include "pc/machine.h"
#include "pc/script.h"

namespace {

struct FakeHost {
  uint64_t clock = 0;
  int sleeps = 0;  // waits that found the machine ahead of the host
  bool keypending = false;  // a host key waits to be taken
};

class FakeBackend final : public pc::Backend {
 public:
  explicit FakeBackend(FakeHost& host) : host_(host) {}
  bool realtime() const override { return true; }
  uint64_t hostClock() override { return host_.clock; }
  void waitUntil(uint64_t clock, pc::InputSink& sink) override {
    if (host_.keypending) {
      host_.keypending = false;
      sink.keyByte(0x1E);
      return;
    }
    if (clock > host_.clock) {  // sleeps until then
      host_.clock = clock;
      ++host_.sleeps;
    }
  }
  void present(const pc::Monitor&) override {}
  void close() override {}

 private:
  FakeHost& host_;
};

FakeHost host;

void start() {
  host = FakeHost{};
  pc::Settings settings;
  pc::machine::start(settings, std::make_unique<FakeBackend>(host), {});
}

int keys = 0;

TEST(Realtime, HostKeysAreTakenWhileTheMachineIsBehind) {
  start();
  keys = 0;
  pc::setVector(9, [] {
    pc::inp(0x60);
    ++keys;
    pc::outp(0x20, 0x20);
  });
  host.clock = pc::TIMER_HZ / 5;  // the host is 200 ms ahead: no waiting is needed
  host.keypending = true;
  for (int i = 0; i < 20 && keys == 0; ++i) pc::idle();
  EXPECT_EQ(keys, 1) << "the key pressed meanwhile reaches the program";
}

TEST(Realtime, AMachineFarBehindDropsTheLostTime) {
  start();
  for (int i = 0; i < 10; ++i) pc::idle();
  const uint64_t before = pc::frames();
  host.clock += 10 * uint64_t(pc::TIMER_HZ);  // the process was stopped for ten seconds
  host.sleeps = 0;
  for (int i = 0; i < 5000 && host.sleeps == 0; ++i) pc::idle();
  EXPECT_LT(pc::frames() - before, 30u) << "the ten seconds are not made up in a rush of 700 frames";
  // and from there it keeps pace with the host again
  const uint64_t at = pc::frames();
  const uint64_t hostat = host.clock;
  while (host.clock < hostat + pc::TIMER_HZ) pc::idle();
  EXPECT_NEAR(double(pc::frames() - at), 70.0, 2.0);
}

}  // namespace
