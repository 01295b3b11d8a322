/*
 * Reads a sound file into memory and points the effects' and tunes' clips into it, refusing the
 * whole file at the first mismatch. SOUND_loadFile gathers the bytes and SOUND_readFile checks all
 * entries before it fills any clip. The clips own nothing: they hold only while file.bytes is left
 * alone, and a copied SOUNDFILE would still point into the first one's bytes.
 */
#include "game/sound/soundfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pc/pc.h"

namespace {

uint32_t get16(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8); }
uint32_t get32(const uint8_t* p) { return get16(p) | get16(p + 2) << 16; }

// A file of a few hundred kilobytes; anything past this is no sound file.
constexpr size_t MAXSIZE = 16u << 20;

}  // namespace

bool SOUND_readFile(std::vector<uint8_t> bytes, SOUNDFILE& file, std::string& error) {
  // Emptied first, so a refused file leaves null clips.
  file = SOUNDFILE{};
  const size_t entries = size_t(NROFSOUNDEFFECTS) + NROFSOUNDTUNES;
  const size_t table = SOUNDFILE_HEADER + SOUNDFILE_ENTRY * entries;
  if (bytes.size() < table || std::memcmp(bytes.data(), SOUNDFILE_MAGIC, 8) != 0) {
    error = "not a sound file";
    return false;
  }
  const uint8_t* h = bytes.data();
  if (get16(h + 8) != SOUND_RATE || get16(h + 10) != NROFSOUNDEFFECTS || get16(h + 12) != NROFSOUNDTUNES) {
    error = "made for another version of the game (rate or counts differ)";
    return false;
  }
  for (size_t i = 0; i < entries; ++i) {
    const uint8_t* e = h + SOUNDFILE_HEADER + SOUNDFILE_ENTRY * i;
    const char* want = i < NROFSOUNDEFFECTS ? soundeffectnames[i] : soundtunenames[i - NROFSOUNDEFFECTS];
    // One byte longer than the field, so a name filling all 16 still ends in a zero.
    char name[SOUNDFILE_NAME + 1] = {};
    std::memcpy(name, e, SOUNDFILE_NAME);
    if (std::strcmp(name, want) != 0) {
      error = "entry " + std::to_string(i) + " is not \"" + want + "\"";
      return false;
    }
    // In 64 bits the sum below cannot wrap: 0xFFFFFFF0 + 0x20 stays past the end instead of
    // becoming 0x10.
    const uint64_t offset = get32(e + SOUNDFILE_NAME), length = get32(e + SOUNDFILE_NAME + 4);
    // An empty looping clip would keep SOUND_mixBlock going round for ever, and SOUND_musicTick
    // steps through a tune three bytes at a time.
    if (offset < table || offset + length > bytes.size() || length == 0 ||
        (i >= NROFSOUNDEFFECTS && length % 3 != 0)) {
      error = std::string("\"") + want + "\" lies outside the file";
      return false;
    }
  }
  file.bytes = std::move(bytes);
  for (size_t i = 0; i < entries; ++i) {
    const uint8_t* e = file.bytes.data() + SOUNDFILE_HEADER + SOUNDFILE_ENTRY * i;
    SOUNDCLIP& clip = i < NROFSOUNDEFFECTS ? file.effects[i] : file.tunes[i - NROFSOUNDEFFECTS];
    clip.data = file.bytes.data() + get32(e + SOUNDFILE_NAME);
    clip.length = get32(e + SOUNDFILE_NAME + 4);
  }
  return true;
}

bool SOUND_loadFile(const char* name, SOUNDFILE& file, std::string& error) {
  std::FILE* f = pc::openData(name, "rb");
  if (!f) {
    error = std::strerror(errno);
    return false;
  }
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
    bytes.insert(bytes.end(), chunk, chunk + n);
    if (bytes.size() > MAXSIZE) break;
  }
  // fread returns 0 at the end and on an error alike; ferror tells them apart, and must be asked
  // before fclose.
  const bool bad = std::ferror(f);
  std::fclose(f);
  if (bad) {
    error = "cannot be read";
    return false;
  }
  if (bytes.size() > MAXSIZE) {
    error = "larger than 16 MB";
    return false;
  }
  return SOUND_readFile(std::move(bytes), file, error);
}
