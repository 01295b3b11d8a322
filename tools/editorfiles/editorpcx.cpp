// Writes the editor's palette file: a PCX picture of the palette (16 x 16
// swatches of 8 x 8 pixels, colour i in row i / 16, column i % 16) followed by
// the 256-colour palette trailer that the editor loads.
//
//   editorpcx OUTPUT.pcx PALETTE.pal
//
// The palette source is described at its top; every problem is reported as
// "source:line: message" and nothing is written.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/pcx/pcxfile.h"

namespace {

// Palette text goes through readPalette line by line into a Palette, and main draws the swatch
// pixels and hands both to encodePcx. Errors don't stop the parse: fail prints the message and
// returns false, so one run reports the faults of many lines. The source must give all 256 indices
// exactly once, which the line numbers kept in Palette enforce. Only a complete palette reaches
// the encoder.
constexpr int SWATCH = 8;
constexpr int WIDTH = 16 * SWATCH;
constexpr int HEIGHT = 16 * SWATCH;

struct Colour {
  int r = 0, g = 0, b = 0;
};

struct Palette {
  Colour entries[256];
  // Zero can mean "not given" because readPalette counts lines from 1.
  int definedat[256] = {};  // source line, 0 while not given
};

bool fail(const std::string& where, int line, const std::string& message) {
  std::fprintf(stderr, "%s:%d: %s\n", where.c_str(), line, message.c_str());
  return false;
}

// A missing, non-numeric or out-of-range number ends the read early and leaves `out` partly
// filled, so callers must drop it on false.
bool readComponents(std::istringstream& in, int count, int* out) {
  for (int k = 0; k < count; k++) {
    if (!(in >> out[k]) || out[k] < 0 || out[k] > 255) return false;
  }
  return true;
}

// The first definition stays in force; a later one is reported and changes nothing.
bool define(Palette& pal, const std::string& where, int line, int index, Colour c) {
  if (pal.definedat[index])
    return fail(where, line, "index " + std::to_string(index) + " is already given on line " +
                                 std::to_string(pal.definedat[index]));
  pal.entries[index] = c;
  pal.definedat[index] = line;
  return true;
}

bool readPalette(const std::string& path, Palette& pal) {
  std::ifstream file(path);
  if (!file) return fail(path, 0, "cannot read the palette source");
  std::string text;
  bool ok = true;
  for (int line = 1; std::getline(file, text); line++) {
    // Cutting at '#' comes before any parsing, so a line holding only a comment counts as blank
    // yet still advances the line number.
    if (size_t hash = text.find('#'); hash != std::string::npos) text.erase(hash);
    std::istringstream in(text);
    std::string first;
    if (!(in >> first)) continue;
    int lo, hi;
    char dash;
    std::istringstream range(first);
    if (first.find('-') != std::string::npos) {
      if (!(range >> lo >> dash >> hi) || dash != '-' || lo < 0 || hi > 255 || lo > hi) {
        ok = fail(path, line, "bad range " + first);
        continue;
      }
      std::string kind;
      in >> kind;
      int n = hi - lo + 1;
      if (kind == "cube") {
        if (n != 216) {
          ok = fail(path, line, "a cube takes 216 entries, not " + std::to_string(n));
          continue;
        }
        // The last digit runs fastest in base 6: k = 100 gives digits 2, 4, 4 and so the colour
        // 102, 204, 204. define stands before `&& ok` so that it still runs after an earlier
        // failure.
        for (int k = 0; k < n; k++)
          ok = define(pal, path, line, lo + k, Colour{51 * (k / 36), 51 * (k / 6 % 6), 51 * (k % 6)}) && ok;
      } else if (kind == "ramp") {
        int c[6];
        if (!readComponents(in, 6, c) || n < 2) {
          ok = fail(path, line, "a ramp takes two colours of three components 0 to 255 and two entries or more");
          continue;
        }
        for (int k = 0; k < n; k++) {
          // Adding (n - 1) / 2 rounds to nearest: from 0 to 255 over n = 5 entries gives 0, 64,
          // 128, 191, 255. The n < 2 check above keeps the divisor from being zero.
          auto mix = [&](int a, int b) { return (a * (n - 1 - k) + b * k + (n - 1) / 2) / (n - 1); };
          ok = define(pal, path, line, lo + k, Colour{mix(c[0], c[3]), mix(c[1], c[4]), mix(c[2], c[5])}) && ok;
        }
      } else {
        ok = fail(path, line, "a range is followed by \"cube\" or \"ramp\", not \"" + kind + "\"");
        continue;
      }
    } else {
      int c[3];
      // Reaching eof proves that the whole word was a number; "12x" stops before the x and is
      // rejected.
      if (!(range >> lo) || !range.eof() || lo < 0 || lo > 255 || !readComponents(in, 3, c)) {
        ok = fail(path, line, "expected INDEX RED GREEN BLUE with an index 0 to 255 and components 0 to 255");
        continue;
      }
      ok = define(pal, path, line, lo, Colour{c[0], c[1], c[2]}) && ok;
    }
    std::string extra;
    if (in >> extra) ok = fail(path, line, "unexpected \"" + extra + "\" at the end of the line");
  }
  for (int i = 0; i < 256 && ok; i++)
    if (!pal.definedat[i]) ok = fail(path, 0, "index " + std::to_string(i) + " is not given");
  return ok;
}

// 8-bit single-plane PCX, run-length encoded line by line, at 72 dpi.
std::vector<uint8_t> encodePcx(const std::vector<uint8_t>& pixels, const Palette& pal) {
  uint8_t palette[768];
  for (int i = 0; i < 256; i++) {
    palette[3 * i] = uint8_t(pal.entries[i].r);
    palette[3 * i + 1] = uint8_t(pal.entries[i].g);
    palette[3 * i + 2] = uint8_t(pal.entries[i].b);
  }
  return pcxfile::encode(pixels.data(), WIDTH, HEIGHT, palette, 72, 72);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: editorpcx OUTPUT.pcx PALETTE.pal\n");
    return 2;
  }
  std::string output = argv[1];
  Palette pal;
  if (!readPalette(argv[2], pal)) {
    std::remove(output.c_str());
    return 1;
  }
  std::vector<uint8_t> pixels(size_t(WIDTH * HEIGHT));
  // Pixel x = 20, y = 9 lies in swatch row 1, column 2 and gets colour 18; the last swatch gets
  // 255, so a byte suffices.
  for (int y = 0; y < HEIGHT; y++)
    for (int x = 0; x < WIDTH; x++) pixels[size_t(y * WIDTH + x)] = uint8_t((y / SWATCH) * 16 + x / SWATCH);
  std::vector<uint8_t> file = encodePcx(pixels, pal);

  std::string temp = output + ".part";
  FILE* out = std::fopen(temp.c_str(), "wb");
  bool ok = out && std::fwrite(file.data(), 1, file.size(), out) == file.size();
  // fclose comes first in the expression, so the file is closed even after a short write, and an
  // error while flushing also counts as failure.
  if (out) ok = std::fclose(out) == 0 && ok;
  if (!ok || std::rename(temp.c_str(), output.c_str()) != 0) {
    std::remove(temp.c_str());
    std::fprintf(stderr, "editorpcx: cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}
