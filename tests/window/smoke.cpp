// A small program on the emulated PC for the real-window test: a text screen
// and a console key read, then mode 13h with a pattern while the keyboard
// port is read by its own handler until Escape, then the bytes it saw and the
// mouse position, in text mode again.
#include "pc/pc.h"

namespace {

uint8_t bytes[64];
int count = 0;
bool escape = false;  // written by the handler only

void keyHandler() {
  const uint8_t byte = pc::inp(0x60);
  if (count < int(sizeof bytes)) bytes[count++] = byte;
  if (byte == 0x01) escape = true;
  pc::outp(0x20, 0x20);
}

void setMode(uint8_t mode) {
  pc::REGS r;
  r.eax = mode;
  pc::int386(0x10, r);
}

}  // namespace

int main() {
  if (!pc::boot("Fuse-Brat window test")) return 1;
  pc::printf("Window test: press a key\n");
  pc::setTextAttribute(0x1E);
  pc::printf("yellow on blue");
  pc::setTextAttribute(0x07);
  pc::printf("\n");
  pc::flush();
  int key = pc::getch();
  if (key == 0) key = 0x100 | pc::getch();
  pc::printf("key %d\nmode 13h\n", key);
  pc::flush();

  setMode(0x13);
  pc::REGS r;
  r.eax = 0x0000;  // mouse reset
  pc::int386(0x33, r);
  // Left half red, right half blue, the bottom quarter green across.
  uint8_t* screen = pc::vgaMemory();
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) screen[y * 320 + x] = y >= 150 ? 3 : x < 160 ? 1 : 2;
  const uint8_t colours[3][3] = {{63, 0, 0}, {0, 0, 63}, {0, 63, 0}};
  pc::outp(0x3C8, 1);
  for (const auto& c : colours)
    for (uint8_t v : c) pc::outp(0x3C9, v);

  const pc::Handler bios = pc::getVector(9);
  pc::setVector(9, keyHandler);
  while (!escape) pc::idle();
  pc::setVector(9, bios);
  r.eax = 0x0003;  // mouse position and buttons
  pc::int386(0x33, r);

  setMode(0x03);
  pc::printf("bytes");
  for (int i = 0; i < count; i++) pc::printf(" %02X", bytes[i]);
  pc::printf("\nmouse %u %u buttons %u\n", r.ecx & 0xFFFF, r.edx & 0xFFFF, r.ebx & 0xFFFF);
  pc::exit(0);
}
