// The four graphics sheets the build wrote next to the executables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "game/render/sheetlayout.h"
#include "support/pcx/pcxfile.h"

using namespace sheetlayout;

namespace {

// Result of loading every sheet at once. ok turns true only after the last file has been decoded,
// so while it is false some pcx entries may hold no picture, and error names the first file that
// failed.
struct SHEETS {
  pcxfile::DECODED pcx[NROFSHEETS];
  bool ok = false;
  std::string error;
};

// The local static is filled by the lambda on the first call, so the files are read and decoded
// once per process and the tests share one read-only copy. A failed load is kept too: later calls
// return the same error and don't try again.
const SHEETS& sheets() {
  static SHEETS s = [] {
    SHEETS r;
    for (int i = 0; i < NROFSHEETS; i++) {
      std::vector<uint8_t> file;
      std::string path = std::string(FUSEBRAT_DATA_DIR) + "/" + sheetfilenames[i];
      if (!pcxfile::readFile(path, file)) {
        r.error = path + ": cannot read";
        return r;
      }
      if (!pcxfile::decode(file, r.pcx[i], r.error)) {
        // decode writes its reason into r.error, which is then put behind the path. Returning here
        // leaves ok false.
        r.error = path + ": " + r.error;
        return r;
      }
    }
    r.ok = true;
    return r;
  }();
  return s;
}

// Pixel at (x, y) counted from the rectangle's own corner, taken from the row-by-row sheet. With r
// at (16, 32), the point (3, 2) is index 34 * SHEET_W + 19. Nothing is range-checked, so x and y
// must stay inside a rectangle that lies inside its sheet.
uint8_t px(const RECT& r, int x, int y) { return sheets().pcx[r.sheet].pixels[(r.y + y) * SHEET_W + r.x + x]; }

// Points at the three palette bytes of colour i; colour 80 starts at byte 240. It reads the
// SHEET_TILES1 palette only, which stands for the others because the palette test requires them to
// be equal.
const uint8_t* colour(int i) { return &sheets().pcx[SHEET_TILES1].palette[3 * i]; }

class Sheets : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps gtest from running the test body, so no test indexes the pixels
  // of a sheet that failed to load.
  void SetUp() override { ASSERT_TRUE(sheets().ok) << sheets().error; }
};

TEST_F(Sheets, AreEightBitRunLengthPicturesOfTheSheetSize) {
  for (int s = 0; s < NROFSHEETS; s++) {
    SCOPED_TRACE(sheetfilenames[s]);
    const pcxfile::DECODED& p = sheets().pcx[s];
    EXPECT_EQ(p.file[0], 0x0A);  // manufacturer
    EXPECT_EQ(p.file[2], 1);     // run-length encoded
    EXPECT_EQ(p.file[3], 8);     // bits per pixel
    EXPECT_EQ(p.file[65], 1);    // planes
    // The width is stored low byte first, and the shift binds tighter than the or: bytes 0x40 and
    // 0x01 would give 320.
    EXPECT_EQ(p.file[66] | p.file[67] << 8, SHEET_W);  // bytes per line
    EXPECT_EQ(p.xmin, 0);
    EXPECT_EQ(p.ymin, 0);
    EXPECT_EQ(p.width, SHEET_W);
    EXPECT_EQ(p.height, SHEET_H);
    EXPECT_TRUE(p.linesexact) << "a run crosses the end of a line";
    EXPECT_TRUE(p.dataexact) << "the pixel data do not end with the last line";
    EXPECT_TRUE(p.marker) << "no 0x0C before the palette";
    EXPECT_LE(p.datasize, 60000u) << "more than the game's read buffer";
  }
}

