// The image table over the sheets, and the built-in animations as data.
#include "game/world/lifecycle.h"
#include <gtest/gtest.h>

#include <set>

#include "game/render/images.h"
#include "game/render/sheetlayout.h"
#include "tests/render/render_test.h"

using namespace rendertest;

// Adds nothing to PictureTest; it gives the image table tests that fixture's set-up. The
// Animations tests below use plain TEST, as they call no drawing code and only read the animation
// tables.
class Images : public PictureTest {};

TEST_F(Images, RectanglesOfTheSheets) {
  struct Case {
    int index;
    uint8_t* sheet;
    int x, y, w, h;
    uint8_t type;
  };
  const Case cases[] = {
      {0, TILES1, 29, 41, 16, 24, IMGTYPE_MASKED}, {10, TILES1, 111, 71, 16, 16, IMGTYPE_SOLID},
      {9, TILES1, 143, 119, 16, 11, IMGTYPE_MASKED}, {69, ANIMS, 7, 80, 16, 14, IMGTYPE_MASKED},
      {82, TILES2, 44, 0, 22, 11, IMGTYPE_MASKED}, {131, TOONS, 268, 3, 18, 25, IMGTYPE_MASKED},
      {156, TILES1, 194, 50, 16, 16, IMGTYPE_MASKED}, {167, TOONS, 92, 161, 16, 16, IMGTYPE_MASKED},
  };
  for (const Case& c : cases) {
    const IMAGE& img = images[c.index];
    // Compares addresses, so an image must point straight into its sheet rather than at a copy. A
    // sheet row is 320 bytes: image 0 at x 29, y 41 starts 41 * 320 + 29 = 13149 bytes into
    // TILES1.
    EXPECT_EQ(img.gfx, c.sheet + c.y * 320 + c.x) << c.index;
    EXPECT_EQ(img.width, c.w) << c.index;
    EXPECT_EQ(img.height, c.h) << c.index;
    EXPECT_EQ(img.type, c.type) << c.index;
    EXPECT_EQ(img.xoffset, 0) << c.index;
  }
  // Every solid image is 16 wide, as the solid blitter needs.
  for (const IMAGE& img : images) {
    if (img.type == IMGTYPE_SOLID) {
      EXPECT_EQ(img.width, 16);
    }
  }
}

TEST_F(Images, Footprints) {
  struct Case {
    int index, footwidth, footleft, footright;
  };
  const Case cases[] = {
      {1, 16, 0, 16},    // defaults from the width
      {94, 20, 0, 20},
      {96, 20, 3, 17},   // given edges
      {100, 16, 0, 18},  // footwidth given, edges from the width
      {111, 16, 0, 18},
      {120, 18, 0, 18},
      {48, 0, 0, 0},     // never defined
  };
  for (const Case& c : cases) {
    EXPECT_EQ(images[c.index].footwidth, c.footwidth) << c.index;
    EXPECT_EQ(images[c.index].footleft, c.footleft) << c.index;
    EXPECT_EQ(images[c.index].footright, c.footright) << c.index;
  }
  // The footprint row above covers only the feet of image 48; an undefined entry must also have no
  // size, while its type still reads as IMGTYPE_MASKED.
  EXPECT_EQ(images[48].width, 0);
  EXPECT_EQ(images[48].height, 0);
  EXPECT_EQ(images[48].type, IMGTYPE_MASKED);
}

TEST_F(Images, InitObjectsEmptiesTheTableAndHasABackgroundBuffer) {
  freeAllObjects();  // the set-up's own items: initObjects forgets what the table held
  // Fills a high slot by hand and sets both counters to match, so that stale state is there to be
  // cleared. The flags start at 0 so that the change to OBJF_REMOVED can be seen.
  objlist[500] = &objects[500];
  objects[500].flags = 0;
  nrofobjects = 1;
  highestobjnr = 500;
  initObjects();
  EXPECT_EQ(objlist[500], nullptr);
  EXPECT_EQ(objects[500].flags, OBJF_REMOVED);
  // What is in use now are the starting items it creates.
  int inuse = 0;
  for (int n = 0; n < MAXOBJECTS; ++n)
    if (objlist[n]) {
      ++inuse;
      EXPECT_EQ(objlist[n]->type, OBJTYPE_ITEM) << n;
    }
  EXPECT_EQ(nrofobjects, inuse);
  // Together with the count above, this requires the starting items to be packed from slot 0
  // without gaps: five items would give a highest number of 4.
  EXPECT_EQ(highestobjnr, inuse - 1);
  ASSERT_TRUE(bgbuffer);
  EXPECT_EQ(bgbuffersize, BGBUFFERSIZE);
}

