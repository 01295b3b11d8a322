// The field count that keeps the network checksum in step with its records:
// every kind of field counts, and one field more is always seen.
#include <gtest/gtest.h>

#include <cstdint>

#include "game/net/fieldcount.h"

namespace {

struct INNER {
  int16_t a, b;
};
struct RECORD {
  int16_t x;
  uint8_t flag;  // fits in the padding before `next`: the size stays
  RECORD* next;
  const INNER* inner;
  void (*callback)();
};
struct RECORDPLUS {
  int16_t x;
  uint8_t flag;
  uint8_t added;
  RECORD* next;
  const INNER* inner;
  void (*callback)();
};
struct WITHARRAY {
  uint8_t bytes[3];
  int32_t n;
};
struct WITHRECORD {
  INNER inner;
  int32_t n;
};

TEST(FieldCount, CountsEveryField) {
  EXPECT_EQ(fieldcount::of<INNER>(), 2);
  EXPECT_EQ(fieldcount::of<RECORD>(), 5);
  EXPECT_EQ(fieldcount::of<WITHRECORD>(), 2) << "a record field counts once";
  EXPECT_EQ(fieldcount::of<WITHARRAY>(), 4) << "an array field, one an element";
}

TEST(FieldCount, SeesAFieldThatLeavesTheSizeAlone) {
  static_assert(sizeof(RECORDPLUS) == sizeof(RECORD));
  EXPECT_EQ(fieldcount::of<RECORDPLUS>(), fieldcount::of<RECORD>() + 1);
}

}  // namespace
