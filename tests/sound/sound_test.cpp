// The sound module on the emulated card: what it finds, what it mixes, and
// when an effect reaches the speaker after the game tells what happened.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/sound/sound.h"
#include "pc/machine.h"
#include "pc/script.h"
#include "pc/soundcard.h"

namespace {

using pc::machine::now;

constexpr double FRAME = pc::TIMER_HZ / 70.086;  // clocks of a displayed frame in mode 13h

std::vector<int16_t> heard;
void listen(const int16_t* samples, size_t count) { heard.insert(heard.end(), samples, samples + count); }

void freshMachine(bool sound, bool tap = true) {
  SOUND_shutDown();
  pc::Settings settings;
  settings.headless = true;
  settings.sound = sound;
  settings.effectsvolume = 10;
  settings.musicvolume = 10;
  heard.clear();
  pc::audio::setTap(tap ? listen : nullptr);
  pc::machine::start(settings, pc::makeHeadlessBackend(), {});
  pc::machine::setDataFolder(FUSEBRAT_BIN);
}

void runUntil(uint64_t clock) {
  while (now() < clock) pc::idle();
}

// The clock of sample n.
double sampleClock(size_t n) { return double(n) * pc::TIMER_HZ / pc::audio::RATE; }

size_t firstSound(const std::vector<int16_t>& samples, size_t from = 0) {
  for (size_t i = from; i < samples.size(); ++i)
    if (samples[i] != 0) return i;
  return samples.size();
}

TEST(Blaster, ParsedAsADosGameReadsIt) {
  struct Case {
    const char* text;
    bool usable;
    uint16_t base;
    uint8_t irq, dma;
  };
  const Case cases[] = {
      {"A220 I7 D1 T3", true, 0x220, 7, 1},
      {"a240 i5 d3", true, 0x240, 5, 3},
      {"A220 I5 D1 H5 P330 T6", true, 0x220, 5, 1},
      {"  A220   I7 D1  ", true, 0x220, 7, 1},
      {"A220 I10 D1 T3", false, 0, 0, 0},  // behind the second controller
      {"A220 I7 D5 T3", false, 0, 0, 0},   // a 16-bit channel
      {"I7 D1 T3", false, 0, 0, 0},
      {"A220 D1", false, 0, 0, 0},
      {"Ax I7 D1", false, 0, 0, 0},
      {"", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SOUNDCARD card;
    ASSERT_EQ(SOUND_parseBlaster(c.text, card), c.usable);
    if (!c.usable) continue;
    EXPECT_EQ(card.base, c.base);
    EXPECT_EQ(card.irq, c.irq);
    EXPECT_EQ(card.dma, c.dma);
  }
}

TEST(Sound, WithoutACardNothingHappens) {
  freshMachine(false);
  SOUND_init();
  EXPECT_EQ(soundpresent, 0);
  EXPECT_EQ(happenlistener, nullptr);
  HAPPEN_tell(HAPPEN_EXPLOSION, 1);
  SOUND_play(SFX_EXPLOSION, SOUND_FULL);
  for (const VOICE& v : voices) EXPECT_EQ(v.data, nullptr);
  runUntil(pc::TIMER_HZ / 5);
  pc::audio::catchUp(now());
  EXPECT_EQ(firstSound(heard), heard.size());
}

TEST(Sound, AnEffectBeginsWithinAFrameOfItsTickAndNotBefore) {
  for (const uint64_t at : {uint64_t(pc::TIMER_HZ / 3), uint64_t(pc::TIMER_HZ / 3 + 777), uint64_t(pc::TIMER_HZ)}) {
    SCOPED_TRACE(at);
    freshMachine(true);
    SOUND_init();
    ASSERT_EQ(soundpresent, 1);
    ASSERT_EQ(happenlistener, SOUND_hear);
    runUntil(at);
    const uint64_t told = now();
    HAPPEN_tell(HAPPEN_EXPLOSION, 1);
    runUntil(told + uint64_t(2 * FRAME));
    pc::audio::catchUp(now());
    const size_t onset = firstSound(heard);
    ASSERT_LT(onset, heard.size()) << "no sound at all";
    // Silence until the explosion, then the sound within one frame.
    EXPECT_GE(sampleClock(onset), double(told));
    EXPECT_LE(sampleClock(onset), double(told) + FRAME);
  }
}

// The speaker's samples of a run in which the storm flashes at `ticks`
// (frames from the start), leaving out the flash `skip` (-1: none).
std::vector<int16_t> storm(const std::vector<int>& ticks, int skip, std::vector<uint64_t>& told) {
  freshMachine(true);
  SOUND_init();
  told.clear();
  for (size_t i = 0; i < ticks.size(); ++i) {
    runUntil(uint64_t(ticks[i] * FRAME));
    told.push_back(now());
    if (int(i) != skip) HAPPEN_tell(HAPPEN_THUNDER, 64);
  }
  runUntil(uint64_t((ticks.back() + 10) * FRAME));
  pc::audio::catchUp(now());
  return heard;
}

TEST(Sound, ThunderBeginsWithEachFlash) {
  // A burst as the storm makes them: a flash every five ticks.
  const std::vector<int> ticks = {20, 25, 30, 35};
  std::vector<uint64_t> told;
  const std::vector<int16_t> all = storm(ticks, -1, told);
  EXPECT_GE(sampleClock(firstSound(all)), double(told[0]));
  for (int k = 0; k < int(ticks.size()); ++k) {
    SCOPED_TRACE(k);
    std::vector<uint64_t> when;
    const std::vector<int16_t> without = storm(ticks, k, when);
    ASSERT_EQ(without.size(), all.size());
    size_t differ = 0;
    while (differ < all.size() && all[differ] == without[differ]) ++differ;
    ASSERT_LT(differ, all.size()) << "the flash made no sound";
    EXPECT_GE(sampleClock(differ), double(when[k]));
    EXPECT_LE(sampleClock(differ), double(when[k]) + FRAME);
  }
}

TEST(Sound, TheMixSaturates) {
  freshMachine(true);
  SOUND_init();
  std::memset(voices, 0, sizeof voices);
  static const int8_t loud[4] = {100, -100, 100, 0};
  static const int8_t quiet[2] = {10, -10};
  struct Case {
    int nloud, nquiet;
    int16_t volume;
    uint8_t expected[4];
  };
  const Case cases[] = {
      {1, 0, SOUND_FULL, {228, 28, 228, 128}},
      {2, 0, SOUND_FULL, {255, 0, 255, 128}},   // 200 and -200 clip
      {8, 0, SOUND_FULL, {255, 0, 255, 128}},
      {1, 1, SOUND_FULL / 2, {128 + 55, 128 - 55, 128 + 50, 128}},
      {0, 0, SOUND_FULL, {128, 128, 128, 128}},
  };
  for (const Case& c : cases) {
    std::memset(voices, 0, sizeof voices);
    for (int i = 0; i < c.nloud; ++i) voices[i] = VOICE{loud, 4, 0, c.volume, SFX_EXPLOSION, 0};
    for (int i = 0; i < c.nquiet; ++i) voices[c.nloud + i] = VOICE{quiet, 2, 0, c.volume, SFX_BOMBLAID, 0};
    uint8_t out[4];
    SOUND_mixBlock(out, 4);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), std::vector<uint8_t>(c.expected, c.expected + 4))
        << c.nloud << " loud, " << c.nquiet << " quiet";
  }
  // A voice that ends is free; a loop goes round.
  std::memset(voices, 0, sizeof voices);
  voices[0] = VOICE{quiet, 2, 0, SOUND_FULL, SFX_BOMBLAID, 0};
  voices[1] = VOICE{quiet, 2, 0, SOUND_FULL, SFX_RAIN, 1};
  uint8_t out[5];
  SOUND_mixBlock(out, 5);
  EXPECT_EQ(voices[0].data, nullptr);
  EXPECT_EQ(voices[1].data, quiet);
  EXPECT_EQ(voices[1].position, 1u);
  EXPECT_EQ(out[4], 128 + 10);
}

