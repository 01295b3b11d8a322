// Lights: OR-drawn into the scene with their backgrounds saved, the walls in
// front, the frame's queue with its order and its bound, the bomb and flame
// hooks of drawObject and the light animations.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cinttypes>
#include <cstring>
#include <string>

#include "game/render/lighting.h"
#include "game/render/palette.h"
#include "game/render/sprites.h"
#include "game/settings.h"
#include "game/world/bomb.h"
#include "pc/pc.h"
#include "tests/render/render_test.h"

using namespace rendertest;

namespace {

// A pointer as the console prints %p: its flat address, or the host's own
// for memory outside the machine and the program's image (the stack).
std::string printed(const void* p) {
  char text[32];
  const uint32_t flat = pc::flatAddress(p);
  if (flat || !p) std::snprintf(text, sizeof text, "%08X", flat);
  else std::snprintf(text, sizeof text, "%08" PRIXPTR, reinterpret_cast<uintptr_t>(p));
  return text;
}

constexpr uint8_t SCENE = 0x21;

class Lights : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    std::memset(osb, SCENE, OSB_PLANE);
    nroflights = 0;
    lightsenabled = 1;
    // Light images as the art has them: 0x80 on 0, here in a chequer.
    for (int index : {80, 81, 82, 83, 86, 87}) {
      IMAGE& img = images[index];
      for (int k = 0; k < img.height; ++k)
        for (int i = 0; i < img.width; ++i) img.gfx[k * SHEET_WIDTH + i] = (i + k) % 2 ? 0x80 : 0;
    }
  }
  void TearDown() override {
    handleRestoreInfoList();
    lightsenabled = 0;
    nroflights = 0;
    PictureTest::TearDown();
  }
  // A live bomb of `type` with its light as a new bomb has it, and its snapshot.
  OBJECT& bomb(int16_t type, int x, int y) {
    OBJECT& snap = snapshot(&images[1], x, y, OBJTYPE_BOMB);
    OBJECT* live = snap.source;
    bombdata = BOMBDATA{};
    bombdata.bombtype = type;
    live->data = &bombdata;
    live->lightanim = type == BOMB_NORMAL ? bomblightanim : nullptr;
    live->lightcount = 32000;
    return snap;
  }
  OBJECT& flame(int16_t lighttype, int x, int y) {
    OBJECT& snap = snapshot(&images[21], x, y, OBJTYPE_FLAME);
    snap.source->lighttype = lighttype;
    snap.source->lightanim = lighttype == 2 ? vflamelightanim : hflamelightanim;
    snap.source->lightcount = 32000;
    return snap;
  }
  static bool lit(const IMAGE* img, int i, int k) { return img->gfx[k * SHEET_WIDTH + i] != 0; }
  BOMBDATA bombdata{};
};

TEST_F(Lights, OrDrawnWithTheBackgroundSaved) {
  IMAGE* img = &images[82];  // 22 x 11
  scene(60, 40) = 0x80 | 0x05;  // already dark: stays so
  LIGHT_drawQuick(img, 59, 40);
  EXPECT_EQ(drawcount, 1);
  EXPECT_EQ(restorenr, 1);
  EXPECT_EQ(restoreinfo[0].dest, osb + 40 * osbwidth + 59);
  EXPECT_EQ(restoreinfo[0].width, 22);
  EXPECT_EQ(restoreinfo[0].height, 11);
  for (int k = 0; k < 11; ++k)
    for (int i = 0; i < 22; ++i) {
      if (i == 1 && k == 0) continue;
      ASSERT_EQ(scene(59 + i, 40 + k), lit(img, i, k) ? (SCENE | DARKBIT) : SCENE) << i << "," << k;
    }
  EXPECT_EQ(scene(60, 40), 0x85);
  EXPECT_EQ(scene(58, 40), SCENE);
  EXPECT_EQ(scene(81, 40), SCENE);
  handleRestoreInfoList();
  EXPECT_EQ(drawcount, 0);
  EXPECT_EQ(scene(60, 40), 0x85);
  for (int k = 0; k < 11; ++k)
    for (int i = 2; i < 22; ++i) ASSERT_EQ(scene(59 + i, 40 + k), SCENE);
}

