// Pictures of what the monitor shows: frame-NNNNNN.png through libpng, and in
// text mode frame-NNNNNN.txt with the 25 rows as UTF-8.
#include <png.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "pc/cp437.h"
#include "pc/machine.h"
#include "pc/picture.h"
#include "pc/vgafont.h"

namespace pc::shots {
namespace {

// Writes what a Monitor shows as an RGB PNG and, in text mode, also as UTF-8 text. prepare makes
// the folder and proves that a file can be created in it, so that a bad folder shows up before the
// first picture. take then draws into a memory buffer, hands it to writePng, and builds the text
// from the character cells. Both files get their name here, from `base` when one is given and else
// from the frame number, so a picture and its text differ only in the suffix.
std::string name(const std::string& folder, uint64_t frame, const char* base, const char* suffix) {
  // Room for the longest names: a 64-bit frame number has up to 20 digits, so `frame-`, the
  // digits, `.png` and the final zero take 31 bytes. A longer `base` is cut to 20 characters.
  char file[32];
  if (base) std::snprintf(file, sizeof file, "%.20s.%s", base, suffix);
  else std::snprintf(file, sizeof file, "frame-%06llu.%s", static_cast<unsigned long long>(frame), suffix);
  return (std::filesystem::path(folder) / file).string();
}

void utf8(std::string& out, uint16_t u) {
  // One, two or three bytes by size; 16 bits never need a fourth. For example 0xE9 becomes C3 A9,
  // and 0x2588 becomes E2 96 88.
  if (u < 0x80) {
    out += char(u);
  } else if (u < 0x800) {
    out += char(0xC0 | (u >> 6));
    out += char(0x80 | (u & 0x3F));
  } else {
    out += char(0xE0 | (u >> 12));
    out += char(0x80 | ((u >> 6) & 0x3F));
    out += char(0x80 | (u & 0x3F));
  }
}

bool writePng(const std::string& path, const std::vector<uint32_t>& argb, int width, int height,
              std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports an error in the calls below by jumping back to this setjmp, which then returns
  // nonzero, so this branch handles a failed set-up and a failed write alike.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    error = "cannot write " + path + ": libpng failed";
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(size_t(width) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The top byte is dropped, as the PNG has no alpha: 0xFF102030 is written as 10 20 30.
      const uint32_t p = argb[size_t(y) * width + x];
      row[x * 3] = png_byte(p >> 16);
      row[x * 3 + 1] = png_byte(p >> 8);
      row[x * 3 + 2] = png_byte(p);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may reach the disk only at the close, so a full disk can first show here.
  if (std::fclose(f) != 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

bool prepare(const std::string& folder, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec || !std::filesystem::is_directory(folder)) {
    error = "cannot make the picture folder " + folder + " (FUSEBRAT_SHOTS)" +
            (ec ? ": " + ec.message() : std::string());
    return false;
  }
  // A folder that is there but takes no files would fail every picture:
  // found out by writing one, which the permission bits alone do not tell
  // (root writes into a folder of mode 555; a read-only mount refuses all).
  std::string probe = (std::filesystem::path(folder) / ".fusebrat-XXXXXX").string();
  // mkstemp replaces the six X in place with a unique ending, so no existing file is touched and
  // `probe` then holds the name to unlink.
  const int fd = mkstemp(probe.data());
  if (fd < 0) {
    error = "cannot write into the picture folder " + folder + " (FUSEBRAT_SHOTS): " + std::strerror(errno);
    return false;
  }
  close(fd);
  unlink(probe.c_str());
  return true;
}

bool take(const std::string& folder, const Monitor& monitor, std::string& error, const char* base) {
  int width, height;
  pictureSize(monitor, &width, &height);
  // A monitor with nothing to draw counts as success and leaves no file.
  if (width <= 0 || height <= 0) return true;
  std::vector<uint32_t> argb(size_t(width) * height);
  drawPicture(monitor, vgafont, argb.data(), width);
  // The picture goes first: when it fails no text is tried, and when the text fails the picture
  // stays.
  if (!writePng(name(folder, monitor.frame, base, "png"), argb, width, height, error)) return false;
  if (monitor.kind != Monitor::Kind::text || !monitor.cells) {
    // No text of an earlier run's last screen stays beside a picture.
    std::error_code ignored;
    // A name from `base` can recur between runs, so an old text file could lie beside the new
    // picture; that there is none to remove is no error.
    if (base) std::filesystem::remove(name(folder, monitor.frame, base, "txt"), ignored);
    return true;
  }
  std::string text;
  for (int row = 0; row < TEXT_ROWS; ++row) {
    std::string line;
    for (int col = 0; col < TEXT_COLUMNS; ++col) {
      // A cell takes two bytes with the character first, so column 3 of row 0 is at offset 6.
      const uint8_t c = monitor.cells[(row * TEXT_COLUMNS + col) * 2];
      // Character 0 is written as a space, so cells of zeros at the end of a row are trimmed too;
      // an empty row still gives its newline.
      utf8(line, c == 0 ? 0x20 : cp437unicode[c]);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line;
    text += '\n';
  }
  const std::string path = name(folder, monitor.frame, base, "txt");
  std::FILE* f = std::fopen(path.c_str(), "wb");
  bool written = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // The file is closed even after a short write, and a failed close counts as a failed write.
  if (f && std::fclose(f) != 0) written = false;
  if (!written) error = "cannot write " + path + ": " + std::strerror(errno);
  return written;
}

}  // namespace pc::shots
