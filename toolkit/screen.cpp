// The VESA screen. The toolkit reaches the VBE BIOS through the DPMI host:
// real-mode interrupt 10h with a 1600-byte transfer block in conventional
// memory, which exists only while initScreen runs.
#include "toolkit/screen.h"

#include <cstring>

#include "toolkit/messages.h"
#include "toolkit/pointer.h"
#include "toolkit/windows.h"

TR_INTERNALINFO tr;
// Set by vbeGetInfo with the major version in the high byte, so 0x0200 is 2.0. vbeSetMode also
// uses it to choose between the VBE and plain BIOS calls.
int32_t vbeversion;

namespace {

// A paragraph is 16 bytes, so 100 of them make the 1600-byte block.
constexpr uint16_t TRANSFER_PARAGRAPHS = 100;
// A fixed 4 MB is mapped, whatever the size of the chosen mode.
constexpr uint32_t FRAMEBUFFER_MAP = 0x400000;

uint16_t transfersegment, transferselector;
VideoBiosHook videobioshook;

// VBE blocks are little-endian; assembling the words from bytes works at any offset without
// alignment.
uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t get32(const uint8_t* p) { return uint32_t(get16(p)) | uint32_t(get16(p + 2)) << 16; }

void videoInterrupt(pc::RMREGS& regs) {
  // An installed hook replaces the interrupt altogether; the BIOS isn't called as well.
  if (videobioshook) videobioshook(regs);
  else realModeInt(0x10, regs);
}

}  // namespace

void setVideoBiosHook(VideoBiosHook hook) { videobioshook = hook; }

bool dosAlloc(uint16_t paragraphs, uint16_t* segment, uint16_t* selector) {
  return pc::dpmiAllocDosMemory(paragraphs, segment, selector);
}

void dosFree(uint16_t selector) { pc::dpmiFreeDosMemory(selector); }

void realModeInt(uint8_t number, pc::RMREGS& regs) {
  // no stack words are copied: the real-mode stack is the host's own
  regs.sp = regs.ss = 0;
  pc::dpmiRealModeInterrupt(number, &regs);
}

uint8_t* mapPhysical(uint32_t address, uint32_t size) { return pc::dpmiMapPhysical(address, size); }

bool allocDescriptors(uint16_t count, uint16_t* selector) { return pc::dpmiAllocDescriptors(count, selector); }
bool freeDescriptor(uint16_t selector) { return pc::dpmiFreeDescriptor(selector); }
bool getSegmentBase(uint16_t selector, uint32_t* base) { return pc::dpmiGetSegmentBase(selector, base); }
bool setSegmentBase(uint16_t selector, uint32_t base) { return pc::dpmiSetSegmentBase(selector, base); }
bool setSegmentLimit(uint16_t selector, uint32_t limit) { return pc::dpmiSetSegmentLimit(selector, limit); }

uint8_t* realToLinear(uint16_t segment, uint16_t offset) { return pc::realPtr(segment, offset); }

// The caller points ES:DI at the transfer block and keeps length within its 1600 bytes. The copy
// goes both ways because the BIOS also reads the buffer: vbeGetInfo passes its "VBE2" request that
// way.
void vbeCall(void* buffer, pc::RMREGS& regs, int length) {
  uint8_t* block = realToLinear(transfersegment, 0);
  std::memcpy(block, buffer, size_t(length));
  videoInterrupt(regs);
  std::memcpy(buffer, block, size_t(length));
}

bool vbeGetInfo(VBEINFO& info) {
  pc::RMREGS regs{};
  regs.eax = 0x4F00;
  regs.es = transfersegment;
  regs.edi = 0;
  std::memcpy(info.bytes, "VBE2", 4);  // asks for the VBE 2.0 information
  vbeCall(info.bytes, regs, int(sizeof info.bytes));
  if (regs.eax != 0x004F || std::memcmp(info.bytes, "VESA", 4) != 0) return false;
  vbeversion = get16(info.bytes + 4);
  return true;
}

bool vbeGetModeInfo(int16_t mode, MODEINFO& info) {
  pc::RMREGS regs{};
  regs.eax = 0x4F01;
  regs.ecx = uint16_t(mode);
  regs.es = transfersegment;
  regs.edi = 0;
  vbeCall(info.bytes, regs, int(sizeof info.bytes));
  // AX = 0x004F means the function is supported and succeeded. Bit 0 of the attributes word tells
  // whether the hardware can run the mode.
  return uint16_t(regs.eax) == 0x004F && (get16(info.bytes) & 1);
}