TEST_F(Lights, LightDrawPutsTheWallsInFrontBackQuickDoesNot) {
  floormap[6 * MAP_WIDTH + 5] = 1;  // a wall whose raised part reaches up into row 5
  IMAGE* img = &images[80];
  std::vector<uint8_t> quick, full, byhand;
  LIGHT_drawQuick(img, 80, 50);
  quick.assign(osb, osb + OSB_PLANE);
  handleRestoreInfoList();
  LIGHT_draw(img, 80, 50);
  full.assign(osb, osb + OSB_PLANE);
  handleRestoreInfoList();
  LIGHT_drawQuick(img, 80, 50);
  drawWallsInFront(80, 50, 16, 16);
  byhand.assign(osb, osb + OSB_PLANE);
  EXPECT_NE(full, quick);
  EXPECT_EQ(full, byhand);
}

TEST_F(Lights, QueueKeepsItsOrderAndDropsWhatIsPastItsEnd) {
  const int32_t dropped = lightsdropped;
  for (int n = 0; n < MAXLIGHTS + 3; ++n) LIGHT_queue(&images[80 + n % 2], int16_t(n % 300), int16_t(n / 300));
  EXPECT_EQ(nroflights, MAXLIGHTS);
  EXPECT_EQ(lightsdropped, dropped + 3);
  for (int n = 0; n < MAXLIGHTS; ++n) {
    ASSERT_EQ(lightqueue[n].image, &images[80 + n % 2]);
    ASSERT_EQ(lightqueue[n].x, n % 300);
    ASSERT_EQ(lightqueue[n].y, n / 300);
  }
  // Drawn in that order, each with its own saved rectangle.
  nroflights = 3;
  LIGHT_drawQueue();
  ASSERT_EQ(restorenr, 3);
  for (int n = 0; n < 3; ++n) EXPECT_EQ(restoreinfo[n].dest, osb + n);
}

TEST_F(Lights, NoLightsWhileLightsAreOff) {
  lightsenabled = 0;
  OBJECT& b = bomb(BOMB_NORMAL, 100, 60);
  drawObject(&b);
  OBJECT& f = flame(1, 120, 60);
  drawObject(&f);
  EXPECT_EQ(restorenr, 2);  // the two objects only
  EXPECT_EQ(nroflights, 0);
  EXPECT_EQ(b.source->lightcount, 32000);
  EXPECT_EQ(b.source->lightanim, bomblightanim);
  EXPECT_EQ(f.source->lightcount, 32000);
}

TEST_F(Lights, NormalBombsGlowRemoteAndWatchBombsDoNot) {
  OBJECT& b = bomb(BOMB_NORMAL, 100, 60);
  drawObject(&b);
  ASSERT_EQ(restorenr, 2);
  // The first step moves on at once (lightcount 32000).
  EXPECT_EQ(b.source->lightanim, &bomblightanim[1]);
  EXPECT_EQ(b.source->lightimage, &images[81]);
  EXPECT_EQ(b.source->lightcount, 0);
  EXPECT_EQ(restoreinfo[1].dest, osb + 60 * osbwidth + 100);
  EXPECT_EQ(restoreinfo[1].width, 16);
  EXPECT_EQ(restoreinfo[1].height, 16);
  // Row 15 of the light lies below the bomb's 14 rows: only the light there.
  for (int i = 0; i < 16; ++i)
    ASSERT_EQ(scene(100 + i, 75), lit(&images[81], i, 15) ? (SCENE | DARKBIT) : SCENE) << i;
  // Drawn every frame, stepped once a frame: six frames for each image.
  for (int frame = 1; frame <= 5; ++frame) {
    handleRestoreInfoList();
    drawObject(&b);
    ASSERT_EQ(restorenr, 2);
    ASSERT_EQ(b.source->lightimage, &images[81]) << frame;
  }
  handleRestoreInfoList();
  drawObject(&b);
  EXPECT_EQ(b.source->lightimage, &images[80]);
  handleRestoreInfoList();
  for (int16_t type : {BOMB_REMOTE, BOMB_WATCH}) {
    OBJECT& other = bomb(type, 40, 40);
    other.source->lightimage = &images[80];
    drawObject(&other);
    EXPECT_EQ(restorenr, 1) << type;
    handleRestoreInfoList();
  }
}

TEST_F(Lights, FlameLightsAreQueuedBesideTheFlameAndDrawnOverLaterObjects) {
  drawObject(&flame(1, 100, 60));
  drawObject(&flame(2, 140, 60));
  drawObject(&flame(0, 180, 60));
  ASSERT_EQ(nroflights, 2);
  EXPECT_EQ(lightqueue[0].x, 97);
  EXPECT_EQ(lightqueue[0].y, 60);
  EXPECT_EQ(lightqueue[0].image, &images[83]);
  EXPECT_EQ(lightqueue[1].x, 140);
  EXPECT_EQ(lightqueue[1].y, 57);
  EXPECT_EQ(lightqueue[1].image, &images[87]);
  // An object drawn after the flame, under its light.
  IMAGE* item = &images[50];
  drawObject(&snapshot(item, 97, 60, OBJTYPE_ITEM));
  const uint8_t before = scene(98, 60);
  LIGHT_drawQueue();
  EXPECT_EQ(scene(98, 60), lit(&images[83], 1, 0) ? (before | DARKBIT) : before);
  EXPECT_EQ(restorenr, 4 + 2);
}

