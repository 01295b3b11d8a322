// The editor headless: its start-up lines, the screen it shows (checked
// against the toolkit's own font metrics and the palette file), a key ending
// it with its closing line, and every start-up failure with its message.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/runner.h"
#include "toolkit/fonts.h"

namespace {

namespace fs = std::filesystem;
using Rgb = e2e::Picture::Rgb;

// The colours of the palette file's entries as the monitor shows them: 8-bit
// components cut to the DAC's 6 bits, widened again.
constexpr uint8_t wide(uint8_t c) { return uint8_t((c >> 2) << 2 | (c >> 2) >> 4); }
constexpr Rgb colour(uint8_t r, uint8_t g, uint8_t b) { return Rgb{wide(r), wide(g), wide(b)}; }
constexpr Rgb BLACK = colour(0, 0, 0), WHITE = colour(255, 255, 255), GREY = colour(192, 192, 192);
constexpr Rgb NAVY = colour(0, 0, 128), MIDGREY = colour(128, 128, 128), SHADOW = colour(96, 96, 104);

e2e::Run editorRun(std::string script) {
  e2e::Run run;
  run.program = "editor";
  run.script = std::move(script);
  return run;
}

constexpr const char* CLOSING = "\nTrellis V0.0 windowing toolkit\n";

TEST(Editor, StartsShowsItsScreenAndEndsOnAKey) {
  e2e::Run run = editorRun("30 tap Space\n");
  run.shotframes = {20};
  e2e::Result r = e2e::run(run);
  ASSERT_EQ(r.exitcode, 0) << r.describe();
  EXPECT_EQ(r.out.find("\nMap Editor V0.0\n\n"), 0u) << r.out;
  EXPECT_NE(r.out.find(CLOSING), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Messages in queue:"), std::string::npos) << r.out;
  const e2e::Picture p = r.picture(20);
  ASSERT_TRUE(p.valid());
  ASSERT_EQ(p.width, 640);
  ASSERT_EQ(p.height, 480);

  // The map window's title bar across rows 0 to 19, its title in white in
  // the middle only; the two panels; the map area between them left black.
  EXPECT_EQ(p.at(0, 0), BLACK);
  EXPECT_EQ(p.at(639, 19), BLACK);
  EXPECT_EQ(p.at(1, 1), WHITE);
  EXPECT_EQ(p.at(5, 10), NAVY);
  EXPECT_GT(p.count(WHITE, 260, 2, 120, 16), 40);
  EXPECT_EQ(p.count(WHITE, 2, 2, 200, 16), 0);
  EXPECT_EQ(p.at(0, 20), MIDGREY);  // panel's outer edge
  EXPECT_EQ(p.at(639, 41), BLACK);
  EXPECT_EQ(p.count(GREY, 3, 23, 630, 16), 630 * 16);
  EXPECT_EQ(p.count(GREY, 3, 301, 94, 75), 94 * 75);
  EXPECT_EQ(p.count(BLACK, 0, 42, 640, 58), 640 * 58);
  EXPECT_EQ(p.count(BLACK, 0, 379, 100, 101), 100 * 101);  // beside and below the dialog
  EXPECT_EQ(p.count(BLACK, 0, 401, 640, 79), 640 * 79);

  // The dialog at (100, 100) to (500, 400): close gadget, title bar, border.
  EXPECT_EQ(p.at(100, 100), BLACK);
  EXPECT_EQ(p.at(101, 101), WHITE);    // close gadget's lit edge
  EXPECT_EQ(p.at(119, 110), BLACK);    // its separator
  EXPECT_EQ(p.at(105, 108), WHITE);    // its bar symbol
  EXPECT_EQ(p.at(114, 111), SHADOW);
  EXPECT_EQ(p.at(125, 110), NAVY);
  EXPECT_GT(p.count(WHITE, 130, 102, 360, 16), 100);  // the title text
  EXPECT_EQ(p.at(101, 130), WHITE);  // border's lit edge
  EXPECT_EQ(p.at(500, 400), BLACK);
  EXPECT_EQ(p.at(499, 399), SHADOW);
  EXPECT_EQ(p.at(110, 130), GREY);   // body

  // The body starts at (102, 121). Check boxes at (40, 40) and (200, 40):
  // Autosave checked, its mark's tip black at (2 + 9, 2 + 2) in the box.
  EXPECT_EQ(p.at(102 + 200 + 11, 121 + 40 + 4), BLACK);
  EXPECT_EQ(p.at(102 + 40 + 11, 121 + 40 + 4), GREY);
  // Radio buttons: "_Radiobutton" (41, 60) selected, the others not.
  for (auto [x, y, dot] : {std::tuple{41, 60, true}, {200, 60, false}, {41, 77, false}, {200, 77, false}}) {
    EXPECT_EQ(p.at(102 + x + 6, 121 + y + 6), dot ? BLACK : WHITE) << x << "," << y;
    EXPECT_EQ(p.at(102 + x + 5, 121 + y + 0), MIDGREY) << x << "," << y;  // outer ring
  }
  // Group boxes: etched lines in colours 3 and 2.
  EXPECT_EQ(p.at(102 + 15, 121 + 50), SHADOW);
  EXPECT_EQ(p.at(102 + 16, 121 + 50), WHITE);
  EXPECT_EQ(p.at(102 + 15, 121 + 200), SHADOW);
  // The default button "_OK" (210, 115)-(296, 139): heavy dark frame.
  EXPECT_EQ(p.at(102 + 210, 121 + 125), BLACK);
  EXPECT_EQ(p.at(102 + 211, 121 + 125), WHITE);
  EXPECT_EQ(p.at(102 + 295, 121 + 125), BLACK);
  // "_Cancel" raised: mid grey top-left, black bottom-right.
  EXPECT_EQ(p.at(102 + 300, 121 + 125), MIDGREY);
  EXPECT_EQ(p.at(102 + 386, 121 + 125), BLACK);
  // Flat buttons 1 to 4: lit top-left edge.
  for (int x : {35, 76, 117, 158}) EXPECT_EQ(p.at(102 + x, 121 + 125), WHITE) << x;
  // String gadgets: white fields, the pop-up buttons raised in them.
  EXPECT_GT(p.count(WHITE, 102 + 100, 121 + 183, 100, 10), 990);

  // Labels and hot-key underlines, where the toolkit's own metrics put them.
  setenv("FUSEBRAT_DATA", e2e::binDir().c_str(), 1);
  ASSERT_NE(loadFont("font1.fnt"), nullptr);
  const int h = fonts[0]->height;
  {
    // "_OK" centred in the button: O underlined on the label's last row
    const int w = hotkeyTextWidth(0, "_OK");
    const int lx = 102 + 210 + (87 - w) / 2, ly = 121 + 115 + (25 - h) / 2 + 1;
    const int o = fonts[0]->widths[uint8_t('O')];
    EXPECT_EQ(p.count(BLACK, lx, ly + h - 1, o, 1), o) << "the O of OK is underlined";
    EXPECT_LT(p.count(BLACK, lx + o + fonts[0]->spacing, ly + h - 1, 2, 1), 2) << "K is not";
    EXPECT_GT(p.count(BLACK, lx, ly, w, h), 20);
  }
  {
    // "_Full Name" left of its field; its F underlined
    const int lx = 102 + 30, ly = 121 + 180 + (21 - h) / 2;
    const int f = fonts[0]->widths[uint8_t('F')];
    EXPECT_EQ(p.count(BLACK, lx, ly + h - 1, f, 1), f);
    const int fx = lx + hotkeyTextWidth(0, "_Full Name") + 4;
    EXPECT_EQ(p.at(fx, 121 + 180), MIDGREY);  // field frame's outer edge
    EXPECT_EQ(p.at(fx + 1, 121 + 181), BLACK);
  }
  {
    // "Opt_ion 2": the i underlined, starting after "Opt"
    const int lx = 102 + 200 + 19, ly = 121 + 60 + 8 - h / 2;
    const int at = lx + textWidth(0, "Opt") + fonts[0]->spacing;
    const int i = fonts[0]->widths[uint8_t('i')];
    EXPECT_EQ(p.count(BLACK, at, ly + h - 1, i, 1), i);
  }
  freeFonts();
}

TEST(Editor, AnyKeyEndsIt) {
  for (const char* key : {"Escape", "Enter", "A"}) {
    e2e::Result r = e2e::run(editorRun(std::string("5 tap ") + key + "\n"));
    EXPECT_EQ(r.exitcode, 0) << key << r.describe();
    EXPECT_NE(r.out.find(CLOSING), std::string::npos) << key << r.out;
  }
}

// A folder with the editor's data files, to damage.
std::string dataCopy() {
  std::string tmpl = testing::TempDir() + "fusebrat-editor-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back(0);
  const std::string folder = mkdtemp(buf.data());
  for (const char* name : {"dizadoze.pcx", "font1.fnt", "font2.fnt", "font3.fnt"})
    fs::copy_file(e2e::binDir() + "/" + name, folder + "/" + name);
  return folder;
}

std::vector<char> readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const std::string& path, const std::vector<char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

TEST(Editor, StartUpFailures) {
  struct Case {
    const char* name;
    void (*damage)(const std::string& folder);
    const char* message;
  } const cases[] = {
      {"no palette file", [](const std::string& d) { fs::remove(d + "/dizadoze.pcx"); }, "Error opening PCX-file!\n"},
      {"header cut short", [](const std::string& d) { writeAll(d + "/dizadoze.pcx", std::vector<char>(100, 0)); },
       "Error reading PCX-header!\n"},
      {"no palette marker",
       [](const std::string& d) {
         std::vector<char> b = readAll(d + "/dizadoze.pcx");
         b[b.size() - 769] = 11;
         writeAll(d + "/dizadoze.pcx", b);
       },
       "Error reading palette!\n"},
      {"too short for a palette",
       [](const std::string& d) {
         std::vector<char> b = readAll(d + "/dizadoze.pcx");
         b.resize(600);
         writeAll(d + "/dizadoze.pcx", b);
       },
       "Error reading palette!\n"},
      {"font2 missing", [](const std::string& d) { fs::remove(d + "/font2.fnt"); }, "Unable to load font.\n"},
      {"font1 cut short",
       [](const std::string& d) {
         std::vector<char> b = readAll(d + "/font1.fnt");
         b.resize(500);
         writeAll(d + "/font1.fnt", b);
       },
       "Unable to load font.\n"},
      {"font3 glyph past its bitmap",
       [](const std::string& d) {
         std::vector<char> b = readAll(d + "/font3.fnt");
         b[8 + 'A' * 2] = char(0xFF);
         b[8 + 'A' * 2 + 1] = char(0x7F);
         writeAll(d + "/font3.fnt", b);
       },
       "Unable to load font.\n"},
      {"font of another kind",
       [](const std::string& d) {
         std::vector<char> b = readAll(d + "/font2.fnt");
         b[776] = 1;
         writeAll(d + "/font2.fnt", b);
       },
       "Unable to load font.\n"},
  };
  for (const Case& c : cases) {
    const std::string folder = dataCopy();
    c.damage(folder);
    e2e::Run run = editorRun("5 tap Space\n");
    run.env = {{"FUSEBRAT_DATA", folder}};
    e2e::Result r = e2e::run(run);
    EXPECT_EQ(r.exitcode, 1) << c.name << r.describe();
    EXPECT_EQ(r.out, std::string("\nMap Editor V0.0\n\n") + c.message) << c.name;
    fs::remove_all(folder);
  }
}

}  // namespace
