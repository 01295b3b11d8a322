// The off-screen buffer and selective updating: every saved rectangle comes
// back, newest first, and the limits hold for the largest frame the game draws.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "game/render/osb.h"
#include "game/render/sprites.h"
#include "pc/pc.h"
#include "tests/render/render_test.h"

using namespace rendertest;

// Draws snapshots through drawObject, or saves a rectangle directly with saveBackground, then lets
// handleRestoreInfoList undo them and compares the buffer with a copy taken beforehand. The tests
// share the global state of the renderer: restorenr counts entries in restoreinfo, drawcount
// counts draws, and bgptr marks the free end of bgbuffer. Tests that compare pictures must call
// fillScene before drawing, because sceneAsBefore reads the copy made there. Fatal limits are
// provoked in a child process, so the parent's lists stay intact and are unwound afterwards.
class Restore : public PictureTest {
 protected:
  void fillScene() {
    // Values run from 1 to 113, so no pixel is 0. As 320 % 113 is 94, the pattern shifts from row
    // to row, and a rectangle put back one row off would show.
    for (int i = 0; i < OSB_PLANE; ++i) osb[i] = uint8_t(1 + i % 113);
    std::memcpy(before, osb, OSB_PLANE);
  }
  bool sceneAsBefore() { return std::memcmp(before, osb, OSB_PLANE) == 0; }
  uint8_t before[OSB_PLANE];
};

TEST_F(Restore, InitOsbGivesTwoClearedPlanes) {
  ASSERT_TRUE(osb);
  EXPECT_EQ(osbview, osb + OSB_PLANE);
}

TEST_F(Restore, NothingDrawnNothingRestored) {
  fillScene();
  handleRestoreInfoList();
  EXPECT_EQ(restorenr, 0);
  EXPECT_EQ(drawcount, 0);
  EXPECT_TRUE(sceneAsBefore());
}

TEST_F(Restore, OverlappingObjectsComeOffInReverse) {
  fillScene();
  // A masked player image, a solid flame and a block over one another, and a
  // second player overlapping the first.
  drawObject(&snapshot(&images[100], 40, 30));
  drawObject(&snapshot(&images[10], 44, 38));
  drawObject(&snapshot(&images[66], 38, 40, OBJTYPE_BLOCK));
  drawObject(&snapshot(&images[94], 30, 35));
  EXPECT_EQ(restorenr, 4);
  EXPECT_EQ(drawcount, 4);
  // Without this check the final comparison would also pass if nothing had been drawn.
  EXPECT_FALSE(sceneAsBefore());
  handleRestoreInfoList();
  EXPECT_EQ(restorenr, 0);
  EXPECT_EQ(drawcount, 0);
  EXPECT_TRUE(sceneAsBefore());
}

TEST_F(Restore, EachBlockStartsWithTheMagicBytes) {
  OBJECT& snap = snapshot(&images[1], 100, 100);
  drawObject(&snap);
  ASSERT_EQ(snap.restore, &restoreinfo[0]);
  EXPECT_EQ(restoreinfo[0].gfx, bgbuffer);
  EXPECT_EQ(restoreinfo[0].dest, osb + 100 * 320 + 100);
  EXPECT_EQ(restoreinfo[0].width, 16);
  EXPECT_EQ(restoreinfo[0].height, 14);
  EXPECT_EQ(bgbuffer[0], 0x21);
  EXPECT_EQ(bgbuffer[1], 0x35);
  // Two magic bytes plus 16 * 14 pixels: the next block starts 226 bytes in.
  EXPECT_EQ(bgptr, bgbuffer + 2 + 16 * 14);
  handleRestoreInfoList();
}

TEST_F(Restore, TheLargestFrameFits) {
  // Every object of a full table with the largest image, each with a light of
  // the largest light image: two rectangles per object.
  fillScene();
  // The factors scatter the positions so that rectangles overlap, while the modulo keeps x below
  // 300 and y below 170. The light goes through drawObject too, as a second snapshot.
  for (int n = 0; n < MAXOBJECTS; ++n) {
    drawObject(&snapshot(&images[94], (n * 7) % 300, (n * 3) % 170));
    drawObject(&snapshot(&images[86], (n * 5) % 300, (n * 11) % 170));
  }
  EXPECT_EQ(restorenr, MAXRESTOREINFO);
  EXPECT_LE(bgptr, bgbuffer + bgbuffersize);
  EXPECT_GE(bgbuffersize, size_t(640000));
  handleRestoreInfoList();
  EXPECT_EQ(drawcount, 0);
  EXPECT_TRUE(sceneAsBefore());
}