TEST_F(Lights, LightAnimationSteps) {
  static const ANIM once[2] = {{2, 0, &images[80], &once[1], 0}, {2, ANIMF_LAST, &images[81], nullptr, 0}};
  OBJECT o{};
  o.lightanim = once;
  o.lightimage = &images[80];
  EXPECT_EQ(handleObjectLightAnimation(&o), 0);
  EXPECT_EQ(handleObjectLightAnimation(&o), 1);
  EXPECT_EQ(o.lightanim, &once[1]);
  EXPECT_EQ(o.lightimage, &images[81]);
  handleObjectLightAnimation(&o);
  handleObjectLightAnimation(&o);
  // The last frame without a loop: the light goes out, the frame stays.
  EXPECT_EQ(o.lightimage, nullptr);
  EXPECT_EQ(o.lightanim, &once[1]);
  // A frame's delay 0 takes the object's lightdelay.
  static const ANIM loop[1] = {{0, ANIMF_LAST | ANIMF_LOOP, &images[86], &loop[0], 0}};
  o = OBJECT{};
  o.lightanim = loop;
  o.lightdelay = 3;
  handleObjectLightAnimation(&o);
  handleObjectLightAnimation(&o);
  EXPECT_EQ(o.lightimage, nullptr);
  handleObjectLightAnimation(&o);
  EXPECT_EQ(o.lightimage, &images[86]);
  o = OBJECT{};
  EXPECT_EQ(handleObjectLightAnimation(&o), 0);  // no light animation
}

TEST_F(Lights, DeleteAfterEndPrintsItsDiagnosticAndGoesOn) {
  static const ANIM odd[2] = {{1, ANIMF_DELETEAFTEREND, &images[80], &odd[1], 0}, {1, 0, &images[81], &odd[0], 0}};
  OBJECT o{};
  o.lightanim = odd;
  std::string out = testing::TempDir() + "lightdelete-" + std::to_string(getpid()) + ".txt";
  EXPECT_EXIT(
      {
        captureStdout(out);
        handleObjectLightAnimation(&o);
        pc::flush();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  char expected[300];
  std::snprintf(expected, sizeof expected,
                "handleObjectLightAnimation(): ANIMF_DELETEAFTEREND set in flags\nobj: 0x%s"
                "\nanim: 0x%s\nanim->flags: 0x0004\n",
                printed(&o).c_str(), printed(&odd[0]).c_str());
  EXPECT_EQ(readText(out), expected);
  std::remove(out.c_str());
  handleObjectLightAnimation(&o);
  EXPECT_EQ(o.lightanim, &odd[1]);
  EXPECT_EQ(o.lightimage, &images[81]);
}

TEST_F(Lights, NullImageAndFullBufferAreFatal) {
  std::string out = testing::TempDir() + "lightfatal-" + std::to_string(getpid()) + ".txt";
  EXPECT_EXIT(
      {
        captureStdout(out);
        LIGHT_draw(nullptr, 0, 0);
      },
      testing::ExitedWithCode(1), "");
  EXPECT_EQ(readText(out), "LIGHT_draw(): NULL image\n");
  EXPECT_EXIT(
      {
        captureStdout(out);
        LIGHT_drawQuick(nullptr, 0, 0);
      },
      testing::ExitedWithCode(1), "");
  EXPECT_EQ(readText(out), "LIGHT_drawQuick(): NULL image\n");
  IMAGE* img = &images[80];
  bgptr = bgbuffer + bgbuffersize - (2 + 16 * 16 - 1);
  EXPECT_EXIT(
      {
        captureStdout(out);
        LIGHT_drawQuick(img, 0, 0);
      },
      testing::ExitedWithCode(1), "");
  char expected[300];
  std::snprintf(expected, sizeof expected,
                "LIGHT_drawQuick(): Not enough space left in background-buffer.\nNeed: 256, got: 257\n"
                "Image: 0x%s\nwidth: 16, height: 16\n", printed(img).c_str());
  EXPECT_EQ(readText(out), expected);
  std::remove(out.c_str());
  bgptr = bgbuffer;
}

}  // namespace