namespace {
// The frames of a chain from `start` until it returns or ends.
std::vector<const ANIM*> chain(const ANIM* start) {
  // The walk stops at the first frame seen before, which need not be `start`, so callers check the
  // last frame's next pointer to learn where the chain leads. A null start gives an empty list,
  // and 100 frames is the upper bound.
  std::vector<const ANIM*> frames;
  std::set<const ANIM*> seen;
  for (const ANIM* f = start; f && !seen.count(f) && frames.size() < 100; f = f->next) {
    frames.push_back(f);
    seen.insert(f);
  }
  return frames;
}
// The subtraction gives a table index only for images that lie inside `images`; a frame without an
// image gives -1.
int imageNr(const ANIM* f) { return f->image ? int(f->image - images) : -1; }
}  // namespace

TEST(Animations, ChainsShowTheirImagesAndEnd) {
  struct Case {
    const char* name;
    const ANIM* start;
    // Runs parallel to `delays`: entry i of both describes frame i, so the two lists need the same
    // length.
    std::vector<int> images;
    std::vector<int> delays;
    // Expected on the final frame only; the frames before it must have flags 0. Several looping
    // chains have 0 here too and repeat purely through their next pointers.
    uint16_t lastflags;
    bool loops;  // the last frame leads back to the first
  };
  const Case cases[] = {
      {"bombanim", bombanim, {1, 5, 6, 7, 6, 5}, {10, 10, 10, 10, 10, 10}, ANIMF_LAST | ANIMF_LOOP, true},
      {"bomblightanim", bomblightanim, {80, 81}, {6, 6}, 0, true},
      {"remotebombanim", remotebombanim, {60, 61, 62, 63, 64, 63, 62, 61}, {14, 8, 8, 6, 6, 6, 8, 8},
       ANIMF_LAST | ANIMF_LOOP, true},
      {"crumbleanim", crumbleanim, {165, 166, 167}, {7, 7, 7}, ANIMF_LAST, false},
      {"splashanim", splashanim, {160, 161, 162, 163, 162, 164}, {9, 9, 9, 9, 9, 9},
       ANIMF_LAST | ANIMF_DELETEAFTEREND, false},
      {"hflamelightanim", hflamelightanim, {82, 83}, {5, 5}, 0, true},
      {"vflamelightanim", vflamelightanim, {86, 87}, {5, 5}, 0, true},
      {"walker 0", walkeranims[0], {91, 90}, {10, 10}, 0, true},
      {"walker 1", walkeranims[1], {93, 92}, {10, 10}, 0, true},
      {"walker 2", walkeranims[2], {95, 94}, {10, 10}, 0, true},
      {"walker right", walkeranims[3], {97, 96}, {10, 10}, 0, true},
      {"walking left", playerwalkanims[0], {131, 130, 129, 128, 127, 126, 125, 124, 123, 122, 121},
       std::vector<int>(11, 3), 0, true},
      {"walking right", playerwalkanims[1], {101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111},
       std::vector<int>(11, 3), 0, true},
      {"walking up", playerwalkanims[2], {116}, {1000}, 0, true},
      {"walking down", playerwalkanims[3], {136, 137, 138, 139, 140, 141, 142, 143}, std::vector<int>(8, 3), 0,
       true},
      {"standing left", playerstandanims[0], {120}, {1000}, 0, true},
      {"standing right", playerstandanims[1], {100}, {1000}, 0, true},
      {"standing up", playerstandanims[2], {116}, {1000}, 0, true},
      {"standing down", playerstandanims[3], {135}, {1000}, 0, true},
  };
  for (const Case& c : cases) {
    std::vector<const ANIM*> frames = chain(c.start);
    // Must be an ASSERT: the loop indexes the expected lists by frame number, and frames.back()
    // below needs at least one frame.
    ASSERT_EQ(frames.size(), c.images.size()) << c.name;
    for (size_t i = 0; i < frames.size(); ++i) {
      EXPECT_EQ(imageNr(frames[i]), c.images[i]) << c.name << " frame " << i;
      EXPECT_EQ(frames[i]->delay, c.delays[i]) << c.name << " frame " << i;
      EXPECT_EQ(frames[i]->flags, i + 1 == frames.size() ? c.lastflags : 0) << c.name << " frame " << i;
      EXPECT_EQ(frames[i]->event, 0);
    }
    // Needed besides the frame count, because chain() also stops when a frame leads back into the
    // middle. A loop has to return to the very first frame, and a chain without one has to end in
    // null.
    EXPECT_EQ(frames.back()->next, c.loops ? c.start : nullptr) << c.name;
  }
  // The watch bomb arms in two short frames, then its last frame leads to itself.
  std::vector<const ANIM*> watch = chain(watchbombanim);
  ASSERT_EQ(watch.size(), 3u);
  // Each pair is an image number and its delay.
  const int watchwant[3][2] = {{73, 2}, {74, 2}, {75, 10000}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(imageNr(watch[i]), watchwant[i][0]) << i;
    EXPECT_EQ(watch[i]->delay, watchwant[i][1]) << i;
    EXPECT_EQ(watch[i]->flags, 0) << i;
  }
  // The walk ends after three frames because the third one is its own successor, so image 75 stays
  // up however often its delay runs out.
  EXPECT_EQ(watchbombanim[2].next, &watchbombanim[2]);
}