TEST_F(Sheets, CarryTheGamePaletteWithItsFixedColours) {
  // black and transparent
  EXPECT_EQ(colour(0)[0] | colour(0)[1] | colour(0)[2], 0);
  // ASSERT ends the test at the first differing byte, which avoids up to 768 messages for one
  // wrong palette.
  for (int s = 0; s < NROFSHEETS; s++)
    for (int i = 0; i < 768; i++)
      ASSERT_EQ(sheets().pcx[s].palette[i], sheets().pcx[SHEET_TILES1].palette[i]) << sheetfilenames[s];
  // the second half repeats the first
  for (int i = 0; i < 128; i++)
    for (int k = 0; k < 3; k++) EXPECT_EQ(colour(128 + i)[k], colour(i)[k]) << "colour " << 128 + i;
  // 80..87: an even grey ramp, dark to light, each its own grey-table colour
  int step = colour(81)[0] - colour(80)[0];
  // Equal differences alone would also accept a flat or falling ramp; this makes it rise.
  EXPECT_GT(step, 0);
  for (int k = 0; k < 8; k++) {
    const uint8_t* c = colour(80 + k);
    EXPECT_EQ(c[0], c[1]);
    EXPECT_EQ(c[1], c[2]);
    if (k > 0) {
      // colour(79 + k) is the ramp's previous entry. Entry 0 is left out because colour 79 lies
      // outside the ramp.
      EXPECT_EQ(c[0] - colour(79 + k)[0], step) << "grey " << 80 + k;
    }
    // The shift turns an 8-bit level into 6 bits (0..63), and dividing by 8 gives one of eight
    // grey steps. Colour 83 must therefore have m6 in 24..31, an 8-bit level of 96..127, to map
    // back to itself.
    int m6 = std::max({c[0], c[1], c[2]}) >> 2;
    EXPECT_EQ(80 + m6 / 8, 80 + k) << "grey-table colour of " << 80 + k;
  }
  // 111, the snow and rain: a bright bluish white
  EXPECT_GE(colour(111)[0], 180);
  EXPECT_GE(colour(111)[2], colour(111)[0]);
}

// Every rectangle of the layout, with what it must look like.
enum KIND { SOLIDIMG, MASKEDIMG, BLOCKIMG, LIGHTIMG, TILE, GLYPH, PANEL, ICON, CLOUD };
// One rectangle to check: name goes into failure messages, kind selects the rules, and tile is the
// index into tilelayouts for TILE entries and -1 for the rest.
struct AREA {
  std::string name;
  KIND kind;
  RECT rect;
  int tile = -1;
};

// Gathers the rectangles of every layout table into one list, which the overlap test and the
// appearance test both walk. A drawn rectangle left out of it would show up as stray pixels in the
// overlap test.
std::vector<AREA> areas() {
  std::vector<AREA> list;
  for (const IMAGELAYOUT& l : imagelayouts) {
    KIND k = l.type == SOLID ? SOLIDIMG : MASKEDIMG;
    // Images 66 to 68, the block states, get their own kind because they may also contain
    // BLOCK_SEETHROUGH. The light image check comes after this one and would win if an index were
    // in both.
    if (l.index >= 66 && l.index <= 68) k = BLOCKIMG;
    if (std::find(std::begin(lightimageindices), std::end(lightimageindices), l.index) != std::end(lightimageindices))
      k = LIGHTIMG;
    list.push_back({"image " + std::to_string(l.index), k, imageRect(l)});
  }
  for (int t = 0; t < NROFTILELAYOUTS; t++) list.push_back({"tile " + std::to_string(t), TILE, tileRect(tilelayouts[t]), t});
  // The character has to stay last in the name: the appearance test recognises the blank glyph by
  // a name ending in a space.
  for (int g = 0; g < BIGFONT_NROFGLYPHS; g++) list.push_back({std::string("big ") + bigfontchars[g], GLYPH, bigFontGlyph(g)});
  for (int g = 0; g < SMALLFONT_NROFGLYPHS; g++)
    list.push_back({std::string("small ") + smallfontchars[g], GLYPH, smallFontGlyph(g)});
  for (int d = 0; d < 10; d++) list.push_back({"digit " + std::to_string(d), PANEL, panelDigit(d)});
  list.push_back({"counter symbol", PANEL, panelCounterSymbol()});
  for (int p = 0; p < NROFPANELICONS; p++) list.push_back({"icon " + std::to_string(p), ICON, panelIcon(p)});
  for (int c = 0; c < NROFCLOUDSHAPES; c++) list.push_back({"cloud " + std::to_string(c), CLOUD, cloudshapes[c]});
  return list;
}

// Right and bottom edges are exclusive, so rectangles that merely touch don't overlap: with x 0
// and width 16 against x 16, the test 16 < 16 fails. Rectangles on different sheets never overlap.
bool overlap(const RECT& a, const RECT& b) {
  return a.sheet == b.sheet && a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

TEST_F(Sheets, RectanglesLieApartInsideTheirSheets) {
  std::vector<AREA> list = areas();
  for (size_t i = 0; i < list.size(); i++) {
    const RECT& r = list[i].rect;
    EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= SHEET_W && r.y + r.height <= SHEET_H) << list[i].name;
    // Starting at i + 1 compares each pair once and never a rectangle with itself.
    for (size_t j = i + 1; j < list.size(); j++)
      EXPECT_FALSE(overlap(r, list[j].rect)) << list[i].name << " and " << list[j].name;
  }
  // and nothing is drawn outside them
  for (int s = 0; s < NROFSHEETS; s++) {
    std::vector<uint8_t> covered(SHEET_W * SHEET_H, 0);
    for (const AREA& a : list)
      if (a.rect.sheet == s)
        for (int y = a.rect.y; y < a.rect.y + a.rect.height; y++)
          for (int x = a.rect.x; x < a.rect.x + a.rect.width; x++) covered[y * SHEET_W + x] = 1;
    // Strays are counted and reported once per sheet, not as one failure per pixel.
    int stray = 0;
    for (int i = 0; i < SHEET_W * SHEET_H; i++)
      if (!covered[i] && sheets().pcx[s].pixels[i]) stray++;
    EXPECT_EQ(stray, 0) << sheetfilenames[s] << ": pixels outside every rectangle";
  }
}

