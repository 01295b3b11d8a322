// The help window after the game, headless: leave the game, follow a link to
// a long page, scroll it down and up, go back with Left, leave with Escape.
// What each screen must show is worked out from the shipped "fusebrat.htc"
// as an independent reader sees it, so the help text may change freely.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "pc/cp437.h"
#include "tests/e2e/runner.h"
#include "tests/help/htcreader.h"

namespace {

using e2e::Picture;

constexpr int LEFT = 4, TOP = 2, RIGHT = 77, BOTTOM = 24;
constexpr int FIRSTROW = TOP + 1, ROWS = BOTTOM - TOP - 1;  // 21
constexpr int TEXTCOLUMN = LEFT + 2;

const Picture::Rgb BLACK{0, 0, 0}, BLUE{0, 0, 170}, CYAN{0, 170, 170}, WHITE{255, 255, 255},
    YELLOW{255, 255, 85}, LIGHTGREEN{85, 255, 85};

void utf8(std::string& out, uint16_t u) {
  if (u < 0x80) {
    out += char(u);
  } else if (u < 0x800) {
    out += char(0xC0 | u >> 6);
    out += char(0x80 | (u & 0x3F));
  } else {
    out += char(0xE0 | u >> 12);
    out += char(0x80 | ((u >> 6) & 0x3F));
    out += char(0x80 | (u & 0x3F));
  }
}

std::string fromCp437(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) utf8(out, pc::cp437unicode[c]);
  return out;
}

// The 25 rows of a text dump.
std::vector<std::string> rowsOf(const std::string& text) {
  std::vector<std::string> rows;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    rows.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return rows;
}

// Row `row` (1 to 25) of the window as the dump shows it, with `text` (code
// page 437) in the interior and `bar` in the right frame.
std::string windowRow(const std::string& text, const char* bar) {
  std::string interior = text;
  interior.resize(RIGHT - LEFT - 1, ' ');
  std::string row = "   \u2551" + fromCp437(interior) + bar;
  return row;
}

const char* barAt(int row) { return row == FIRSTROW ? "\u25B2" : row == BOTTOM - 1 ? "\u25BC" : "\u2592"; }

// The interior text of the page lines from `first` on, blanks where the page
// has no more lines.
std::vector<std::string> expectedRows(const htc::Page& page, size_t first) {
  std::vector<std::string> rows;
  for (int r = 0; r < ROWS; ++r) {
    size_t line = first + size_t(r);
    std::string text = " " + (line < page.lines.size() ? page.lines[line].shown : std::string());
    rows.push_back(windowRow(text, barAt(FIRSTROW + r)));
  }
  return rows;
}

int linksIn(const htc::Page& page, size_t first, size_t count) {
  int n = 0;
  for (size_t l = first; l < first + count && l < page.lines.size(); ++l) n += int(page.lines[l].links.size());
  return n;
}

// Pixels of the cell at (column, row), 1-based, in `colour`.
int inCell(const Picture& p, int column, int row, Picture::Rgb colour) {
  return p.count(colour, (column - 1) * 8, (row - 1) * 16, 8, 16);
}

// The cell shows `fg` on `bg`.
void expectCell(const Picture& p, int column, int row, Picture::Rgb fg, Picture::Rgb bg, const char* what) {
  EXPECT_GT(inCell(p, column, row, fg), 0) << what << " at " << column << "," << row;
  EXPECT_GT(inCell(p, column, row, bg), 40) << what << " at " << column << "," << row;
  EXPECT_EQ(inCell(p, column, row, fg) + inCell(p, column, row, bg), 128) << what << " at " << column << "," << row;
}

// The window's frame, title, status line and scroll bar in a dump.
void expectFrame(const std::vector<std::string>& rows, const std::string& title) {
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0], "");
  std::string top = "\u2550";
  top += fromCp437(title);
  for (int c = LEFT + 2 + int(title.size()); c < RIGHT; ++c) top += "\u2550";
  EXPECT_EQ(rows[TOP - 1], "   \u2554" + top + "\u2557");
  std::string status = " F1 Help  \u2191/\u2193 Move  \u2190/\u2192 Prev/Next  Enter Follow link  Escape Quit ";
  EXPECT_EQ(rows[BOTTOM - 1], "   \u255A\u2550" + status + "\u2550\u2550\u2550\u2550\u2550\u255D");
  EXPECT_EQ(rows[24], "");
}

class HelpAtTheExit : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(htc::loadFile(e2e::binDir() + "/fusebrat.htc", bytes));
    std::string error;
    ASSERT_TRUE(htc::read(bytes, file, error)) << error;
  }
  static htc::File file;
};
htc::File HelpAtTheExit::file;