TEST(Animations, ItemSparkleAndItsEntryFrames) {
  std::vector<const ANIM*> frames = chain(itemanim);
  ASSERT_EQ(frames.size(), 27u);
  // Pairs of image and delay. The images climb from 50 to 57 and on from 150 to 156, then come
  // back down to 51; 57 is skipped on the way back, so 15 frames up and 12 down make 27.
  const int want[27][2] = {{50, 8}, {51, 6}, {52, 4}, {53, 4}, {54, 3}, {55, 3}, {56, 2},
                           {57, 2}, {150, 2}, {151, 3}, {152, 3}, {153, 4}, {154, 4}, {155, 6},
                           {156, 8}, {155, 6}, {154, 4}, {153, 4}, {152, 3}, {151, 3}, {150, 2},
                           {56, 2}, {55, 3}, {54, 3}, {53, 4}, {52, 4}, {51, 6}};
  for (int i = 0; i < 27; ++i) {
    EXPECT_EQ(imageNr(frames[size_t(i)]), want[i][0]) << i;
    EXPECT_EQ(frames[size_t(i)]->delay, want[i][1]) << i;
    EXPECT_EQ(frames[size_t(i)]->flags, 0) << i;
  }
  EXPECT_EQ(frames.back()->next, itemanim);
  // Where the starting items enter the cycle.
  const int entry[][2] = {{7, 57}, {6, 56}, {5, 55}, {4, 54}, {1, 51}, {0, 50}};
  for (const auto& e : entry) EXPECT_EQ(imageNr(&itemanim[e[0]]), e[1]);
}

TEST(Animations, FlameSegmentsLast66TicksAndRemoveThemselves) {
  for (int k = 0; k < 13; ++k) {
    std::vector<const ANIM*> frames = chain(flameanims[k]);
    ASSERT_EQ(frames.size(), 14u) << k;
    // Three image numbers for segment k: the first for both end frames, the other two alternating
    // in between.
    const int16_t* abc = sheetlayout::flamesegmentimages[k];
    int total = 0;
    for (size_t i = 0; i < 14; ++i) {
      // Frames 0 and 13 show abc[0], odd frames abc[1] and the remaining even ones abc[2], so the
      // sequence runs 0, 1, 2, 1, 2 and so on, with frame 12 on abc[2] before the closing abc[0].
      int want = (i == 0 || i == 13) ? abc[0] : (i % 2 ? abc[1] : abc[2]);
      EXPECT_EQ(imageNr(frames[i]), want) << k << " " << i;
      EXPECT_EQ(frames[i]->delay, (i == 0 || i == 13) ? 3 : 5) << k << " " << i;
      // The final frame is left out here because its flags are checked after the loop.
      if (i < 13) {
        EXPECT_EQ(frames[i]->flags, 0) << k << " " << i;
      }
      total += frames[i]->delay;
    }
    // Two end frames of 3 and twelve inner frames of 5 give 6 + 60 = 66, the same for all 13
    // segments.
    EXPECT_EQ(total, 66) << k;
    EXPECT_EQ(frames.back()->flags, ANIMF_LAST | ANIMF_DELETEAFTEREND);
    EXPECT_EQ(frames.back()->next, nullptr);
  }
}
