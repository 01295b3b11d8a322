// Finer points of the timer, the interrupt controller, the keyboard ports and
// the VBE information block, where a program written for the real chips
// would see a difference.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/script.h"

namespace {

using pc::machine::now;

void freshMachine(uint64_t maxframes = 0) {
  pc::Settings settings;
  settings.headless = true;
  settings.maxframes = maxframes;
  pc::machine::start(settings, pc::makeHeadlessBackend(), {});
}

// The count at this instant: a latch takes no machine time.
uint16_t latchedCount() {
  pc::outp(0x43, 0x00);
  const uint8_t low = pc::inp(0x40);
  const uint8_t high = pc::inp(0x40);
  return uint16_t(high << 8 | low);
}

std::vector<uint64_t> irqtimes;
void recordTimer() {
  irqtimes.push_back(now());
  pc::outp(0x20, 0x20);
}

void runUntil(uint64_t until) {
  while (now() < until) pc::idle();
}

// Clock by clock, so that every IRQ is taken at its own time.
void stepUntil(uint64_t until) {
  while (now() < until) pc::machine::pass(1);
}

// ---- Timer ----------------------------------------------------------------------

struct CountCase {
  uint8_t modebyte;
  uint16_t count;
  uint64_t after;     // clocks after loading
  uint16_t expected;  // the count read then
};

TEST(TimerCount, ReadBackFollowsTheModesCounting) {
  const CountCase cases[] = {
      // mode 2: n down to 1, then n again
      {0x34, 1000, 0, 1000}, {0x34, 1000, 1, 999}, {0x34, 1000, 999, 1}, {0x34, 1000, 1000, 1000},
      // mode 3, even count: down by two, twice a period
      {0x36, 1000, 1, 998}, {0x36, 1000, 499, 2}, {0x36, 1000, 500, 1000}, {0x36, 1000, 750, 500},
      {0x36, 1000, 1000, 1000},
      // mode 3, odd count: 1 then 2s in the high half, 3 then 2s in the low
      {0x36, 5, 1, 4}, {0x36, 5, 2, 2}, {0x36, 5, 3, 5}, {0x36, 5, 4, 2}, {0x36, 5, 5, 5},
      // mode 3, count 0: 65536, the BIOS's rate
      {0x36, 0, 1, 65534}, {0x36, 0, 32768, 0},
  };
  for (const CountCase& c : cases) {
    freshMachine();
    pc::disable();
    pc::outp(0x43, c.modebyte);
    pc::outp(0x40, uint8_t(c.count));
    pc::outp(0x40, uint8_t(c.count >> 8));
    pc::machine::pass(c.after);
    EXPECT_EQ(latchedCount(), c.expected)
        << "mode byte 0x" << std::hex << int(c.modebyte) << std::dec << ", count " << c.count << ", "
        << c.after << " clocks on";
  }
}

TEST(TimerCount, AModeByteStopsTheCounterUntilACountIsWritten) {
  freshMachine();
  irqtimes.clear();
  pc::setVector(8, recordTimer);
  pc::outp(0x43, 0x36);
  pc::outp(0x40, 100);
  pc::outp(0x40, 0);
  stepUntil(now() + 250);
  ASSERT_EQ(irqtimes.size(), 2u);
  pc::outp(0x43, 0x36);
  const uint16_t stopped = latchedCount();
  stepUntil(now() + 1000);
  EXPECT_EQ(irqtimes.size(), 2u) << "no IRQ 0 between the mode byte and the count";
  EXPECT_EQ(latchedCount(), stopped) << "the counter does not count meanwhile";
  const uint64_t loaded = now();
  pc::outp(0x40, 100);
  pc::outp(0x40, 0);
  stepUntil(loaded + 150);
  ASSERT_EQ(irqtimes.size(), 3u);
  EXPECT_EQ(irqtimes.back(), loaded + 100);
}

struct RateChange {
  uint8_t modebyte;
  uint64_t writtenat;  // clocks after the first count of 1000 was loaded
  std::vector<uint64_t> irqs;
};

TEST(TimerCount, ACountWrittenWhileARateRunsTakesOverAtTheReload) {
  const RateChange cases[] = {
      {0x34, 300, {1000, 1200, 1400}},  // mode 2: the period runs out first
      {0x36, 100, {600, 800, 1000, 1200, 1400}},    // mode 3, high half: the new low half follows it
      {0x36, 700, {1000, 1200, 1400}},  // mode 3, low half: it ends with the period
  };
  for (const RateChange& c : cases) {
    freshMachine();
    irqtimes.clear();
    pc::setVector(8, recordTimer);
    pc::outp(0x43, c.modebyte);
    const uint64_t start = now();
    pc::outp(0x40, 1000 & 0xFF);
    pc::outp(0x40, 1000 >> 8);
    stepUntil(start + c.writtenat);
    pc::outp(0x40, 200);
    pc::outp(0x40, 0);
    stepUntil(start + 1450);
    std::vector<uint64_t> got;
    for (uint64_t t : irqtimes) got.push_back(t - start);
    EXPECT_EQ(got, c.irqs) << "mode byte 0x" << std::hex << int(c.modebyte) << std::dec << ", count written at "
                           << c.writtenat;
  }
}

TEST(TimerCount, StrobeModeFiresOnceAndGateModesNever) {
  const struct {
    uint8_t modebyte;
    size_t irqs;
  } cases[] = {{0x38, 1}, {0x32, 0}, {0x3A, 0}};  // modes 4, 1, 5
  for (const auto& c : cases) {
    freshMachine();
    irqtimes.clear();
    pc::setVector(8, recordTimer);
    pc::outp(0x43, c.modebyte);
    pc::outp(0x40, 100);
    pc::outp(0x40, 0);
    stepUntil(now() + 1000);
    EXPECT_EQ(irqtimes.size(), c.irqs) << "mode byte 0x" << std::hex << int(c.modebyte);
  }
}

// ---- Interrupt controller -----------------------------------------------------

int remapped = 0;
uint8_t inservice = 0;

TEST(Pic, InitialisationWordsAreNotTakenForTheMask) {
  freshMachine();
  remapped = 0;
  pc::setVector(0x50, [] {
    ++remapped;
    pc::outp(0x20, 0x0B);  // OCW3: read the in-service register
    inservice = pc::inp(0x20);
    pc::outp(0x20, 0x0A);
    pc::outp(0x20, 0x20);
  });
  pc::disable();
  pc::outp(0x20, 0x11);  // ICW1: cascaded, ICW4 follows
  pc::outp(0x21, 0x50);  // ICW2: IRQ 0 on vector 0x50
  pc::outp(0x21, 0x04);  // ICW3
  pc::outp(0x21, 0x01);  // ICW4: 8086 mode
  EXPECT_EQ(pc::inp(0x21), 0x00) << "the mask is clear after initialisation";
  pc::outp(0x43, 0x30);
  pc::outp(0x40, 50);
  pc::outp(0x40, 0);
  pc::enable();
  runUntil(now() + 100);
  EXPECT_EQ(remapped, 1) << "IRQ 0 comes through the vector ICW2 chose";
  EXPECT_EQ(inservice, 0x01);
}

TEST(Pic, AMaskedRequestWaitsUntilUnmasked) {
  freshMachine();
  irqtimes.clear();
  pc::setVector(8, recordTimer);
  pc::outp(0x21, 0x01);
  pc::outp(0x43, 0x30);
  pc::outp(0x40, 50);
  pc::outp(0x40, 0);
  runUntil(now() + 200);
  EXPECT_TRUE(irqtimes.empty());
  EXPECT_EQ(pc::inp(0x20) & 1, 1) << "the request stays pending";
  pc::outp(0x21, 0x00);
  pc::idle();
  EXPECT_EQ(irqtimes.size(), 1u);
}

int mousecalls = 0;

TEST(Pic, MouseCallbacksWaitWhileTheTimerIsInService) {
  freshMachine();
  mousecalls = 0;
  static int duringtimer = 0;
  duringtimer = 0;
  pc::mouseSetHandler(0x1F, [](uint16_t, uint16_t, int16_t, int16_t) { ++mousecalls; });
  pc::setVector(8, [] {
    pc::enable();  // interrupts on before the end of interrupt
    pc::machine::input().mouseButton(0, true);
    for (int i = 0; i < 50; ++i) pc::inp(0x61);
    duringtimer = mousecalls;
    pc::outp(0x20, 0x20);
    pc::inp(0x61);
  });
  pc::outp(0x43, 0x30);
  pc::outp(0x40, 50);
  pc::outp(0x40, 0);
  stepUntil(now() + 100);
  EXPECT_EQ(duringtimer, 0) << "IRQ 0 in service holds back the mouse's IRQ behind the cascade";
  EXPECT_EQ(mousecalls, 1) << "the event comes after the end of interrupt";
}

// ---- Keyboard ports and BIOS -------------------------------------------------------

TEST(KeyboardPorts, RefreshBitOfPort61Toggles) {
  freshMachine();
  int seen[2] = {0, 0};
  for (int i = 0; i < 200; ++i) ++seen[(pc::inp(0x61) >> 4) & 1];
  EXPECT_GT(seen[0], 0);
  EXPECT_GT(seen[1], 0) << "a delay loop counting bit 4 would never end";
}

// The BIOS turns interrupts on while it waits for a key: a caller with
// interrupts off still gets its key (the frame bound ends a run that hangs).
TEST(KeyboardPorts, BiosKeyReadWorksWithInterruptsDisabled) {
  EXPECT_EXIT(
      {
        freshMachine(200);
        pc::disable();
        pc::keyboard::hostByte(0x1E);
        pc::REGS r;
        r.eax = 0x0100;
        pc::int386(0x16, r);
        for (int i = 0; i < 100 && r.cflag; ++i) {
          pc::idle();
          r = {};
          r.eax = 0x0100;
          pc::int386(0x16, r);
        }
        const bool waiting = !r.cflag && (r.eax & 0xFFFF) == 0x1E61;
        pc::keyboard::hostByte(0x30);
        r = {};
        r.eax = 0x0000;
        pc::int386(0x16, r);  // the 'a' still waiting
        r = {};
        r.eax = 0x0000;
        pc::int386(0x16, r);  // waits for the 'b'
        const bool read = (r.eax & 0xFFFF) == 0x3062;
        std::_Exit(waiting && read && !pc::interruptsEnabled() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// Function 10h tells the keypad's Enter and '/' from the main keys by scan
// code E0h; functions 00h and 01h report them as the main keys.
TEST(KeyboardPorts, KeypadEnterAndSlashThroughTheOldAndNewFunctions) {
  const struct {
    uint8_t make;
    bool keypad;
    uint16_t function, expected;
  } cases[] = {
      {0x1C, true, 0x1000, 0xE00D}, {0x1C, true, 0x0000, 0x1C0D}, {0x1C, true, 0x1100, 0xE00D},
      {0x1C, true, 0x0100, 0x1C0D}, {0x35, true, 0x1000, 0xE02F}, {0x35, true, 0x0000, 0x352F},
      {0x1C, false, 0x1000, 0x1C0D}, {0x35, false, 0x1000, 0x352F},
  };
  for (const auto& c : cases) {
    freshMachine();
    if (c.keypad) pc::keyboard::hostByte(0xE0);
    pc::keyboard::hostByte(c.make);
    runUntil(now() + 5 * pc::MS);
    pc::REGS r;
    r.eax = c.function;
    pc::int386(0x16, r);
    EXPECT_EQ(r.eax & 0xFFFF, c.expected) << std::hex << "key 0x" << int(c.make) << (c.keypad ? " on the keypad" : "")
                                          << ", function 0x" << c.function;
  }
}

TEST(Dac, StateRegisterTellsWhichIndexWasWrittenLast) {
  freshMachine();
  pc::outp(0x3C7, 5);
  EXPECT_EQ(pc::inp(0x3C7) & 3, 3) << "read mode";
  pc::outp(0x3C8, 5);
  EXPECT_EQ(pc::inp(0x3C7) & 3, 0) << "write mode";
}

// ---- VBE ----------------------------------------------------------------------------

TEST(VbeInfo, WithoutTheVbe2SignatureOnly256BytesAreWritten) {
  freshMachine();
  uint16_t seg, sel;
  ASSERT_TRUE(pc::dpmiAllocDosMemory(32, &seg, &sel));
  uint8_t* block = pc::dpmiSelectorBase(sel);
  std::memset(block, 0xAA, 512);
  std::memset(block, 0, 4);
  pc::RMREGS rm{};
  rm.eax = 0x4F00;
  rm.es = seg;
  pc::dpmiRealModeInterrupt(0x10, &rm);
  EXPECT_EQ(rm.eax, 0x004Fu);
  EXPECT_EQ(std::memcmp(block, "VESA", 4), 0);
  for (int i = 256; i < 512; ++i) ASSERT_EQ(block[i], 0xAA) << "byte " << i << " lies past a VBE 1.x block";
  const uint8_t* oem = pc::realPtr(uint16_t(block[8] | block[9] << 8), uint16_t(block[6] | block[7] << 8));
  EXPECT_STREQ(reinterpret_cast<const char*>(oem), "Fuse-Brat emulated VGA");
  const uint8_t* list = pc::realPtr(uint16_t(block[16] | block[17] << 8), uint16_t(block[14] | block[15] << 8));
  EXPECT_EQ(list[0] | list[1] << 8, 0x101);
  EXPECT_EQ(list[2] | list[3] << 8, 0xFFFF);
}

TEST(VbeInfo, Mode101IsOfferedThroughItsLinearFrameBufferOnly) {
  freshMachine();
  uint16_t seg, sel;
  ASSERT_TRUE(pc::dpmiAllocDosMemory(16, &seg, &sel));
  pc::RMREGS rm{};
  rm.eax = 0x4F01;
  rm.ecx = 0x101;
  rm.es = seg;
  pc::dpmiRealModeInterrupt(0x10, &rm);
  const uint8_t* info = pc::dpmiSelectorBase(sel);
  const uint16_t attributes = uint16_t(info[0] | info[1] << 8);
  EXPECT_EQ(attributes & 0x81, 0x81) << "supported, with a linear frame buffer";
  EXPECT_EQ(attributes & 0x40, 0x40) << "no banked window";
  EXPECT_EQ(info[2], 0) << "window A does not exist";
  pc::REGS r;
  r.eax = 0x4F02;
  r.ebx = 0x101;
  pc::int386(0x10, r);
  EXPECT_EQ(r.eax & 0xFFFF, 0x014Fu);
  EXPECT_EQ(pc::videoMode(), 3);
  r = {};
  r.eax = 0x4F02;
  r.ebx = 0x4101;
  pc::int386(0x10, r);
  EXPECT_EQ(r.eax & 0xFFFF, 0x004Fu);
  EXPECT_EQ(pc::videoMode(), 0x101);
}

}  // namespace

// ---- DPMI ------------------------------------------------------------------------------

namespace dpmi {

TEST(DosMemory, SelectorsAreNeverHandedOutTwice) {
  freshMachine();
  uint16_t seg, keep;
  ASSERT_TRUE(pc::dpmiAllocDosMemory(1, &seg, &keep));
  uint8_t* base = pc::dpmiSelectorBase(keep);
  for (int i = 0; i < 10000; ++i) {  // more than the selector numbers go round
    uint16_t s, sel;
    ASSERT_TRUE(pc::dpmiAllocDosMemory(1, &s, &sel));
    ASSERT_NE(sel, keep) << "allocation " << i;
    ASSERT_NE(sel, 0) << "allocation " << i;
    pc::dpmiFreeDosMemory(sel);
  }
  EXPECT_EQ(pc::dpmiSelectorBase(keep), base) << "the block kept is still there";
}

// 0000h, 0001h, 0006h, 0007h, 0008h through interrupt 31h: runs of
// selectors 8 apart that no DOS block shares, bases and limits as set, and
// the carry with the DPMI error codes for what cannot be done.
TEST(Descriptors, AllocateSetReadFree) {
  freshMachine();
  auto dpmi = [](uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx) {
    pc::REGS r{};
    r.eax = ax, r.ebx = bx, r.ecx = cx, r.edx = dx;
    pc::int386(0x31, r);
    return r;
  };
  uint16_t seg, block;
  ASSERT_TRUE(pc::dpmiAllocDosMemory(4, &seg, &block));
  pc::REGS r = dpmi(0x0000, 0, 3, 0);
  ASSERT_FALSE(r.cflag);
  const uint16_t first = uint16_t(r.eax);
  for (uint16_t sel : {first, uint16_t(first + 8), uint16_t(first + 16)}) {
    EXPECT_NE(sel, block);
    EXPECT_NE(sel, 0);
    uint32_t base = 1, limit = 1;
    ASSERT_TRUE(pc::dpmiDescriptor(sel, &base, &limit)) << sel;
    EXPECT_EQ(base, 0u);
    EXPECT_EQ(limit, 0u);
  }
  EXPECT_FALSE(dpmi(0x0007, first, 0x0012, 0x3456).cflag);
  EXPECT_FALSE(dpmi(0x0008, first, 0x000F, 0xFFFF).cflag);
  r = dpmi(0x0006, first, 0, 0);
  EXPECT_FALSE(r.cflag);
  EXPECT_EQ((r.ecx & 0xFFFF) << 16 | (r.edx & 0xFFFF), 0x00123456u);
  uint32_t base = 0, limit = 0;
  ASSERT_TRUE(pc::dpmiDescriptor(first, &base, &limit));
  EXPECT_EQ(limit, 0x000FFFFFu);
  // A DOS block's base is its segment's linear address; it is not 0000h's to change.
  r = dpmi(0x0006, block, 0, 0);
  EXPECT_FALSE(r.cflag);
  EXPECT_EQ((r.ecx & 0xFFFF) << 16 | (r.edx & 0xFFFF), uint32_t(seg) * 16);
  r = dpmi(0x0007, block, 0, 0);
  EXPECT_TRUE(r.cflag);
  EXPECT_EQ(r.eax & 0xFFFF, 0x8022u);
  // A limit past 1 MB counts pages.
  EXPECT_TRUE(dpmi(0x0008, first, 0x0010, 0x0000).cflag);
  EXPECT_FALSE(dpmi(0x0008, first, 0x0010, 0x0FFF).cflag);
  // No descriptors at all, or more than there are numbers for.
  EXPECT_TRUE(dpmi(0x0000, 0, 0, 0).cflag);
  r = dpmi(0x0000, 0, 0xFFFF, 0);
  EXPECT_TRUE(r.cflag);
  EXPECT_EQ(r.eax & 0xFFFF, 0x8011u);
  // Freed once; a second free, or a free of a DOS block, is refused.
  EXPECT_FALSE(dpmi(0x0001, first, 0, 0).cflag);
  EXPECT_TRUE(dpmi(0x0001, first, 0, 0).cflag);
  EXPECT_TRUE(dpmi(0x0001, block, 0, 0).cflag);
  EXPECT_FALSE(pc::dpmiDescriptor(first, &base, &limit));
  // New DOS blocks never take a live descriptor's selector.
  for (int i = 0; i < 10000; ++i) {
    uint16_t s, sel;
    ASSERT_TRUE(pc::dpmiAllocDosMemory(1, &s, &sel));
    ASSERT_NE(sel, first + 8);
    ASSERT_NE(sel, first + 16);
    pc::dpmiFreeDosMemory(sel);
  }
}

int staticvalue = 0;
extern "C" char __executable_start[], _end[];  // the program's image, as the linker lays it out

TEST(FlatMemory, AddressesFollowTheRequestsNotTheHost) {
  freshMachine();
  auto flat = [](const void* p) { return pc::flatAddress(p); };
  uint8_t* a = static_cast<uint8_t*>(pc::flatAlloc(100));
  uint8_t* b = static_cast<uint8_t*>(pc::flatAlloc(1000));
  uint8_t* c = static_cast<uint8_t*>(pc::flatAlloc(1));
  ASSERT_TRUE(a && b && c);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(b[i], 0) << "zero-filled";
  EXPECT_GE(flat(a), pc::FLAT_HEAP);
  EXPECT_EQ(flat(a) % 16, 0u);
  // One after the other in 16-byte steps, whatever the host's addresses.
  EXPECT_EQ(flat(b), flat(a) + 112);
  EXPECT_EQ(flat(c), flat(b) + 1008);
  EXPECT_EQ(flat(a + 99), flat(a) + 99);
  EXPECT_EQ(flat(b + 1000), flat(b) + 1000) << "a pointer past the end still belongs to its block";
  // First fit: a freed range is handed out again.
  pc::flatFree(b);
  uint8_t* d = static_cast<uint8_t*>(pc::flatAlloc(500));
  ASSERT_TRUE(d);
  EXPECT_EQ(flat(d), flat(a) + 112);
  uint8_t* e = static_cast<uint8_t*>(pc::flatAlloc(600));
  ASSERT_TRUE(e);
  EXPECT_EQ(flat(e), flat(c) + 16) << "too big for what is left of the hole";
  pc::flatFree(nullptr);
  for (void* p : {static_cast<void*>(a), static_cast<void*>(c), static_cast<void*>(d), static_cast<void*>(e)})
    pc::flatFree(p);
  EXPECT_EQ(pc::flatAlloc(size_t(4) << 30), nullptr) << "more than the address space holds";

  // The machine's own memory and the program's image.
  EXPECT_EQ(flat(pc::vgaMemory()), 0xA0000u);
  EXPECT_EQ(flat(pc::realPtr(0x1234, 0x10)), 0x12350u);
  EXPECT_EQ(flat(pc::vga::linearFrameBuffer() + 5), pc::vga::LFB_PHYSICAL + 5);
  EXPECT_GE(flat(&staticvalue), pc::FLAT_IMAGE);
  // Below the heap, as the extender lays it out, where the image fits below
  // it: a sanitizer's build (clang's pads every global) is many times the size.
  if (pc::FLAT_IMAGE + uint64_t(_end - __executable_start) <= pc::FLAT_HEAP) {
    EXPECT_LT(flat(&staticvalue), pc::FLAT_HEAP);
  }
  int onthestack = 0;
  EXPECT_EQ(flat(&onthestack), 0u) << "host memory outside the machine has no flat address";
  EXPECT_EQ(flat(nullptr), 0u);
}

TEST(DosMemory, FailedAllocationReportsTheLargestBlock) {
  freshMachine();
  pc::REGS r;
  r.eax = 0x0100;
  r.ebx = 0x1000;
  pc::int386(0x31, r);
  ASSERT_FALSE(r.cflag);
  const uint16_t sel = uint16_t(r.edx);
  r = {};
  r.eax = 0x0100;
  r.ebx = 0xFFFF;
  pc::int386(0x31, r);
  EXPECT_TRUE(r.cflag);
  EXPECT_EQ(r.eax & 0xFFFF, 0x0008u) << "insufficient memory";
  const uint16_t largest = uint16_t(r.ebx);
  r = {};
  r.eax = 0x0100;
  r.ebx = largest;
  pc::int386(0x31, r);
  EXPECT_FALSE(r.cflag) << "the largest block reported can be had";
  r = {};
  r.eax = 0x0100;
  r.ebx = 1;
  pc::int386(0x31, r);
  EXPECT_TRUE(r.cflag);
  EXPECT_EQ(r.ebx & 0xFFFF, 0u);
  r = {};
  r.eax = 0x0101;
  r.edx = uint16_t(sel + 1);
  pc::int386(0x31, r);
  EXPECT_TRUE(r.cflag);
  EXPECT_EQ(r.eax & 0xFFFF, 0x0009u);
}

}  // namespace dpmi

namespace teletype {

// The BIOS scrolls with the attribute under the cursor on the bottom row, so
// a coloured last line carries its colour into the row scrolled in.
TEST(Teletype, ScrolledInRowTakesTheAttributeUnderTheCursor) {
  freshMachine();
  pc::REGS r;
  r.eax = 0x0200;
  r.edx = 24 << 8;
  pc::int386(0x10, r);
  for (char c : std::string("title")) pc::vga::teletype(uint8_t(c), 0x1F);
  pc::vga::teletype('\r', -1);
  pc::vga::teletype('\n', -1);
  const uint8_t* bottom = pc::textMemory() + 24 * 80 * 2;
  EXPECT_EQ(pc::textMemory()[23 * 80 * 2], 't');
  EXPECT_EQ(bottom[0], ' ');
  EXPECT_EQ(bottom[1], 0x1F);
  EXPECT_EQ(bottom[79 * 2 + 1], 0x1F);
  // a row that wraps takes the attribute of its own first cell
  for (int i = 0; i < 80; ++i) pc::vga::teletype('x', i == 0 ? 0x4E : 0x07);
  EXPECT_EQ(bottom[1], 0x4E);
  EXPECT_EQ(pc::textMemory()[23 * 80 * 2 + 1], 0x4E);
}

}  // namespace teletype