TEST(Sound, ABusyMixGivesUpTheEffectNearestItsEnd) {
  freshMachine(true);
  SOUND_init();
  for (int i = 0; i < MAXVOICES; ++i) SOUND_play(SFX_THUNDER, 10);
  voices[3].position = voices[3].length - 5;
  SOUND_play(SFX_BOMBLAID, 40);
  EXPECT_EQ(voices[3].effect, SFX_BOMBLAID);
  EXPECT_EQ(voices[3].position, 0u);
  for (int i = 0; i < MAXVOICES; ++i) {
    if (i == 3) continue;
    EXPECT_EQ(voices[i].effect, SFX_THUNDER);
  }
}

TEST(Sound, RainLoopsWhileItRains) {
  freshMachine(true);
  SOUND_init();
  for (int tick = 0; tick < 3; ++tick) HAPPEN_tell(HAPPEN_RAIN, 1);
  int loops = 0;
  for (const VOICE& v : voices) loops += v.data && v.loop;
  EXPECT_EQ(loops, 1);
  HAPPEN_tell(HAPPEN_RAIN, 0);
  for (const VOICE& v : voices) EXPECT_EQ(v.data, nullptr);
}

TEST(Sound, MusicPlaysOnTheFmChipAndStops) {
  freshMachine(true);
  SOUND_init();
  SOUND_startMusic(TUNE_TITLE);
  for (int tick = 0; tick < 140; ++tick) {
    runUntil(uint64_t((tick + 1) * FRAME));
    SOUND_musicTick();
  }
  pc::audio::catchUp(now());
  EXPECT_TRUE(pc::fm::used());
  EXPECT_LT(firstSound(heard), heard.size());
  SOUND_stopMusic();
  runUntil(now() + pc::TIMER_HZ * 2);
  const size_t from = heard.size();
  runUntil(now() + pc::TIMER_HZ / 5);
  pc::audio::catchUp(now());
  EXPECT_EQ(firstSound(heard, from), heard.size()) << "notes still sound two seconds after the stop";
}

