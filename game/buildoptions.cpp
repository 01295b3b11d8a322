#include "game/buildoptions.h"

namespace {
constexpr BUILDOPTIONS variants[3] = {
    {1, 30, 15, 1},  // main build: dark rows, boosted start
    {0, 30, 15, 1},  // dark mode off
    {0, 1, 1, 0},    // dark mode off, standard start
};
}  // namespace

const BUILDOPTIONS buildoptions = variants[FUSEBRAT_VARIANT];
