// The help viewer on small built help files: the index, line drawing, the
// selection and scrolling, the history, and damaged files. The viewer draws
// straight into the headless machine's text screen, which the tests read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/help/helpfile.h"
#include "game/help/helpscreen.h"
#include "game/help/helpviewer.h"
#include "pc/backend.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/script.h"
#include "tests/help/helpfixture.h"

namespace {

using namespace helpfix;

constexpr int LEFT = 4, TOP = 2, RIGHT = 77, BOTTOM = 24;
constexpr int FIRSTROW = TOP + 1, LASTROW = BOTTOM - 1, TEXTCOLUMN = LEFT + 2;
constexpr int ROWS = LASTROW - FIRSTROW + 1;  // 21

uint8_t charAt(int column, int row) { return pc::textMemory()[((row - 1) * 80 + column - 1) * 2]; }
uint8_t attrAt(int column, int row) { return pc::textMemory()[((row - 1) * 80 + column - 1) * 2 + 1]; }

// The text of a window row from the text column on, blanks and character 0
// as spaces, trailing ones dropped.
std::string rowText(int row) {
  std::string s;
  for (int c = TEXTCOLUMN; c < RIGHT; ++c) {
    uint8_t ch = charAt(c, row);
    s += ch == 0 ? ' ' : char(ch);
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Every interior row's text.
std::vector<std::string> interior() {
  std::vector<std::string> rows;
  for (int r = FIRSTROW; r <= LASTROW; ++r) rows.push_back(rowText(r));
  return rows;
}

std::vector<uint8_t> screen() { return std::vector<uint8_t>(pc::textMemory(), pc::textMemory() + 4000); }

// Loads the bytes, opens the window and shows the first page, as HELP_view
// does after loading.
void open(const Bytes& file) {
  helptitleshown = 0;
  ASSERT_EQ(HELP_loadBytes(reinterpret_cast<const uint8_t*>(file.data()), uint32_t(file.size())), 0);
  HELP_openWindow(LEFT, TOP, RIGHT, BOTTOM);
  HELP_start();
}

void down() { ASSERT_TRUE(HELP_handleKey(0, 0x50)); }
void up() { ASSERT_TRUE(HELP_handleKey(0, 0x48)); }
void enter() { ASSERT_TRUE(HELP_handleKey(13, 0)); }
void back() { ASSERT_TRUE(HELP_handleKey(0, 0x4B)); }

// The frame, the status line and the scroll bar as HELP_openWindow left them.
void expectFrameIntact() {
  EXPECT_EQ(charAt(LEFT, TOP), 0xC9);
  EXPECT_EQ(charAt(RIGHT, TOP), 0xBB);
  EXPECT_EQ(charAt(LEFT, BOTTOM), 0xC8);
  EXPECT_EQ(charAt(RIGHT, BOTTOM), 0xBC);
  for (int r = TOP + 1; r < BOTTOM; ++r) {
    EXPECT_EQ(charAt(LEFT, r), 0xBA) << "row " << r;
    EXPECT_EQ(attrAt(LEFT, r), 0x1F) << "row " << r;
    EXPECT_EQ(charAt(RIGHT, r), r == TOP + 1 ? 0x1E : r == BOTTOM - 1 ? 0x1F : 0xB1) << "row " << r;
    EXPECT_EQ(attrAt(RIGHT, r), 0x31) << "row " << r;
  }
  for (int c = LEFT + 1; c < RIGHT; ++c) EXPECT_NE(charAt(c, BOTTOM), 0) << "column " << c;
  for (int c = 1; c <= 80; ++c) {
    EXPECT_EQ(charAt(c, 1), 0x20) << "row 1 is outside the window";
    EXPECT_EQ(charAt(c, 25), 0x20) << "row 25 is outside the window";
  }
}

class Viewer : public ::testing::Test {
 protected:
  void TearDown() override { HELP_freeBuffer(); }
};

// ---- The window -----------------------------------------------------------------------

TEST_F(Viewer, WindowFrameStatusLineAndScrollBar) {
  ASSERT_NO_FATAL_FAILURE(open(build({{"x"}}, {"a"}).file));
  EXPECT_EQ(pc::videoMode(), 3);
  expectFrameIntact();
  // No title on the page: the top frame is all double line.
  for (int c = LEFT + 1; c < RIGHT; ++c) EXPECT_EQ(charAt(c, TOP), 0xCD) << c;
  // The status line: 66 characters from column 6, the codes not shown.
  std::string status;
  for (int c = LEFT + 2; c < LEFT + 2 + 66; ++c) status += char(charAt(c, BOTTOM));
  EXPECT_EQ(status, " F1 Help  \x18/\x19 Move  \x1b/\x1a Prev/Next  Enter Follow link  Escape Quit ");
  EXPECT_EQ(charAt(LEFT + 2 + 66, BOTTOM), 0xCD);
  // ~2 keys in light green, ~3 words and the slashes in white.
  EXPECT_EQ(attrAt(LEFT + 3, BOTTOM), 0x1A);       // F
  EXPECT_EQ(attrAt(LEFT + 6, BOTTOM), 0x1F);       // Help
  EXPECT_EQ(attrAt(LEFT + 2 + 10, BOTTOM), 0x1A);  // the up arrow
  EXPECT_EQ(attrAt(LEFT + 2 + 11, BOTTOM), 0x1F);  // its slash
  EXPECT_EQ(attrAt(LEFT + 2 + 12, BOTTOM), 0x1A);  // the down arrow
  // Corners and frame in 15 on 1; the blank column at the right of the
  // text area keeps the box's blank.
  EXPECT_EQ(attrAt(LEFT, TOP), 0x1F);
  EXPECT_EQ(charAt(RIGHT - 1, FIRSTROW), 0x20);
  EXPECT_EQ(attrAt(RIGHT - 1, FIRSTROW), 0x1F);
}

TEST_F(Viewer, OpenWindowHidesTheCursorAndShowCursorBringsItBack) {
  ASSERT_NO_FATAL_FAILURE(open(build({{"x"}}, {"a"}).file));
  pc::REGS r;
  r.eax = 0x0300;
  pc::int386(0x10, r);
  EXPECT_TRUE((r.ecx >> 8) & 0x20) << "cursor shape " << std::hex << r.ecx;
  HELP_showCursor();
  r.eax = 0x0300;
  pc::int386(0x10, r);
  EXPECT_EQ(r.ecx & 0xFFFF, 0x0C0Du);
}

// ---- The index -------------------------------------------------------------------------

TEST_F(Viewer, IndexNamesIgnoreTheCaseOfAToZAndTheFirstWins) {
  Built b = build({{"first"}, {"second"}, {"third"}, {"fourth"}}, {"Alpha", "ALPHA", "beta\x8E", "beta\x84"});
  ASSERT_EQ(HELP_loadBytes(reinterpret_cast<const uint8_t*>(b.file.data()), uint32_t(b.file.size())), 0);
  ASSERT_EQ(nrofhelptopics, 4);
  EXPECT_STREQ(helptopics[1].name, "ALPHA");
  EXPECT_EQ(helptopics[2].offset, b.pagestart[2]);
  EXPECT_EQ(HELP_findTopic("aLpHa"), 0);
  EXPECT_EQ(HELP_findTopic("ALPHA"), 0);
  EXPECT_EQ(HELP_findTopic("alph"), -1);
  EXPECT_EQ(HELP_findTopic("alphaa"), -1);
  EXPECT_EQ(HELP_findTopic(""), -1);
  // Only A to Z fold: the code page's own upper and lower case stay apart.
  EXPECT_EQ(HELP_findTopic("BETA\x84"), 3);
  EXPECT_EQ(HELP_findTopic("Beta\x8E"), 2);
}

TEST_F(Viewer, NoTopicsLeaveEveryLinkUnresolvedAndEnterDoesNothing) {
  Built b = build({{linkTo("a", "go") + " there"}, {"other"}}, {});
  ASSERT_NO_FATAL_FAILURE(open(b.file));
  EXPECT_EQ(nrofhelptopics, 0);
  ASSERT_EQ(nroflinks, 1);
  EXPECT_EQ(helplinks[0].topic, -1);
  EXPECT_EQ(selectedlink, 0);
  std::vector<uint8_t> before = screen();
  enter();
  EXPECT_EQ(historynr, 0);
  EXPECT_EQ(screen(), before);
}

// What a damaged index gives: the topics that can be read whole and point
// into the file; nothing read outside it.
TEST_F(Viewer, DamagedIndexKeepsTheSoundTopics) {
  Built good = build({{"p0"}, {"p1"}, {"p2"}}, {"zero", "one", "two"});
  const uint32_t idx = good.indexoffset;
  auto withTrailer = [&](uint32_t offset, int count) {
    Bytes f = good.file.substr(0, good.file.size() - 6);
    put32(f, offset);
    put16(f, count);
    return f;
  };
  auto record = [](const Bytes& name, uint8_t length, uint32_t offset) {
    Bytes r;
    r += char(length);
    r += name;
    put32(r, offset);
    return r;
  };
  auto withRecords = [&](const std::vector<Bytes>& records) {
    Bytes f = good.file.substr(0, idx);
    for (const Bytes& r : records) f += r;
    put32(f, idx);
    put16(f, int(records.size()));
    return f;
  };
  Bytes many = good.file.substr(0, idx);
  for (int k = 0; k < 501; ++k) many += record(zstr("t" + std::to_string(k)), uint8_t(1 + std::to_string(k).size()), 4);
  put32(many, idx);
  put16(many, 501);
  const Bytes longname(120, 'n');

  struct Case {
    const char* what;
    Bytes file;
    std::vector<std::string> names;
  } cases[] = {
      {"sound", good.file, {"zero", "one", "two"}},
      {"index offset at the trailer", withTrailer(uint32_t(good.file.size() - 6), 3), {}},
      {"index offset beyond the file", withTrailer(uint32_t(good.file.size()), 3), {}},
      {"index offset far beyond", withTrailer(0xFFFFFFF0u, 3), {}},
      {"topic count beyond the records", withTrailer(idx, 9), {"zero", "one", "two"}},
      {"topic count 32767", withTrailer(idx, 32767), {"zero", "one", "two"}},
      {"negative topic count", withTrailer(idx, -2), {}},
      {"more than 500 topics", many, {}},
      {"name without its zero",
       withRecords({record("ab", 1, good.pagestart[0]), record(zstr("one"), 3, good.pagestart[1])}),
       {"one"}},
      {"name longer than a record holds",
       withRecords({record(zstr(longname), 120, good.pagestart[0]), record(zstr("one"), 3, good.pagestart[1])}),
       {"one"}},
      {"name with an early zero",
       withRecords({record(Bytes("ab\0cd\0", 6), 5, good.pagestart[0])}),
       {"ab"}},
      {"page offset past the end",
       withRecords({record(zstr("zero"), 4, 100000), record(zstr("one"), 3, good.pagestart[1])}),
       {"one"}},
      {"record cut by the trailer", withRecords({record(zstr("zero"), 200, good.pagestart[0])}), {}},
      {"file of five bytes", Bytes("HTC\x1a\x02", 5), {}},
      {"empty file", Bytes(), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(HELP_loadBytes(reinterpret_cast<const uint8_t*>(c.file.data()), uint32_t(c.file.size())), 0);
    if (std::string(c.what) == "more than 500 topics") {
      EXPECT_EQ(nrofhelptopics, 500);
      EXPECT_STREQ(helptopics[499].name, "t499");
    } else {
      ASSERT_EQ(nrofhelptopics, int(c.names.size()));
      for (size_t k = 0; k < c.names.size(); ++k) EXPECT_EQ(std::string(helptopics[k].name), c.names[k]);
    }
    for (int k = 0; k < nrofhelptopics; ++k) EXPECT_LT(helptopics[k].offset, c.file.size());
    // The viewer runs on it all the same.
    HELP_openWindow(LEFT, TOP, RIGHT, BOTTOM);
    HELP_start();
    for (int k = 0; k < 25; ++k) down();
    enter();
    for (int k = 0; k < 25; ++k) up();
    back();
    expectFrameIntact();
  }
}

// ---- Drawing lines ---------------------------------------------------------------------

TEST_F(Viewer, LinesShowTheirTextHighlightsLinksAndLiterals) {
  Page page = {
      "plain " + highlight("bright") + " and " + linkTo("b", "a link") + "!",
      "",
      "a" + literal('\x02') + "b" + literal('\x01') + literal('\x07') + "c",
      "x" + highlight("") + linkTo("", "") + title("") + "y" + Bytes("\x04\x08\x1f\x01\x00z", 6),
      "",
  };
  Built b = build({page, {"B page"}}, {"a", "b"});
  ASSERT_NO_FATAL_FAILURE(open(b.file));
  EXPECT_EQ(rowText(FIRSTROW), "plain bright and a link!");
  for (int c = 0; c < 6; ++c) EXPECT_EQ(attrAt(TEXTCOLUMN + c, FIRSTROW), 0x1F);
  for (int c = 6; c < 12; ++c) EXPECT_EQ(attrAt(TEXTCOLUMN + c, FIRSTROW), 0x1A);
  EXPECT_EQ(attrAt(TEXTCOLUMN + 12, FIRSTROW), 0x1F);
  // The only link is selected: white on cyan.
  for (int c = 17; c < 23; ++c) EXPECT_EQ(attrAt(TEXTCOLUMN + c, FIRSTROW), 0x3F);
  EXPECT_EQ(attrAt(TEXTCOLUMN + 23, FIRSTROW), 0x1F);
  ASSERT_EQ(nroflinks, 2);
  EXPECT_STREQ(helplinks[0].text, "a link");
  EXPECT_EQ(helplinks[0].column, TEXTCOLUMN + 17);
  EXPECT_EQ(helplinks[0].row, FIRSTROW);
  EXPECT_EQ(helplinks[0].topic, 1);
  // An empty line: the cleared area, character 0 in 7 on 1.
  EXPECT_EQ(charAt(TEXTCOLUMN, FIRSTROW + 1), 0);
  EXPECT_EQ(attrAt(TEXTCOLUMN, FIRSTROW + 1), 0x17);
  // Literals show the symbols 2, 1 and 7 and do not end the line.
  EXPECT_EQ(rowText(FIRSTROW + 2), "a\x02" "b\x01\x07" "c");
  // Empty strings after their control bytes take no column; the empty
  // link is recorded all the same, its empty name found nowhere; other
  // bytes below 0x20 are skipped.
  EXPECT_EQ(rowText(FIRSTROW + 3), "xyz");
  EXPECT_STREQ(helplinks[1].text, "");
  EXPECT_EQ(helplinks[1].column, TEXTCOLUMN + 1);
  EXPECT_EQ(helplinks[1].topic, -1);
  // The page's trailing empty line, then blank rows to the window's bottom.
  for (int r = FIRSTROW + 4; r <= LASTROW; ++r) {
    EXPECT_EQ(charAt(TEXTCOLUMN, r), 0) << r;
    EXPECT_EQ(attrAt(TEXTCOLUMN, r), 0x17) << r;
  }
  // The empty title was the first met: the top frame shows nothing of it.
  EXPECT_EQ(helptitleshown, 1);
  EXPECT_EQ(charAt(TEXTCOLUMN, TOP), 0xCD);
}

TEST_F(Viewer, DrawLineReturnsThePlaceAfterItsEndByte) {
  Built b = build({{"ab" + literal('\x02') + "c", "next"}}, {"a"});
  ASSERT_NO_FATAL_FAILURE(open(b.file));
  const uint8_t* first = helpbuffer + 4;
  const uint8_t* after = HELP_drawLine(first, FIRSTROW, HELP_APPEND);
  EXPECT_EQ(after - helpbuffer, 4 + 6);
  EXPECT_EQ(HELP_skipLines(first, 1), after);
  EXPECT_EQ(*HELP_skipLines(first, 5), 1) << "past the page's end the end byte";
  EXPECT_EQ(HELP_previousLine(after + 5), after);
}

TEST_F(Viewer, OnlyTheFirstTitleIsDrawn) {
  Built b = build({{title("First page") + "one " + linkTo("b", "to b")}, {title("Second") + "two"}}, {"a", "b"});
  ASSERT_NO_FATAL_FAILURE(open(b.file));
  std::string top;
  for (int c = TEXTCOLUMN; c < TEXTCOLUMN + 10; ++c) top += char(charAt(c, TOP));
  EXPECT_EQ(top, "First page");
  EXPECT_EQ(attrAt(TEXTCOLUMN, TOP), 0x1E);
  EXPECT_EQ(charAt(TEXTCOLUMN + 10, TOP), 0xCD);
  // The title takes no column of its line.
  EXPECT_EQ(rowText(FIRSTROW), "one to b");
  enter();
  EXPECT_EQ(rowText(FIRSTROW), "two");
  std::string after;
  for (int c = TEXTCOLUMN; c < TEXTCOLUMN + 10; ++c) after += char(charAt(c, TOP));
  EXPECT_EQ(after, "First page");
}

// ---- Selection and scrolling -----------------------------------------------------------

// A page of 30 lines: a link on line 0, two on line 2, one on line 23.
Built linkPage() {
  Page p = plainLines(30);
  p[0] = linkTo("b", "A");
  p[2] = linkTo("b", "B") + " " + linkTo("b", "C");
  p[23] = linkTo("b", "D");
  return build({p, {"other"}}, {"a", "b"});
}

// What line i of linkPage shows.
std::string shownLine(int i) {
  return i == 0 ? "A" : i == 2 ? "B C" : i == 23 ? "D" : "line " + std::to_string(i);
}

std::string selectedText() { return selectedlink >= 0 && selectedlink < nroflinks ? helplinks[selectedlink].text : "-"; }

TEST_F(Viewer, DownAndUpWalkTheLinksThenScroll) {
  Built b = linkPage();
  ASSERT_NO_FATAL_FAILURE(open(b.file));
  const uint8_t* line0 = helpbuffer + b.pagestart[0];
  ASSERT_EQ(nroflinks, 3);
  EXPECT_EQ(selectedText(), "A");
  EXPECT_EQ(attrAt(TEXTCOLUMN, FIRSTROW), 0x3F);

  struct Step {
    bool isdown;
    int topline;         // page line in the top row
    const char* selected;
    int links;           // on the screen
  } steps[] = {
      {true, 0, "B", 3},  {true, 0, "C", 3},    // through the links first
      {true, 1, "C", 2},                         // A scrolled off the top
      {true, 2, "C", 2},  {true, 3, "D", 1},    // B and C off, D came in at the bottom: selected
      {true, 4, "D", 1},  {true, 5, "D", 1},  {true, 6, "D", 1},  {true, 7, "D", 1},
      {true, 8, "D", 1},  {true, 9, "D", 1},  {true, 9, "D", 1},  // the page's end: no more
      {false, 8, "D", 1}, {false, 7, "D", 1}, {false, 6, "D", 1}, {false, 5, "D", 1},
      {false, 4, "D", 1}, {false, 3, "D", 1},
      {false, 2, "B", 2},                        // D off the bottom; line 2's links came in: the first selected
      {false, 1, "B", 2},  {false, 0, "A", 3},
      {false, 0, "A", 3},                        // the page's first line at the top: nothing
      {true, 0, "B", 3},   {false, 0, "A", 3},
  };
  int n = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE("step " + std::to_string(++n));
    s.isdown ? down() : up();
    EXPECT_EQ(HELP_skipLines(line0, s.topline), helptopline);
    EXPECT_EQ(selectedText(), s.selected);
    EXPECT_EQ(nroflinks, s.links);
    EXPECT_EQ(rowText(FIRSTROW), shownLine(s.topline));
    EXPECT_EQ(rowText(LASTROW), shownLine(s.topline + ROWS - 1));
    // The selected link is the one cell run in 15 on 3; the others in 14 on 1.
    for (int k = 0; k < nroflinks; ++k) {
      const LINK& l = helplinks[k];
      EXPECT_EQ(attrAt(l.column, l.row), k == selectedlink ? 0x3F : 0x1E) << l.text;
      EXPECT_EQ(charAt(l.column, l.row), uint8_t(l.text[0]));
      EXPECT_GT(l.row, TOP);
      EXPECT_LT(l.row, BOTTOM);
    }
    expectFrameIntact();
  }
}

// Scrolled a line at a time, each screen shows what showing the page from
// that line shows; the walk never reaches the lines of the neighbouring
// pages, whose text starts with "next".
TEST_F(Viewer, ScrollingShowsThePageFromTheTopLineAndStaysOnThePage) {
  Page before = plainLines(3, "next before ");
  Page page = plainLines(27, "mid ");
  page[1] = "";
  page[2] = "";
  page[5] = "two" + literal('\x02') + "in one";
  page[7] = "";
  page[25] = "";
  Page after = plainLines(3, "next after ");
  Built b = build({before, page, after}, {"before", "page", "after"});
  ASSERT_NO_FATAL_FAILURE(open(b.file));
  HELP_showPage(helpbuffer + b.pagestart[1], -1);
  helptopline = currentpage;

  std::vector<std::pair<const uint8_t*, std::vector<std::string>>> seen;
  auto record = [&] { seen.emplace_back(helptopline, interior()); };
  record();
  for (int k = 0; k < 10; ++k) {
    down();
    record();
  }
  for (int k = 0; k < 10; ++k) {
    up();
    record();
  }
  EXPECT_EQ(seen[6].first, HELP_skipLines(helpbuffer + b.pagestart[1], 6)) << "27 lines scroll 6 times";
  EXPECT_EQ(seen[10].first, seen[6].first);
  EXPECT_EQ(seen.back().first, helpbuffer + b.pagestart[1]);
  for (const auto& [top, rows] : seen) {
    for (const std::string& r : rows) EXPECT_EQ(r.find("next"), std::string::npos) << r;
    HELP_showPage(top, -1);
    EXPECT_EQ(interior(), rows) << "top line at " << top - helpbuffer;
  }
  // The last page ends at its end byte, not at the index behind it.
  HELP_showPage(helpbuffer + b.pagestart[2], -1);
  helptopline = currentpage;
  down();
  up();
  EXPECT_EQ(helptopline, helpbuffer + b.pagestart[2]);
  EXPECT_EQ(rowText(FIRSTROW), "next after 0");
  EXPECT_EQ(rowText(FIRSTROW + 3), "");
}

TEST_F(Viewer, WithoutLinksDownScrollsAtOnceAndAPageThatFitsDoesNotScroll) {
  Built b = build({plainLines(22), plainLines(21, "short ")}, {"long", "short"});
  ASSERT_NO_FATAL_FAILURE(open(b.file));
  EXPECT_EQ(nroflinks, 0);
  EXPECT_EQ(selectedlink, -1);
  EXPECT_EQ(rowText(LASTROW), "line 20");
  down();
  EXPECT_EQ(rowText(FIRSTROW), "line 1");
  EXPECT_EQ(rowText(LASTROW), "line 21");
  down();
  EXPECT_EQ(rowText(FIRSTROW), "line 1");
  HELP_showPage(helpbuffer + b.pagestart[1], -1);
  helptopline = currentpage;
  std::vector<uint8_t> shown = screen();
  down();
  up();
  EXPECT_EQ(screen(), shown);
}

// ---- Following links and going back --------------------------------------------------------

TEST_F(Viewer, LeftRestoresTheScrollPositionAndTheSelectedLink) {
  Page a = plainLines(30, "a ");
  a[0] = linkTo("b", "first");
  a[24] = linkTo("b", "second") + " " + linkTo("b", "third");
  Built b = build({a, {"page b " + linkTo("a", "back")}}, {"a", "b"});
  ASSERT_NO_FATAL_FAILURE(open(b.file));
  back();  // no history: nothing
  EXPECT_EQ(currentpage, helpbuffer + 4);
  for (int k = 0; k < 4; ++k) down();  // line 24 comes in; its last link selected
  ASSERT_EQ(selectedText(), "third");
  up();  // to "second"
  ASSERT_EQ(selectedText(), "second");
  const uint8_t* top = helptopline;
  const std::vector<std::string> rows = interior();
  const int16_t selected = selectedlink;

  enter();
  EXPECT_EQ(historynr, 1);
  EXPECT_EQ(currentpage, helpbuffer + b.pagestart[1]);
  EXPECT_EQ(rowText(FIRSTROW), "page b back");

  back();
  EXPECT_EQ(historynr, 0);
  EXPECT_EQ(helptopline, top);
  EXPECT_EQ(currentpage, helpbuffer + b.pagestart[0]);
  EXPECT_EQ(interior(), rows);
  EXPECT_EQ(selectedlink, selected);
  EXPECT_EQ(selectedText(), "second");
  EXPECT_EQ(attrAt(helplinks[selectedlink].column, helplinks[selectedlink].row), 0x3F);
  // The page's start came back too: Up scrolls up to it and no further.
  for (int k = 0; k < 10; ++k) up();
  EXPECT_EQ(helptopline, helpbuffer + b.pagestart[0]);
  EXPECT_EQ(rowText(FIRSTROW), "first");
}

TEST_F(Viewer, RightF1AndOtherKeysDoNothingAndEscapeEnds) {
  Built b = build({{linkTo("b", "go")}, {"b"}}, {"a", "b"});
  ASSERT_NO_FATAL_FAILURE(open(b.file));
  std::vector<uint8_t> shown = screen();
  for (auto [key, scan] : std::vector<std::pair<int, int>>{{0, 0x4D}, {0, 0x3B}, {0, 0x47}, {'x', 0}, {' ', 0}}) {
    EXPECT_TRUE(HELP_handleKey(key, scan));
    EXPECT_EQ(screen(), shown) << key << " " << scan;
    EXPECT_EQ(historynr, 0);
    EXPECT_EQ(selectedlink, 0);
  }
  EXPECT_FALSE(HELP_handleKey(27, 0));
}

TEST_F(Viewer, EnterOnALinkToNoTopicDoesNothing) {
  Built b = build({{linkTo("nowhere", "dead") + " " + linkTo("B", "live")}, {"b"}}, {"a", "b"});
  ASSERT_NO_FATAL_FAILURE(open(b.file));
  std::vector<uint8_t> shown = screen();
  enter();
  EXPECT_EQ(screen(), shown);
  EXPECT_EQ(historynr, 0);
  down();
  enter();  // "B" finds "b"
  EXPECT_EQ(historynr, 1);
  EXPECT_EQ(rowText(FIRSTROW), "b");
}

// Beyond 50 steps the oldest is forgotten: links still work, and Left goes
// back through the last 50.
TEST_F(Viewer, HistoryKeepsTheLast50Steps) {
  Built b = build({{"page a " + linkTo("b", "to b")}, {"page b " + linkTo("a", "to a")}}, {"a", "b"});
  ASSERT_NO_FATAL_FAILURE(open(b.file));
  for (int k = 1; k <= 60; ++k) {
    enter();
    ASSERT_EQ(currentpage, helpbuffer + b.pagestart[k % 2]);
    ASSERT_EQ(historynr, std::min(k, 50));
  }
  for (int k = 1; k <= 50; ++k) {
    back();
    ASSERT_EQ(currentpage, helpbuffer + b.pagestart[k % 2]) << k;
  }
  EXPECT_EQ(historynr, 0);
  std::vector<uint8_t> shown = screen();
  back();
  EXPECT_EQ(screen(), shown);
}

// ---- Damaged page text -------------------------------------------------------------------------

TEST_F(Viewer, MoreLinksThanTheTableHoldsAreDrawnButNotSelectable) {
  Page p;
  for (int line = 0; line < 30; ++line) {
    Bytes l;
    for (int k = 0; k < 6; ++k) l += linkTo("a", std::string(1, char('a' + k))) + " ";
    p.push_back(l);
  }
  Built b = build({p}, {"a"});
  ASSERT_NO_FATAL_FAILURE(open(b.file));
  EXPECT_EQ(nroflinks, MAXHELPLINKS);
  // 126 links drawn: the 101st on, in line 16, in the link colour.
  EXPECT_EQ(rowText(FIRSTROW + 16), "a b c d e f");
  EXPECT_EQ(attrAt(TEXTCOLUMN + 10, FIRSTROW + 16), 0x1E);
  EXPECT_EQ(helplinks[99].row, FIRSTROW + 16);
  for (int k = 0; k < 120; ++k) {
    down();
    ASSERT_LE(nroflinks, MAXHELPLINKS);
    ASSERT_LT(selectedlink, nroflinks);
  }
  for (int k = 0; k < 120; ++k) {
    up();
    ASSERT_LE(nroflinks, MAXHELPLINKS);
    ASSERT_LT(selectedlink, nroflinks);
    for (int i = 1; i < nroflinks; ++i)
      ASSERT_TRUE(helplinks[i - 1].row < helplinks[i].row ||
                  (helplinks[i - 1].row == helplinks[i].row && helplinks[i - 1].column < helplinks[i].column));
  }
  EXPECT_EQ(helptopline, helpbuffer + 4);
  expectFrameIntact();
}

TEST_F(Viewer, LongTextStaysInsideTheWindow) {
  const std::string longtext(100, 'L');
  // A title longer than the frame between its corners, a link text longer
  // than a LINK holds, lines wider than the window.
  Built t = build({{title(std::string(120, 'T')) + linkTo("a", longtext), std::string(200, 'w'),
                    highlight(std::string(90, 'h')), "ok"}},
                  {"a"});
  ASSERT_NO_FATAL_FAILURE(open(t.file));
  ASSERT_EQ(nroflinks, 1);
  EXPECT_EQ(std::strlen(helplinks[0].text), size_t(LINKTEXTSIZE - 1));
  EXPECT_EQ(std::string(helplinks[0].text), longtext.substr(0, 79));
  // Each cut at the text area's last column (70 characters from the text
  // column); the column before the frame, the frame and the scroll bar keep theirs.
  EXPECT_EQ(charAt(RIGHT - 2, FIRSTROW), 'L');
  EXPECT_EQ(charAt(RIGHT - 2, FIRSTROW + 1), 'w');
  EXPECT_EQ(charAt(RIGHT - 2, FIRSTROW + 2), 'h');
  EXPECT_EQ(attrAt(RIGHT - 2, FIRSTROW + 2), 0x1A);
  EXPECT_EQ(attrAt(RIGHT - 2, FIRSTROW), 0x3F);
  for (int row = FIRSTROW; row <= FIRSTROW + 2; ++row) {
    EXPECT_EQ(charAt(RIGHT - 1, row), ' ') << "row " << row;
    EXPECT_EQ(attrAt(RIGHT - 1, row), 0x1F) << "row " << row;
  }
  EXPECT_EQ(charAt(RIGHT - 1, TOP), 'T');
  expectFrameIntact();
  down();
  up();
  expectFrameIntact();
}

// A page clears only the text area; what an over-long line drew must not
// stay behind when the next page is shown.
TEST_F(Viewer, AnOverLongLineLeavesNothingOnTheNextPage) {
  Built t = build({{linkTo("b", "next"), std::string(200, 'w'), highlight(std::string(90, 'h'))}, {"short"}},
                  {"a", "b"});
  ASSERT_NO_FATAL_FAILURE(open(t.file));
  enter();
  ASSERT_EQ(rowText(FIRSTROW), "short");
  for (int row = FIRSTROW; row <= LASTROW; ++row)
    for (int column = TEXTCOLUMN + 5; column < RIGHT; ++column)
      EXPECT_TRUE(charAt(column, row) == 0 || charAt(column, row) == ' ') << "column " << column << " row " << row;
  expectFrameIntact();
}

// Files that end where they should not: the page ends at the buffer's end
// and nothing is read beyond it (the sanitizer build watches).
TEST_F(Viewer, PagesThatRunToTheEndOfTheFile) {
  struct Case {
    const char* what;
    Bytes file;
    std::string firstrow;
  } cases[] = {
      {"no end bytes at all", Bytes("HTC\x1a") + "one" + '\x02' + "two", "one"},
      {"a link without its zeros", Bytes("HTC\x1a") + "see " + "\x06" + "target", "see"},
      {"a link text without its zero", Bytes("HTC\x1a") + "see " + "\x06" + zstr("t") + "text", "see text"},
      {"a title without its zero", Bytes("HTC\x1a") + "\x03" + "Title", ""},
      {"a highlight without its zero", Bytes("HTC\x1a") + "\x05" + "bright", "bright"},
      {"a literal as the last byte", Bytes("HTC\x1a") + "x\x07", "x"},
      {"only the header", Bytes("HTC\x1a"), ""},
      {"shorter than the header", Bytes("HT"), ""},
      {"a line of 100000 characters", Bytes("HTC\x1a") + Bytes(100000, 'x'), std::string(70, 'x')},
      {"100000 end bytes of lines", Bytes("HTC\x1a") + Bytes(100000, '\x02'), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(open(c.file));
    EXPECT_EQ(nrofhelptopics, 0);
    EXPECT_EQ(rowText(FIRSTROW), c.firstrow);
    for (int k = 0; k < 30; ++k) down();
    for (int k = 0; k < 30; ++k) up();
    enter();
    back();
    EXPECT_EQ(helptopline, helpbuffer + 4);
    EXPECT_EQ(rowText(FIRSTROW), c.firstrow);
    expectFrameIntact();
  }
}

// A topic offset into the middle of a line: that place is the page's
// start, and Up stops there rather than show the line it cuts.
TEST_F(Viewer, PageStartingInsideALineStopsUpThere) {
  Page p = plainLines(25, "row ");
  Built b = build({p}, {"whole"});
  Bytes file = b.file.substr(0, b.indexoffset);
  const uint32_t mid = b.pagestart[0] + 2;  // "w 0"
  file += char(5);
  file += zstr("whole");
  put32(file, b.pagestart[0]);
  file += char(3);
  file += zstr("cut");
  put32(file, mid);
  put32(file, b.indexoffset);
  put16(file, 2);
  ASSERT_NO_FATAL_FAILURE(open(file));
  ASSERT_EQ(nrofhelptopics, 2);
  HELP_showPage(helpbuffer + helptopics[1].offset, -1);
  helptopline = currentpage;
  EXPECT_EQ(rowText(FIRSTROW), "w 0");
  for (int k = 0; k < 3; ++k) down();
  for (int k = 0; k < 6; ++k) up();
  EXPECT_EQ(helptopline, helpbuffer + mid);
  EXPECT_EQ(rowText(FIRSTROW), "w 0");
}

// ---- HELP_view with the keyboard -------------------------------------------------------------

// A fresh machine whose BIOS keyboard gets `script`, and a data folder with
// `file` as "fusebrat.htc" (none when `file` is null).
class ViewWithKeys : public ::testing::Test {
 protected:
  void start(const char* script, const Bytes* file) {
    folder = std::filesystem::temp_directory_path() / ("helpview-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    if (file) std::ofstream(folder / "fusebrat.htc", std::ios::binary) << *file;
    std::vector<pc::ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(pc::parseScript(script, events, error)) << error;
    pc::Settings settings;
    settings.headless = true;
    settings.maxframes = 5000;
    settings.data = folder;
    pc::machine::start(settings, pc::makeHeadlessBackend(), std::move(events));
    helptitleshown = 0;
  }
  void TearDown() override {
    pc::machine::setDataFolder("");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    HELP_freeBuffer();
  }
  std::filesystem::path folder;
};

TEST_F(ViewWithKeys, ArrowKeysEnterAndEscapeThroughTheBiosKeyboard) {
  Built b = build({{linkTo("b", "one") + " " + linkTo("c", "two")}, {"page b"}, {"page c"}}, {"a", "b", "c"});
  ASSERT_NO_FATAL_FAILURE(start("5 tap Down\n10 tap Enter\n15 tap Right\n20 tap F1\n25 tap Escape\n", &b.file));
  HELP_openWindow(LEFT, TOP, RIGHT, BOTTOM);
  EXPECT_EQ(HELP_view("fusebrat.htc"), 0);
  EXPECT_EQ(rowText(FIRSTROW), "page c");
  EXPECT_EQ(historynr, 1);
  EXPECT_EQ(helpbuffer, nullptr) << "the buffer is freed at the end";
  EXPECT_GE(pc::frames(), 25u);
  // Attribute bit 7 now selects bright backgrounds.
  EXPECT_TRUE(pc::vga::monitor().brightbackgrounds);
}

TEST_F(ViewWithKeys, AFileThatCannotBeOpenedLeavesLoadingInTheWindow) {
  ASSERT_NO_FATAL_FAILURE(start("", nullptr));
  HELP_openWindow(LEFT, TOP, RIGHT, BOTTOM);
  EXPECT_EQ(HELP_view("fusebrat.htc"), 1);
  std::string loading;
  for (int c = TEXTCOLUMN; c < TEXTCOLUMN + 10; ++c) loading += char(charAt(c, BOTTOM - 2));
  EXPECT_EQ(loading, "Loading...");
  EXPECT_EQ(attrAt(TEXTCOLUMN, BOTTOM - 2), 0x1F);
  EXPECT_EQ(rowText(FIRSTROW), "");
  expectFrameIntact();
}

}  // namespace
