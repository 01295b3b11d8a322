// soundgen: makes the sound file "fusebrat.snd" from the effects' recipes
// (synth.cpp) and the tunes' notes (data/sound/*.tune).
//   soundgen OUTFILE TUNEFOLDER                  the sound file
//   soundgen --review FOLDER TUNEFOLDER GLYPHS   every effect as a WAV file and
//                                                waveforms.png, a picture of them all
#include <png.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "glyphs.h"
#include "tools/soundgen/synth.h"
#include "tools/soundgen/tune.h"

namespace {

// Synthesised effects and compiled tunes are held in memory and then packed in one of two ways:
// soundFile joins them into a single file with a directory, while review mode turns the effects
// into WAV files and a PNG. Effects and tunes are matched to their names by position alone, so the
// vectors must keep the order of the name tables. Both binary formats are built with these
// little-endian writers, low byte first.
void put16(std::vector<uint8_t>& b, uint16_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); }
void put32(std::vector<uint8_t>& b, uint32_t v) { put16(b, uint16_t(v)), put16(b, uint16_t(v >> 16)); }

// The file is closed before the result is judged, so a short write doesn't leak the handle and a
// failed flush is still noticed.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::perror(path.c_str());
    return false;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0 || !ok) {
    std::fprintf(stderr, "soundgen: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

// Tunes are appended in the order of soundtunenames, which soundFile relies on when it pairs names
// with data. The first unreadable or faulty tune ends the run.
bool readTunes(const std::string& folder, std::vector<std::vector<uint8_t>>& tunes) {
  for (const char* name : soundtunenames) {
    const std::string path = folder + "/" + name + ".tune";
    std::ifstream in(path);
    if (!in) {
      std::fprintf(stderr, "soundgen: cannot read %s\n", path.c_str());
      return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    tunes.emplace_back();
    if (!compileTune(text.str(), tunes.back(), error)) {
      std::fprintf(stderr, "soundgen: %s, %s\n", path.c_str(), error.c_str());
      return false;
    }
  }
  return true;
}

// Directory entries come before the data they point to, so offsets are computed from the sizes in
// advance. Data must then be appended in the same order as the entries.
std::vector<uint8_t> soundFile(const std::vector<std::vector<int8_t>>& effects,
                               const std::vector<std::vector<uint8_t>>& tunes) {
  std::vector<uint8_t> b(SOUNDFILE_MAGIC, SOUNDFILE_MAGIC + 8);
  put16(b, SOUND_RATE);
  put16(b, NROFSOUNDEFFECTS);
  put16(b, NROFSOUNDTUNES);
  put16(b, 0);
  // Offsets count from the start of the file. SOUNDFILE_HEADER has to equal the 16 bytes pushed so
  // far (8 of magic, four 16-bit words), and SOUNDFILE_ENTRY the name plus two 32-bit numbers, or
  // the offsets miss their data.
  uint32_t offset = SOUNDFILE_HEADER + SOUNDFILE_ENTRY * (int(NROFSOUNDEFFECTS) + int(NROFSOUNDTUNES));
  auto entry = [&](const char* name, size_t length) {
    // The zeroed buffer and the copy limit of one less than its size keep the name
    // zero-terminated; a longer name is cut.
    char n[SOUNDFILE_NAME] = {};
    std::strncpy(n, name, SOUNDFILE_NAME - 1);
    b.insert(b.end(), n, n + SOUNDFILE_NAME);
    put32(b, offset);
    put32(b, uint32_t(length));
    offset += uint32_t(length);
  };
  for (int i = 0; i < NROFSOUNDEFFECTS; ++i) entry(soundeffectnames[i], effects[i].size());
  for (int i = 0; i < NROFSOUNDTUNES; ++i) entry(soundtunenames[i], tunes[i].size());
  // Signed samples keep their bit pattern as bytes: -1 is stored as 255.
  for (const auto& e : effects) b.insert(b.end(), e.begin(), e.end());
  for (const auto& t : tunes) b.insert(b.end(), t.begin(), t.end());
  return b;
}

std::vector<uint8_t> wavFile(const std::vector<int8_t>& samples) {
  std::vector<uint8_t> b;
  auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
  tag("RIFF");
  // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
  // for the data chunk's header make 36. With 1000 samples it is 1036.
  put32(b, uint32_t(36 + samples.size()));
  tag("WAVE");
  tag("fmt ");
  put32(b, 16);
  put16(b, 1);
  put16(b, 1);
  put32(b, SOUND_RATE);
  // Bytes per second equal the sample rate, since a mono 8-bit frame is one byte.
  put32(b, SOUND_RATE);
  put16(b, 1);
  put16(b, 8);
  tag("data");
  put32(b, uint32_t(samples.size()));
  for (int8_t s : samples) b.push_back(uint8_t(s + 128));  // 8-bit WAV is unsigned, as the DSP's samples are
  return b;
}

// The picture: a strip for each effect, its samples' range in each column,
// the name and the length beside it.
bool writePicture(const std::string& path, const std::vector<std::vector<int8_t>>& effects, const PIXELFONT& font) {
  constexpr int LABEL = 150, WAVE = 900, STRIP = 56;
  const int w = LABEL + WAVE + 10, h = STRIP * NROFSOUNDEFFECTS + 10;
  std::vector<uint8_t> rgb(size_t(w) * h * 3, 0);
  // Clipping here lets the text and wave code draw past the edges without checks of their own.
  auto set = [&](int x, int y, uint32_t c) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
    p[0] = uint8_t(c >> 16), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c);
  };
  // Glyph pixels are drawn as 2 x 2 blocks, k running over the four corners. A character the font
  // lacks just moves the pen 4 pixels.
  auto text = [&](int x, int y, const std::string& s) {
    for (char ch : s) {
      const GLYPHBITMAP* g = font.find(std::string(1, ch));
      if (!g) {
        x += 4;
        continue;
      }
      for (int gy = 0; gy < g->height; ++gy)
        for (int gx = 0; gx < g->width; ++gx)
          if (g->at(gx, gy))
            for (int k = 0; k < 4; ++k) set(x + gx * 2 + k % 2, y + gy * 2 + k / 2, 0xFFFFFF);
      x += (g->width + 1) * 2;
    }
  };
  // The longest effect fills the width; the others are drawn to the same time scale.
  size_t longest = 1;
  for (const auto& e : effects) longest = std::max(longest, e.size());
  for (int i = 0; i < NROFSOUNDEFFECTS; ++i) {
    const int top = 5 + i * STRIP, mid = top + STRIP / 2;
    const auto& e = effects[i];
    text(5, top + 10, soundeffectnames[i]);
    char ms[32];
    std::snprintf(ms, sizeof ms, "%d ms", int(e.size() * 1000 / SOUND_RATE));
    text(5, top + 30, ms);
    for (int x = 0; x < WAVE; ++x) set(LABEL + x, mid, 0x303850);
    for (int x = 0; x < WAVE; ++x) {
      // Neighbouring columns share a boundary, so no sample is skipped or counted twice: with a
      // longest effect of 9000 samples, column 10 covers 100 to 109.
      const size_t from = size_t(x) * longest / WAVE, to = size_t(x + 1) * longest / WAVE;
      if (from >= e.size()) break;
      // The limits start crossed, so a column that gets no samples, as happens when the longest
      // effect has fewer than 900, draws nothing.
      int lo = 127, hi = -127;
      for (size_t k = from; k < std::min(to, e.size()); ++k) lo = std::min<int>(lo, e[k]), hi = std::max<int>(hi, e[k]);
      // Full scale reaches 25 pixels from the middle line, which keeps a strip clear of its
      // neighbours; a peak of 64 gives 64 * 25 / 127 = 12. Subtracting y from mid puts positive
      // samples on top.
      for (int y = hi * (STRIP / 2 - 3) / 127; y >= lo * (STRIP / 2 - 3) / 127; --y)
        set(LABEL + x, mid - y, i % 2 ? 0x60D0FF : 0xFFC040);
    }
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::perror(path.c_str());
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back to this point, so it must be set before the calls below
  // that can fail.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < h; ++y) png_write_row(png, &rgb[size_t(y) * w * 3]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool review = argc == 5 && std::strcmp(argv[1], "--review") == 0;
  if (!review && argc != 3) {
    std::fprintf(stderr, "usage: soundgen OUTFILE TUNEFOLDER | soundgen --review FOLDER TUNEFOLDER GLYPHS\n");
    return 2;
  }
  std::vector<std::vector<int8_t>> effects;
  // Pushing in enum order makes an effect's index in the vector its SOUNDEFFECT number.
  for (int i = 0; i < NROFSOUNDEFFECTS; ++i) effects.push_back(synthesise(SOUNDEFFECT(i)));
  std::vector<std::vector<uint8_t>> tunes;
  // Tunes are compiled in review mode too, although its output doesn't use them, so a faulty tune
  // stops the review as well.
  if (!readTunes(review ? argv[3] : argv[2], tunes)) return 1;
  if (!review) return writeFile(argv[1], soundFile(effects, tunes)) ? 0 : 1;

  const std::string folder = argv[2];
  for (int i = 0; i < NROFSOUNDEFFECTS; ++i)
    if (!writeFile(folder + "/" + soundeffectnames[i] + ".wav", wavFile(effects[i]))) return 1;
  // The font is needed only for the picture's labels; if it fails to load, the WAV files are
  // already written and stay.
  PIXELFONT font;
  std::string error;
  if (!loadPixelFont(argv[4], font, error)) {
    std::fprintf(stderr, "soundgen: %s\n", error.c_str());
    return 1;
  }
  if (!writePicture(folder + "/waveforms.png", effects, font)) return 1;
  std::printf("soundgen: %d effects as WAV files and waveforms.png in %s\n", int(NROFSOUNDEFFECTS), folder.c_str());
  return 0;
}
