// DOS and DPMI services with host memory behind them: conventional-memory
// blocks with made-up selectors, the real-mode interrupt call, and the
// mapping of the VBE linear frame buffer.
#include <algorithm>
#include <cstdlib>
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

// Descriptors of 0000h, by selector: a flat base and a limit (the last byte's
// offset). A new one has base 0 and limit 0, as DPMI hosts give them.
struct Descriptor {
  uint32_t base = 0;
  uint32_t limit = 0;
};
std::map<uint16_t, Descriptor> descriptors;
constexpr uint16_t SELECTOR_STEP = 8;  // what 0003h would answer

bool inUse(uint16_t sel) { return sel < FIRST_SELECTOR || blocks.count(sel) || descriptors.count(sel); }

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
    nextselector = uint16_t(nextselector + SELECTOR_STEP);
    if (nextselector < FIRST_SELECTOR) nextselector = FIRST_SELECTOR;
    if (!inUse(sel)) return sel;
  }
}

// The first of `count` free selectors in a row, SELECTOR_STEP apart, or 0 when
// no such run is left.
uint16_t freeSelectorRun(uint16_t count) {
  const uint32_t span = uint32_t(count) * SELECTOR_STEP;
  for (uint32_t first = FIRST_SELECTOR; first + span <= 0x10000; first += SELECTOR_STEP) {
    uint16_t n = 0;
    while (n < count && !inUse(uint16_t(first + uint32_t(n) * SELECTOR_STEP))) ++n;
    if (n == count) return uint16_t(first);
    first += uint32_t(n) * SELECTOR_STEP;  // past the selector in use
  }
  return 0;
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

// The heap of flatAlloc: host blocks by their host address, and the flat
// ranges they take, handed out first fit in 16-byte steps. It lasts as long as
// the process, as the host heap does.
struct FlatBlock {
  uint32_t flat;
  size_t size;
};
std::map<uintptr_t, FlatBlock> flatblocks;
std::map<uint32_t, uint32_t> flatranges;  // flat address -> bytes taken
constexpr uint32_t FLAT_HEAP_END = vga::LFB_PHYSICAL;

bool findFlatRoom(uint32_t bytes, uint32_t* flat) {
  uint32_t at = FLAT_HEAP;
  for (const auto& [start, taken] : flatranges) {
    if (start - at >= bytes) break;
    at = start + taken;
  }
  if (FLAT_HEAP_END - at < bytes) return false;
  *flat = at;
  return true;
}

// The program's image, as the linker lays it out: its offsets do not change
// from run to run, wherever the host loads it.
extern "C" char __executable_start[], _end[];

}  // namespace

void* flatAlloc(size_t size) {
  if (size > FLAT_HEAP_END - FLAT_HEAP) return nullptr;
  const uint32_t bytes = std::max<uint32_t>(16, (uint32_t(size) + 15) & ~15u);
  uint32_t flat;
  if (!findFlatRoom(bytes, &flat)) return nullptr;
  void* block = std::calloc(std::max<size_t>(size, 1), 1);
  if (!block) return nullptr;
  flatblocks[reinterpret_cast<uintptr_t>(block)] = FlatBlock{flat, size};
  flatranges[flat] = bytes;
  return block;
}

void flatFree(void* block) {
  auto it = flatblocks.find(reinterpret_cast<uintptr_t>(block));
  if (it == flatblocks.end()) return;
  flatranges.erase(it->second.flat);
  flatblocks.erase(it);
  std::free(block);
}

uint32_t flatAddress(const void* p) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(p);
  if (!p) return 0;
  auto within = [at](const void* base, size_t size) {
    const uintptr_t b = reinterpret_cast<uintptr_t>(base);
    return base && at >= b && at - b < size;
  };
  if (within(lowmem(), 0x110000)) return uint32_t(at - reinterpret_cast<uintptr_t>(lowmem()));
  if (within(vga::linearFrameBuffer(), vga::LFB_SIZE))
    return vga::LFB_PHYSICAL + uint32_t(at - reinterpret_cast<uintptr_t>(vga::linearFrameBuffer()));
  auto block = flatblocks.upper_bound(at);
  if (block != flatblocks.begin()) {
    --block;
    // The end of a block still belongs to it, as a pointer past its last byte.
    if (at - block->first <= block->second.size) return block->second.flat + uint32_t(at - block->first);
  }
  if (within(__executable_start, size_t(_end - __executable_start)))
    return FLAT_IMAGE + uint32_t(at - reinterpret_cast<uintptr_t>(__executable_start));
  return 0;
}