TEST(Sound, ShutDownGivesTheCardBack) {
  freshMachine(true);
  const pc::Handler before = pc::getVector(8 + 7);
  SOUND_init();
  EXPECT_NE(pc::getVector(8 + 7), before);
  EXPECT_EQ(pc::inp(0x21) & 0x80, 0);
  SOUND_shutDown();
  EXPECT_EQ(soundpresent, 0);
  EXPECT_EQ(happenlistener, nullptr);
  EXPECT_EQ(pc::getVector(8 + 7), before);
  EXPECT_EQ(pc::inp(0x21) & 0x80, 0x80);
  EXPECT_EQ(pc::dsp::next(), pc::NEVER);
}

// A match's sound as the game makes it, played on the card fetching its DMA
// bytes one by one (`plain`) or in runs: at every frame what the game can
// see of it (the voices its interrupts have mixed, the DMA's address, the
// next block end), and the WAV file written when `wav` names one.
struct CARDRUN {
  std::vector<uint32_t> seen;
  std::string wavbytes;
};
CARDRUN playAMatch(bool plain, const std::string& wav) {
  pc::audio::setPlainDsp(plain);
  freshMachine(true, false);
  std::string error;
  if (!wav.empty()) {
    EXPECT_TRUE(pc::audio::openWav(wav, error)) << error;
  }
  SOUND_init();
  EXPECT_EQ(soundpresent, 1);
  SOUND_startMusic(TUNE_MATCH);
  CARDRUN run;
  for (int frame = 0; frame < 240; ++frame) {
    runUntil(uint64_t((frame + 1) * FRAME) + uint64_t(frame * 37 % 500));
    SOUND_musicTick();
    if (frame % 23 == 5) HAPPEN_tell(HAPPEN_EXPLOSION, 1);
    if (frame % 41 == 9) HAPPEN_tell(HAPPEN_THUNDER, 40);
    if (frame == 30) HAPPEN_tell(HAPPEN_RAIN, 1);
    if (frame == 170) HAPPEN_tell(HAPPEN_RAIN, 0);
    for (const VOICE& v : voices) run.seen.push_back(v.data ? v.position : 0xFFFFFFFFu);
    pc::outp(0x0C, 0);
    const uint8_t low = pc::inp(0x02);
    run.seen.push_back(uint32_t(low | pc::inp(0x02) << 8));
    run.seen.push_back(uint32_t(pc::dsp::next()));
  }
  SOUND_shutDown();
  pc::audio::finish();
  pc::audio::setPlainDsp(false);
  if (!wav.empty()) {
    std::ifstream in(wav, std::ios::binary);
    run.wavbytes.assign(std::istreambuf_iterator<char>(in), {});
    std::remove(wav.c_str());
  }
  return run;
}

// The card's fast ways (the DSP's bytes in runs, with a WAV file and with
// nothing listening) leave the game's sound byte for byte as it is.
TEST(Sound, TheCardsRunsPlayAMatchAsItsFetchesOneByOne) {
  char name[] = "/tmp/fusebrat-soundtest-XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  const CARDRUN plain = playAMatch(true, name), runs = playAMatch(false, name);
  ASSERT_GT(plain.wavbytes.size(), 44u + 2 * 44100 * 3);  // over three seconds of sound
  EXPECT_NE(plain.wavbytes.find_first_not_of('\0', 44), std::string::npos);
  EXPECT_TRUE(plain.wavbytes == runs.wavbytes) << "the WAV files differ";
  EXPECT_EQ(plain.seen, runs.seen);
  const CARDRUN quietplain = playAMatch(true, ""), quiet = playAMatch(false, "");
  EXPECT_EQ(quietplain.seen, quiet.seen);
  EXPECT_EQ(plain.seen, quiet.seen);
}

}  // namespace
