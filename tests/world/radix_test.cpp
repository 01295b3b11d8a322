// The draw order: ascending unsigned depth, stable, draw-last objects after
// the others of their depth when asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "game/world/radix.h"
#include "tests/reference/plain.h"
#include "tests/world/world_test.h"

namespace {

// Objects outside the table, numbered by their index.
struct Scene {
  // Sized once in the constructor and never grown, so the pointers that source and target take
  // into it stay valid.
  std::vector<OBJECT> obj;
  std::vector<OBJECT*> source;
  std::vector<OBJECT*> target;

  // Objects beyond the end of a shorter drawlast list keep flags 0, so a test without draw-last
  // objects can leave the list out.
  explicit Scene(std::vector<uint16_t> depths, std::vector<bool> drawlast = {}) : obj(depths.size()) {
    for (size_t i = 0; i < depths.size(); ++i) {
      obj[i] = OBJECT{};
      obj[i].nr = int16_t(i);
      obj[i].depth = depths[i];
      if (i < drawlast.size() && drawlast[i]) obj[i].flags = OBJF_DRAWLAST;
      source.push_back(&obj[i]);
    }
    // One entry longer than source: when no source entry is null, the end mark lands just behind
    // the last object.
    target.assign(depths.size() + 1, &obj[0]);  // anything but null, so the end mark shows
  }
  // Object numbers of the sorted target, up to its null entry.
  std::vector<int> sort(int drawlastfirst) {
    // The count is that of the source entries, null ones included, not that of the objects.
    RADIX_sort(source.data(), target.data(), int(source.size()), drawlastfirst);
    return numbers(target);
  }
  static std::vector<int> numbers(const std::vector<OBJECT*>& list) {
    std::vector<int> nrs;
    for (OBJECT* o : list) {
      // Entries behind the first null are not looked at. A list without one fails the test instead
      // of being read past its end.
      if (!o) return nrs;
      nrs.push_back(o->nr);
    }
    ADD_FAILURE() << "no null entry";
    return nrs;
  }
};

using Order = std::vector<int>;

TEST(Radix, AnEmptySourceGivesOnlyTheEndMark) {
  OBJECT dummy{};
  OBJECT* target[2] = {&dummy, &dummy};
  // With a count of 0 there is no source entry to read, so a null source is allowed; the end mark
  // is still due in entry 0.
  RADIX_sort(nullptr, target, 0, 0);
  EXPECT_EQ(target[0], nullptr);
  OBJECT* source[3] = {nullptr, nullptr, nullptr};
  // The first call left null here, which would pass for the second call's end mark.
  target[0] = &dummy;
  RADIX_sort(source, target, 3, 1);
  EXPECT_EQ(target[0], nullptr);
}

TEST(Radix, SortsByDepthAndSkipsFreeEntries) {
  // 12 and 12 + 256 share their low byte and 0x0FFF and 0x1000 are neighbours across a carry, so
  // both bytes have to count. Without entry 2 the order is 7, 12, 268, 300, 4095, 4096.
  Scene s({300, 12, 0x1234, 7, 0x0FFF, 0x1000, 12 + 256});
  s.source[2] = nullptr;
  EXPECT_EQ(s.sort(0), (Order{3, 1, 6, 0, 4, 5}));
}

TEST(Radix, EqualDepthsKeepSourceOrder) {
  Scene s({50, 20, 50, 20, 50, 20});
  EXPECT_EQ(s.sort(0), (Order{1, 3, 5, 0, 2, 4}));
}

TEST(Radix, DepthsCompareUnsigned) {
  // An image reaching above the arena's top has a "negative" depth: it goes last.
  Scene s({uint16_t(-3), 190, 0, 0xFFFF, 0x8000, 0x7FFF});
  // uint16_t(-3) is 0xFFFD, so it comes after 0x8000 and just before 0xFFFF. A signed comparison
  // would put objects 4, 0 and 3 in front of depth 0.
  EXPECT_EQ(s.sort(0), (Order{2, 1, 5, 4, 0, 3}));
}

TEST(Radix, EveryDepthIsRestored) {
  Scene s({0xABCD, 0x0001, 0xFFFF, 0x8000, 0x1234, 0});
  s.sort(1);
  // Listed by object number, as handed to the Scene, because the sort moves pointers and leaves
  // the objects in place.
  const uint16_t want[] = {0xABCD, 0x0001, 0xFFFF, 0x8000, 0x1234, 0};
  for (size_t i = 0; i < s.obj.size(); ++i) EXPECT_EQ(s.obj[i].depth, want[i]) << i;
}

struct DrawLastCase {
  const char* name;
  std::vector<uint16_t> depths;
  std::vector<bool> drawlast;
  Order off;  // drawlastfirst 0
  Order on;   // drawlastfirst set
  // Lets a failing case print its name instead of the raw bytes of the struct.
  friend void PrintTo(const DrawLastCase& c, std::ostream* os) { *os << c.name; }
};

class RadixDrawLast : public testing::TestWithParam<DrawLastCase> {};

TEST_P(RadixDrawLast, DrawLastObjectsGoAfterTheOthersOfTheirDepth) {
  const DrawLastCase& c = GetParam();
  // Each setting gets its own Scene, so the second sort can't profit from anything the first one
  // left in the objects.
  Scene off(c.depths, c.drawlast);
  EXPECT_EQ(off.sort(0), c.off);
  Scene on(c.depths, c.drawlast);
  EXPECT_EQ(on.sort(1), c.on);
}

// In OnlyItsOwnDepth, object 0 moves behind 4 at depth 39 and object 1 behind 3 at depth 40, but
// neither leaves its depth. In RunAtTheEnd the run has the highest depth there is, so no greater
// depth follows to close it.
INSTANTIATE_TEST_SUITE_P(
    Runs, RadixDrawLast,
    testing::Values(
        // A player (draw-last, lower number) and a bomb on the same row.
        DrawLastCase{"PlayerAndBomb", {40, 40}, {true, false}, {0, 1}, {1, 0}},
        DrawLastCase{"MixedRun",
                     {40, 40, 40, 40, 40},
                     {false, true, false, true, false},
                     {0, 1, 2, 3, 4},
                     {0, 2, 4, 1, 3}},
        DrawLastCase{"OnlyItsOwnDepth",
                     {39, 40, 41, 40, 39, 41},
                     {true, true, false, false, false, false},
                     {0, 4, 1, 3, 2, 5},
                     {4, 0, 3, 1, 2, 5}},
        DrawLastCase{"AllDrawLast", {9, 9, 9}, {true, true, true}, {0, 1, 2}, {0, 1, 2}},
        DrawLastCase{"RunAtTheEnd",
                     {0xFFFF, 5, 0xFFFF, 0xFFFF},
                     {true, false, false, true},
                     {1, 0, 2, 3},
                     {1, 2, 0, 3}}),
    [](const testing::TestParamInfo<DrawLastCase>& info) { return std::string(info.param.name); });

TEST(Radix, NullTargetWritesBackIntoSource) {
  Scene s({5, 3, 4});
  s.source.push_back(nullptr);  // room for the end mark
  // The count stays 3 although source now has four entries: the fourth only receives the end mark.
  RADIX_sort(s.source.data(), nullptr, 3, 0);
  EXPECT_EQ(Scene::numbers(s.source), (Order{1, 2, 0}));
}

TEST(Radix, AgreesWithAStableSortOnAFullTable) {
  std::mt19937 random(1234);
  for (int trial = 0; trial < 20; ++trial) {
    // The whole range, or few distinct depths (long runs) in the high or the low digits.
    static constexpr uint32_t spreads[4][2] = {{65536, 1}, {8, 8192}, {8, 1}, {300, 1}};
    // Twenty trials use each of the four pairs five times. With {8, 8192} the depths are 0, 8192
    // and so on up to 57344, which differ in their top three bits only.
    const auto [spread, step] = spreads[trial % 4];
    std::vector<uint16_t> depths(MAXOBJECTS);
    std::vector<bool> drawlast(MAXOBJECTS);
    for (int i = 0; i < MAXOBJECTS; ++i) {
      depths[i] = uint16_t(random() % spread * step);
      drawlast[i] = random() % 4 == 0;
    }
    Scene s(depths, drawlast);
    // Every seventh entry is free, the first one included, so objects have to close up over the
    // gaps.
    for (int i = 0; i < MAXOBJECTS; i += 7) s.source[i] = nullptr;
    for (int drawlastfirst = 0; drawlastfirst < 2; ++drawlastfirst) {
      Order want;
      for (OBJECT* o : s.source)
        if (o) want.push_back(o->nr);
      // Compares object numbers, which are also the indexes into depths and drawlast. Two objects
      // alike in depth and draw-last flag compare as equal, and the stable sort then keeps their
      // source order.
      std::stable_sort(want.begin(), want.end(), [&](int a, int b) {
        if (depths[a] != depths[b]) return depths[a] < depths[b];
        return drawlastfirst && !drawlast[a] && drawlast[b];
      });
      ASSERT_EQ(s.sort(drawlastfirst), want) << "trial " << trial << " drawlastfirst " << drawlastfirst;
    }
  }
}

TEST(Radix, AgreesWithTheFourPassSortOnRandomScenes) {
  // The arena's depths (below 256, one pass), depths above it now and then
  // (two passes), the whole range, long runs; tables of every size, with
  // free entries (few, most, long runs) and draw-last objects.
  std::mt19937 random(99);
  static OBJECT objs[MAXOBJECTS];
  static OBJECT* source[MAXOBJECTS + 1];
  static OBJECT* want[MAXOBJECTS + 1];
  static OBJECT* got[MAXOBJECTS + 1];
  uint16_t depths[MAXOBJECTS];
  for (int trial = 0; trial < 3000; ++trial) {
    const int n = trial < 1001 ? trial : int(random() % (MAXOBJECTS + 1));
    const int kind = trial % 6;
    // Free entries: now and then, mostly (as play leaves the table: a few
    // dozen objects spread over the numbers), in long runs.
    const int density = trial / 6 % 3;
    const int runstart = int(random() % 64), runlength = int(random() % 200);
    auto free = [&](int i) {
      if (density == 0) return random() % 8 == 0;
      if (density == 1) return random() % 25 != 0;
      return (i - runstart + 256) % 256 < runlength || random() % 5 == 0;
    };
    for (int i = 0; i < n; ++i) {
      uint32_t d = 0;
      switch (kind) {
        case 0: d = random() % 230; break;                                    // the arena
        case 1: d = random() % 20 == 0 ? uint16_t(-1 - random() % 20) : random() % 220; break;  // above the top too
        case 2: d = random() % 65536; break;
        case 3: d = random() % 4 * 0x1111; break;                             // long runs in every digit
        case 4: d = 255 + random() % 3; break;                                // on the byte's edge
        default: d = 77; break;                                               // one run
      }
      depths[i] = uint16_t(d);
      objs[i] = OBJECT{};
      objs[i].nr = int16_t(i);
      objs[i].depth = depths[i];
      objs[i].flags = random() % 3 == 0 ? OBJF_DRAWLAST : 0;
      source[i] = free(i) ? nullptr : &objs[i];
    }
    for (int drawlastfirst = 0; drawlastfirst < 2; ++drawlastfirst) {
      std::fill(std::begin(want), std::end(want), &objs[0]);
      std::fill(std::begin(got), std::end(got), &objs[0]);
      plain::radixSort(source, want, n, drawlastfirst);
      RADIX_sort(source, got, n, drawlastfirst);
      for (int i = 0; i <= n; ++i) {
        ASSERT_EQ(got[i], want[i]) << "trial " << trial << " n " << n << " entry " << i;
        if (!want[i]) break;
      }
      for (int i = 0; i < n; ++i) ASSERT_EQ(objs[i].depth, depths[i]) << "trial " << trial;
    }
    // Written back into the source.
    std::copy(source, source + n, want);
    want[n] = nullptr;
    plain::radixSort(want, nullptr, n, 1);
    RADIX_sort(source, nullptr, n, 1);
    for (int i = 0; i <= n; ++i) {
      ASSERT_EQ(source[i], want[i]) << "in place, trial " << trial << " entry " << i;
      if (!want[i]) break;
    }
  }
}

TEST(Radix, MoreEntriesThanObjectsEndTheProgram) {
  // Every entry is null: the limit applies to the count passed in, however few objects there are.
  // Both arrays are static so that the lambda can use them without a capture.
  static OBJECT* source[MAXOBJECTS + 1] = {};
  static OBJECT* target[MAXOBJECTS + 2];
  EXPECT_EXIT(worldtest::withConsoleOnStderr([] { RADIX_sort(source, target, MAXOBJECTS + 1, 0); }),
              testing::ExitedWithCode(1), "RADIX_sort\\(\\): 1001 entries, at most 1000 fit\n");
}

TEST(Radix, InitAndShutDown) {
  EXPECT_EQ(RADIX_init(), 0);
  EXPECT_EQ(radixready, 1);
  RADIX_shutDown();
  EXPECT_EQ(radixready, 0);
  // Capturing starts after the first shutdown, so the message found below can only come from the
  // second one.
  testing::internal::CaptureStdout();
  RADIX_shutDown();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("RADIX_shutDown(): Radix not initialized.\n"), std::string::npos) << out;
}

}  // namespace
