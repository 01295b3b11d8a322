// Any bytes as a map file, and as a map record. A map the reader takes must keep every rule the
// game relies on, write back to a file that reads as the same record, and a
// refused one must leave the record untouched and name a line.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "game/maps/map.h"

namespace {
// Random bytes seldom make a map: an input whose first byte is odd replaces
// one line of the classic file (the second byte picks it) with the rest, so
// that the runs reach the rules of whole maps too.
std::string spliced(const uint8_t* data, size_t size) {
  const std::string classic = MAP_write(MAP_builtin());
  const std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
  size_t start = 0;
  for (int k = data[1] % 27; k > 0 && start < classic.size(); --k) start = classic.find('\n', start) + 1;
  const size_t end = start < classic.size() ? classic.find('\n', start) : classic.size();
  return classic.substr(0, start) + rest + classic.substr(end);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Any bytes as a record (one that came over a network, say): the rules and
  // the writer take it; what the rules let through writes a file that reads
  // back as the same record.
  if (size >= 1 + sizeof(MAPDATA) && (data[0] & 2)) {
    MAPDATA any;
    std::memcpy(&any, data + 1, sizeof any);
    const bool playable = MAP_check(any).empty();
    const std::string text = MAP_write(any);
    MAPDATA back{};
    std::string why;
    const bool read = MAP_parse(text.data(), text.size(), "record.map", back, why);
    if (playable && (!read || std::memcmp(&any, &back, sizeof any) != 0)) __builtin_trap();
  }
  const std::string input = size >= 2 && (data[0] & 1) ? spliced(data, size)
                                                         : std::string(reinterpret_cast<const char*>(data), size);
  MAPDATA map = MAP_builtin();
  std::string error;
  if (!MAP_parse(input.data(), input.size(), "fuzz.map", map, error)) {
    if (std::memcmp(&map, &MAP_builtin(), sizeof map) != 0) __builtin_trap();
    if (error.rfind("fuzz.map, line ", 0) != 0) __builtin_trap();
    return 0;
  }
  if (!MAP_check(map).empty()) __builtin_trap();
  const std::string text = MAP_write(map);
  MAPDATA again{};
  if (!MAP_parse(text.data(), text.size(), "again.map", again, error)) __builtin_trap();
  if (std::memcmp(&map, &again, sizeof map) != 0) __builtin_trap();
  if (MAP_write(again) != text) __builtin_trap();
  return 0;
}