// Share of the rectangle's edge (rows y0..y1) that is transparent, and
// whether anything is drawn.
void edge(const RECT& r, int y0, int y1, double& clear, bool& drawn) {
  // drawn looks at every pixel of the rows, clear only at the border, where a corner counts once.
  // A 16 by 16 area has a ring of 60 pixels, so a share of 0.25 means 15 transparent ones. y1 is
  // exclusive, and the rows must not be empty or the division has no ring to divide by.
  int ring = 0, zero = 0;
  drawn = false;
  for (int y = y0; y < y1; y++)
    for (int x = 0; x < r.width; x++) {
      uint8_t v = px(r, x, y);
      drawn = drawn || v;
      if (x == 0 || y == y0 || x == r.width - 1 || y == y1 - 1) {
        ring++;
        zero += v == 0;
      }
    }
  clear = double(zero) / ring;
}

TEST_F(Sheets, SolidPicturesHaveNoHolesAndMaskedOnesATransparentGround) {
  for (const AREA& a : areas()) {
    SCOPED_TRACE(a.name);
    const RECT& r = a.rect;
    // The set is ordered, so *values.rbegin() is the highest pixel value in the area and count(0)
    // tells whether any pixel is transparent.
    std::set<int> values;
    for (int y = 0; y < r.height; y++)
      for (int x = 0; x < r.width; x++) values.insert(px(r, x, y));
    double clear;
    bool drawn;
    switch (a.kind) {
      case SOLIDIMG:
        EXPECT_EQ(r.width, 16);
        EXPECT_EQ(values.count(0), 0u) << "a solid image shows its 0 pixels as black";
        // Colours 128..255 repeat 0..127 in the palette, so a pixel above 127 would look right on
        // the sheet; only its number gives it away.
        EXPECT_LE(*values.rbegin(), 127);
        break;
      case MASKEDIMG:
      case BLOCKIMG:
        EXPECT_LE(*values.rbegin(), a.kind == BLOCKIMG ? 255 : 127);
        if (a.kind == BLOCKIMG) {
          // For block images the limit of 255 above excludes nothing; this loop is the real rule,
          // allowing one value beyond 127.
          for (int v : values) EXPECT_TRUE(v <= 127 || v == BLOCK_SEETHROUGH) << v;
        }
        edge(r, 0, r.height, clear, drawn);
        EXPECT_TRUE(drawn);
        EXPECT_GE(clear, 0.25) << "masked image drawn on a ground of its own";
        break;
      case LIGHTIMG:
      case CLOUD:
        // Equality demands both values, so an empty shape fails as well as a completely filled
        // one, and drawn needs no check here.
        EXPECT_EQ(values, (std::set<int>{0, LIGHT_PIXEL}));
        edge(r, 0, r.height, clear, drawn);
        EXPECT_GE(clear, 0.25);
        break;
      case TILE: {
        const TILELAYOUT& t = tilelayouts[a.tile];
        for (int y = 0; y < r.height; y++)
          for (int x = 0; x < 16; x++) {
            uint8_t v = px(r, x, y);
            EXPECT_LE(v, 127);
            // Rows from upperrows down are ground and must be opaque in every tile. With upperrows
            // 4, a masked tile may have transparent pixels in rows 0..3 only, a solid tile
            // nowhere.
            bool ground = y >= t.upperrows;
            if (ground || t.type == SOLID) {
              EXPECT_NE(v, 0) << "pixel (" << x << ", " << y << ")";
            }
          }
        if (t.type == MASKED) {
          // Only the raised rows are measured, since the opaque ground below would lower the
          // share.
          edge(r, 0, t.upperrows, clear, drawn);
          EXPECT_GE(clear, 0.25) << "masked tile's raised part on a ground of its own";
        }
        break;
      }
      case GLYPH:
      case PANEL:
      case ICON:
        // drawn over the view: only colours the storm leaves bright
        for (int v : values) EXPECT_TRUE(v == 0 || (v >= 88 && v <= 95)) << v;
        // Icons skip the edge check, and so does the space glyph, which has nothing drawn. For the
        // others a single transparent edge pixel is enough.
        if (a.kind != ICON && a.name.back() != ' ') {
          edge(r, 0, r.height, clear, drawn);
          EXPECT_TRUE(drawn);
          EXPECT_GT(clear, 0.0);
        }
        break;
    }
  }
}

