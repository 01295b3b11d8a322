// The VESA screen: finding VBE 2.0, checking and switching the mode, mapping
// the linear frame buffer, the global state tr, the vertical retrace, and the
// DPMI operations under it.
#pragma once

#include <cstdint>

#include "pc/pc.h"
#include "toolkit/trellis.h"

// The VBE buffers, laid out as the VBE 2.0 standard gives them.
struct VBEINFO {
  uint8_t bytes[512];  // 0: signature, 4: version (16 bits)
};
struct MODEINFO {
  uint8_t bytes[256];  // 0x00 ModeAttributes, 0x10 BytesPerScanLine, 0x12 XResolution,
                       // 0x14 YResolution, 0x19 BitsPerPixel, 0x28 PhysBasePtr
};

// The VBE version vbeGetInfo found; 0 before.
extern int32_t vbeversion;

// 0 the mode runs; 1 no VBE or a wrong signature; 2 VBE below 2.0;
// 3 mode not offered or not supported by the hardware; 4 the switch failed.
int16_t initScreen(int16_t mode);

bool vbeGetInfo(VBEINFO& info);
bool vbeGetModeInfo(int16_t mode, MODEINFO& info);
bool vbeSetMode(int16_t mode, bool linear, bool clear);
// Copies `length` bytes of `buffer` into the transfer block, issues
// real-mode interrupt 10h with `regs` and copies `length` bytes back.
void vbeCall(void* buffer, pc::RMREGS& regs, int length);
// 4F03h: the current VBE mode, -1 on failure.
int16_t vbeGetMode();
// 4F09h: loads `count` entries (6-bit red, green, blue each) from index `first`.
bool vbeSetPalette(const uint8_t* palette, int16_t first, int16_t count);

// Returns at the start of the next vertical retrace.
void waitRetrace();

// The DPMI layer.
bool dosAlloc(uint16_t paragraphs, uint16_t* segment, uint16_t* selector);  // 0100h
void dosFree(uint16_t selector);                                            // 0101h
void realModeInt(uint8_t number, pc::RMREGS& regs);                         // 0300h
uint8_t* mapPhysical(uint32_t address, uint32_t size);                      // 0800h
// The descriptor functions; the editor calls none of them.
bool allocDescriptors(uint16_t count, uint16_t* selector);  // 0000h
bool freeDescriptor(uint16_t selector);                     // 0001h
bool getSegmentBase(uint16_t selector, uint32_t* base);     // 0006h
bool setSegmentBase(uint16_t selector, uint32_t base);      // 0007h
bool setSegmentLimit(uint16_t selector, uint32_t limit);    // 0008h
// A real-mode segment and offset as a linear address (segment x 16 + offset).
uint8_t* realToLinear(uint16_t segment, uint16_t offset);

// The address of pixel (x, y); the row pitch is tr.BytesPerScanLine.
inline uint8_t* pixelAddress(int x, int y) {
  return tr.screen + long(y) * tr.BytesPerScanLine + long(x) * tr.BytesPerPixel;
}

// Tests put a stand-in video BIOS here: it then answers every interrupt 10h
// of this module (VBE calls and mode sets) in place of the machine's. Its
// transfer buffer is at realToLinear(regs.es, regs.edi). nullptr: the machine.
using VideoBiosHook = void (*)(pc::RMREGS& regs);
void setVideoBiosHook(VideoBiosHook hook);
