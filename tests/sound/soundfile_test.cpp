// The sound file as built, and damaged copies of it refused whole.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "game/sound/soundfile.h"

namespace {

// Reads the whole sound file from the build folder. If it can't be opened the result is empty, and
// each test then stops at its first assertion.
std::vector<uint8_t> built() {
  std::ifstream in(std::string(FUSEBRAT_BIN) + "/fusebrat.snd", std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(SoundFile, TheBuiltFileHasEveryEffectAndTune) {
  SOUNDFILE file;
  std::string error;
  ASSERT_TRUE(SOUND_readFile(built(), file, error)) << error;
  for (int i = 0; i < NROFSOUNDEFFECTS; ++i) {
    EXPECT_GT(file.effects[i].length, uint32_t(SOUND_RATE / 50)) << soundeffectnames[i];  // 20 ms at least
    EXPECT_LT(file.effects[i].length, uint32_t(SOUND_RATE * 3)) << soundeffectnames[i];
  }
  for (int i = 0; i < NROFSOUNDTUNES; ++i) EXPECT_GT(file.tunes[i].length, 300u) << soundtunenames[i];
}

TEST(SoundFile, DamagedFilesAreRefused) {
  const std::vector<uint8_t> good = built();
  ASSERT_GT(good.size(), 1000u);
  struct Case {
    const char* what;
    size_t at;      // byte to change (SIZE_MAX: cut the file to `value` bytes)
    uint8_t value;
    const char* says;
  };
  // The table starts at byte 16; within an entry the name is at 0, the offset at 16 and the length
  // at 20. Adding 3 hits a number's top byte, so 0x7F there points far past the end, and in the
  // name it turns "bomblaid" into "bomZlaid".
  const Case cases[] = {
      {"magic", 0, 'X', "not a sound file"},
      {"rate", 8, 0x11, "another version"},
      {"count of effects", 10, 0x30, "another version"},
      {"a name", 16 + 3, 'Z', "is not \"bomblaid\""},
      {"an offset", 16 + 16 + 3, 0x7F, "outside the file"},
      {"a length", 16 + 20 + 3, 0x7F, "outside the file"},
      {"cut in the table", SIZE_MAX, 40, "not a sound file"},
      {"cut in the data", SIZE_MAX, 0, "outside the file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = good;
    // A value of 0 drops the last 10 bytes instead, which leaves the table whole but its data
    // short.
    if (c.at == SIZE_MAX) bytes.resize(c.value ? c.value : good.size() - 10);
    else bytes[c.at] = c.value;
    SOUNDFILE file;
    std::string error;
    EXPECT_FALSE(SOUND_readFile(bytes, file, error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    // Even when only the file's end is missing, the intact first effect must not be handed out.
    EXPECT_EQ(file.effects[0].data, nullptr);
  }
}

}  // namespace
