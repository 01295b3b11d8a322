// Loading "fusebrat.htc" and reading its topic index.
#include "game/help/helpfile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "pc/pc.h"

TOPIC helptopics[MAXHELPTOPICS];
int16_t nrofhelptopics = 0;
uint8_t* helpbuffer = nullptr;
uint32_t helpsize = 0;
const uint8_t* helpend = nullptr;

namespace {

// Files beyond this are refused as too big to hold (result 3); the format's
// offsets are 32 bits and the guard must fit behind the bytes.
constexpr uint32_t MAXHELPSIZE = 0x7FFFFFF0u;

uint32_t get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

char lowerAZ(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The buffer for `size` file bytes: at least up to the first page, then the guard.
bool allocateBuffer(uint32_t size) {
  HELP_freeBuffer();
  const uint32_t textsize = std::max(size, HTC_FIRSTPAGE);
  helpbuffer = new (std::nothrow) uint8_t[size_t(textsize) + sizeof HTC_GUARD];
  if (!helpbuffer) return false;
  std::memset(helpbuffer + size, 0, textsize - size);
  std::memcpy(helpbuffer + textsize, HTC_GUARD, sizeof HTC_GUARD);
  helpsize = size;
  helpend = helpbuffer + textsize;
  return true;
}

}  // namespace

void HELP_freeBuffer() {
  delete[] helpbuffer;
  helpbuffer = nullptr;
  helpend = nullptr;
  helpsize = 0;
}

int HELP_loadBytes(const uint8_t* data, uint32_t size) {
  if (size > MAXHELPSIZE || !allocateBuffer(size)) return 3;
  if (size > 0) std::memcpy(helpbuffer, data, size);
  HELP_readIndex(helpbuffer, helpsize);
  return 0;
}

int HELP_loadFile(const char* name) {
  std::FILE* file = pc::openData(name, "rb");
  if (!file) return 1;
  long size = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
  if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
    std::fclose(file);
    return 1;
  }
  if (uint64_t(size) > MAXHELPSIZE || !allocateBuffer(uint32_t(size))) {
    std::fclose(file);
    return 3;
  }
  // A file that cannot be read whole counts as one that cannot be opened:
  // half a help file would show pages cut off with an index that lies.
  const bool whole = std::fread(helpbuffer, 1, helpsize, file) == helpsize;
  std::fclose(file);
  if (!whole) {
    HELP_freeBuffer();
    return 1;
  }
  HELP_readIndex(helpbuffer, helpsize);
  return 0;
}

void HELP_readIndex(const uint8_t* buffer, uint32_t size) {
  nrofhelptopics = 0;
  // Without its six trailing bytes the file has no index: the first page
  // still shows, and its links lead nowhere.
  if (size < 6) return;
  const uint32_t indexoffset = get32(buffer + size - 6);
  int16_t count = int16_t(buffer[size - 2] | buffer[size - 1] << 8);
  const uint32_t end = size - 6;  // the records lie between the index offset and here
  // An index that begins beyond the file's last record byte holds nothing.
  if (count <= 0 || indexoffset > end) return;
  // More topics than the table holds: the first MAXHELPTOPICS count.
  count = std::min<int16_t>(count, MAXHELPTOPICS);

  uint32_t at = indexoffset;
  for (int16_t k = 0; k < count; ++k) {
    // A count beyond the records the file holds: the records that fit are read.
    if (end - at < 1) break;
    const uint32_t length = buffer[at];
    if (end - at - 1 < length + 1 + 4) break;
    const uint8_t* name = buffer + at + 1;
    const uint32_t offset = get32(name + length + 1);
    at += 1 + length + 1 + 4;

    // A broken record is left out, the following ones still count (its
    // length keeps the reading in step): a name longer than a TOPIC holds;
    // a name without its zero byte, so not the record its writer made; a
    // page beyond the end of the file.
    if (length > TOPICNAMESIZE - 1) continue;
    const void* zero = std::memchr(name, 0, length + 1);
    if (!zero) continue;
    if (offset >= size) continue;

    TOPIC& topic = helptopics[nrofhelptopics++];
    std::memset(topic.name, 0, sizeof topic.name);
    std::memcpy(topic.name, name, size_t(static_cast<const uint8_t*>(zero) - name));
    topic.offset = offset;
  }
}

int16_t HELP_findTopic(const char* name) {
  for (int16_t k = 0; k < nrofhelptopics; ++k) {
    const char* a = helptopics[k].name;
    const char* b = name;
    while (*a && lowerAZ(*a) == lowerAZ(*b)) ++a, ++b;
    if (*a == 0 && *b == 0) return k;
  }
  return -1;
}
