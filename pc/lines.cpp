#include "pc/lines.h"

#include <cctype>

namespace pc::lines {

namespace {
bool blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
}  // namespace

std::string_view trim(std::string_view s) {
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

bool same(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string_view word(std::string_view& s) {
  s = trim(s);
  size_t end = 0;
  while (end < s.size() && !blank(s[end])) ++end;
  const std::string_view w = s.substr(0, end);
  s = trim(s.substr(end));
  return w;
}

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

Number parseNumber(std::string_view s, uint64_t max, uint64_t& value) {
  if (s.empty()) return Number::bad;
  for (char c : s)
    if (c < '0' || c > '9') return Number::bad;
  value = 0;
  for (char c : s) {
    const uint64_t digit = uint64_t(c - '0');
    if (digit > max || value > (max - digit) / 10) return Number::tooLarge;
    value = value * 10 + digit;
  }
  return Number::ok;
}

}  // namespace pc::lines
