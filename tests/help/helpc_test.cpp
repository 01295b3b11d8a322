// The help compiler: what it writes for each piece of markup, and what it refuses.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "htcreader.h"
#include "tools/helpc/helpc.h"

namespace {

// The default name matters: the refusal cases look for messages that begin with "test.txt:", and
// the duplicate topic case expects "test.txt:1" inside its message.
helpc::Result compileOne(const std::string& text, const std::string& name = "test.txt") {
  return helpc::compile({helpc::Source{name, text}});
}

std::string joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  return all;
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int k = 0; k < n; k++) out += s;
  return out;
}

// n topics named t0, t1, ... each of one line; the first links to all others.
std::string manyTopics(int n) {
  std::string text = "@topic t0\nfirst\n";
  for (int k = 1; k < n; k++) text += "@topic t" + std::to_string(k) + "\nline\n";
  return text;
}

// Builds the expected file by hand and compares all of it, so a changed control byte, offset or
// byte order fails here even if a reader would still accept the file.
TEST(HelpCompiler, WritesTheFormatByteForByte) {
  helpc::Result r = compileOne(
      "# a comment\n"
      "@topic First\n"
      "@title T\n"
      "Hi *you* {Second|go} \xE2\x86\x91\n"  // the arrow up is code page 437 byte 0x18
      "\n"
      "@topic second\n"
      "\\*\\{\\}\\\\ {SECOND}\n"
      "\\# \\@\n");
  ASSERT_TRUE(r.ok()) << joined(r.errors);
  // Byte 3 opens a title, 5 a highlight and 6 a link, whose target and shown text each end in a
  // zero. Byte 7 makes the next byte a literal symbol, 2 ends a line and 1 ends the page. The
  // title has no end byte of its own but sits at the front of the first text line, and the blank
  // source line before the next topic leaves no trace.
  const std::vector<uint8_t> page1 = {3,   'T', 0,   'H', 'i', ' ', 5,   'y', 'o', 'u', 0,   ' ', 6,
                                      'S', 'e', 'c', 'o', 'n', 'd', 0,   'g', 'o', 0,   ' ', 7,   0x18,
                                      2,   1};
  // A link without '|' uses its target as its text too, hence SECOND twice, in the case the source
  // gave it although the topic is called "second". The escapes lose their backslashes, and an
  // escaped '#' or '@' at the start of a line is plain text, not a comment or directive.
  const std::vector<uint8_t> page2 = {'*', '{', '}', '\\', ' ', 6, 'S', 'E', 'C', 'O', 'N', 'D', 0,
                                      'S', 'E', 'C', 'O', 'N', 'D', 0, 2, '#', ' ', '@', 2, 1};
  std::vector<uint8_t> expected = {'H', 'T', 'C', 0x1A};
  expected.insert(expected.end(), page1.begin(), page1.end());
  // Topic offsets count from the start of the file. The header takes 4 bytes and the first page
  // 28, so the second page starts at 32; its own 26 bytes put the index at 58.
  uint32_t second = uint32_t(expected.size());
  expected.insert(expected.end(), page2.begin(), page2.end());
  uint32_t index = uint32_t(expected.size());
  // An index record is the name's length without its zero, the name, the zero, and the page offset
  // in four bytes, low byte first. The first page directly follows the header, so its offset is 4.
  for (uint8_t b : std::vector<uint8_t>{5, 'F', 'i', 'r', 's', 't', 0, 4, 0, 0, 0}) expected.push_back(b);
  for (uint8_t b : std::vector<uint8_t>{6, 's', 'e', 'c', 'o', 'n', 'd', 0}) expected.push_back(b);
  for (int k = 0; k < 4; k++) expected.push_back(uint8_t(second >> (8 * k)));
  // The trailer is the last six bytes: the index offset in four, then the number of topics in two,
  // both low byte first.
  for (int k = 0; k < 4; k++) expected.push_back(uint8_t(index >> (8 * k)));
  expected.push_back(2);
  expected.push_back(0);
  EXPECT_EQ(r.file, expected);
}

// The blank line before "one" and the two before "two" belong to the page, while the two after
// "two" are dropped, leaving five lines. The result is read back with the tests' own reader.
TEST(HelpCompiler, KeepsEmptyLinesInsideAPageAndDropsThemAtItsEnd) {
  helpc::Result r = compileOne("@topic a\n\none\n\n\ntwo\n\n\n");
  ASSERT_TRUE(r.ok()) << joined(r.errors);
  htc::File f;
  std::string error;
  ASSERT_TRUE(htc::read(r.file, f, error)) << error;
  ASSERT_EQ(f.pages.size(), 1u);
  std::vector<std::string> shown;
  for (const htc::Line& l : f.pages[0].lines) shown.push_back(l.shown);
  EXPECT_EQ(shown, (std::vector<std::string>{"", "one", "", "", "two"}));
}

