// The emulated devices, each case on a fresh headless machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/script.h"

namespace {

using pc::machine::now;

// Restarts the machine only. The globals that the handlers fill (timerIrqs, received, mousecalls,
// trace) keep their values, so each test that checks one clears it itself.
void freshMachine(std::vector<pc::ScriptEvent> script = {}) {
  pc::Settings settings;
  settings.headless = true;
  pc::machine::start(settings, pc::makeHeadlessBackend(), std::move(script));
}

// Lets machine time pass up to `until` through idle, as a polling program does.
void runUntil(uint64_t until) {
  while (now() < until) pc::idle();
}

// Reads the low byte first, then the high byte, which fits the access mode set by 0x30 and 0x36.
// The two reads must stay paired, or the next call would begin with a high byte.
uint16_t readCount() {
  const uint8_t low = pc::inp(0x40);
  const uint8_t high = pc::inp(0x40);
  return uint16_t(high << 8 | low);
}

// ---- Timer -------------------------------------------------------------------

int timerIrqs = 0;
uint64_t lastIrqAt = 0;
// The write to port 0x20 is the end of interrupt. Without it IRQ 0 would stay in service and hold
// back the following ticks.
void countingTimerHandler() {
  ++timerIrqs;
  lastIrqAt = now();
  pc::outp(0x20, 0x20);
}

TEST(Timer, ModeZeroCountsDownOnceAndReloadsOnEveryCount) {
  freshMachine();
  timerIrqs = 0;
  pc::setVector(8, countingTimerHandler);
  // Interrupts stay off until the count is loaded and read back, so no handler runs in between.
  pc::disable();
  // 0x30 selects channel 0, low byte then high byte, mode 0.
  pc::outp(0x43, 0x30);
  const uint64_t loaded = now();
  pc::outp(0x40, 0x00);
  pc::outp(0x40, 0x10);  // 0x1000 clocks
  const uint16_t first = readCount();
  EXPECT_LE(0x1000 - first, 3) << "counts down one per clock from the count written";
  pc::enable();
  // Three times the count: a timer that reloaded itself would have raised more than one IRQ by
  // then.
  runUntil(loaded + 0x3000);
  EXPECT_EQ(timerIrqs, 1) << "mode 0 raises IRQ 0 once";
  EXPECT_EQ(lastIrqAt, loaded + 0x1000);
  // after the terminal count the counter goes on below zero
  const uint16_t after = readCount();
  // About 0x3000 clocks after the load, 0x1000 - 0x3000 wraps in 16 bits to about 0xE000.
  EXPECT_GT(after, 0x8000);

  // a new count re-arms the one shot
  const uint64_t rearmed = now();
  pc::outp(0x40, 0x00);
  pc::outp(0x40, 0x02);
  runUntil(rearmed + 0x1000);
  // timerIrqs still holds the first tick, so one more makes 2. The wait is eight times the new
  // count of 0x200, which again would expose a repeating timer.
  EXPECT_EQ(timerIrqs, 2);
  EXPECT_EQ(lastIrqAt, rearmed + 0x200);
}

TEST(Timer, ModeThreeRateAndCountZeroMeans65536) {
  freshMachine();
  timerIrqs = 0;
  pc::setVector(8, countingTimerHandler);
  // 0x36 is the same channel and byte order in mode 3, which reloads its count by itself.
  pc::outp(0x43, 0x36);
  const uint64_t start = now();
  pc::outp(0x40, 0x00);
  pc::outp(0x40, 0x00);
  // The ten extra clocks leave room for the third tick while staying far from the fourth.
  runUntil(start + 65536 * 3 + 10);
  EXPECT_EQ(timerIrqs, 3);
  EXPECT_EQ(lastIrqAt, start + 65536 * 3);

  // The new control word and count replace the 65536 period that is under way. With a count of
  // 100, ticks fall at fast + 100 up to fast + 1000, which makes ten.
  pc::outp(0x43, 0x36);
  const uint64_t fast = now();
  pc::outp(0x40, 100);
  pc::outp(0x40, 0);
  timerIrqs = 0;
  runUntil(fast + 1000);
  EXPECT_EQ(timerIrqs, 10);
}

TEST(Timer, LatchHoldsTheCountUntilBothBytesAreRead) {
  freshMachine();
  pc::outp(0x43, 0x30);
  pc::outp(0x40, 0xFF);
  pc::outp(0x40, 0xFF);
  pc::outp(0x43, 0x00);  // latch channel 0
  runUntil(now() + 5000);
  const uint16_t latched = readCount();
  // The count was latched before the 5000 clocks passed, so it has hardly moved from 0xFFFF.
  EXPECT_GE(latched, 0xFFFF - 5);
  EXPECT_LT(readCount(), 0xFFFF - 4000) << "the next read is live again";
}

// ---- VGA -----------------------------------------------------------------------

TEST(Vga, RetraceBitAtTheStartOfEachFrameAt70Hz) {
  freshMachine();
  // find the start of a retrace by polling, as a program does
  while (pc::inp(0x3DA) & 8) pc::idle();
  while (!(pc::inp(0x3DA) & 8)) pc::idle();
  // The first loop leaves any retrace already under way, so the second stops at a leading edge and
  // not somewhere inside a retrace.
  const uint64_t start = now();
  const uint64_t frame = pc::frames();
  // The loop below does not idle: the port reads alone move time on, and lit counts those reads.
  uint64_t lit = 0;
  while (pc::inp(0x3DA) & 8) ++lit;
  EXPECT_GT(lit, 40u) << "the retrace lasts the two lines of vertical sync";
  EXPECT_LT(lit, 100u);
  while (!(pc::inp(0x3DA) & 8)) pc::idle();
  const uint64_t period = now() - start;
  // The expected period is clocks per second over frames per second. The tolerance covers polling
  // that sees an edge slightly late.
  EXPECT_NEAR(double(period), double(pc::TIMER_HZ) / 70.087, 3.0);
  EXPECT_EQ(pc::frames(), frame + 1);

  // the 640 x 480 mode runs at 59.94 Hz
  pc::REGS r;
  r.eax = 0x4F02;
  // Mode 0x101 with bit 14 set, which asks for the linear frame buffer.
  r.ebx = 0x4101;
  pc::int386(0x10, r);
  ASSERT_EQ(r.eax & 0xFFFF, 0x004Fu);
  while (pc::inp(0x3DA) & 8) pc::idle();
  while (!(pc::inp(0x3DA) & 8)) pc::idle();
  const uint64_t vstart = now();
  while (pc::inp(0x3DA) & 8) pc::idle();
  while (!(pc::inp(0x3DA) & 8)) pc::idle();
  EXPECT_NEAR(double(now() - vstart), double(pc::TIMER_HZ) / 59.94, 3.0);
}

TEST(Vga, DacIndexAdvancesAfterThreeComponentsAndWraps) {
  freshMachine();
  pc::outp(0x3C8, 254);
  const uint8_t values[] = {1, 2, 3, 4, 5, 6, 70, 8, 9};  // 70 keeps its low six bits
  for (uint8_t v : values) pc::outp(0x3C9, v);
  EXPECT_EQ(pc::inp(0x3C8), 1) << "254, 255, then 0: the index wrapped to 1";
  // Port 0x3C7 sets the index for reading, and each third read of 0x3C9 moves it on. It has to be
  // set again because the writes left the index at 1.
  pc::outp(0x3C7, 254);
  std::vector<int> back;
  for (int i = 0; i < 9; ++i) back.push_back(pc::inp(0x3C9));
  EXPECT_EQ(back, (std::vector<int>{1, 2, 3, 4, 5, 6, 70 & 63, 8, 9}));
  const pc::Monitor m = [] {
    pc::REGS r;
    r.eax = 0x13;
    pc::int386(0x10, r);
    return pc::vga::monitor();
  }();
  EXPECT_EQ(m.kind, pc::Monitor::Kind::graphics);
  EXPECT_EQ(m.width, 320);
  // Compares addresses: in mode 13h the monitor shows VGA memory itself, not a copy.
  EXPECT_EQ(m.pixels, pc::vgaMemory());
}

// A picture shown from the program's plane is what a copy to video memory
// shows: the monitor reads the plane, and video memory holds it once it is
// looked at there, or the mode changes keeping memory; in text mode the
// plane is only copied.
TEST(Vga, APlaneShownIsWhatACopyShows) {
  freshMachine();
  pc::REGS r;
  r.eax = 0x13;
  pc::int386(0x10, r);
  std::vector<uint8_t> plane(320 * 200), other(320 * 200);
  for (size_t i = 0; i < plane.size(); ++i) plane[i] = uint8_t(i * 7 + i / 320), other[i] = uint8_t(i * 3);
  pc::vgaMemory()[64000] = 0x5A;  // beyond the picture: left alone
  pc::showPlane(plane.data());
  EXPECT_EQ(pc::vga::monitor().pixels, plane.data());
  pc::showPlane(other.data());
  EXPECT_EQ(pc::vga::monitor().pixels, other.data());
  const uint8_t* memory = pc::vgaMemory();  // looked at: the picture is there
  EXPECT_EQ(pc::vga::monitor().pixels, memory);
  EXPECT_TRUE(std::equal(other.begin(), other.end(), memory));
  EXPECT_EQ(memory[64000], 0x5A);
  // A copy over a plane shown.
  pc::showPlane(plane.data());
  pc::putPicture(other.data());
  plane.assign(plane.size(), 0);
  EXPECT_TRUE(std::equal(other.begin(), other.end(), pc::vga::monitor().pixels));
  // A mode set keeping memory keeps the plane's picture.
  std::vector<uint8_t> kept(other.size(), 9);
  pc::showPlane(kept.data());
  r.eax = 0x93;
  pc::int386(0x10, r);
  kept.assign(kept.size(), 1);
  EXPECT_EQ(pc::vgaMemory()[100], 9);
  // Text mode: a plane shown is copied at once.
  r.eax = 0x03;
  pc::int386(0x10, r);
  pc::showPlane(other.data());
  other.assign(other.size(), 0);
  EXPECT_EQ(pc::vgaMemory()[1], 3);
}

// Trailing blanks are cut but inner ones stay, so an empty string means a blank row and "d    d"
// shows a gap.
std::string row(int r) {
  std::string s;
  for (int c = 0; c < pc::TEXT_COLUMNS; ++c) s += char(pc::textMemory()[(r * pc::TEXT_COLUMNS + c) * 2]);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

TEST(Vga, TeletypeWrapsScrollsAndHandlesControlCharacters) {
  freshMachine();
  // After "ab" the backspace steps back to column 1, where X replaces b; the carriage return goes
  // to column 0, where Y replaces a.
  for (char c : std::string("ab\bX\rY")) pc::vga::teletype(uint8_t(c), 0x1E);
  EXPECT_EQ(row(0), "YX");
  EXPECT_EQ(pc::textMemory()[1], 0x1E);
  pc::vga::teletype('\n', -1);
  // A line feed only moves down, so without the carriage return the digits would start at column
  // 1, after the Y.
  pc::vga::teletype('\r', -1);
  for (int i = 0; i < 81; ++i) pc::vga::teletype(uint8_t('0' + i % 10), -1);
  EXPECT_EQ(row(1).size(), 80u) << "80 characters fill the row";
  EXPECT_EQ(row(2), "0") << "the 81st wraps to the next row";
  // From row 2 it takes 22 line feeds to reach row 24; the other eight scroll, which is enough to
  // push out rows 0 to 2.
  for (int i = 0; i < 30; ++i) {
    pc::vga::teletype('\r', -1);
    pc::vga::teletype('\n', -1);
  }
  EXPECT_EQ(row(0), "") << "everything scrolled off the top";
  pc::REGS r;
  r.eax = 0x0300;
  pc::int386(0x10, r);
  EXPECT_EQ((r.edx >> 8) & 0xFF, 24u) << "the cursor stays on the last row";
  EXPECT_EQ(pc::textMemory()[(24 * 80) * 2 + 1], 0x07) << "scrolled-in rows are grey on black";
}

TEST(Vga, ScrollWindowUpAndDown) {
  freshMachine();
  // Rows a to e are six cells wide, one cell beyond the window on every side, so a scroll that
  // touches anything outside it shows up.
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 6; ++c) pc::textMemory()[(r * pc::TEXT_COLUMNS + c) * 2] = uint8_t('a' + r);
  auto scroll = [](uint8_t function, int lines) {
    pc::REGS r;
    r.eax = uint32_t(function) << 8 | uint32_t(lines);
    r.ebx = 0x1E00;           // the attribute of the blanked rows
    r.ecx = 0x0101;           // top 1, left 1
    r.edx = 0x0304;           // bottom 3, right 4
    pc::int386(0x10, r);
  };
  scroll(0x06, 1);
  EXPECT_EQ(row(0), "aaaaaa");
  // The window's columns 1 to 4 take the c of the row below, while columns 0 and 5 keep their b.
  EXPECT_EQ(row(1), "bccccb");
  EXPECT_EQ(row(2), "cddddc");
  EXPECT_EQ(row(3), "d    d");
  EXPECT_EQ(row(4), "eeeeee") << "outside the window nothing moves";
  EXPECT_EQ(pc::textMemory()[(3 * pc::TEXT_COLUMNS + 2) * 2 + 1], 0x1E);
  // The window now holds c, d and blanks from top to bottom. Moving down by two puts the c row on
  // row 3 and blanks rows 1 and 2.
  scroll(0x07, 2);
  EXPECT_EQ(row(1), "b    b");
  EXPECT_EQ(row(2), "c    c");
  EXPECT_EQ(row(3), "dccccd");
  scroll(0x06, 0);  // 0 lines: the whole window is blanked
  EXPECT_EQ(row(1), "b    b");
  EXPECT_EQ(row(3), "d    d");
}

TEST(Vga, CursorShapeAndBrightBackgrounds) {
  freshMachine();
  pc::REGS r;
  r.eax = 0x0100;
  r.ecx = 0x2000;  // bit 5 of CH hides it
  pc::int386(0x10, r);
  EXPECT_FALSE(pc::vga::monitor().cursorvisible);
  r = {};
  r.eax = 0x0100;
  // CH is the first line, 12, and CL the last, 13. Bit 5 is clear, so the cursor shows again.
  r.ecx = 0x0C0D;
  pc::int386(0x10, r);
  pc::Monitor m = pc::vga::monitor();
  EXPECT_TRUE(m.cursorvisible);
  EXPECT_EQ(m.cursorstart, 12);
  EXPECT_EQ(m.cursorend, 13);
  EXPECT_FALSE(m.brightbackgrounds);
  r = {};
  // With BL 0, attribute bit 7 selects a bright background instead of blinking.
  r.eax = 0x1003;
  r.ebx = 0;
  pc::int386(0x10, r);
  EXPECT_TRUE(pc::vga::monitor().brightbackgrounds);
}

TEST(Vga, VbeInformationAndLinearFrameBuffer) {
  freshMachine();
  uint16_t seg, sel;
  // The size is in paragraphs of 16 bytes, so this is 1600 bytes. seg is for real-mode calls and
  // sel reaches the same memory from protected mode.
  ASSERT_TRUE(pc::dpmiAllocDosMemory(100, &seg, &sel));
  pc::RMREGS rm{};
  // The signature "VBE2" in the buffer asks for the VBE 2 form of the information; the call
  // overwrites it with "VESA".
  std::memcpy(pc::dpmiSelectorBase(sel), "VBE2", 4);
  rm.eax = 0x4F00;
  rm.es = seg;
  pc::dpmiRealModeInterrupt(0x10, &rm);
  const uint8_t* info = pc::dpmiSelectorBase(sel);
  EXPECT_EQ(rm.eax, 0x004Fu);
  EXPECT_EQ(std::memcmp(info, "VESA", 4), 0);
  EXPECT_EQ(info[4] | info[5] << 8, 0x0200);
  // The mode list is given as a real-mode far pointer, offset first. 0xFFFF ends the list, so
  // 0x101 is the only mode in it.
  const uint16_t listoff = uint16_t(info[14] | info[15] << 8), listseg = uint16_t(info[16] | info[17] << 8);
  const uint8_t* list = pc::realPtr(listseg, listoff);
  EXPECT_EQ(list[0] | list[1] << 8, 0x101);
  EXPECT_EQ(list[2] | list[3] << 8, 0xFFFF);

  rm = {};
  rm.eax = 0x4F01;
  rm.ecx = 0x101;
  rm.es = seg;
  pc::dpmiRealModeInterrupt(0x10, &rm);
  EXPECT_EQ(rm.eax & 0xFFFF, 0x004Fu);
  // info still points at the same block, which now holds the mode information in place of the
  // controller's.
  EXPECT_TRUE(info[0] & 1);
  EXPECT_EQ(info[18] | info[19] << 8, 640);
  EXPECT_EQ(info[20] | info[21] << 8, 480);
  uint32_t phys;
  std::memcpy(&phys, info + 40, 4);
  uint8_t* lfb = pc::dpmiMapPhysical(phys, 640 * 480);
  ASSERT_NE(lfb, nullptr);
  EXPECT_EQ(pc::dpmiMapPhysical(0x12345678, 16), nullptr);

  rm = {};
  rm.eax = 0x4F01;
  rm.ecx = 0x103;  // not offered
  rm.es = seg;
  pc::dpmiRealModeInterrupt(0x10, &rm);
  EXPECT_NE(rm.eax & 0xFFFF, 0x004Fu);

  pc::REGS r;
  r.eax = 0x4F02;
  r.ebx = 0x4101;
  pc::int386(0x10, r);
  EXPECT_EQ(pc::videoMode(), 0x101);
  // Writes the last pixel through a mapping made before the mode was set, so the mapping has to
  // survive the change and reach the whole picture.
  lfb[640 * 479 + 639] = 7;
  const pc::Monitor m = pc::vga::monitor();
  EXPECT_EQ(m.width, 640);
  EXPECT_EQ(m.height, 480);
  EXPECT_EQ(m.pixels[640 * 479 + 639], 7);
  r = {};
  r.eax = 0x4F03;
  pc::int386(0x10, r);
  EXPECT_EQ(r.ebx & 0xFFFF, 0x101u);
  pc::dpmiFreeDosMemory(sel);
  EXPECT_EQ(pc::dpmiSelectorBase(sel), nullptr);
}

// ---- Keyboard ------------------------------------------------------------------

std::vector<uint8_t> received;
// Reading port 0x60 takes the byte and makes way for the next one; a handler that skips the read
// stalls the queue.
void recordingKeyboardHandler() {
  received.push_back(pc::inp(0x60));
  pc::outp(0x20, 0x20);
}

TEST(Keyboard, ScriptKeysArriveAsScancodeBytesWithPrefixes) {
  std::string error;
  std::vector<pc::ScriptEvent> script;
  ASSERT_TRUE(pc::parseScript("1 tap Right Ctrl\n1 down A\n2 up A\n3 tap Keypad 4\n3 tap Left\n", script, error))
      << error;
  freshMachine(script);
  received.clear();
  pc::setVector(9, recordingKeyboardHandler);
  while (pc::frames() < 6) pc::idle();
  // A release is the make code plus 0x80, and E0 goes before both for right Ctrl and cursor Left.
  // Keypad 4 shares 4B with Left but has no prefix. A tap releases one frame later, so both makes
  // of frame 1 come first.
  EXPECT_EQ(received, (std::vector<uint8_t>{0xE0, 0x1D, 0x1E, 0xE0, 0x9D, 0x9E, 0x4B, 0xE0, 0x4B, 0xCB, 0xE0, 0xCB}));
}

// A script's virtual pad sends what its padN rows map each button to: the
// d-pad the control set's direction keys, A and B its bomb and ignite keys,
// Back Escape; two buttons on one key hold it until both are up; a pad never
// repeats; with gamepads off nothing arrives.
TEST(Keyboard, ScriptPadsSendTheirMappedKeys) {
  struct Case {
    const char* what;
    const char* script;
    bool gamepads;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"pad 1's d-pad and A", "1 pad 1 tap up\n2 pad 1 tap a\n", true, {0xE0, 0x48, 0xE0, 0xC8, 0x1D, 0x9D}},
      {"pad 2's A is Right Ctrl", "1 pad 2 tap A\n", true, {0xE0, 0x1D, 0xE0, 0x9D}},
      {"Back is Escape", "1 pad 2 tap back\n", true, {0x01, 0x81}},
      {"two buttons on one key", "1 pad 1 down back\n2 pad 2 down back\n3 pad 1 up back\n4 pad 2 up back\n", true,
       {0x01, 0x81}},
      {"held for two seconds, no repeat", "1 pad 1 down b\n141 pad 1 up b\n", true, {0x38, 0xB8}},
      {"gamepads off", "1 pad 1 tap a\n", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    std::vector<pc::ScriptEvent> script;
    ASSERT_TRUE(pc::parseScript(c.script, script, error)) << error;
    pc::Settings settings;
    settings.headless = true;
    settings.window.gamepads = c.gamepads;
    pc::machine::start(settings, pc::makeHeadlessBackend(), std::move(script));
    received.clear();
    pc::setVector(9, recordingKeyboardHandler);
    while (pc::frames() < 150) pc::idle();
    EXPECT_EQ(received, c.bytes);
  }
}

TEST(Keyboard, BytesWaitUntilTheLastIsRead) {
  freshMachine();
  pc::keyboard::hostByte(0x1E);
  pc::keyboard::hostByte(0x9E);
  pc::setVector(9, [] { pc::outp(0x20, 0x20); });  // a handler that never reads port 0x60
  runUntil(now() + 20 * pc::MS);
  EXPECT_EQ(pc::inp(0x60), 0x1E) << "the first byte is still there";
  // The read above freed the port, but the second byte still needs a moment to arrive.
  runUntil(now() + 2 * pc::MS);
  EXPECT_EQ(pc::inp(0x60), 0x9E);
}

TEST(Keyboard, AFullQueueDropsWholeKeys) {
  freshMachine();
  received.clear();
  pc::setVector(9, recordingKeyboardHandler);
  // One byte, then cursor Left releases (E0 CB) until the queue of 256 bytes
  // is full: the last one fits only by its prefix and is dropped whole.
  pc::keyboard::hostByte(0x1E);
  // Bit 7 of the argument marks a key with the E0 prefix: 0xCB is 4B with a prefix. The first byte
  // and 127 pairs make 255, leaving one byte free, too little for the last pair.
  for (int i = 0; i < 128; ++i) pc::keyboard::keyUp(0xCB);
  runUntil(now() + 300 * pc::MS);
  // Had a lone E0 been left in the queue, this 9D would read as the release of right Ctrl.
  pc::keyboard::keyUp(0x1D);  // left Ctrl, not right Ctrl (E0 9D)
  runUntil(now() + 5 * pc::MS);
  std::vector<uint8_t> expected = {0x1E};
  for (int i = 0; i < 127; ++i) expected.insert(expected.end(), {0xE0, 0xCB});
  expected.push_back(0x9D);
  EXPECT_EQ(received, expected);
}

TEST(Keyboard, HeldScriptKeyRepeatsAsMakeCodes) {
  std::vector<pc::ScriptEvent> script;
  std::string error;
  ASSERT_TRUE(pc::parseScript("0 down B\n140 up B\n", script, error));
  freshMachine(script);
  received.clear();
  pc::setVector(9, recordingKeyboardHandler);
  while (pc::frames() < 145) pc::idle();
  // two seconds held: one make, then about 16 repeats after half a second
  ASSERT_GE(received.size(), 10u);
  EXPECT_EQ(received.back(), 0xB0);
  for (size_t i = 0; i + 1 < received.size(); ++i) EXPECT_EQ(received[i], 0x30) << i;
  // Leaves out the first make and the release. 1.5 seconds at 10.9 repeats a second is about 16.
  EXPECT_NEAR(double(received.size() - 2), 1.5 * 10.9, 2.0);
}

TEST(Keyboard, BiosBufferReadsExtendedKeysAsZeroThenScanCode) {
  std::vector<pc::ScriptEvent> script;
  std::string error;
  ASSERT_TRUE(pc::parseScript("1 tap Left Shift\n2 down Left Shift\n3 tap Q\n4 up Left Shift\n5 tap Up\n6 tap F1\n",
                              script, error));
  freshMachine(script);
  EXPECT_FALSE(pc::kbhit());
  // The key comes at frame 3, so getch has to wait and let machine time pass. Shift by itself puts
  // nothing in the buffer; held down, it makes the Q a capital.
  EXPECT_EQ(pc::getch(), 'Q');
  EXPECT_EQ(pc::getch(), 0);
  EXPECT_EQ(pc::getch(), 0x48);
  EXPECT_EQ(pc::getch(), 0);
  EXPECT_EQ(pc::getch(), 0x3B);
  EXPECT_FALSE(pc::kbhit());
  // function 10h keeps the E0 of a cursor key; 01h reports without taking
  pc::keyboard::hostByte(0xE0);
  pc::keyboard::hostByte(0x50);
  runUntil(now() + 5 * pc::MS);
  pc::REGS r;
  r.eax = 0x0100;
  pc::int386(0x16, r);
  // cflag tells whether the buffer is empty: clear while a key waits, set when there is none.
  EXPECT_FALSE(r.cflag);
  EXPECT_EQ(r.eax & 0xFFFF, 0x5000u);
  r = {};
  r.eax = 0x1000;
  pc::int386(0x16, r);
  EXPECT_EQ(r.eax & 0xFFFF, 0x50E0u);
  r = {};
  r.eax = 0x0100;
  pc::int386(0x16, r);
  EXPECT_TRUE(r.cflag) << "empty again";
}

// ---- Mouse -----------------------------------------------------------------------

struct MouseCall {
  uint16_t condition, buttons;
  int16_t x, y;
};
std::vector<MouseCall> mousecalls;
void recordMouse(uint16_t condition, uint16_t buttons, int16_t x, int16_t y) {
  mousecalls.push_back({condition, buttons, x, y});
}

TEST(Mouse, RangesHoldThePositionAndTheMaskFiltersEvents) {
  freshMachine();
  pc::REGS r;
  r.eax = 0x4F02;
  r.ebx = 0x4101;
  pc::int386(0x10, r);
  r = {};
  // AX 0 resets the driver, and 0xFFFF in AX reports that it is there.
  pc::int386(0x33, r);
  EXPECT_EQ(r.eax & 0xFFFF, 0xFFFFu);
  r = {};
  r.eax = 7;
  r.ecx = 100;
  r.edx = 20;  // given the wrong way round
  pc::int386(0x33, r);
  r = {};
  r.eax = 8;
  r.ecx = 10;
  r.edx = 50;
  pc::int386(0x33, r);
  mousecalls.clear();
  // Bit 1 is the left press and bit 2 the left release; bit 0, the move, is left out.
  pc::mouseSetHandler(2 | 4, recordMouse);  // left button only
  // Beyond both ranges, so the position is held at 100, 50.
  pc::machine::input().mouseTo(600, 400);
  pc::machine::input().mouseButton(1, true);
  pc::machine::input().mouseButton(0, true);
  pc::idle();
  r = {};
  r.eax = 3;
  pc::int386(0x33, r);
  EXPECT_EQ(r.ecx & 0xFFFF, 100u);
  EXPECT_EQ(r.edx & 0xFFFF, 50u);
  EXPECT_EQ(r.ebx & 0xFFFF, 3u);
  ASSERT_EQ(mousecalls.size(), 1u) << "the move and the right button are not in the mask";
  EXPECT_EQ(mousecalls[0].condition, 2);
  EXPECT_EQ(mousecalls[0].buttons, 3);
  EXPECT_EQ(mousecalls[0].x, 100);
  EXPECT_EQ(mousecalls[0].y, 50);
  pc::disable();
  pc::machine::input().mouseButton(0, false);
  // Time passes with the release pending; enable then delivers it at once, without an idle.
  pc::machine::pass(1);
  EXPECT_EQ(mousecalls.size(), 1u) << "no callback while interrupts are disabled";
  pc::enable();
  EXPECT_EQ(mousecalls.size(), 2u);
  EXPECT_EQ(mousecalls[1].condition, 4);
}

TEST(Mouse, TheWheelIsToldOnlyThroughTheWheelApi) {
  freshMachine();
  pc::REGS r;
  pc::int386(0x33, r);
  auto status = [] {
    pc::REGS q;
    q.eax = 3;
    pc::int386(0x33, q);
    return q.ebx & 0xFFFF;
  };
  pc::machine::input().mouseWheel(2);
  pc::machine::input().mouseButton(0, true);
  EXPECT_EQ(status(), 1u) << "without function 11h BH stays 0: a plain driver has no wheel";
  r = {};
  r.eax = 0x11;
  pc::int386(0x33, r);
  EXPECT_EQ(r.eax & 0xFFFF, 0x574Du);
  EXPECT_EQ(r.ecx & 1, 1u);
  pc::machine::input().mouseWheel(2);
  pc::machine::input().mouseWheel(1);
  EXPECT_EQ(status(), 0x0301u) << "three notches down, the left button";
  EXPECT_EQ(status(), 0x0001u) << "told once";
  pc::machine::input().mouseWheel(-500);
  EXPECT_EQ(status() >> 8, 0x80u) << "at most 128 notches up";
  pc::machine::input().mouseButton(0, false);
}

// The host's mouse is absolute: after a reset or a mode change the driver's
// position is where the host pointer is, before the host moves it again.
TEST(Mouse, PositionFollowsTheHostPointerAcrossResetAndModeChanges) {
  auto position = [] {
    pc::REGS r;
    r.eax = 3;
    pc::int386(0x33, r);
    return std::make_pair(int(r.ecx & 0xFFFF), int(r.edx & 0xFFFF));
  };
  auto setMode = [](uint32_t ax, uint32_t bx) {
    pc::REGS r;
    r.eax = ax;
    r.ebx = bx;
    pc::int386(0x10, r);
  };
  freshMachine();
  pc::REGS r;
  pc::int386(0x33, r);
  EXPECT_EQ(position(), std::make_pair(320, 100)) << "no host pointer yet: the driver centres it";

  pc::machine::input().mouseTo(300, 200);  // text mode: a 640 x 400 picture
  // The driver counts 200 rows over the 400 lines of the picture, so y is halved.
  EXPECT_EQ(position(), std::make_pair(300, 100));
  r = {};
  pc::int386(0x33, r);
  EXPECT_EQ(position(), std::make_pair(300, 100)) << "a reset keeps the host's place";
  setMode(0x4F02, 0x4101);
  EXPECT_EQ(position(), std::make_pair(300, 240)) << "640 x 480: the same place of the picture";
  pc::machine::input().mouseTo(639, 479);
  EXPECT_EQ(position(), std::make_pair(639, 479));
  setMode(0x0013, 0);
  // 479 of 480 lines becomes 479 * 200 / 480, which is 199 after rounding down.
  EXPECT_EQ(position(), std::make_pair(639, 199)) << "mode 13h: 640 x 200 driver coordinates";
  setMode(0x4F02, 0x4101);
  EXPECT_EQ(position(), std::make_pair(639, 479)) << "back exactly: the host's report is kept as it came";

  // A narrower range holds the pointer; widened again, the pointer goes back
  // to the host's and the handler hears of it as a move.
  auto range = [](uint32_t ax, int a, int b) {
    pc::REGS r;
    r.eax = ax;
    r.ecx = uint32_t(a);
    r.edx = uint32_t(b);
    pc::int386(0x33, r);
  };
  pc::machine::input().mouseTo(600, 400);
  mousecalls.clear();
  pc::mouseSetHandler(1, recordMouse);
  range(7, 0, 100);
  EXPECT_EQ(position(), std::make_pair(100, 400));
  range(7, 0, 639);
  EXPECT_EQ(position(), std::make_pair(600, 400));
  pc::idle();
  ASSERT_FALSE(mousecalls.empty());
  EXPECT_EQ(mousecalls.back().x, 600);
  // After function 4 the program's place holds until the host moves.
  r = {};
  r.eax = 4;
  r.ecx = 10;
  r.edx = 20;
  pc::int386(0x33, r);
  // Setting a range takes up the host's position again, as the widening above shows; here it must
  // leave 10, 20 alone.
  range(8, 0, 479);
  EXPECT_EQ(position(), std::make_pair(10, 20));
  pc::mouseSetHandler(0, nullptr);
}

// ---- Delivery points -------------------------------------------------------------

std::vector<std::string> trace;

void nestedKeyboard() {
  pc::inp(0x60);
  trace.push_back("key");
  pc::outp(0x20, 0x20);
}

// End of interrupt has to come before enable: while IRQ 0 is in service it holds back the
// keyboard's lower-priority IRQ 1.
void timerThatEnables() {
  trace.push_back("timer in");
  pc::outp(0x20, 0x20);
  pc::enable();  // the keyboard may now interrupt the timer handler
  trace.push_back("timer enabled");
  // Long enough for the key byte to arrive while this handler is still running.
  const uint64_t until = now() + 3 * pc::MS;
  while (now() < until) pc::inp(0x61);  // port reads are delivery points
  trace.push_back("timer out");
}

TEST(Delivery, HandlersRunOnlyAtDeliveryPointsAndCanNest) {
  freshMachine();
  trace.clear();
  pc::setVector(9, nestedKeyboard);
  pc::setVector(8, timerThatEnables);
  pc::disable();
  pc::outp(0x43, 0x30);
  pc::outp(0x40, 10);
  pc::outp(0x40, 0);
  pc::keyboard::hostByte(0x1E);
  pc::machine::pass(300);  // time passes with interrupts off; the key byte is still on its way
  EXPECT_TRUE(trace.empty()) << "nothing runs while interrupts are disabled";
  pc::enable();
  EXPECT_EQ(trace, (std::vector<std::string>{"timer in", "timer enabled", "key", "timer out"}))
      << "the timer is taken first; the keyboard interrupts it once it enables";
}

TEST(Delivery, NoNestingWithoutEndOfInterrupt) {
  freshMachine();
  // Static, so that the handler can use them without a capture and still convert to a plain
  // function pointer.
  static int depth = 0, deepest = 0, calls = 0;
  depth = deepest = calls = 0;
  pc::setVector(8, [] {
    ++depth;
    deepest = std::max(deepest, depth);
    if (++calls == 1) {
      // the first call outlasts the timer's period with interrupts enabled
      pc::enable();
      const uint64_t until = now() + 300;
      while (now() < until) pc::inp(0x61);
    }
    pc::outp(0x20, 0x20);
    --depth;
  });
  pc::outp(0x43, 0x36);
  pc::outp(0x40, 200);
  pc::outp(0x40, 0);
  runUntil(now() + 2000);
  // 2000 clocks hold ten periods of 200. Asking for five leaves room for ticks that merge while
  // the first call runs.
  EXPECT_GE(calls, 5);
  EXPECT_EQ(deepest, 1) << "an IRQ in service holds back its own kind until end of interrupt";
}

}  // namespace
