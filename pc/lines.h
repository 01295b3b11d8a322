// The line-based texts a user writes for the port: the input script and the
// settings file. Both take a line the same way: `#` starts a comment, blanks
// around words do not count, names compare without regard to case, and a
// value that is refused is quoted back as it was written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pc::lines {

// `s` without the blanks (spaces, tabs, CR ...) at either end.
std::string_view trim(std::string_view s);

// Equal but for the case of ASCII letters.
bool same(std::string_view a, std::string_view b);

// Splits the first word off `s` (both trimmed).
std::string_view word(std::string_view& s);

// `s` in double quotes, for a message: a byte that cannot be shown (a
// control character, a broken UTF-8 sequence) as \xNN, a quote or a
// backslash after a backslash.
std::string quoted(std::string_view s);

// A whole number in decimal digits, at most `max`.
enum class Number : uint8_t { ok, bad, tooLarge };
Number parseNumber(std::string_view s, uint64_t max, uint64_t& value);

// Calls `take(lineno, line)` for every line of `text` that holds more than a
// comment, with the comment cut off and the blanks trimmed; lines count from
// 1. A byte order mark before the first line is none of it (some editors
// write one). Stops at the first line `take` refuses and returns false.
template <typename Take>
bool eachLine(std::string_view text, Take take) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  int lineno = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++lineno;
    if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    line = trim(line);
    if (!line.empty() && !take(lineno, line)) return false;
  }
  return true;
}

}  // namespace pc::lines
