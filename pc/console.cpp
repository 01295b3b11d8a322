// The C library's console: text through the BIOS teletype onto the text
// screen, in the chosen attribute, and the same text to standard output as
// UTF-8. Key input through the BIOS keyboard buffer.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pc/cp437.h"
#include "pc/machine.h"

namespace pc {
namespace {

uint8_t attribute = 0x07;
int lastout = '\n';  // the last character written to standard output
int pendingscan = -1;  // the second byte of an extended key read by getch

void toStdout(uint8_t c) {
  lastout = c;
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
  lastout = '\n';
  attribute = 0x07;
  pendingscan = -1;
}
void flushOutput() { std::fflush(stdout); }
void modeSet() {
  // The screen starts afresh; so does the terminal's line.
  if (lastout != '\n') toStdout('\n');
}
}  // namespace console

void putch(char c) {
  const uint8_t byte = uint8_t(c);
  toScreen(byte);
  toStdout(byte);
}

void puts(const char* text) {
  while (*text) putch(*text++);
}

namespace {

// The DOS C library prints %p as eight upper-case hex digits with no prefix
// (the programs' "0x%p" relies on that), of the flat address; every other
// conversion is the host's.
std::string format(const char* format, va_list args) {
  std::string out;
  char piece[64];
  const char* p = format;
  while (*p) {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    const char* start = p++;
    if (*p == '%') {
      out += '%';
      ++p;
      continue;
    }
    while (*p && std::strchr("-+ #0", *p)) ++p;
    bool starwidth = false, starprecision = false;
    if (*p == '*') starwidth = true, ++p;
    while (*p >= '0' && *p <= '9') ++p;
    if (*p == '.') {
      ++p;
      if (*p == '*') starprecision = true, ++p;
      while (*p >= '0' && *p <= '9') ++p;
    }
    std::string length;
    while (*p && std::strchr("hlLzjt", *p)) length += *p++;
    const char conversion = *p;
    if (!conversion) break;
    ++p;
    std::string directive(start, size_t(p - start));
    int width = starwidth ? va_arg(args, int) : 0;
    int precision = starprecision ? va_arg(args, int) : 0;
    auto print = [&](char* buffer, size_t size, auto value) {
      if (starwidth && starprecision) return std::snprintf(buffer, size, directive.c_str(), width, precision, value);
      if (starwidth) return std::snprintf(buffer, size, directive.c_str(), width, value);
      if (starprecision) return std::snprintf(buffer, size, directive.c_str(), precision, value);
      return std::snprintf(buffer, size, directive.c_str(), value);
    };
    auto emit = [&](auto value) {
      const int n = print(piece, sizeof piece, value);
      if (n < 0) return;
      if (size_t(n) < sizeof piece) {
        out += piece;
        return;
      }
      std::vector<char> big(size_t(n) + 1);
      print(big.data(), big.size(), value);
      out += big.data();
    };
    switch (conversion) {
      case 'd': case 'i':
        if (length == "ll") emit(va_arg(args, long long));
        else if (length == "l") emit(va_arg(args, long));
        else if (length == "z" || length == "t" || length == "j") emit(va_arg(args, long long));
        else emit(va_arg(args, int));
        break;
      case 'u': case 'x': case 'X': case 'o':
        if (length == "ll" || length == "j") emit(va_arg(args, unsigned long long));
        else if (length == "l" || length == "z" || length == "t") emit(va_arg(args, unsigned long));
        else emit(va_arg(args, unsigned));
        break;
      case 'c': emit(va_arg(args, int)); break;
      case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A':
        if (length == "L") emit(va_arg(args, long double));
        else emit(va_arg(args, double));
        break;
      case 's': emit(va_arg(args, const char*)); break;
      case 'p': {
        // The flat address the program sees; host memory that has none
        // prints as it is.
        directive = "%08llX";
        starwidth = starprecision = false;
        const void* pointer = va_arg(args, void*);
        const uint32_t flat = flatAddress(pointer);
        emit(static_cast<unsigned long long>(flat || !pointer ? flat : reinterpret_cast<uintptr_t>(pointer)));
        break;
      }
      default: out.append(start, size_t(p - start)); break;
    }
  }
  return out;
}

}  // namespace

int vprintf(const char* fmt, va_list args) {
  va_list copy;
  va_copy(copy, args);
  const std::string text = format(fmt, copy);
  va_end(copy);
  puts(text.c_str());
  return int(text.size());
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