TEST_F(Restore, OneRectangleMoreThanAnyFrameIsFatal) {
  for (int n = 0; n < MAXRESTOREINFO; ++n) drawObject(&snapshot(&images[160], 0, 0));
  std::string out = testing::TempDir() + "restorenr-" + std::to_string(getpid()) + ".txt";
  // The child inherits a full list and exits with 1 on the next draw. Its console text goes to a
  // file, since EXPECT_EXIT itself matches only stderr.
  EXPECT_EXIT(
      {
        captureStdout(out);
        drawObject(&snapshot(&images[160], 0, 0));
      },
      testing::ExitedWithCode(1), "");
  EXPECT_EQ(readText(out), "drawObject(): restorenr out of range.\nrestorenr: 2000\n");
  std::remove(out.c_str());
  handleRestoreInfoList();
}

TEST_F(Restore, BlockThatJustFitsIsAcceptedOneByteLessIsFatal) {
  IMAGE* img = &images[1];  // 16 x 14
  bgptr = bgbuffer + bgbuffersize - (2 + 16 * 14);
  drawObject(&snapshot(img, 8, 8));
  EXPECT_EQ(bgptr, bgbuffer + bgbuffersize);
  handleRestoreInfoList();

  // Leaves 225 bytes where 226 are needed. The message's "Need: 224" counts pixels without the two
  // magic bytes, which is why it is smaller than "got".
  bgptr = bgbuffer + bgbuffersize - (1 + 16 * 14);
  std::string out = testing::TempDir() + "bgfull-" + std::to_string(getpid()) + ".txt";
  OBJECT* snap = &snapshot(img, 8, 8);
  EXPECT_EXIT(
      {
        captureStdout(out);
        drawObject(snap);
      },
      testing::ExitedWithCode(1), "");
  char expected[300];
  std::snprintf(expected, sizeof expected,
                "drawObject(): Not enough space left in background-buffer.\nNeed: 224, got: 225\n"
                "Object: 0x%08X\nImage: width: 16, height: 14\n", pc::flatAddress(snap));
  EXPECT_EQ(readText(out), expected);
  std::remove(out.c_str());
}

TEST_F(Restore, BadMagicIsReportedWithTheBytesFound) {
  drawObject(&snapshot(&images[1], 8, 8));
  drawObject(&snapshot(&images[1], 30, 8));
  // Entry 1 is the newest and so is undone first; the error is met before entry 0 is touched.
  uint8_t* p = restoreinfo[1].gfx;
  p[0] = 0x07;
  std::string out = testing::TempDir() + "magic-" + std::to_string(getpid()) + ".txt";
  EXPECT_EXIT(
      {
        captureStdout(out);
        handleRestoreInfoList();
      },
      testing::ExitedWithCode(1), "");
  char expected[300];
  std::snprintf(expected, sizeof expected,
                "handleRestoreInfoList(): Bad magic\nrestorenr: 1\np (restoreinfo[1].gfx): 0x%08X\n"
                "p[0]: 0x07\np[1]: 0x35\n",
                pc::flatAddress(p));
  EXPECT_EQ(readText(out), expected);
  std::remove(out.c_str());
  EXPECT_GE(pc::flatAddress(p), pc::FLAT_HEAP) << "the background buffer is in the extender's heap";
  // The parent still holds both entries, so the magic byte must be whole again before they are
  // unwound.
  p[0] = 0x21;
  handleRestoreInfoList();
}

TEST_F(Restore, SaveBackgroundCopiesTheRectangleAndCountsNothing) {
  fillScene();
  uint8_t* dest = osb + 50 * 320 + 60;
  uint8_t* end = saveBackground(dest, bgptr, 16, 16);
  EXPECT_EQ(end, bgbuffer + 2 + 256);
  EXPECT_EQ(drawcount, 0);
  EXPECT_EQ(restorenr, 1);
  // Saved rows are packed 16 bytes apart, while rows in the scene lie 320 apart.
  for (int row = 0; row < 16; ++row)
    ASSERT_EQ(0, std::memcmp(bgbuffer + 2 + 16 * row, dest + 320 * row, 16)) << row;
  std::memset(dest, 0, 16);
  // saveBackground leaves drawcount alone, so whoever draws over the saved area has to count the
  // draw.
  ++drawcount;
  handleRestoreInfoList();
  EXPECT_TRUE(sceneAsBefore());
}
