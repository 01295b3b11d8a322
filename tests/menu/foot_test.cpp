// The menu's foot line (game/menu/menudraw.cpp): a message too long for the
// screen runs through its box, so that every character of it is shown.
#include <gtest/gtest.h>

#include <string>

#include "game/menu/menudraw.h"

namespace {

using menudraw::FOOT_COLUMNS;
using menudraw::FOOT_HOLD;
using menudraw::FOOT_STEP;
using menudraw::footWindow;

TEST(MenuFoot, AShortLineStandsWhole) {
  const std::string fits(FOOT_COLUMNS, 'a');
  for (uint64_t f : {0u, 1u, 500u}) {
    EXPECT_EQ(footWindow("saved", f), "saved");
    EXPECT_EQ(footWindow(fits, f), fits);
  }
}

TEST(MenuFoot, ALongLineRunsThroughTheBoxAndAgain) {
  const std::string line =
      "cannot save the settings file /home/someone/.config/fusebrat/settings: Read-only file system";
  const uint64_t moves = line.size() - FOOT_COLUMNS;
  const uint64_t period = FOOT_HOLD + moves * FOOT_STEP + FOOT_HOLD;
  // Its start stands a second, then it moves a character at a time.
  EXPECT_EQ(footWindow(line, 0), line.substr(0, FOOT_COLUMNS));
  EXPECT_EQ(footWindow(line, FOOT_HOLD - 1), line.substr(0, FOOT_COLUMNS));
  EXPECT_EQ(footWindow(line, FOOT_HOLD + FOOT_STEP), line.substr(1, FOOT_COLUMNS));
  // Its end stands a second; then the start again.
  EXPECT_EQ(footWindow(line, FOOT_HOLD + moves * FOOT_STEP), line.substr(moves));
  EXPECT_EQ(footWindow(line, period - 1), line.substr(moves));
  EXPECT_EQ(footWindow(line, period), line.substr(0, FOOT_COLUMNS));
  // Every character is shown at some frame, never more than fit.
  std::string seen(line.size(), '-');
  for (uint64_t f = 0; f < period; ++f) {
    const std::string shown = footWindow(line, f);
    ASSERT_EQ(shown.size(), FOOT_COLUMNS);
    const size_t at = line.find(shown);
    ASSERT_NE(at, std::string::npos) << f;
    seen.replace(at, shown.size(), shown);
  }
  EXPECT_EQ(seen, line);
}

}  // namespace