namespace dos {

void reset() {
  blocks.clear();
  descriptors.clear();
  nextselector = FIRST_SELECTOR;
}

// The descriptor functions through interrupt 31h; false for other functions.
// A failure sets the carry with AX 8011h (none left) or 8022h (bad selector).
static bool descriptorCall(uint16_t ax, REGS& r) {
  const uint16_t bx = uint16_t(r.ebx);
  const uint32_t cxdx = (r.ecx & 0xFFFF) << 16 | (r.edx & 0xFFFF);
  bool ok = false;
  uint16_t error = 0x8022;
  switch (ax) {
    case 0x0000: {
      uint16_t base = 0;
      ok = dpmiAllocDescriptors(uint16_t(r.ecx), &base);
      if (ok) r.eax = (r.eax & 0xFFFF0000u) | base;
      else error = 0x8011;
      break;
    }
    case 0x0001: ok = dpmiFreeDescriptor(bx); break;
    case 0x0006: {
      uint32_t base = 0;
      ok = dpmiGetSegmentBase(bx, &base);
      if (ok) {
        r.ecx = (r.ecx & 0xFFFF0000u) | (base >> 16);
        r.edx = (r.edx & 0xFFFF0000u) | (base & 0xFFFF);
      }
      break;
    }
    case 0x0007: ok = dpmiSetSegmentBase(bx, cxdx); break;
    case 0x0008: ok = dpmiSetSegmentLimit(bx, cxdx); break;
    default: return false;
  }
  r.cflag = !ok;
  if (!ok) r.eax = (r.eax & 0xFFFF0000u) | error;
  return true;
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
      } else if (descriptorCall(ax, r)) {
        // 0000h, 0001h, 0006h, 0007h, 0008h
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

bool dpmiAllocDescriptors(uint16_t count, uint16_t* base) {
  if (count == 0) return false;
  const uint16_t first = freeSelectorRun(count);
  if (!first) return false;
  for (uint16_t i = 0; i < count; ++i) descriptors[uint16_t(first + i * SELECTOR_STEP)] = Descriptor{};
  *base = first;
  return true;
}

bool dpmiFreeDescriptor(uint16_t selector) { return descriptors.erase(selector) != 0; }

bool dpmiGetSegmentBase(uint16_t selector, uint32_t* base) {
  if (auto it = descriptors.find(selector); it != descriptors.end()) {
    *base = it->second.base;
    return true;
  }
  if (auto it = blocks.find(selector); it != blocks.end()) {
    *base = uint32_t(it->second.segment) * 16;
    return true;
  }
  return false;
}

// The blocks of 0100h keep their base and limit: 0101h frees them by them.
bool dpmiSetSegmentBase(uint16_t selector, uint32_t base) {
  auto it = descriptors.find(selector);
  if (it == descriptors.end()) return false;
  it->second.base = base;
  return true;
}

bool dpmiSetSegmentLimit(uint16_t selector, uint32_t limit) {
  auto it = descriptors.find(selector);
  if (it == descriptors.end()) return false;
  // Past 1 MB a limit counts whole pages: its low 12 bits must be set.
  if (limit > 0xFFFFF && (limit & 0xFFF) != 0xFFF) return false;
  it->second.limit = limit;
  return true;
}

bool dpmiDescriptor(uint16_t selector, uint32_t* base, uint32_t* limit) {
  auto it = descriptors.find(selector);
  if (it == descriptors.end()) return false;
  *base = it->second.base;
  *limit = it->second.limit;
  return true;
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
