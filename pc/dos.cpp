// DOS and DPMI services with host memory behind them: conventional-memory
// blocks with made-up selectors, the real-mode interrupt call, and the
// mapping of the VBE linear frame buffer.
#include <algorithm>
#include <cstring>
#include <map>

#include "pc/machine.h"

namespace pc {
namespace {

// Conventional memory handed out by DPMI 0100h, in paragraphs: from segment
// 0x1000 (above the programs' own imagined image) to the VGA at 0xA000.
constexpr uint16_t POOL_START = 0x1000, POOL_END = 0xA000;
constexpr uint16_t FIRST_SELECTOR = 0x100;

struct Block {
  uint16_t segment;
  uint16_t paragraphs;
};
std::map<uint16_t, Block> blocks;  // by selector
uint16_t nextselector = FIRST_SELECTOR;

bool findRoom(uint16_t paragraphs, uint16_t* segment) {
  // first fit over the blocks in address order
  std::map<uint16_t, uint16_t> used;  // segment -> paragraphs
  for (const auto& [sel, b] : blocks) used[b.segment] = b.paragraphs;
  uint32_t at = POOL_START;
  for (const auto& [seg, size] : used) {
    if (seg >= at + paragraphs) break;
    at = std::max<uint32_t>(at, uint32_t(seg) + size);
  }
  if (at + paragraphs > POOL_END) return false;
  *segment = uint16_t(at);
  return true;
}

// The largest block that 0100h could hand out now, in paragraphs.
uint16_t largestFree() {
  std::map<uint16_t, uint16_t> used;
  for (const auto& [sel, b] : blocks) used[b.segment] = b.paragraphs;
  uint32_t at = POOL_START, largest = 0;
  for (const auto& [seg, size] : used) {
    if (seg > at) largest = std::max<uint32_t>(largest, seg - at);
    at = std::max<uint32_t>(at, uint32_t(seg) + size);
  }
  if (POOL_END > at) largest = std::max<uint32_t>(largest, POOL_END - at);
  return uint16_t(largest);
}

// A selector not in use, never 0; the numbers go round rather than run out.
uint16_t freeSelector() {
  for (;;) {
    const uint16_t sel = nextselector;
    nextselector = uint16_t(nextselector + 8);
    if (nextselector < FIRST_SELECTOR) nextselector = FIRST_SELECTOR;
    if (!blocks.count(sel)) return sel;
  }
}

void toRegs(const RMREGS& rm, REGS& r) {
  r.eax = rm.eax;
  r.ebx = rm.ebx;
  r.ecx = rm.ecx;
  r.edx = rm.edx;
  r.esi = rm.esi;
  r.edi = rm.edi;
  r.es = rm.es;
  r.ds = rm.ds;
  r.cflag = rm.flags & 1;
}

void fromRegs(const REGS& r, RMREGS& rm) {
  rm.eax = r.eax;
  rm.ebx = r.ebx;
  rm.ecx = r.ecx;
  rm.edx = r.edx;
  rm.esi = r.esi;
  rm.edi = r.edi;
  rm.es = r.es;
  rm.ds = r.ds;
  rm.flags = uint16_t((rm.flags & ~1u) | (r.cflag ? 1u : 0u));
}

}  // namespace

namespace dos {

void reset() {
  blocks.clear();
  nextselector = FIRST_SELECTOR;
}

void interrupt(uint8_t number, REGS& r) {
  const uint16_t ax = uint16_t(r.eax);
  switch (number) {
    case 0x2F:
      if (ax == 0x7A00) ipx::multiplex(r);
      break;
    case 0x7A:
      ipx::interrupt7A(r);
      break;
    case 0x31: {
      uint16_t segment = 0, selector = 0;
      if (ax == 0x0100 && dpmiAllocDosMemory(uint16_t(r.ebx), &segment, &selector)) {
        r.eax = (r.eax & 0xFFFF0000u) | segment;
        r.edx = (r.edx & 0xFFFF0000u) | selector;
        r.cflag = false;
      } else if (ax == 0x0101 && blocks.count(uint16_t(r.edx))) {
        dpmiFreeDosMemory(uint16_t(r.edx));
        r.cflag = false;
      } else if (ax == 0x0100) {
        r.eax = (r.eax & 0xFFFF0000u) | 0x0008;  // insufficient memory
        r.ebx = (r.ebx & 0xFFFF0000u) | largestFree();
        r.cflag = true;
      } else if (ax == 0x0101) {
        r.eax = (r.eax & 0xFFFF0000u) | 0x0009;  // not a block of ours
        r.cflag = true;
      } else {
        r.eax = (r.eax & 0xFFFF0000u) | 0x8001;  // unsupported function
        r.cflag = true;
      }
      break;
    }
    default:
      r.cflag = true;
      break;
  }
}

}  // namespace dos

bool dpmiAllocDosMemory(uint16_t paragraphs, uint16_t* segment, uint16_t* selector) {
  uint16_t at;
  if (paragraphs == 0 || !findRoom(paragraphs, &at)) return false;
  const uint16_t sel = freeSelector();
  blocks[sel] = Block{at, paragraphs};
  std::memset(lowmem() + uint32_t(at) * 16, 0, uint32_t(paragraphs) * 16);
  *segment = at;
  *selector = sel;
  return true;
}

void dpmiFreeDosMemory(uint16_t selector) { blocks.erase(selector); }

uint8_t* dpmiSelectorBase(uint16_t selector) {
  auto it = blocks.find(selector);
  return it == blocks.end() ? nullptr : lowmem() + uint32_t(it->second.segment) * 16;
}

void dpmiRealModeInterrupt(uint8_t number, RMREGS* rm) {
  REGS r;
  toRegs(*rm, r);
  int386(number, r);
  fromRegs(r, *rm);
}

uint8_t* dpmiMapPhysical(uint32_t physical, uint32_t size) {
  if (physical >= vga::LFB_PHYSICAL && size <= vga::LFB_SIZE &&
      physical - vga::LFB_PHYSICAL <= vga::LFB_SIZE - size)
    return vga::linearFrameBuffer() + (physical - vga::LFB_PHYSICAL);
  return nullptr;
}

}  // namespace pc