TEST_F(Sheets, FlamesUseTheColoursThatNeverDarken) {
  for (const auto& kind : flamesegmentimages)
    for (int16_t index : kind) {
      // findImageLayout turns an image number into its position in imagelayouts; the number itself
      // is not used as the position.
      RECT r = imageRect(imagelayouts[findImageLayout(index)]);
      for (int y = 0; y < r.height; y++)
        for (int x = 0; x < r.width; x++) {
          uint8_t v = px(r, x, y);
          EXPECT_TRUE(v == 0 || (v >= 112 && v <= 125)) << "image " << index << " pixel " << int(v);
        }
    }
}

// Copies the area row by row into a value that can be compared and kept in a set. Width and height
// are not part of it.
std::vector<uint8_t> pixelsOf(const RECT& r) {
  std::vector<uint8_t> out;
  for (int y = 0; y < r.height; y++)
    for (int x = 0; x < r.width; x++) out.push_back(px(r, x, y));
  return out;
}

TEST_F(Sheets, GlyphsAndFramesAreAllDifferent) {
  // insert reports false in second when the same pixels are already in the set. The number in the
  // message is the place in the list, not the image number: walker frame 3 is image 93.
  auto distinct = [](const std::vector<RECT>& rects, const std::string& what) {
    std::set<std::vector<uint8_t>> seen;
    for (size_t i = 0; i < rects.size(); i++)
      EXPECT_TRUE(seen.insert(pixelsOf(rects[i])).second) << what << " " << i << " repeats an earlier one";
  };
  std::vector<RECT> big, small, digits;
  for (int g = 0; g < BIGFONT_NROFGLYPHS; g++) big.push_back(bigFontGlyph(g));
  for (int g = 0; g < SMALLFONT_NROFGLYPHS; g++) small.push_back(smallFontGlyph(g));
  for (int d = 0; d < 10; d++) digits.push_back(panelDigit(d));
  distinct(big, "big glyph");
  distinct(small, "small glyph");
  distinct(digits, "panel digit");
  std::vector<RECT> icons;
  for (int p = 0; p < NROFPANELICONS; p++) icons.push_back(panelIcon(p));
  distinct(icons, "player icon");
  auto images = [](std::initializer_list<int> list) {
    std::vector<RECT> r;
    for (int i : list) r.push_back(imageRect(imagelayouts[findImageLayout(i)]));
    return r;
  };
  distinct(images({1, 5, 6, 7}), "normal bomb frame");
  distinct(images({60, 61, 62, 63, 64}), "remote bomb frame");
  distinct(images({69, 70, 71, 72, 73, 74, 75}), "watch bomb image");
  // Both number ranges go into one set, so an image of the first must also differ from those of
  // the second.
  distinct(images({50, 51, 52, 53, 54, 55, 56, 57, 150, 151, 152, 153, 154, 155, 156}), "item frame");
  distinct(images({100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111}), "walk right frame");
  distinct(images({120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131}), "walk left frame");
  distinct(images({135, 136, 137, 138, 139, 140, 141, 142, 143}), "walk down frame");
  distinct(images({90, 91, 92, 93, 94, 95, 96, 97}), "walker frame");
  distinct(images({160, 161, 162, 163, 164}), "splash frame");
  distinct(images({165, 166, 167}), "crumble frame");
  distinct(images({66, 67, 68}), "block state");
  // Frames are compared within one flame kind only; different kinds may look alike.
  for (const auto& kind : flamesegmentimages) distinct(images({kind[0], kind[1], kind[2]}), "flame frame");
}