bool vbeSetMode(int16_t mode, bool linear, bool clear) {
  const uint16_t number = uint16_t(mode);
  // Numbers from 0x100 up exist only in VBE, so they take this path even before vbeversion is
  // known.
  if (vbeversion >= 0x0200 || number >= 0x100) {
    uint16_t bx = number;
    // Bit 14 asks for the linear frame buffer, bit 15 keeps the display memory. Mode 0x101, linear
    // and cleared, becomes 0x4101.
    if (linear) bx |= 0x4000;
    if (!clear) bx |= 0x8000;
    if (videobioshook) {
      pc::RMREGS regs{};
      regs.eax = 0x4F02;
      regs.ebx = bx;
      videobioshook(regs);
      return uint16_t(regs.eax) == 0x004F;
    }
    pc::REGS regs;
    regs.eax = 0x4F02;
    regs.ebx = bx;
    pc::int386(0x10, regs);  // protected-mode interrupt, no buffer
    return uint16_t(regs.eax) == 0x004F;
  }
  // the plain BIOS set-mode call, which reports nothing
  if (videobioshook) {
    pc::RMREGS regs{};
    // The mask leaves AH at 0, the set-mode function. The linear and clear arguments have no
    // effect on this path.
    regs.eax = number & 0xFF;
    videobioshook(regs);
    return true;
  }
  pc::REGS regs;
  regs.eax = number & 0xFF;
  pc::int386(0x10, regs);
  return true;
}

int16_t vbeGetMode() {
  pc::RMREGS regs{};
  regs.eax = 0x4F03;
  videoInterrupt(regs);
  if (uint16_t(regs.eax) != 0x004F) return -1;
  // BX is returned unmasked, so any flag bits the BIOS reports stay in the number.
  return int16_t(regs.ebx & 0xFFFF);
}

bool vbeSetPalette(const uint8_t* palette, int16_t first, int16_t count) {
  if (count <= 0 || first < 0 || first + count > 256) return false;
  uint16_t segment, selector;
  // The added paragraph covers the rounding down: 3 colours need 12 bytes and get one paragraph,
  // 256 need 1024 and get 65. The table has its own block because the transfer block is gone once
  // initScreen has finished.
  const uint16_t paragraphs = uint16_t(count * 4 / 16 + 1);
  if (!dosAlloc(paragraphs, &segment, &selector)) return false;
  uint8_t* table = realToLinear(segment, 0);
  for (int i = 0; i < count; ++i) {  // VBE order: blue, green, red, alignment
    table[i * 4 + 0] = palette[i * 3 + 2];
    table[i * 4 + 1] = palette[i * 3 + 1];
    table[i * 4 + 2] = palette[i * 3 + 0];
    table[i * 4 + 3] = 0;
  }
  pc::RMREGS regs{};
  regs.eax = 0x4F09;
  regs.ebx = 0;
  regs.ecx = uint16_t(count);
  regs.edx = uint16_t(first);
  regs.es = segment;
  regs.edi = 0;
  videoInterrupt(regs);
  // Freed before the result is tested, so a refused call doesn't leak the block.
  dosFree(selector);
  return uint16_t(regs.eax) == 0x004F;
}

// Returns 0 on success, 1 without DOS memory or a VBE BIOS, 2 for a version below 2.0, 3 for an
// unavailable mode, 4 when setting the mode or mapping fails. The display fields of tr are written
// only after all of these steps succeed.
int16_t initScreen(int16_t mode) {
  if (!dosAlloc(TRANSFER_PARAGRAPHS, &transfersegment, &transferselector)) return 1;
  // On a failure below the block stays reserved: the program ends at once.
  VBEINFO info{};
  if (!vbeGetInfo(info)) return 1;
  if (vbeversion < 0x0200) return 2;
  MODEINFO modeinfo{};
  if (!vbeGetModeInfo(mode, modeinfo)) return 3;
  if (!vbeSetMode(mode, true, true)) return 4;
  uint8_t* screen = mapPhysical(get32(modeinfo.bytes + 0x28), FRAMEBUFFER_MAP);
  // No vbeCall may follow this; modeinfo is a local copy and stays readable.
  dosFree(transferselector);
  if (!screen) return 4;  // nothing answers at the frame buffer's address

  tr.screen = screen;
  tr.VESAmode = mode;
  tr.Xres = int16_t(get16(modeinfo.bytes + 0x12));
  tr.Yres = int16_t(get16(modeinfo.bytes + 0x14));
  tr.BitsPerPixel = modeinfo.bytes[0x19];
  tr.BytesPerPixel = int16_t(tr.BitsPerPixel / 8);
  tr.BytesPerScanLine = int16_t(get16(modeinfo.bytes + 0x10));
  tr.timerinstalled = false;
  tr.popupopen = false;
  tr.pointerflags = 0;
  tr.dragrect[0] = -1;

  initMouse();
  // Needs the Xres and Yres stored above: at 640 x 480 the mouse is limited to 0-639 and 0-479.
  resetMouseRange();
  for (WINDOW*& w : windows) w = nullptr;
  tr.nrofwindows = 0;
  tr.QuickTag = false;
  resetMessages();
  return 0;
}

// Bit 3 of port 0x3DA is set during vertical retrace. A retrace already running is waited out
// first, so the function returns at the start of a fresh one, not near the end of the old.
void waitRetrace() {
  while (pc::inp(0x3DA) & 0x08) pc::idle();
  while (!(pc::inp(0x3DA) & 0x08)) pc::idle();
}
