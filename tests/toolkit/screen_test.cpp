// The VESA screen on the emulated PC's VBE 2.0, and initScreen's results
// against a stand-in video BIOS; the PCX header and palette; the DAC load.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "pc/pc.h"
#include "tests/toolkit/toolkit_test.h"
#include "toolkit/pcx.h"
#include "toolkit/screen.h"
#include "toolkit/windows.h"

namespace {

TEST(Screen, InitScreenOnTheMachine) {
  tktest::freshMachine();
  vbeversion = 0;
  // Stale values go into the version, the window count and the quick-tag flag first, so the later
  // checks pass only if initScreen itself sets the version and resets the other two.
  tr = TR_INTERNALINFO{};
  tr.nrofwindows = 3;
  tr.QuickTag = true;
  ASSERT_EQ(initScreen(0x101), 0);
  EXPECT_EQ(vbeversion, 0x0200);
  EXPECT_EQ(pc::videoMode(), 0x101);
  EXPECT_EQ(tr.VESAmode, 0x101);
  EXPECT_EQ(tr.Xres, 640);
  EXPECT_EQ(tr.Yres, 480);
  EXPECT_EQ(tr.BitsPerPixel, 8);
  EXPECT_EQ(tr.BytesPerPixel, 1);
  EXPECT_EQ(tr.BytesPerScanLine, 640);
  EXPECT_EQ(tr.nrofwindows, 0);
  EXPECT_FALSE(tr.QuickTag);
  ASSERT_NE(tr.screen, nullptr);
  // Mapping the same physical range again is expected to yield the same pointer, which is how the
  // test identifies the linear frame buffer.
  EXPECT_EQ(tr.screen, mapPhysical(0xE0000000, 0x400000));
  EXPECT_EQ(vbeGetMode(), 0x101);
  // drawing reaches the frame buffer; the transfer block was given back, so
  // the next one starts at the same place
  tr.screen[639 + 479 * 640] = 7;
  uint16_t segment, selector, segment2, selector2;
  ASSERT_TRUE(dosAlloc(100, &segment, &selector));
  dosFree(selector);
  ASSERT_TRUE(dosAlloc(100, &segment2, &selector2));
  EXPECT_EQ(segment, segment2);
  dosFree(selector2);

  EXPECT_TRUE(vbeSetMode(3, false, true));
  EXPECT_EQ(pc::videoMode(), 3);
  EXPECT_EQ(initScreen(0x103), 3);  // a mode the BIOS does not offer
}

TEST(Screen, WaitRetraceReturnsAtTheStartOfARetrace) {
  tktest::freshMachine();
  ASSERT_EQ(initScreen(0x101), 0);
  // The first wait ends inside a retrace, with bit 3 of port 0x3DA set. The second must let that
  // retrace run out and catch the next one, so two calls take two frames. A wait that returned at
  // once while the bit was set would fall short of frame + 2.
  const uint64_t frame = pc::frames();
  waitRetrace();
  EXPECT_TRUE(pc::inp(0x3DA) & 0x08);
  waitRetrace();
  EXPECT_EQ(pc::frames(), frame + 2);
}

// A stand-in VBE: what it reports is set per case.
struct FakeBios {
  bool answers = true;
  char signature[5] = "VESA";
  uint16_t version = 0x0200;
  uint16_t attributes = 0x00DB;
  // Deliberately not the 640 bytes that the width would suggest, so a pitch computed from the
  // resolution cannot pass for the reported one.
  uint16_t pitch = 1024;
  bool setmodefails = false;
  int setmodecalls = 0;
  uint16_t lastbx = 0;
} bios;

// Installed with setVideoBiosHook, this dispatches on AX, takes the caller's buffer from ES:DI and
// reads its answers from the global bios. An AX of 0x004F means the function is supported (AL) and
// succeeded (AH 0). Unhandled functions leave the registers alone, as if unsupported.
void fakeBios(pc::RMREGS& r) {
  const uint16_t ax = uint16_t(r.eax);
  uint8_t* buffer = realToLinear(r.es, uint16_t(r.edi));
  auto put16 = [](uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
  };
  if (!bios.answers) return;  // AX stays as it was
  switch (ax) {
    case 0x4F00:
      std::memcpy(buffer, bios.signature, 4);
      put16(buffer + 4, bios.version);
      r.eax = 0x004F;
      break;
    case 0x4F01:
      // The block is cleared first, so fields not set below read as zero. The words at 0x28 and
      // 0x2A are the low and high half of the frame buffer's physical address, together
      // 0xE0000000.
      std::memset(buffer, 0, 256);
      put16(buffer, bios.attributes);
      put16(buffer + 0x10, bios.pitch);
      put16(buffer + 0x12, 640);
      put16(buffer + 0x14, 480);
      buffer[0x19] = 8;
      put16(buffer + 0x28, 0x0000);
      put16(buffer + 0x2A, 0xE000);
      r.eax = 0x004F;
      break;
    case 0x4F02:
      ++bios.setmodecalls;
      bios.lastbx = uint16_t(r.ebx);
      // AH 1 reports failure while AL still says that the function exists.
      r.eax = bios.setmodefails ? 0x014F : 0x004F;
      break;
    default:
      break;
  }
}

TEST(Screen, InitScreenResults) {
  struct Case {
    const char* name;
    void (*set)(FakeBios&);
    int16_t result;
  } const cases[] = {
      {"all well", [](FakeBios&) {}, 0},
      {"no VBE answers", [](FakeBios& b) { b.answers = false; }, 1},
      {"wrong signature", [](FakeBios& b) { std::memcpy(b.signature, "VESB", 4); }, 1},
      {"VBE 1.2", [](FakeBios& b) { b.version = 0x0102; }, 2},
      {"mode listed but not supported", [](FakeBios& b) { b.attributes = 0x00DA; }, 3},
      {"switch fails", [](FakeBios& b) { b.setmodefails = true; }, 4},
  };
  for (const Case& c : cases) {
    // Each case starts from a new machine and default answers, then changes one thing, so results
    // do not depend on the order of the table.
    tktest::freshMachine();
    bios = FakeBios{};
    c.set(bios);
    vbeversion = 0;
    setVideoBiosHook(fakeBios);
    EXPECT_EQ(initScreen(0x101), c.result) << c.name;
    setVideoBiosHook(nullptr);
    if (c.result == 0) {
      // 0x4101 is mode 0x101 plus bit 14 for the linear frame buffer. Bit 15 is clear, which asks
      // for display memory to be cleared.
      EXPECT_EQ(bios.lastbx, 0x4101) << "linear frame buffer, cleared";
      EXPECT_EQ(tr.BytesPerScanLine, 1024) << "the pitch comes from the mode information";
    }
    // Results 1 to 3 must be decided before any mode switch, leaving the display as it was. Result
    // 4 is the switch itself failing, so a call is expected there.
    if (c.result != 0 && c.result != 4) {
      EXPECT_EQ(bios.setmodecalls, 0) << c.name;
    }
  }
}

TEST(Screen, TextModeGoesThroughVbeAfterInitScreen) {
  tktest::freshMachine();
  bios = FakeBios{};
  setVideoBiosHook(fakeBios);
  ASSERT_EQ(initScreen(0x101), 0);
  EXPECT_TRUE(vbeSetMode(3, false, true));
  // One call came from initScreen and one from the line above.
  EXPECT_EQ(bios.setmodecalls, 2);
  EXPECT_EQ(bios.lastbx, 0x0003);
  EXPECT_TRUE(vbeSetMode(0x13, false, false));
  EXPECT_EQ(bios.lastbx, 0x8013);  // keep display memory
  setVideoBiosHook(nullptr);
}

// Rewinds so that reading starts at the first byte. The caller closes the file, which also deletes
// it.
std::FILE* fileOf(const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  return f;
}

// Lays out header, body, marker byte and palette in that order, so the marker sits directly before
// the palette at the file's end. Palette bytes count up and wrap: byte 767 holds 255.
std::vector<uint8_t> pcxFile(size_t bodysize, uint8_t marker) {
  std::vector<uint8_t> bytes(PCX_HEADERSIZE + bodysize, 0x11);
  bytes.push_back(marker);
  for (int i = 0; i < PCX_PALETTESIZE; ++i) bytes.push_back(uint8_t(i));
  return bytes;
}

TEST(Pcx, HeaderAndPalette) {
  uint8_t header[PCX_HEADERSIZE];
  uint8_t palette[PCX_PALETTESIZE];
  {
    std::FILE* f = fileOf(pcxFile(10, 12));
    EXPECT_TRUE(pcxReadHeader(f, header));
    EXPECT_EQ(pcxReadPalette(f, palette), 0);
    EXPECT_EQ(palette[0], 0);
    EXPECT_EQ(palette[767], uint8_t(767));
    std::fclose(f);
  }
  {
    std::FILE* f = fileOf(pcxFile(10, 13));  // everything valid but the marker
    EXPECT_TRUE(pcxReadHeader(f, header));
    EXPECT_EQ(pcxReadPalette(f, palette), 2);
    std::fclose(f);
  }
  {
    // The bytes all equal the valid marker 12, so the length alone can cause the refusal.
    std::FILE* f = fileOf(std::vector<uint8_t>(500, 12));  // too short to hold a palette
    EXPECT_TRUE(pcxReadHeader(f, header));
    EXPECT_EQ(pcxReadPalette(f, palette), 1);
    std::fclose(f);
  }
  {
    std::FILE* f = fileOf(std::vector<uint8_t>(100, 0));
    EXPECT_FALSE(pcxReadHeader(f, header));
    std::fclose(f);
  }
}

TEST(Pcx, ImageRunsAndRows) {
  std::vector<uint8_t> bytes(PCX_HEADERSIZE, 0);
  bytes[66] = 4;  // 4 bytes an encoded line for a 3-pixel row
  // row 0: 1 2 3 (pad); row 1: run of 4 x 9 (the last the pad); row 2: 0xC5 as a run of one
  for (uint8_t b : {1, 2, 3, 0, 0xC4, 9, 0xC1, 0xC5, 7, 8, 0}) bytes.push_back(b);
  std::FILE* f = fileOf(bytes);
  std::vector<uint8_t> image(9, 0xAA);
  // The stream stands at byte 0 and the header is passed separately, so the reader has to get past
  // the header itself. The result is the number of complete rows. A byte with its top two bits set
  // is a run whose low six bits are the count: 0xC4 9 gives four nines, of which three are pixels.
  EXPECT_EQ(pcxReadImage(f, bytes.data(), image.data(), 3, 3), 3);
  EXPECT_EQ(image, (std::vector<uint8_t>{1, 2, 3, 9, 9, 9, 0xC5, 7, 8}));
  std::fclose(f);
  // a file that ends early leaves the rest as it was
  bytes.resize(PCX_HEADERSIZE + 5);
  f = fileOf(bytes);
  std::vector<uint8_t> part(9, 0xAA);
  // The five remaining bytes are 1 2 3 0 0xC4: row 0 with its pad, then a run count without its
  // value, so one row is complete.
  EXPECT_EQ(pcxReadImage(f, bytes.data(), part.data(), 3, 3), 1);
  EXPECT_EQ(part[3], 0xAA);
  std::fclose(f);
}

TEST(Palette, LoadShiftsToSixBits) {
  tktest::freshMachine();
  uint8_t palette[PCX_PALETTESIZE];
  for (int i = 0; i < PCX_PALETTESIZE; ++i) palette[i] = uint8_t(i % 256);
  loadPalette(palette);
  // Writing the index to 0x3C7 selects the first entry to read. Reads of 0x3C9 then step through
  // red, green and blue and on to the next entry.
  pc::outp(0x3C7, 0);
  uint8_t dac[PCX_PALETTESIZE];
  for (uint8_t& v : dac) v = pc::inp(0x3C9);
  for (int i = 0; i < PCX_PALETTESIZE; ++i) ASSERT_EQ(dac[i], (i % 256) >> 2) << i;
  EXPECT_EQ(dac[3], 0);    // 0..3 all become 0
  EXPECT_EQ(dac[255], 63);  // 252..255 become 63
}

TEST(Palette, ThroughTheVbe) {
  tktest::freshMachine();
  ASSERT_EQ(initScreen(0x101), 0);
  uint8_t palette[6] = {10, 20, 30, 40, 50, 60};
  // Unlike loadPalette, this path takes values already in the DAC's six-bit range and passes them
  // on unshifted.
  EXPECT_TRUE(vbeSetPalette(palette, 100, 2));
  pc::outp(0x3C7, 100);
  for (uint8_t want : palette) EXPECT_EQ(pc::inp(0x3C9), want);
  // Two entries starting at 255 would run past the last of the 256.
  EXPECT_FALSE(vbeSetPalette(palette, 255, 2));
}

}  // namespace
