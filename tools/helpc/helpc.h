// The help compiler: turns readable help sources into the viewer's "fusebrat.htc".
//
// Source markup, one page line per source line (UTF-8, shown in code page 437):
//
//   # comment              not part of the help
//   @topic NAME            starts a page; NAME is its index entry (1 to 99 characters)
//   @title TEXT            the page's title, before the page's first line
//   text                   a page line, at most 70 characters as shown
//   *words*                shown highlighted
//   {topic|words}          a link to topic, showing words; {topic} shows the topic name
//   \c                     the character c as it is (\*, \{, \}, \\, \# and \@ at a line start)
//
// Empty source lines are empty page lines; empty lines at the end of a page are dropped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace helpc {

// Bytes of the page text.
inline constexpr uint8_t HTC_ENDOFPAGE = 1;
inline constexpr uint8_t HTC_ENDOFLINE = 2;
inline constexpr uint8_t HTC_TITLE = 3;
inline constexpr uint8_t HTC_NOP = 4;
inline constexpr uint8_t HTC_HIGHLIGHT = 5;
inline constexpr uint8_t HTC_LINK = 6;
inline constexpr uint8_t HTC_LITERAL = 7;

// What the file and the viewer can hold.
inline constexpr int MAXNAMELENGTH = 99;    // a topic record keeps 100 bytes with the zero
inline constexpr int MAXTOPICS = 500;
inline constexpr int LINEWIDTH = 70;        // text columns of the help window
inline constexpr int SCREENLINES = 21;      // page lines the window shows at once
inline constexpr int MAXSCREENLINKS = 100;  // links the viewer tracks on one screen

// The four bytes in front of the first page; the viewer skips them.
inline constexpr uint8_t HTC_HEADER[4] = {'H', 'T', 'C', 0x1A};

struct Source {
  std::string name;  // used in messages
  std::string text;
};

struct Result {
  std::vector<uint8_t> file;        // the compiled help file, empty when there are errors
  std::vector<std::string> errors;  // "name:line: message"
  std::vector<std::string> warnings;
  bool ok() const { return errors.empty(); }
};

// Compiles the sources, in order, into one help file; the first topic is the first page.
Result compile(const std::vector<Source>& sources);

}  // namespace helpc
