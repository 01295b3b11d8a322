// A small program on the emulated PC: prints in text mode, waits for a key,
// switches to mode 13h, draws bands and sets the DAC, waits for Escape.
#include "pc/pc.h"

namespace {
void waitFrames(int n) {
  const uint64_t until = pc::frames() + uint64_t(n);
  while (pc::frames() < until) pc::idle();
}
}  // namespace

int main() {
  if (!pc::boot("pcdemo")) return 2;
  pc::setTextAttribute(0x1F);
  pc::printf("emulated PC demo");
  pc::setTextAttribute(0x07);
  pc::printf("\nline two\tafter a tab\npress a key\n");
  const int key = pc::getch();
  pc::printf("key %d\n", key);
  waitFrames(2);

  pc::REGS r;
  r.eax = 0x0013;
  pc::int386(0x10, r);
  uint8_t* screen = pc::vgaMemory();
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) screen[y * 320 + x] = uint8_t(1 + x / 80);
  // colours 1..4: red, green, blue, white
  const uint8_t colours[4][3] = {{63, 0, 0}, {0, 63, 0}, {0, 0, 63}, {63, 63, 63}};
  pc::outp(0x3C8, 1);
  for (const auto& c : colours)
    for (uint8_t v : c) pc::outp(0x3C9, v);
  for (;;) {
    pc::REGS k;
    k.eax = 0x0000;
    pc::int386(0x16, k);
    if ((k.eax >> 8 & 0xFF) == 0x01) break;
  }
  r.eax = 0x0003;
  pc::int386(0x10, r);
  pc::printf("bye\n");
  pc::exit(0);
}