// Each case sits exactly on a limit, and the refusal test below holds the partner one step beyond
// it. When a limit changes, both tables have to change together.
TEST(HelpCompiler, AcceptsWhatJustFits) {
  struct Case {
    const char* what;
    std::string text;
  };
  // Width counts what is shown, not source bytes: 10 + 20 + 30 + 10 = 70, where each arrow is
  // three UTF-8 bytes but one column. In the link case, 20 lines of 5 links and one plain line
  // fill a 21-line screen with 100. One line further down, 5 links leave at the top as 5 come in,
  // so no screen holds more than 100.
  const Case cases[] = {
      {"a name of 99 characters", "@topic " + std::string(99, 'n') + "\nx\n"},
      {"500 topics", manyTopics(500)},
      {"a line of 70 characters", "@topic a\n" + std::string(70, 'x') + "\n"},
      {"70 characters made of text, a highlight, a link and symbols",
       "@topic a\n" + std::string(10, 'x') + "*" + std::string(20, 'h') + "*{a|" + std::string(30, 'l') + "}" +
           repeat("\xE2\x86\x91", 10) + "\n"},
      {"a title of 70 characters", "@topic a\n@title " + std::string(70, 't') + "\nx\n"},
      {"100 links on one screen, then more past it",
       "@topic a\n" + repeat(repeat("{a}", 5) + "\n", 20) + "plain\n" + repeat("{a}", 5) + "\n"},
      {"an empty highlight", "@topic a\nx ** y\n"},
  };
  for (const Case& c : cases) {
    helpc::Result r = compileOne(c.text);
    EXPECT_TRUE(r.ok()) << c.what << ":\n" << joined(r.errors);
  }
}

TEST(HelpCompiler, RefusesWhatTheFormatCannotHoldNamingTheLine) {
  // The line is the source line, counted from 1, that the message must name; the message is only a
  // part of the expected text.
  struct Case {
    const char* what;
    std::string text;
    int line;
    const char* message;
  };
  const Case cases[] = {
      {"a name of 100 characters", "@topic a\nx\n@topic " + std::string(100, 'n') + "\nx\n", 3,
       "100 characters long"},
      {"a link target of 100 characters", "@topic a\n{" + std::string(100, 'n') + "|x}\n", 2,
       "100 characters long"},
      {"501 topics", manyTopics(501), 1001, "more than 500 topics"},
      {"a line of 71 characters", "@topic a\nok\n" + std::string(71, 'x') + "\n", 3, "71 characters wide"},
      {"71 characters made of text, a highlight, a link and symbols",
       "@topic a\n" + std::string(11, 'x') + "*" + std::string(20, 'h') + "*{a|" + std::string(30, 'l') + "}" +
           repeat("\xE2\x86\x91", 10) + "\n",
       2, "71 characters wide"},
      {"a title of 71 characters", "@topic a\n@title " + std::string(71, 't') + "\nx\n", 2, "71 characters wide"},
      {"a link to an unknown topic", "@topic a\nx\n@topic b\nsee {nowhere|there}\n", 4,
       "unknown topic \"nowhere\""},
      {"101 links on one screen", "@topic a\n" + repeat(repeat("{a}", 5) + "\n", 20) + "{a}\n", 22,
       "more than 100 links"},
      {"text before the first topic", "\n\nhello\n@topic a\nx\n", 3, "before the first @topic"},
      {"an unknown directive", "@topic a\n@tilte x\nx\n", 2, "unknown directive \"@tilte\""},
      {"a topic without a name", "@topic\nx\n", 1, "needs a name"},
      {"a second topic of the same name", "@topic Keys\nx\n@topic KEYS\ny\n", 3,
       "already defined at test.txt:1"},
      {"a topic without lines", "@topic a\nx\n@topic b\n\n\n@topic c\ny\n", 3, "\"b\" has no lines"},
      {"a title after the first line", "@topic a\nx\n@title late\n", 3, "before the page's first line"},
      {"a second title", "@topic a\n@title one\n@title two\nx\n", 3, "already has a title"},
      {"a highlight left open", "@topic a\nsome *words\n", 2, "highlight is not closed"},
      {"a link left open", "@topic a\nsee {a|there\n", 2, "link is not closed"},
      {"a closing brace alone", "@topic a\nsee } here\n", 2, "'}' without '{'"},
      {"a link inside a highlight", "@topic a\n*see {a}*\n", 2, "markup does not nest"},
      {"a link without a target", "@topic a\n{|text}\n", 2, "without a topic name"},
      {"a link without text", "@topic a\n{a|}\n", 2, "shows no text"},
      {"the symbol of the end-of-line byte", "@topic a\nsmile \xE2\x98\xBB\n", 2, "cannot be shown"},
      {"the symbol of the end-of-page byte in a highlight", "@topic a\n*\xE2\x98\xBA*\n", 2, "cannot be shown"},
      {"a character code page 437 lacks", "@topic a\n5 \xE2\x82\xAC\n", 2, "no code page 437 form"},
      {"bytes that are not UTF-8", "@topic a\nbad \xC3\n", 2, "not UTF-8"},
      {"a tab", "@topic a\n\tindented\n", 2, "tab character"},
      {"a backslash at the end", "@topic a\nend \\\n", 2, "backslash at the end"},
      {"a control symbol in a topic name", "@topic up \xE2\x86\x91\nx\n", 1, "control symbol"},
  };
  for (const Case& c : cases) {
    helpc::Result r = compileOne(c.text);
    ASSERT_FALSE(r.ok()) << c.what << " was accepted";
    // A refused source must give no bytes at all, so a caller cannot write out half a file.
    EXPECT_TRUE(r.file.empty()) << c.what;
    std::string prefix = "test.txt:" + std::to_string(c.line) + ": ";
    bool found = false;
    for (const std::string& e : r.errors)
      found = found || (e.rfind(prefix, 0) == 0 && e.find(c.message) != std::string::npos);
    EXPECT_TRUE(found) << c.what << ": expected \"" << prefix << "..." << c.message << "\", got:\n" << joined(r.errors);
  }
}