// Where two flame segments meet, the pixels on both sides of the seam are
// alike (within a few steps of the flame ramp): the arms join into one cross.
TEST_F(Sheets, FlameSegmentsJoinAtTheirSeams) {
  auto img = [](int kind, int frame) { return imageRect(imagelayouts[findImageLayout(flamesegmentimages[kind][frame])]); };
  struct SEAM {
    int first, second;  // first lies above or left of second
    bool vertical;      // a horizontal seam between rows (one above the other)
    int overlap;        // rows the second covers of the first (the down arm over the centre)
  };
  // The A and B pieces are listed in both orders, so an arm can alternate between them at any
  // length, while an END piece is only checked against B.
  const SEAM seams[] = {
      {FLAME_UP_A, FLAME_CENTRE, true, 0},     {FLAME_UP_B, FLAME_UP_A, true, 0},
      {FLAME_UP_A, FLAME_UP_B, true, 0},       {FLAME_UP_END, FLAME_UP_B, true, 0},
      {FLAME_CENTRE, FLAME_DOWN_A, true, 2},   {FLAME_DOWN_A, FLAME_DOWN_B, true, 0},
      {FLAME_DOWN_B, FLAME_DOWN_A, true, 0},   {FLAME_DOWN_B, FLAME_DOWN_END, true, 0},
      {FLAME_LEFT_A, FLAME_CENTRE, false, 0},  {FLAME_LEFT_B, FLAME_LEFT_A, false, 0},
      {FLAME_LEFT_A, FLAME_LEFT_B, false, 0},  {FLAME_LEFT_END, FLAME_LEFT_B, false, 0},
      {FLAME_CENTRE, FLAME_RIGHT_A, false, 0}, {FLAME_RIGHT_A, FLAME_RIGHT_B, false, 0},
      {FLAME_RIGHT_B, FLAME_RIGHT_A, false, 0}, {FLAME_RIGHT_B, FLAME_RIGHT_END, false, 0},
  };
  for (int frame = 0; frame < 3; frame++)
    for (const SEAM& s : seams) {
      RECT a = img(s.first, frame), b = img(s.second, frame);
      double diff = 0;
      int n = 0;
      for (int k = 0; k < 16; k++) {
        // Takes the last row of the first segment that stays visible: with 16 rows and an overlap
        // of 2, that is row 13. Side by side seams use the last column and ignore overlap.
        uint8_t pa = s.vertical ? px(a, k, a.height - 1 - s.overlap) : px(a, a.width - 1, k);
        uint8_t pb = s.vertical ? px(b, k, 0) : px(b, 0, k);
        // Places where either side is transparent are left out, so only pixels drawn on both sides
        // enter the average.
        if (!pa || !pb) continue;
        diff += std::abs(int(pa) - int(pb));
        n++;
      }
      SCOPED_TRACE("frame " + std::to_string(frame) + ", kinds " + std::to_string(s.first) + " and " +
                   std::to_string(s.second));
      // At least 9 of the 16 places must be drawn on both sides, which also keeps the division
      // below from meeting zero.
      ASSERT_GT(n, 8) << "the two segments do not both reach their seam";
      // The difference is between colour numbers, not brightness, which works because flame pixels
      // lie within 112..125. Over 16 pairs the sum may reach 40.
      EXPECT_LE(diff / n, 2.5);
    }
}

}  // namespace

// The counter symbol on the status panel, six rows high: the word "wins" and
// a cup. Each of its five shapes stands apart from the next by a column with
// nothing but outline in it, and none is a single column thin: the window's
// scaling blurs such a column into its neighbours or loses it.
TEST_F(Sheets, TheCounterSymbolsLettersAndCupStandApart) {
  constexpr uint8_t OUTLINE = 88;  // the ink of the text pieces' outlines and shadows
  const RECT r = panelCounterSymbol();
  std::vector<int> widths;  // of the runs of columns with ink other than outline
  int run = 0;
  for (int x = 0; x < r.width; x++) {
    bool ink = false;
    // A column counts as ink only if some pixel is neither transparent nor outline, so a column of
    // pure outline separates two shapes.
    for (int y = 0; y < r.height; y++) ink = ink || (px(r, x, y) != 0 && px(r, x, y) != OUTLINE);
    if (ink) run++;
    // A run ends at a column without ink or at the last column; without the second case a shape
    // touching the right edge would be lost. Ink in columns 0 to 2 and none in column 3 records
    // width 3, and further empty columns record nothing because run is 0 again.
    if ((!ink || x == r.width - 1) && run) {
      widths.push_back(run);
      run = 0;
    }
  }
  // The widths are put into text first, so that a wrong count shows which shapes have merged or
  // split.
  std::string shown;
  for (int w : widths) shown += " " + std::to_string(w);
  ASSERT_EQ(widths.size(), 5u) << "the four letters and the cup; shapes of widths" << shown;
  for (int w : widths) EXPECT_GE(w, 2) << "shapes of widths" << shown;
}
