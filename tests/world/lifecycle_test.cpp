// Object numbers, removal and the remove list, per-type processing.
#include <gtest/gtest.h>

#include <cstdlib>

#include "game/render/images.h"
#include "game/world/lifecycle.h"
#include "game/world/setup.h"
#include "tests/world/world_test.h"

using worldtest::fillTable;
using worldtest::newObject;
using worldtest::withConsoleOnStderr;

namespace {

class Lifecycle : public worldtest::ObjectTable {};

TEST_F(Lifecycle, NumbersAreHandedOutInIncreasingOrder) {
  for (int16_t want = 0; want < 5; ++want) {
    EXPECT_EQ(allocNewObject(), want);
    // The call gives out a number and moves the counters; the list entry is filled in by hand
    // here.
    objlist[want] = &objects[want];
    EXPECT_EQ(lastobjnr, want);
    EXPECT_EQ(highestobjnr, want);
    EXPECT_EQ(nrofobjects, want + 1);
  }
}

TEST_F(Lifecycle, NumbersWrapAfter999ToTheLowestFreeOne) {
  fillTable();
  EXPECT_EQ(highestobjnr, 999);
  // Freed as 10, 5, 500 but handed out again as 5, 10, 500: the search goes by number, not by the
  // order of removal.
  removeObjectFromList(objlist[10]);
  removeObjectFromList(objlist[5]);
  removeObjectFromList(objlist[500]);
  handleObjectRemoveList();
  removenr = 0;
  // The cursor is still on 999: the search goes on from there round to 0.
  EXPECT_EQ(newObject()->nr, 5);
  EXPECT_EQ(newObject()->nr, 10);
  EXPECT_EQ(newObject()->nr, 500);
  EXPECT_EQ(nrofobjects, MAXOBJECTS);
  EXPECT_EQ(highestobjnr, 999);
}

TEST_F(Lifecycle, AFreedNumberIsNotReusedBeforeTheCursorComesRound) {
  OBJECT* a = newObject();
  newObject();
  removeObjectFromList(a);
  handleObjectRemoveList();
  removenr = 0;
  // Numbers 0 and 1 were given out and 0 is free again, yet the cursor moves on to 2.
  EXPECT_EQ(newObject()->nr, 2);
}

TEST_F(Lifecycle, AFullTableGivesNoNumberInPlay) {
  fillTable();
  // The failed call must leave the counters as they were, since play goes on after it.
  EXPECT_EQ(tryAllocNewObject(), -1);
  EXPECT_EQ(nrofobjects, MAXOBJECTS);
  EXPECT_EQ(highestobjnr, 999);
  EXPECT_EQ(lastobjnr, 999);
  // A number freed later is found again.
  removeObjectFromList(objlist[321]);
  handleObjectRemoveList();
  removenr = 0;
  EXPECT_EQ(tryAllocNewObject(), 321);
}

TEST_F(Lifecycle, AFullTableEndsTheStartUpsCreators) {
  fillTable();
  // The same full table that makes tryAllocNewObject return -1 makes allocNewObject end the
  // program with the counters in its message.
  EXPECT_EXIT(withConsoleOnStderr([] { allocNewObject(); }), testing::ExitedWithCode(1),
              "allocNewObject\\(\\): Out of free objects\\.\nnrofobjects: 1000\nhighestobjnr: 999\n");
}

TEST_F(Lifecycle, ANewObjectKeepsNothingOfTheSlotsPreviousOne) {
  OBJECT* old = newObject();
  // These fields are filled so that anything left over in the slot would show in the new object.
  old->animstart = bombanim;
  old->pushing = old;
  old->lightimage = &images[3];
  old->moved = DIR_LEFT;
  removeObjectFromList(old);
  handleObjectRemoveList();
  removenr = 0;
  // Moves the cursor back so that slot 0 is taken again at once; otherwise the next number would
  // be 1.
  nextobjnr = 0;
  OBJECT* obj = newObject();
  ASSERT_EQ(obj, old);
  EXPECT_EQ(obj->animstart, nullptr);
  EXPECT_EQ(obj->pushing, nullptr);
  EXPECT_EQ(obj->lightimage, nullptr);
  EXPECT_EQ(obj->moved, 0);
  EXPECT_EQ(obj->nr, 0);
}

TEST_F(Lifecycle, RemovalWaitsForTheNextTick) {
  OBJECT* obj = newObject();
  // Allocated with malloc because handling the remove list has to release it and set the pointer
  // to null.
  obj->data = std::malloc(8);
  removeObjectFromList(obj);
  EXPECT_TRUE(obj->flags & OBJF_REMOVED);
  // Queuing changes only the flag and the list. The slot and the count stay until the list is
  // handled, so code later in the same tick still finds the object.
  EXPECT_EQ(objlist[0], obj);
  EXPECT_EQ(nrofobjects, 1);
  EXPECT_TRUE(isQueuedForRemoval(obj));
  handleObjectRemoveList();
  EXPECT_EQ(objlist[0], nullptr);
  EXPECT_EQ(obj->data, nullptr);
  EXPECT_TRUE(obj->flags & OBJF_REMOVED);
  EXPECT_EQ(nrofobjects, 0);
  // -1 stands for an empty table, as 0 would be the number of a real object.
  EXPECT_EQ(highestobjnr, -1);
  EXPECT_FALSE(isQueuedForRemoval(obj));
}

TEST_F(Lifecycle, RemovingTwiceInOneTickQueuesAndFreesOnce) {
  OBJECT* keep = newObject();
  OBJECT* obj = newObject();
  obj->data = std::malloc(8);
  removeObjectFromList(obj);
  removeObjectFromList(obj);
  // A second entry for the same object would count it down twice and leave nrofobjects at 0
  // instead of 1.
  EXPECT_EQ(removenr, 1);
  handleObjectRemoveList();
  EXPECT_EQ(nrofobjects, 1);
  EXPECT_EQ(objlist[keep->nr], keep);
  EXPECT_EQ(highestobjnr, keep->nr);
}

TEST_F(Lifecycle, AnObjectFlaggedBeforeItIsQueuedIsStillQueued) {
  // explodeBomb sets OBJF_REMOVED on its bomb before it queues it.
  OBJECT* bomb = newObject(OBJTYPE_BOMB);
  // Whether an object is queued can't be read from OBJF_REMOVED: a check on the flag alone would
  // drop this bomb without ever freeing its slot.
  bomb->flags |= OBJF_REMOVED;
  EXPECT_FALSE(isQueuedForRemoval(bomb));
  removeObjectFromList(bomb);
  EXPECT_EQ(removenr, 1);
  EXPECT_TRUE(isQueuedForRemoval(bomb));
  handleObjectRemoveList();
  EXPECT_EQ(objlist[bomb->nr], nullptr);
  EXPECT_EQ(nrofobjects, 0);
}

TEST_F(Lifecycle, TheRemoveListHoldsAFullTableQueuedTwice) {
  fillTable();
  for (int round = 0; round < 2; ++round)
    for (int n = 0; n < MAXOBJECTS; ++n) removeObjectFromList(objlist[n]);
  // 2000 calls leave 1000 entries, so the list needs no more room than the object table has.
  EXPECT_EQ(removenr, MAXOBJECTS);
  handleObjectRemoveList();
  removenr = 0;
  EXPECT_EQ(nrofobjects, 0);
  EXPECT_EQ(highestobjnr, -1);
  for (int n = 0; n < MAXOBJECTS; ++n) ASSERT_EQ(objlist[n], nullptr) << n;
  // Freed objects can be queued again in a later tick.
  OBJECT* obj = newObject();
  // Handling the list must also have undone the mark of being queued, or this call would be taken
  // for a repeat.
  removeObjectFromList(obj);
  EXPECT_EQ(removenr, 1);
}

TEST_F(Lifecycle, ADiscardedRemoveListForgetsWhatWasQueued) {
  OBJECT* obj = newObject();
  removeObjectFromList(obj);
  // Setting the count to 0 is enough to unqueue everything. A mark kept with the object would
  // still say queued here, and the next removal would be lost.
  removenr = 0;  // the list thrown away without handling it
  EXPECT_FALSE(isQueuedForRemoval(obj));
  removeObjectFromList(obj);
  EXPECT_EQ(removenr, 1);
  handleObjectRemoveList();
  EXPECT_EQ(objlist[obj->nr], nullptr);
  EXPECT_EQ(nrofobjects, 0);
}

TEST_F(Lifecycle, FreeingTheHighestLowersHighestobjnrPastFreeNumbers) {
  for (int i = 0; i < 10; ++i) newObject();
  // Leaves 0 to 4 and 9 in use, so the highest number does not move yet.
  for (int n = 5; n <= 8; ++n) removeObjectFromList(objlist[n]);
  handleObjectRemoveList();
  removenr = 0;
  EXPECT_EQ(highestobjnr, 9);
  // With 9 gone the search down has to pass the free numbers 8 to 5 and stop at 4. Of ten objects
  // five are left.
  removeObjectFromList(objlist[9]);
  handleObjectRemoveList();
  removenr = 0;
  EXPECT_EQ(highestobjnr, 4);
  EXPECT_EQ(nrofobjects, 5);
  determineHighestObjectNr(objlist);  // agrees, or the test ends here
}

TEST_F(Lifecycle, FreeingInAnyOrderKeepsTheCounters) {
  for (int i = 0; i < 6; ++i) newObject();
  // Highest first, then the one below: the second lowering starts from the first's result.
  removeObjectFromList(objlist[5]);
  // Freeing 5 lowers the highest to 4, and freeing 4 lowers it to 3. Freeing 1 lies below that and
  // changes only the count.
  removeObjectFromList(objlist[4]);
  removeObjectFromList(objlist[1]);
  handleObjectRemoveList();
  removenr = 0;
  EXPECT_EQ(highestobjnr, 3);
  EXPECT_EQ(nrofobjects, 3);
}

TEST_F(Lifecycle, RemovalFaultsEndTheProgram) {
  OBJECT* obj = newObject();
  EXPECT_EXIT(withConsoleOnStderr([] { removeObjectFromList(nullptr); }), testing::ExitedWithCode(1),
              "removeObjectFromList\\(\\): NULL pointer\n");
  EXPECT_EXIT(withConsoleOnStderr([] {
                // Slot 7 is empty, as only object 0 was made; the number is set so that the lookup
                // goes there. The write happens in the child process of EXPECT_EXIT, so the table
                // of this test does not change.
                objects[7].nr = 7;
                removeObjectFromList(&objects[7]);
              }),
              testing::ExitedWithCode(1),
              "removeObjectFromList\\(\\): Object is NULL in object-list\nobj: 0x.*\nobj->nr: ");
  EXPECT_EXIT(withConsoleOnStderr([&] {
                OBJECT other{};
                // Same number as a live object but another address, so only comparing the pointers
                // can tell them apart.
                other.nr = obj->nr;
                removeObjectFromList(&other);
              }),
              testing::ExitedWithCode(1),
              "removeObjectFromList\\(\\): Pointer in object-list doesn't match object-pointer\n"
              "obj: 0x.*\nobj->nr: 0\nobjlist\\[0\\]: 0x");
}

TEST_F(Lifecycle, RemoveListFaultsEndTheProgram) {
  OBJECT* obj = newObject();
  EXPECT_EXIT(withConsoleOnStderr([] {
                // The list is written directly, because removeObjectFromList would stop the
                // program before such an entry got in.
                removelist[0] = nullptr;
                removenr = 1;
                handleObjectRemoveList();
              }),
              testing::ExitedWithCode(1),
              "handleObjectRemoveList\\(\\): Object is NULL in remove-list\ntel: 0\nobj: 0x");
  EXPECT_EXIT(withConsoleOnStderr([&] {
                static OBJECT other{};
                other.nr = obj->nr;
                removelist[0] = &other;
                removenr = 1;
                handleObjectRemoveList();
              }),
              testing::ExitedWithCode(1),
              "handleObjectRemoveList\\(\\): Pointer in object-list doesn't match object-pointer\n"
              "obj: 0x.*\nobj->nr: 0\nobjlist\\[0\\]: 0x");
}

TEST_F(Lifecycle, FreeAllObjectsFreesTheRecordsAndLeavesTheList) {
  OBJECT* a = newObject();
  OBJECT* b = newObject();
  a->data = std::malloc(16);
  // One record with data and one without, so that a null pointer is covered too.
  b->data = nullptr;
  freeAllObjects();
  EXPECT_EQ(nrofobjects, 0);
  EXPECT_EQ(a->data, nullptr);
  // Unlike handleObjectRemoveList, freeAllObjects leaves the pointers in objlist, although the
  // count is already 0.
  EXPECT_EQ(objlist[a->nr], a);
  EXPECT_EQ(objlist[b->nr], b);
}

// processObjectList, with the types whose behaviour lives in the level set-up.
class Processing : public worldtest::ObjectTable {};

OBJECT* newBlock(int16_t state) {
  // addBlock returns the object's number, which is also its index in objects. The state is set
  // afterwards, so the image is still that of a whole block until the object is processed.
  OBJECT* obj = &objects[addBlock(32, 22)];
  blockData(obj)->state = state;
  return obj;
}

TEST_F(Processing, RunsEachObjectsBehaviourByType) {
  OBJECT* cracked = newBlock(BLOCK_CRACKED);
  OBJECT* decor = newObject(OBJTYPE_DECOR);
  OBJECT* flame = newObject(OBJTYPE_FLAME);
  // A marker image: processing must leave it alone for these two types, while the blocks get one
  // by their state.
  decor->image = flame->image = &images[5];
  OBJECT* broken = newBlock(BLOCK_BROKEN);
  OBJECT* list[] = {cracked, decor, flame, broken, nullptr};
  processObjectList(list);
  EXPECT_EQ(cracked->image, &images[IMAGE_BLOCK_CRACKED]);
  EXPECT_EQ(broken->image, &images[IMAGE_BLOCK_BROKEN]);
  EXPECT_TRUE(broken->flags & OBJF_PASSABLE);
  EXPECT_EQ(decor->image, &images[5]);
  EXPECT_EQ(flame->image, &images[5]);
}

TEST_F(Processing, SkipsRemovedObjects) {
  OBJECT* block = newBlock(BLOCK_BROKEN);
  removeObjectFromList(block);
  OBJECT* list[] = {block, nullptr};
  processObjectList(list);
  // A broken block would have changed its image and become passable, as in the test above. Here
  // both are still as addBlock left them.
  EXPECT_EQ(block->image, &images[IMAGE_BLOCK]);
  EXPECT_FALSE(block->flags & OBJF_PASSABLE);
}

TEST_F(Processing, AnUnknownTypeEndsTheProgram) {
  OBJECT* obj = newObject(9);
  OBJECT* list[] = {obj, nullptr};
  EXPECT_EXIT(withConsoleOnStderr([&] { processObjectList(list); }), testing::ExitedWithCode(1),
              "processObjectList\\(\\): Unknown object-type 9 \\(0x0009\\)\n");
  // The negative type is printed as a 32-bit value, 0xfffffffd, while 9 is padded to four digits,
  // 0x0009.
  obj->type = -3;
  EXPECT_EXIT(withConsoleOnStderr([&] { processObjectList(list); }), testing::ExitedWithCode(1),
              "processObjectList\\(\\): Unknown object-type -3 \\(0xfffffffd\\)\n");
}

TEST_F(Processing, ASnapshotInAProcessingListEndsTheProgram) {
  OBJECT snapshot{};
  snapshot.flags = OBJ_SNAPSHOT;
  // The type is a valid one, so the snapshot flag alone has to stop the program. Both functions
  // that walk an object list check for it.
  snapshot.type = OBJTYPE_BLOCK;
  OBJECT* list[] = {&snapshot, nullptr};
  EXPECT_EXIT(withConsoleOnStderr([&] { processObjectList(list); }), testing::ExitedWithCode(1),
              "processObjectList\\(\\): Draw snapshot in object list\n");
  EXPECT_EXIT(withConsoleOnStderr([&] { handleObjectAnimations(list); }), testing::ExitedWithCode(1),
              "handleObjectAnimations\\(\\): Draw snapshot in object list\n");
}

}  // namespace
