/*
 * Cuts lines of text into words, compares them, checks decimal numbers and quotes text for
 * messages. Trimming and word splitting return views into the caller's text, which must outlive
 * them; repeated calls of word walk a line until an empty view comes back. For quoting, printable
 * tells at each position how many bytes may be copied unchanged.
 */
#include "pc/lines.h"

#include <cctype>

namespace pc::lines {

namespace {
// The cast keeps bytes from 0x80 up from reaching isspace as negative values, which it does not
// accept.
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

namespace {
// The length of the UTF-8 sequence of a printable character at the start of
// `s`, or 0 (a control character, a C1 control, a broken sequence).
size_t printable(std::string_view s) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return lead >= 0x20 && lead != 0x7F ? 1 : 0;
  const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || s.size() < length || lead > 0xF4) return 0;
  uint32_t code = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = code << 6 | (byte(i) & 0x3F);
  }
  // The smallest code for each sequence length: C0 80 decodes to 0, below 0x80, and is refused as
  // overlong.
  constexpr uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return code >= 0xA0 ? length : 0;
}
}  // namespace

std::string quoted(std::string_view s) {
  // What cannot be shown (a NUL would even end the message) shows as \xNN.
  std::string out = "\"";
  while (!s.empty()) {
    const size_t n = printable(s);
    if (n == 0) {
      constexpr char hex[] = "0123456789abcdef";
      const unsigned char c = static_cast<unsigned char>(s[0]);
      out += {'\\', 'x', hex[c >> 4], hex[c & 15]};
      // Only one byte goes, so the rest is judged afresh: the C1 control C2 85 becomes \xc2\x85.
      s.remove_prefix(1);
      continue;
    }
    if (s[0] == '"' || s[0] == '\\') out += '\\';
    out.append(s.substr(0, n));
    s.remove_prefix(n);
  }
  return out + "\"";
}

Number parseNumber(std::string_view s, uint64_t max, uint64_t& value) {
  if (s.empty()) return Number::bad;
  for (char c : s)
    if (c < '0' || c > '9') return Number::bad;
  value = 0;
  for (char c : s) {
    const uint64_t digit = uint64_t(c - '0');
    // Tested before multiplying, so value cannot overflow; digit > max comes first because max -
    // digit would wrap. With max 255, after 25 a 6 is refused (25 > 24) and a 5 passes.
    if (digit > max || value > (max - digit) / 10) return Number::tooLarge;
    value = value * 10 + digit;
  }
  return Number::ok;
}

}  // namespace pc::lines
