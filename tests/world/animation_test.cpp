// Animation stepping: frame delays, the end rules, events, setAnimation.
#include <gtest/gtest.h>

#include "game/render/images.h"
#include "game/world/lifecycle.h"
#include "tests/world/world_test.h"

// 256 colours of three bytes each. The event tests below watch its first byte.
extern uint8_t curpalette[768];

using worldtest::newObject;
using worldtest::withConsoleOnStderr;

namespace {

// Two separate images, told apart by address only; their contents stay empty.
IMAGE first{}, second{};

// Two frames; the second carries the flags under test and leads back to the first.
struct TwoFrames {
  ANIM f[2];
  // The first frame has no flags and no event. The frames point at each other inside this struct,
  // so a copy would still lead into the original.
  TwoFrames(int16_t delay0, int16_t delay1, uint16_t lastflags, int16_t event = 0) {
    f[0] = {delay0, 0, &first, &f[1], 0};
    f[1] = {delay1, lastflags, &second, &f[0], event};
  }
};

class Animation : public worldtest::ObjectTable {
 protected:
  // Sets the fields by hand instead of calling setAnimation, so these tests rest on
  // handleObjectAnimation alone. animstart is not set here.
  OBJECT* start(const ANIM* anim, int16_t animdelay = 1) {
    OBJECT* obj = newObject();
    obj->anim = anim;
    obj->image = anim->image;
    obj->animcount = 0;
    obj->animdelay = animdelay;
    return obj;
  }
  static void step(OBJECT* obj, int ticks) {
    for (int i = 0; i < ticks; ++i) handleObjectAnimation(obj);
  }
};

TEST_F(Animation, AFrameIsShownForItsDelay) {
  TwoFrames a(3, 2, ANIMF_LAST | ANIMF_LOOP);
  OBJECT* obj = start(&a.f[0]);
  // With a delay of 3, two ticks only raise animcount to 2. The third changes frame and image and
  // puts the counter back to 0.
  step(obj, 2);
  EXPECT_EQ(obj->anim, &a.f[0]);
  EXPECT_EQ(obj->animcount, 2);
  step(obj, 1);
  EXPECT_EQ(obj->anim, &a.f[1]);
  EXPECT_EQ(obj->image, &second);
  EXPECT_EQ(obj->animcount, 0);
}

TEST_F(Animation, DelayZeroUsesTheObjectsDelay) {
  // Both frame delays are 0, so the object's 5 counts: four ticks stay on the frame and the fifth
  // leaves it.
  TwoFrames a(0, 0, ANIMF_LAST | ANIMF_LOOP);
  OBJECT* obj = start(&a.f[0], 5);
  step(obj, 4);
  EXPECT_EQ(obj->anim, &a.f[0]);
  step(obj, 1);
  EXPECT_EQ(obj->anim, &a.f[1]);
}

struct EndCase {
  const char* name;
  uint16_t flags;
  // A function rather than a pointer, because the frames it picks from exist only once the test
  // has built its own TwoFrames.
  const ANIM* (*after)(const TwoFrames&);
  bool removed;
  // GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
  friend void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }
};

class AnimationEnd : public Animation, public testing::WithParamInterface<EndCase> {};

TEST_P(AnimationEnd, TheLastFrameDecidesWhatComesNext) {
  const EndCase& c = GetParam();
  // Delays of 1 and 2: one tick enters the last frame, and two more run it out, which is when the
  // end rule applies.
  TwoFrames a(1, 2, c.flags);
  OBJECT* obj = start(&a.f[0]);
  step(obj, 1);
  ASSERT_EQ(obj->anim, &a.f[1]);
  step(obj, 2);
  const ANIM* want = c.after(a);
  EXPECT_EQ(obj->anim, want);
  EXPECT_EQ(obj->image, want ? want->image : nullptr);
  EXPECT_EQ(bool(obj->flags & OBJF_REMOVED), c.removed);
  EXPECT_EQ(isQueuedForRemoval(obj), c.removed);
  // The object stays in the table until the remove list is handled.
  EXPECT_EQ(objlist[obj->nr], obj);
  handleObjectRemoveList();
  // One check covers both outcomes: the slot must be empty for a removed object and still filled
  // for the others.
  EXPECT_EQ(objlist[obj->nr] == nullptr, c.removed);
}