TEST_F(HelpAtTheExit, FollowALinkScrollALongPageGoBackAndLeave) {
  const htc::Page& contents = file.pages[0];
  ASSERT_FALSE(contents.lines.empty());
  const std::string title = contents.lines[0].hastitle ? contents.lines[0].title : "";

  // A link on the first screen of the contents that leads to a page longer
  // than the window: the first such after the first link, so that Down has
  // a link to walk to, else the first link.
  int linknr = -1, nr = 0;
  size_t linkline = 0;
  const htc::Link* chosen = nullptr;
  for (size_t l = 0; l < contents.lines.size() && l < size_t(ROWS); ++l)
    for (const htc::Link& link : contents.lines[l].links) {
      int t = htc::findTopic(file, link.target);
      ASSERT_GE(t, 0);
      for (const htc::Page& p : file.pages)
        if (p.start == file.topics[size_t(t)].offset && p.lines.size() > size_t(ROWS) + 3 &&
            p.start != contents.start && (!chosen || linknr == 0)) {
          chosen = &link;
          linknr = nr;
          linkline = l;
        }
      ++nr;
    }
  ASSERT_NE(chosen, nullptr) << "no link on the contents' first screen leads to a page longer than the window";
  const htc::Page* target = nullptr;
  for (const htc::Page& p : file.pages)
    if (p.start == file.topics[size_t(htc::findTopic(file, chosen->target))].offset) target = &p;
  ASSERT_NE(target, nullptr);

  // Keys, five frames apart, and a picture after each phase.
  std::string script = "10 tap Enter\n40 tap Escape\n";
  uint64_t frame = 60;
  auto keys = [&](const char* key, int n) {
    for (int k = 0; k < n; ++k, frame += 5) script += std::to_string(frame) + " tap " + key + "\n";
    return frame;
  };
  const uint64_t atcontents = 55;
  const uint64_t atlink = keys("Down", linknr);
  const uint64_t atpage = keys("Enter", 1);
  const int onscreen = linksIn(*target, 0, ROWS);
  const int scroll = std::min<int>(int(target->lines.size()) - ROWS, 6);
  const uint64_t atscrolled = keys("Down", std::max(onscreen - 1, 0) + scroll);
  const int selectedthen = linksIn(*target, size_t(scroll), ROWS) - 1;
  const int ups = std::max(selectedthen, 0) + scroll;
  const uint64_t atmidway = keys("Up", ups - 1);
  const uint64_t attop = keys("Up", 3);
  const uint64_t atback = keys("Left", 1);
  const uint64_t atend = keys("Escape", 1);
  script += std::to_string(atend + 20) + " tap Escape\n";

  e2e::Run run;
  run.script = script;
  run.shotframes = {atcontents, atlink, atpage, atscrolled, atmidway, attop, atback, atend + 5};
  e2e::Result r = e2e::run(run);
  ASSERT_EQ(r.exitcode, 0) << r.describe() << script;

  // The contents: the frame, the first page's title, its first 21 lines.
  std::vector<std::string> rows = rowsOf(r.text(atcontents));
  ASSERT_NO_FATAL_FAILURE(expectFrame(rows, title));
  std::vector<std::string> want = expectedRows(contents, 0);
  for (int k = 0; k < ROWS; ++k) EXPECT_EQ(rows[size_t(FIRSTROW - 1 + k)], want[size_t(k)]) << "row " << FIRSTROW + k;

  // Its colours: a blue window with the title in yellow, the first link
  // selected in white on cyan, the others in yellow, highlighted words in
  // light green, the scroll bar blue on cyan; outside the window black.
  Picture p = r.picture(atcontents);
  ASSERT_TRUE(p.valid());
  EXPECT_EQ(p.width, 640);
  EXPECT_EQ(p.at(4, 4), BLACK);
  expectCell(p, LEFT, TOP, WHITE, BLUE, "frame corner");
  if (!title.empty()) expectCell(p, TEXTCOLUMN, TOP, YELLOW, BLUE, "title");
  expectCell(p, RIGHT, FIRSTROW, BLUE, CYAN, "scroll bar arrow");
  expectCell(p, RIGHT, FIRSTROW + 5, BLUE, CYAN, "scroll bar");
  expectCell(p, TEXTCOLUMN + 1, BOTTOM, LIGHTGREEN, BLUE, "status key F");
  expectCell(p, TEXTCOLUMN + 4, BOTTOM, WHITE, BLUE, "status word H");
  bool first = true, highlight = false;
  for (size_t l = 0; l < size_t(ROWS) && l < contents.lines.size(); ++l) {
    const htc::Line& line = contents.lines[l];
    for (const htc::Link& link : line.links) {
      expectCell(p, TEXTCOLUMN + link.column, FIRSTROW + int(l), first ? WHITE : YELLOW, first ? CYAN : BLUE,
                 first ? "selected link" : "link");
      first = false;
    }
    for (const htc::Span& s : line.highlighted)
      if (s.length > 0 && line.shown[size_t(s.column)] != ' ') {
        expectCell(p, TEXTCOLUMN + s.column, FIRSTROW + int(l), LIGHTGREEN, BLUE, "highlighted word");
        highlight = true;
      }
  }
  EXPECT_TRUE(highlight) << "the contents' first screen has no highlighted word";

  // Down walked to the chosen link.
  p = r.picture(atlink);
  expectCell(p, TEXTCOLUMN + chosen->column, FIRSTROW + int(linkline), WHITE, CYAN, "the chosen link");
  if (linknr > 0) {
    const size_t firstline = size_t(std::find_if(contents.lines.begin(), contents.lines.end(),
                                                 [](const htc::Line& l) { return !l.links.empty(); }) -
                                    contents.lines.begin());
    expectCell(p, TEXTCOLUMN + contents.lines[firstline].links[0].column, FIRSTROW + int(firstline), YELLOW, BLUE,
               "the first link, no longer selected");
  }

  // Enter: the long page from its first line; the first title stays.
  rows = rowsOf(r.text(atpage));
  ASSERT_NO_FATAL_FAILURE(expectFrame(rows, title));
  want = expectedRows(*target, 0);
  for (int k = 0; k < ROWS; ++k) EXPECT_EQ(rows[size_t(FIRSTROW - 1 + k)], want[size_t(k)]) << "row " << FIRSTROW + k;

  // Down through its links, then line by line.
  rows = rowsOf(r.text(atscrolled));
  want = expectedRows(*target, size_t(scroll));
  for (int k = 0; k < ROWS; ++k) EXPECT_EQ(rows[size_t(FIRSTROW - 1 + k)], want[size_t(k)]) << "row " << FIRSTROW + k;
  // Up, one key short of the page's first line: one line down still.
  rows = rowsOf(r.text(atmidway));
  want = expectedRows(*target, 1);
  for (int k = 0; k < ROWS; ++k) EXPECT_EQ(rows[size_t(FIRSTROW - 1 + k)], want[size_t(k)]) << "row " << FIRSTROW + k;
  // And at the first line Up goes no further.
  rows = rowsOf(r.text(attop));
  want = expectedRows(*target, 0);
  for (int k = 0; k < ROWS; ++k) EXPECT_EQ(rows[size_t(FIRSTROW - 1 + k)], want[size_t(k)]) << "row " << FIRSTROW + k;

  // Left: the contents again, the chosen link still selected.
  rows = rowsOf(r.text(atback));
  want = expectedRows(contents, 0);
  for (int k = 0; k < ROWS; ++k) EXPECT_EQ(rows[size_t(FIRSTROW - 1 + k)], want[size_t(k)]) << "row " << FIRSTROW + k;
  p = r.picture(atback);
  expectCell(p, TEXTCOLUMN + chosen->column, FIRSTROW + int(linkline), WHITE, CYAN, "the chosen link again");

  // Escape: the credits and the statistics, and the program ends at once.
  size_t credits = r.out.find("Fuse-Brat V0.0\n\nProgramming:");
  ASSERT_NE(credits, std::string::npos) << r.describe();
  EXPECT_NE(r.out.find("Number of IRQ-overruns: 0\n", credits), std::string::npos);
  EXPECT_FALSE(r.hasPicture(atend + 5)) << "the program did not end after the help";
}

// Without a help file the window gets no key: the credits follow at once.
TEST(HelpMissing, TheCreditsFollowAtOnce) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("nohelp-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  for (const char* sheet : {"tiles1.pcx", "tiles2.pcx", "anims.pcx", "toons.pcx"})
    fs::copy_file(fs::path(e2e::binDir()) / sheet, folder / sheet, fs::copy_options::overwrite_existing);
  e2e::Run run;
  run.script = "10 tap Enter\n40 tap Escape\n";
  run.env = {{"FUSEBRAT_DATA", folder.string()}};
  run.maxframes = 1000;
  e2e::Result r = e2e::run(run);
  fs::remove_all(folder);
  EXPECT_EQ(r.exitcode, 0) << r.describe();
  EXPECT_NE(r.out.find("Fuse-Brat V0.0\n\nProgramming:"), std::string::npos) << r.describe();
}

}  // namespace
