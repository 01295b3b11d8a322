// The C library's console: text through the BIOS teletype onto the text
// screen, in the chosen attribute, and the same text to standard output as
// UTF-8. Key input through the BIOS keyboard buffer.
#include <cstdio>
#include <vector>

#include "pc/cp437.h"
#include "pc/machine.h"

namespace pc {
namespace {

uint8_t attribute = 0x07;
int pendingscan = -1;  // the second byte of an extended key read by getch

void toStdout(uint8_t c) {
  if (c == '\n' || c == '\r' || c == '\b' || c == '\t') {
    std::fputc(c, stdout);
    return;
  }
  if (c == 7) return;
  const uint16_t u = c == 0 ? 0x20 : cp437unicode[c];
  if (u < 0x80) {
    std::fputc(int(u), stdout);
  } else if (u < 0x800) {
    std::fputc(0xC0 | (u >> 6), stdout);
    std::fputc(0x80 | (u & 0x3F), stdout);
  } else {
    std::fputc(0xE0 | (u >> 12), stdout);
    std::fputc(0x80 | ((u >> 6) & 0x3F), stdout);
    std::fputc(0x80 | (u & 0x3F), stdout);
  }
}

void toScreen(uint8_t c) {
  switch (c) {
    case '\n':  // the C library writes CR LF
      vga::teletype('\r', -1);
      vga::teletype('\n', -1);
      break;
    case '\t': {
      int column = 0, row = 0;
      REGS r;
      r.eax = 0x0300;
      vga::int10(r);
      column = int(r.edx & 0xFF);
      row = int((r.edx >> 8) & 0xFF);
      (void)row;
      do vga::teletype(' ', attribute);
      while (++column % 8 != 0 && column < TEXT_COLUMNS);
      break;
    }
    case '\r':
    case '\b':
    case 7: vga::teletype(c, -1); break;
    default: vga::teletype(c, attribute); break;
  }
}

}  // namespace

namespace console {
void reset() {
  attribute = 0x07;
  pendingscan = -1;
}
void flushOutput() { std::fflush(stdout); }
}  // namespace console

void putch(char c) {
  const uint8_t byte = uint8_t(c);
  toScreen(byte);
  toStdout(byte);
}

void puts(const char* text) {
  while (*text) putch(*text++);
}

int vprintf(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  char small[512];
  const int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return n;
  if (size_t(n) < sizeof small) {
    puts(small);
  } else {
    std::vector<char> big(size_t(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, args);
    puts(big.data());
  }
  return n;
}

int printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = vprintf(format, args);
  va_end(args);
  return n;
}

void flush() { std::fflush(stdout); }

void setTextAttribute(uint8_t value) { attribute = value; }
uint8_t textAttribute() { return attribute; }

bool kbhit() {
  if (pendingscan >= 0) return true;
  REGS r;
  r.eax = 0x0100;
  int386(0x16, r);
  return !r.cflag;
}

int getch() {
  if (pendingscan >= 0) {
    const int scan = pendingscan;
    pendingscan = -1;
    return scan;
  }
  REGS r;
  r.eax = 0x0000;
  int386(0x16, r);
  const uint8_t ascii = uint8_t(r.eax), scan = uint8_t(r.eax >> 8);
  if (ascii == 0 || ascii == 0xE0) {
    pendingscan = scan;
    return 0;
  }
  return ascii;
}

}  // namespace pc
