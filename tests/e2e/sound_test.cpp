// The sound as a player hears it: the real programs headless with
// FUSEBRAT_AUDIO_OUT, and the proof that sound changes nothing they do.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "tests/e2e/runner.h"

namespace {

constexpr double RATE = 44100;
constexpr double FRAME_SECONDS = 800.0 * 449 / 25175000;  // a mode 13h frame
constexpr double BLOCK_SECONDS = 128.0 / 22222;           // one half of the game's DMA buffer

// Walks, lays bombs that crumble walls and free items, and calls up the weather.
const char* const PLAY =
    "2 tap Enter\n"
    "60 tap Left Ctrl\n"
    "61 down Left\n"
    "90 up Left\n"
    "200 tap Left Ctrl\n"
    "201 down Up\n"
    "230 up Up\n"
    "300 tap T\n"
    "520 tap R\n"
    "600 down Right\n"
    "640 up Right\n"
    "650 tap Left Ctrl\n"
    "860 tap N\n"
    "900 tap Escape\n"
    "905 tap Escape\n";

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<int16_t> samples(const std::vector<uint8_t>& wav) {
  std::vector<int16_t> s;
  for (size_t i = 44; i + 1 < wav.size(); i += 2) s.push_back(int16_t(wav[i] | wav[i + 1] << 8));
  return s;
}

e2e::Result play(const std::string& program, const std::string& sound, const std::string& wav = "") {
  e2e::Run run;
  run.program = program;
  run.script = PLAY;
  run.shotframes = e2e::frameRange(20, 900, 40);
  run.env = {{"FUSEBRAT_SOUND", sound}};
  if (!wav.empty()) run.env.push_back({"FUSEBRAT_AUDIO_OUT", wav});
  return e2e::run(run);
}

TEST(Sound, TheClassicProgramsPlayTheSameWithAndWithoutIt) {
  for (const char* program : {"game", "game-nodark", "game-standard"}) {
    SCOPED_TRACE(program);
    const e2e::Result quiet = play(program, "0");
    const e2e::Result loud = play(program, "1");
    ASSERT_EQ(quiet.exitcode, 0) << quiet.describe();
    ASSERT_EQ(loud.exitcode, 0) << loud.describe();
    EXPECT_EQ(quiet.out, loud.out);
    EXPECT_EQ(quiet.err, loud.err);
    const std::vector<uint64_t> frames = quiet.pictureFrames();
    ASSERT_EQ(frames, loud.pictureFrames());
    ASSERT_GE(frames.size(), 20u);
    for (uint64_t f : frames) EXPECT_EQ(readFile(quiet.picturePath(f)), readFile(loud.picturePath(f))) << "frame " << f;
  }
}

TEST(Sound, TheSameRunWritesTheSameWavAndTheExplosionFollowsItsFuse) {
  // The process's own names: the suites of two builds may run at once.
  const std::string dir = testing::TempDir() + "/" + std::to_string(getpid());
  const std::string a = dir + "-sound-a.wav", b = dir + "-sound-b.wav";
  const e2e::Result first = play("game", "1", a);
  const e2e::Result second = play("game", "1", b);
  ASSERT_EQ(first.exitcode, 0) << first.describe();
  ASSERT_EQ(second.exitcode, 0) << second.describe();
  const std::vector<uint8_t> wa = readFile(a), wb = readFile(b);
  std::remove(a.c_str());
  std::remove(b.c_str());
  ASSERT_GT(wa.size(), 44u + 2 * 44100 * 10);  // the run's 13 seconds
  EXPECT_TRUE(wa == wb) << "two runs of the same script wrote different sound";
  EXPECT_EQ(std::string(wa.begin(), wa.begin() + 4), "RIFF");
  EXPECT_EQ(wa[40] | wa[41] << 8 | wa[42] << 16 | uint32_t(wa[43]) << 24, wa.size() - 44);

  // Silence until the first bomb is laid (frame 60), then its sound.
  const std::vector<int16_t> s = samples(wa);
  size_t laid = 0;
  while (laid < s.size() && s[laid] == 0) ++laid;
  ASSERT_LT(laid, s.size());
  EXPECT_GT(laid / RATE, 55 * FRAME_SECONDS);
  EXPECT_LT(laid / RATE, 70 * FRAME_SECONDS);
  // The explosion goes off 100 ticks (frames) after the bomb's tick: its
  // sound begins within a frame of that, after a quiet spell.
  size_t quiet = laid, zeros = 0;
  for (; quiet < s.size() && zeros < 441; ++quiet) zeros = s[quiet] == 0 ? zeros + 1 : 0;  // 10 ms of silence
  size_t boom = quiet;
  while (boom < s.size() && s[boom] == 0) ++boom;
  ASSERT_LT(boom, s.size());
  const double late = (double(boom) - double(laid)) / RATE - 100 * FRAME_SECONDS;
  // Each sound waits up to two blocks after its tick: the explosion's may
  // wait up to two blocks less than the laid one's, or a frame more.
  EXPECT_GE(late, -2 * BLOCK_SECONDS);
  EXPECT_LE(late, FRAME_SECONDS);
}

TEST(Sound, NoCardNoSoundWrittenAsSilence) {
  const std::string wav = testing::TempDir() + "/" + std::to_string(getpid()) + "-sound-none.wav";
  const e2e::Result r = play("game", "0", wav);
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  const std::vector<int16_t> s = samples(readFile(wav));
  std::remove(wav.c_str());
  ASSERT_GT(s.size(), 44100u * 10);
  for (size_t i = 0; i < s.size(); ++i) ASSERT_EQ(s[i], 0) << i;
}

TEST(Sound, FusebratPlaysTheMatchTuneTheSameEveryRun) {
  const std::string dir = testing::TempDir() + "/" + std::to_string(getpid());
  std::vector<std::vector<uint8_t>> wavs;
  for (const char* name : {"-fusebrat-a.wav", "-fusebrat-b.wav"}) {
    e2e::Run run;
    run.program = "fusebrat";
    run.script = "300 tap Escape\n305 tap Escape\n";
    run.env = {{"FUSEBRAT_AUDIO_OUT", dir + name}};
    const e2e::Result r = e2e::run(run);
    ASSERT_EQ(r.exitcode, 0) << r.describe();
    wavs.push_back(readFile(dir + name));
    std::remove((dir + name).c_str());
  }
  EXPECT_TRUE(wavs[0] == wavs[1]);
  // The tune sounds through most of the match's four seconds.
  const std::vector<int16_t> s = samples(wavs[0]);
  ASSERT_GT(s.size(), 44100u * 3);
  size_t sounding = 0;
  for (size_t i = 44100; i < 44100 * 3; ++i) sounding += s[i] != 0;
  EXPECT_GT(sounding, 44100u * 3 / 2);
}

// A WAV file that cannot be written whole (a full disk: /dev/full) is said,
// and the run that was to write it ends with exit code 1, not 0.
TEST(Sound, ASoundFileThatCannotBeWrittenWholeFailsTheRun) {
  for (const char* program : {"fusebrat", "game"}) {
    SCOPED_TRACE(program);
    e2e::Run run;
    run.program = program;
    run.script = std::string(program) == "game" ? "2 tap Enter\n300 tap Escape\n305 tap Escape\n"
                                                 : "300 tap Escape\n305 tap Escape\n";
    run.env = {{"FUSEBRAT_AUDIO_OUT", "/dev/full"}};
    const e2e::Result r = e2e::run(run);
    EXPECT_EQ(r.exitcode, 1) << r.describe();
    EXPECT_NE(r.err.find("FUSEBRAT_AUDIO_OUT /dev/full: the sound could not be written whole (No space left on device)"),
              std::string::npos)
        << r.describe();
  }
}

// The samples fusebrat's title menu plays in a run of `script`, with the
// effects' and the music's volumes.
std::vector<int16_t> menuSound(const std::string& script, const char* effects, const char* music, const std::string& name) {
  const std::string wav = testing::TempDir() + "/" + std::to_string(getpid()) + "-menu-" + name + ".wav";
  e2e::Run run;
  run.program = "fusebrat";
  run.script = script;
  run.env = {{"FUSEBRAT_AUDIO_OUT", wav}, {"FUSEBRAT_EFFECTS_VOLUME", effects}, {"FUSEBRAT_MUSIC_VOLUME", music}};
  const e2e::Result r = e2e::run(run);
  EXPECT_EQ(r.exitcode, 0) << r.describe();
  std::vector<int16_t> s = samples(readFile(wav));
  std::remove(wav.c_str());
  return s;
}

// The frequency with the most power in `x` between `low` and `high` Hz, in 1 Hz steps.
double peakBetween(const std::vector<int16_t>& x, double low, double high) {
  double best = 0, at = 0;
  for (double f = low; f <= high; f += 1) {
    double re = 0, im = 0;
    for (size_t i = 0; i < x.size(); ++i) {
      re += x[i] * std::cos(2 * M_PI * f * double(i) / RATE);
      im += x[i] * std::sin(2 * M_PI * f * double(i) / RATE);
    }
    if (re * re + im * im > best) best = re * re + im * im, at = f;
  }
  return at;
}

// The menu plays the title tune from its first frames: its first step's
// lead is E5 (659 Hz; the match tune's is A4, 440 Hz), and it goes on.
TEST(Sound, TheMenuPlaysTheTitleTune) {
  const std::vector<int16_t> s = menuSound("150 tap Escape\n155 tap Escape\n", "0", "10", "tune");
  size_t first = 0;
  while (first < s.size() && s[first] == 0) ++first;
  ASSERT_LT(first, s.size()) << "no music";
  EXPECT_LT(first / RATE, 10 * FRAME_SECONDS);
  ASSERT_GT(s.size(), first + 44100);
  const std::vector<int16_t> step(s.begin() + long(first), s.begin() + long(first) + 4096);
  EXPECT_NEAR(peakBetween(step, 400, 800), 659.3, 4);
  size_t sounding = 0;
  for (size_t i = first; i < first + 44100; ++i) sounding += s[i] != 0;
  EXPECT_GT(sounding, 44100u * 3 / 4);
}

// A move in the menu (Down) and a choice (Enter on Play) are heard within
// a few frames of their keys, over the sound of the match behind the menu,
// and they are two different effects.
TEST(Sound, TheMenusMovesAndChoicesAreHeard) {
  const std::string end = "160 tap Escape\n165 tap Escape\n170 tap Escape\n175 tap Escape\n";
  const std::vector<int16_t> none = menuSound(end, "10", "0", "none");
  const std::vector<int16_t> move = menuSound("100 tap Down\n" + end, "10", "0", "move");
  const std::vector<int16_t> choice = menuSound("100 tap Enter\n" + end, "10", "0", "choice");
  auto onset = [&](const std::vector<int16_t>& with) {
    size_t i = 0;
    while (i < with.size() && i < none.size() && with[i] == none[i]) ++i;
    return i;
  };
  const size_t moved = onset(move), chosen = onset(choice);
  for (const size_t at : {moved, chosen}) {
    EXPECT_GE(at / RATE, 100 * FRAME_SECONDS);
    EXPECT_LE(at / RATE, 103 * FRAME_SECONDS + 2 * BLOCK_SECONDS);
  }
  ASSERT_LT(moved + 882, std::min(move.size(), none.size()));
  ASSERT_LT(chosen + 882, std::min(choice.size(), none.size()));
  int differ = 0;
  for (size_t k = 0; k < 882; ++k)  // 20 ms of each effect, over what sounds without it
    differ += (move[moved + k] - none[moved + k]) != (choice[chosen + k] - none[chosen + k]);
  EXPECT_GT(differ, 400);
}

}  // namespace
