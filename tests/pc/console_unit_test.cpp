// The console: printf's conversions onto the text screen, as the DOS C
// library formats them.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "pc/machine.h"
#include "pc/script.h"

namespace {

std::string screenRow(int row) {
  std::string s;
  // Each cell is a character byte followed by an attribute byte, hence the doubled index. Only
  // characters are collected.
  for (int c = 0; c < pc::TEXT_COLUMNS; ++c) s += char(pc::textMemory()[(row * pc::TEXT_COLUMNS + c) * 2]);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

TEST(Console, ConversionsAsTheCLibraryFormatsThem) {
  pc::Settings settings;
  settings.headless = true;
  pc::machine::start(settings, pc::makeHeadlessBackend(), {});
  // `%*d` takes 3 as the width and 9 as the value; `%.*s` takes 2 as the precision and cuts "abc"
  // to "ab".
  pc::printf("%5.2f|%-4d|%s|%c|%x|%lld|%%|%*d|%.*s|%hd", 3.14159, 7, "str", 'q', 255, -5LL, 3, 9, 2, "abc",
             short(-2));
  EXPECT_EQ(screenRow(0), " 3.14|7   |str|q|ff|-5|%|  9|ab|-2");

  int object = 0;
  pc::printf("\nobj: 0x%p\n", static_cast<void*>(&object));
  char want[40];
  // 08 is only a minimum, so a 64-bit host address may print more digits.
  std::snprintf(want, sizeof want, "obj: 0x%08" PRIXPTR, reinterpret_cast<uintptr_t>(&object));
  EXPECT_EQ(screenRow(1), want) << "eight or more upper-case digits, no prefix of its own";
  pc::printf("%p", static_cast<void*>(nullptr));
  EXPECT_EQ(screenRow(2), "00000000");
  // Memory of the extender prints as its flat address.
  void* block = pc::flatAlloc(64);
  ASSERT_TRUE(block);
  pc::printf(" %p %p", block, static_cast<void*>(pc::vgaMemory() + 1));
  // The zeros of the null pointer are still on the row, as no newline followed them. 0xA0000 plus
  // 1 gives the last number.
  std::snprintf(want, sizeof want, "00000000 %08X 000A0001", pc::flatAddress(block));
  EXPECT_EQ(screenRow(2), want);
  pc::flatFree(block);

  std::string longtext(300, 'x');
  const int n = pc::printf("\n%s", longtext.c_str());
  // The newline counts too: 1 + 300.
  EXPECT_EQ(n, 301);
  EXPECT_EQ(screenRow(3), std::string(80, 'x')) << "long output is not cut";
}

}  // namespace