// Without ANIMF_LAST the link to the next frame is followed, which here leads to the first frame
// just as looping does. The delete cases stay on the last frame and keep its image.
INSTANTIATE_TEST_SUITE_P(
    Rules, AnimationEnd,
    testing::Values(
        EndCase{"Loop", ANIMF_LAST | ANIMF_LOOP, [](const TwoFrames& a) -> const ANIM* { return &a.f[0]; },
                false},
        EndCase{"EndsWithoutImage", ANIMF_LAST, [](const TwoFrames&) -> const ANIM* { return nullptr; },
                false},
        EndCase{"DeleteAfterEnd", ANIMF_LAST | ANIMF_DELETEAFTEREND,
                [](const TwoFrames& a) -> const ANIM* { return &a.f[1]; }, true},
        EndCase{"DeleteWinsOverLoop", ANIMF_LAST | ANIMF_LOOP | ANIMF_DELETEAFTEREND,
                [](const TwoFrames& a) -> const ANIM* { return &a.f[1]; }, true},
        EndCase{"NotLastGoesOn", 0, [](const TwoFrames& a) -> const ANIM* { return &a.f[0]; }, false}),
    [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

TEST_F(Animation, AnEndedAnimationStaysEnded) {
  TwoFrames a(1, 1, ANIMF_LAST);
  OBJECT* obj = start(&a.f[0]);
  // The animation is over after two ticks. The other eight step an object whose anim is null,
  // which has to be harmless.
  step(obj, 10);
  EXPECT_EQ(obj->anim, nullptr);
  EXPECT_EQ(obj->image, nullptr);
  EXPECT_FALSE(obj->flags & OBJF_REMOVED);
}

TEST_F(Animation, EnteringAnEventFrameRaisesItsEvent) {
  TwoFrames a(1, 1, ANIMF_EVENT | ANIMF_LAST | ANIMF_LOOP, 0x40FF);
  OBJECT* obj = start(&a.f[0]);
  // The palette is global and may hold values from earlier tests, so the check is relative. The
  // cast wraps as the byte does: 253 + 5 gives 2.
  const uint8_t red = curpalette[0];
  step(obj, 1);  // enters the event frame
  EXPECT_EQ(curpalette[0], uint8_t(red + 5));
  step(obj, 1);  // leaves it: no event
  EXPECT_EQ(curpalette[0], uint8_t(red + 5));
}

TEST_F(Animation, AnEventFrameWithEventNoneEndsTheProgram) {
  TwoFrames a(1, 1, ANIMF_EVENT | ANIMF_LAST | ANIMF_LOOP, 0);
  OBJECT* obj = start(&a.f[0]);
  // EXPECT_EXIT runs the statement in a child process, so the exit does not end the test run.
  EXPECT_EXIT(withConsoleOnStderr([&] { step(obj, 1); }), testing::ExitedWithCode(1),
              "EVENT_handle\\(\\): eventnr == EVENT_NONE\n");
}

TEST_F(Animation, RemovedObjectsAreSteppedToo) {
  TwoFrames a(1, 1, ANIMF_LAST | ANIMF_LOOP);
  OBJECT* moving = start(&a.f[0]);
  OBJECT* removed = start(&a.f[0]);
  OBJECT* still = newObject();
  still->anim = nullptr;
  // The object is queued but not yet freed. Stepping still moves it to its next frame, while
  // processObjectList passes removed objects over.
  removeObjectFromList(removed);
  OBJECT* list[] = {moving, removed, still, nullptr};
  handleObjectAnimations(list);
  EXPECT_EQ(moving->anim, &a.f[1]);
  EXPECT_EQ(removed->anim, &a.f[1]);
  EXPECT_EQ(still->anim, nullptr);
}

TEST_F(Animation, SetAnimationDoesNotRestartTheRunningAnimation) {
  TwoFrames a(5, 5, ANIMF_LAST | ANIMF_LOOP);
  // Same values as a, but another array: animations are told apart by address.
  TwoFrames b(5, 5, ANIMF_LAST | ANIMF_LOOP);
  OBJECT* obj = newObject();
  setAnimation(obj, &a.f[0], 0);
  EXPECT_EQ(obj->anim, &a.f[0]);
  EXPECT_EQ(obj->animstart, &a.f[0]);
  EXPECT_EQ(obj->image, &first);
  step(obj, 3);
  setAnimation(obj, &a.f[0], 0);
  EXPECT_EQ(obj->animcount, 3);  // the frame counter keeps running
  setAnimation(obj, &a.f[0], 1);
  EXPECT_EQ(obj->animcount, 0);  // forced: started again
  // All five ticks are needed because the forced call zeroed the counter. Had it stayed at 3, two
  // would do.
  step(obj, 5);
  ASSERT_EQ(obj->anim, &a.f[1]);
  // obj->anim is now the second frame, so the match must be made with animstart, where the
  // animation began.
  setAnimation(obj, &a.f[0], 0);
  EXPECT_EQ(obj->anim, &a.f[1]);  // still the same animation, though on another frame
  setAnimation(obj, &b.f[1], 0);
  EXPECT_EQ(obj->anim, &b.f[1]);
  EXPECT_EQ(obj->animstart, &b.f[1]);
  EXPECT_EQ(obj->image, &second);
  EXPECT_EQ(obj->animcount, 0);
}

}  // namespace
