// The shipped help file, read back by the format's rules: the index, the pages,
// the links between them and what the help window can show.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "htcreader.h"

namespace {

// The rows and text columns of the help window. In the viewer's tests the interior runs from row 3
// to row 23, which is 21 rows; a page with more lines than that has to scroll.
constexpr int WINDOWLINES = 21;
constexpr int WINDOWWIDTH = 70;

class ShippedHelp : public ::testing::Test {
 protected:
  // Shared by all tests of the suite and loaded once before the first of them. The tests only read
  // it, so their order does not matter.
  static htc::File file;
  static void SetUpTestSuite() {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(htc::loadFile(FUSEBRAT_BIN_DIR "/fusebrat.htc", bytes)) << "fusebrat.htc is not in " FUSEBRAT_BIN_DIR;
    std::string error;
    ASSERT_TRUE(htc::read(bytes, file, error)) << error;
  }
  // The page that starts at a topic's offset, or null.
  static const htc::Page* pageAt(uint32_t offset) {
    // Only an exact page start counts: an offset into the middle of a page gives null.
    for (const htc::Page& p : file.pages)
      if (p.start == offset) return &p;
    return nullptr;
  }
};

htc::File ShippedHelp::file;

TEST_F(ShippedHelp, IndexNamesEveryPageOnceAndTheFirstPageFirst) {
  ASSERT_GE(file.topics.size(), 10u);
  ASSERT_LE(file.topics.size(), 500u);
  // The first page follows the four header bytes, and the viewer opens there, so the first topic
  // has to name it.
  EXPECT_EQ(file.topics[0].offset, 4u);
  std::set<size_t> named;
  for (size_t k = 0; k < file.topics.size(); k++) {
    const htc::Topic& t = file.topics[k];
    EXPECT_GE(t.name.size(), 1u);
    EXPECT_LE(t.name.size(), 99u) << t.name;
    // findTopic returns the first match, so getting k back proves that no earlier topic has this
    // name, even in another case. A later duplicate could never be reached by a link.
    EXPECT_EQ(htc::findTopic(file, t.name), int(k)) << "\"" << t.name << "\" is hidden by an earlier topic";
    EXPECT_NE(pageAt(t.offset), nullptr) << "\"" << t.name << "\" does not point at a page start";
    named.insert(t.offset);
  }
  // The other direction of the check above: each topic points at a page, and here each page must
  // have a topic.
  for (const htc::Page& p : file.pages) EXPECT_TRUE(named.count(p.start)) << "page at " << p.start << " has no topic";
  ASSERT_FALSE(file.pages.empty());
  // The end is the position of the page's end byte, so the index must begin one byte later, with
  // nothing in between.
  EXPECT_EQ(file.pages.back().end + 1, file.indexoffset);
}

TEST_F(ShippedHelp, EveryLineFitsTheWindowAndEveryLinkHasItsTopic) {
  for (const htc::Page& p : file.pages) {
    EXPECT_FALSE(p.lines.empty()) << "empty page at " << p.start;
    for (const htc::Line& l : p.lines) {
      EXPECT_LE(l.width, WINDOWWIDTH) << "line at " << l.start << ": " << l.shown;
      if (l.hastitle) {
        // A title is drawn in the window's frame and is not counted in the line's width, so it
        // needs a check of its own.
        EXPECT_LE(int(l.title.size()), WINDOWWIDTH);
      }
      for (const htc::Link& link : l.links) {
        EXPECT_GE(htc::findTopic(file, link.target), 0) << "link to \"" << link.target << "\" at " << l.start;
        EXPECT_FALSE(link.text.empty());
      }
    }
  }
}

// Follows links from the page at offset 4, keeping a list of pages still to visit, and then asks
// whether every topic's page was met.
TEST_F(ShippedHelp, EveryTopicCanBeReachedFromTheFirstPage) {
  std::set<size_t> reached = {4};
  std::vector<size_t> todo = {4};
  while (!todo.empty()) {
    const htc::Page* page = pageAt(uint32_t(todo.back()));
    todo.pop_back();
    ASSERT_NE(page, nullptr);
    for (const htc::Line& l : page->lines)
      for (const htc::Link& link : l.links) {
        int t = htc::findTopic(file, link.target);
        ASSERT_GE(t, 0);
        // insert reports true only for an offset not met before, so each page is queued once.
        // Pages that link to each other therefore do not keep the loop running: a link back to the
        // first page finds 4 already in the set.
        if (reached.insert(file.topics[size_t(t)].offset).second) todo.push_back(file.topics[size_t(t)].offset);
      }
  }
  for (const htc::Topic& t : file.topics) EXPECT_TRUE(reached.count(t.offset)) << "\"" << t.name << "\" is unreachable";
}

// Stepping back is defined only from a page's second line on, so k starts at 1. The step looks for
// end bytes without parsing markup, so a literal 1 or 2 inside a line would show up here as a
// wrong start.
TEST_F(ShippedHelp, StepsBackLineByLineAsTheViewerDoes) {
  for (const htc::Page& p : file.pages)
    for (size_t k = 1; k < p.lines.size(); k++)
      EXPECT_EQ(htc::previousLine(file.bytes, p.lines[k].start), p.lines[k - 1].start)
          << "line " << k << " of the page at " << p.start;
}

TEST_F(ShippedHelp, HasATitledFirstPageHighlightsAndPagesThatScroll) {
  // The checks below index the first page's first line, so the test has to stop here if there is
  // none.
  ASSERT_FALSE(file.pages[0].lines.empty());
  EXPECT_TRUE(file.pages[0].lines[0].hastitle);
  EXPECT_FALSE(file.pages[0].lines[0].title.empty());
  int links = 0, highlights = 0, longpages = 0;
  for (const htc::Line& l : file.pages[0].lines) links += int(l.links.size());
  for (const htc::Page& p : file.pages) {
    for (const htc::Line& l : p.lines) highlights += l.highlights;
    if (p.lines.size() > size_t(WINDOWLINES)) longpages++;
  }
  // The first page acts as the table of contents: with 30 topics it must hold 29 links. Adding a
  // topic to the help text means adding its link there as well.
  EXPECT_EQ(links, int(file.topics.size()) - 1) << "the first page links to every other topic";
  EXPECT_GT(highlights, 20);
  EXPECT_GE(longpages, 3);
}

TEST_F(ShippedHelp, CoversTheGame) {
  // Holds what the window shows, link texts and highlights included, but no titles or link
  // targets. Each line ends in a newline, so a phrase is found only if the help text keeps it on
  // one line, in exactly this case.
  std::string text;
  for (const htc::Page& p : file.pages)
    for (const htc::Line& l : p.lines) text += l.shown + "\n";
  const char* phrases[] = {
      // praise words and the top score of a chain
      "ok!", "nice", "good", "great!", "cool!", "superb!", "excellent", "fantastic!", "magnificent", "awesome!",
      "ultimate!", "500000",
      // the items as the game names them
      "extra bomb", "flame powerup", "mega flame!", "push bombs", "remote control", "extreme closeup!",
      // both control sets, the bombs, the views, the weather, pause
      "left Ctrl", "left Alt", "right Ctrl", "right Alt", "keypad 8", "keypad 2", "keypad 4", "keypad 6",
      "Normal bomb", "Remote-control bomb", "Watch bomb", "bOoZe-MoDe", "F12", "Shift", "thunderstorm", "snow",
      "rain", "Space", "Pause",
      // command line, network play, the project
      "game 2 2", "game-standard", "game-nodark", "UDP", "Fuse-Brat for Linux"};
  for (const char* phrase : phrases) EXPECT_NE(text.find(phrase), std::string::npos) << "\"" << phrase << "\"";
}

}  // namespace
