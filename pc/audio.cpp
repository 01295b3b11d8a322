// What the machine plays: the DSP's samples and the FM chip's sound, mixed at
// RATE Hz, 16-bit mono. Sample n is the sound at machine time n / RATE
// seconds. It goes to the backend (a window's speaker) and, when
// FUSEBRAT_AUDIO_OUT names a file, into a WAV file; with neither, only the
// DSP's fetches and interrupts run.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "pc/machine.h"
#include "pc/soundcard.h"

namespace pc::audio {
namespace {

constexpr uint64_t MICRO = 1000000;
constexpr size_t CHUNK = 1024;

struct State {
  bool card = false;
  bool speaker = false;      // the backend plays what is rendered
  std::FILE* wav = nullptr;
  std::string wavpath;
  bool wavfailed = false;
  int wavwhy = 0;  // errno of the first write that failed
  uint64_t wavsamples = 0;
  uint64_t rendered = 0;     // samples rendered (or, with no output, passed)
  int dspvolume = 10, fmvolume = 10;
  Tap tap = nullptr;
  std::vector<int32_t> mix;
  std::vector<int16_t> out;
};
State s;
bool plaindsp = false;  // the DSP sample by sample, for tests

uint64_t sampleTime(uint64_t n) {  // the micro-clock of sample n
  return uint64_t((unsigned __int128)n * TIMER_HZ * MICRO / RATE);
}

bool outputs() { return s.speaker || s.wav || s.tap; }

void put16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
void put32(uint8_t* p, uint32_t v) { put16(p, uint16_t(v)), put16(p + 2, uint16_t(v >> 16)); }

void writeHeader() {
  uint8_t h[44] = {};
  const uint32_t bytes = uint32_t(std::min<uint64_t>(s.wavsamples * 2, 0xFFFFFFFFu - 36));
  std::memcpy(h, "RIFF", 4);
  put32(h + 4, 36 + bytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put32(h + 16, 16);
  put16(h + 20, 1);  // PCM
  put16(h + 22, 1);  // mono
  put32(h + 24, RATE);
  put32(h + 28, RATE * 2);
  put16(h + 32, 2);
  put16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  put32(h + 40, bytes);
  if ((std::fseek(s.wav, 0, SEEK_SET) != 0 || std::fwrite(h, 1, sizeof h, s.wav) != sizeof h) && !s.wavwhy)
    s.wavwhy = errno;
  std::fseek(s.wav, 0, SEEK_END);
}

// Saturating, in runs of 16 the compiler turns into vector code.
void saturate(const int32_t* __restrict mix, int16_t* __restrict out, size_t count) {
  auto one = [](int32_t v) { return int16_t(std::min(std::max(v, -32768), 32767)); };
  size_t i = 0;
  for (; i + 16 <= count; i += 16)
    for (size_t j = 0; j < 16; ++j) out[i + j] = one(mix[i + j]);
  for (; i < count; ++i) out[i] = one(mix[i]);
}

void emit(const int16_t* samples, size_t count) {
  if (s.wav) {
    uint8_t bytes[CHUNK * 2];
    for (size_t i = 0; i < count; ++i) put16(bytes + 2 * i, uint16_t(samples[i]));
    if (std::fwrite(bytes, 2, count, s.wav) != count && !s.wavwhy) s.wavwhy = errno;
    s.wavsamples += count;
  }
  if (s.speaker) machine::backend()->audioPlay(samples, count);
  if (s.tap) s.tap(samples, count);
}

}  // namespace

void reset() {
  finish();
  const Settings& settings = machine::settings();
  const Tap tap = s.tap;
  s = State{};
  s.tap = tap;
  s.card = settings.sound;
  s.dspvolume = settings.effectsvolume;
  s.fmvolume = settings.musicvolume;
  dma::reset();
  dsp::reset();
  fm::reset(RATE);
  if (s.card && machine::backend() && machine::backend()->realtime()) {
    std::string why;
    if (machine::backend()->audioOpen(RATE, why)) s.speaker = true;
    else std::fprintf(stderr, "fusebrat: no sound (%s); the game plays on in silence\n", why.c_str());
  }
}

bool wavFailed() { return s.wavfailed; }

bool openWav(const std::string& path, std::string& error) {
  if (s.wav) return true;
  s.wav = std::fopen(path.c_str(), "wb");
  if (!s.wav) {
    error = "FUSEBRAT_AUDIO_OUT " + path + ": " + std::strerror(errno);
    return false;
  }
  s.wavpath = path;
  s.wavsamples = 0;
  writeHeader();
  return true;
}

uint64_t next() {
  if (!s.speaker) return NEVER;
  // The clock of the last sample of a push of its own.
  const uint64_t n = s.rendered + PUSH_SAMPLES;
  return (sampleTime(n) + MICRO - 1) / MICRO;
}

void event() { catchUp(next()); }

void catchUp(uint64_t clock) {
  const uint64_t end = uint64_t((unsigned __int128)clock * RATE / TIMER_HZ) + 1;  // samples at or before `clock`
  if (end > s.rendered) {
    if (!outputs()) {
      s.rendered = end;
    } else {
      while (s.rendered < end) {
        const size_t count = size_t(std::min<uint64_t>(end - s.rendered, CHUNK));
        s.mix.resize(count);
        if (s.card) {
          SampleClock at = SampleClock::of(s.rendered);
          if (plaindsp) {
            for (size_t i = 0; i < count; ++i, at.step()) {
              dsp::advance(at.micro);
              s.mix[i] = dsp::level(at.micro) * s.dspvolume / 10;
            }
          } else {
            dsp::render(s.mix.data(), count, at, s.dspvolume);
          }
          fm::render(s.mix.data(), count, s.fmvolume);
        } else {
          std::fill(s.mix.begin(), s.mix.end(), 0);
        }
        s.out.resize(count);
        saturate(s.mix.data(), s.out.data(), count);
        emit(s.out.data(), count);
        s.rendered += count;
      }
    }
  }
  if (s.card) dsp::advance(clock * MICRO);
}

void finish() {
  if (s.wav || s.speaker) catchUp(machine::now());
  if (s.wav) {
    writeHeader();
    // A write that failed on the way (a full disk) leaves the error flag;
    // the close may be the first to find it.
    if ((std::fflush(s.wav) != 0 || std::ferror(s.wav)) && !s.wavwhy) s.wavwhy = errno ? errno : EIO;
    if (std::fclose(s.wav) != 0 && !s.wavwhy) s.wavwhy = errno;
    if (s.wavwhy) {
      std::fprintf(stderr, "fusebrat: FUSEBRAT_AUDIO_OUT %s: the sound could not be written whole (%s)\n",
                   s.wavpath.c_str(), std::strerror(s.wavwhy));
      s.wavfailed = true;
    }
    s.wav = nullptr;
  }
  if (s.speaker) {
    // The speaker's account, beside the program's own statistics.
    std::fprintf(stderr, "fusebrat: sound: %llu underruns in %.0f seconds played (the speaker took %.0f)\n",
                 static_cast<unsigned long long>(machine::backend()->audioUnderruns()), double(s.rendered) / RATE,
                 machine::backend()->audioPlayed());
  }
  s.speaker = false;
}

uint64_t rendered() { return s.rendered; }
void setPlainDsp(bool plain) {
  plaindsp = plain;
  dsp::setPlain(plain);
}
void setTap(Tap tap) { s.tap = tap; }

void setVolumes(int dsp, int fm) {
  catchUp(machine::now());
  s.dspvolume = std::clamp(dsp, 0, 10);
  s.fmvolume = std::clamp(fm, 0, 10);
}
int dspVolume() { return s.dspvolume; }
int fmVolume() { return s.fmvolume; }

}  // namespace pc::audio

namespace pc {
bool soundCardPresent() { return machine::settings().sound; }
}  // namespace pc