TEST(HelpCompiler, ReportsEveryProblemWithItsOwnSourceName) {
  // The sources are compiled as one file: the link to b in the first is resolved by the topic in
  // the second. Line numbers start again at 1 in each source. The whole list is compared, so an
  // extra message or another order fails too.
  helpc::Result r = helpc::compile({helpc::Source{"one.txt", "@topic a\n{b}\n"},
                                    helpc::Source{"two.txt", "@topic b\n" + std::string(80, 'x') + "\n{c}\n"}});
  EXPECT_EQ(r.errors, (std::vector<std::string>{"two.txt:2: line is 80 characters wide; the help window shows 70",
                                                "two.txt:3: link to unknown topic \"c\""}));
}

TEST(HelpCompiler, WarnsAboutTopicsNoLinkLeadsTo) {
  helpc::Result r = compileOne("@topic a\n{b}\n@topic b\nx\n@topic lost\ny\n");
  ASSERT_TRUE(r.ok()) << joined(r.errors);
  ASSERT_EQ(r.warnings.size(), 1u);
  EXPECT_EQ(r.warnings[0], "test.txt:5: topic \"lost\" cannot be reached from the first page");
}

// The program itself: messages on standard error, no output file on failure.
class HelpCompilerProgram : public ::testing::Test {
 protected:
  std::filesystem::path dir;
  void SetUp() override {
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal. Each test gets its own folder.
    char pattern[] = "/tmp/helpc-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  void write(const std::string& name, const std::string& text) {
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the program runs.
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  // Runs the program inside the test's folder, so that its messages show bare file names. The
  // arguments are left to the shell to split, and err.txt is written anew on each run. Returns the
  // exit code, or -1 when the program did not exit normally, for instance when a signal ended it.
  int run(const std::string& args) {
    std::string command = "cd '" + dir.string() + "' && '" HELPC_PROGRAM "' " + args + " 2>err.txt";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // A file that cannot be opened reads as an empty string, because the byte vector then stays
  // empty.
  std::string read(const std::string& name) {
    std::vector<uint8_t> bytes;
    htc::loadFile((dir / name).string(), bytes);
    return std::string(bytes.begin(), bytes.end());
  }
};

TEST_F(HelpCompilerProgram, FailsWithTheMessagesAndRemovesAStaleOutput) {
  write("bad.txt", "@topic a\nfine\n{nowhere}\n");
  // An output left from an earlier run could pass for the result of this one, so a failed run must
  // remove it and not merely write nothing.
  write("out.htc", "stale");
  EXPECT_EQ(run("out.htc bad.txt"), 1);
  std::string err = read("err.txt");
  EXPECT_NE(err.find("bad.txt:3: link to unknown topic \"nowhere\""), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(dir / "out.htc"));
}

TEST_F(HelpCompilerProgram, WritesWhatTheCompilerMakes) {
  std::string text = "@topic a\n@title Hello\nsee {b}\n@topic b\n*x*\n";
  write("good.txt", text);
  EXPECT_EQ(run("out.htc good.txt"), 0) << read("err.txt");
  // Compiled under the same source name as on the command line, so both ways get identical input.
  // Topic b is linked, so there is no warning either and err.txt must stay empty.
  helpc::Result r = compileOne(text, "good.txt");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(read("out.htc"), std::string(r.file.begin(), r.file.end()));
  EXPECT_EQ(read("err.txt"), "");
}

TEST_F(HelpCompilerProgram, NamesASourceItCannotRead) {
  EXPECT_EQ(run("out.htc missing.txt"), 1);
  EXPECT_NE(read("err.txt").find("cannot read missing.txt"), std::string::npos);
}

}  // namespace
