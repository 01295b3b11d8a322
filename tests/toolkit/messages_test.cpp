// The message ring: 499 messages can wait, the 500th without a release is
// fatal; order is kept across the ring's end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "tests/toolkit/toolkit_test.h"
#include "pc/pc.h"
#include "toolkit/messages.h"

namespace {

TEST(Messages, OldestFirstAcrossTheRingsEnd) {
  resetMessages();
  EXPECT_FALSE(messagesPending());
  EXPECT_EQ(getMessage(), nullptr);
  int marker = 0;
  // Round the ring twice with a few messages waiting at every moment.
  int16_t next = 0, expected = 0;
  for (int round = 0; round < 2 * MAXMESSAGES / 3; round++) {
    for (int i = 0; i < 3; i++, next++) addMessage(MSGTYPE_GADGET, MSG_SELECTED, next, &marker);
    for (int i = 0; i < 3; i++, expected++) {
      MESSAGE* m = getMessage();
      ASSERT_NE(m, nullptr);
      EXPECT_EQ(m->id, expected);
      EXPECT_EQ(getMessage(), m) << "getMessage leaves it in the queue";
      EXPECT_EQ(m->type, MSGTYPE_GADGET);
      EXPECT_EQ(m->message, MSG_SELECTED);
      EXPECT_EQ(m->data, &marker);
      releaseMessage();
    }
  }
  EXPECT_FALSE(messagesPending());
}

TEST(Messages, FourHundredNinetyNineWait) {
  resetMessages();
  for (int16_t i = 0; i < MAXMESSAGES - 1; i++) addMessage(MSGTYPE_WINDOW, MSG_WINDOWMOVED, i, nullptr);
  int n = 0;
  for (; MESSAGE* m = getMessage(); n++) {
    EXPECT_EQ(m->id, n);
    releaseMessage();
  }
  EXPECT_EQ(n, MAXMESSAGES - 1);
  // resetMessages empties it from anywhere in the ring
  addMessage(MSGTYPE_WINDOW, MSG_WINDOWMOVED, 1, nullptr);
  resetMessages();
  EXPECT_FALSE(messagesPending());
}

TEST(MessagesDeathTest, TheFiveHundredthIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        dup2(2, 1);  // the console's standard output, where the matcher sees it
        tktest::freshMachine();
        resetMessages();
        for (int16_t i = 0; i < MAXMESSAGES - 1; i++) addMessage(MSGTYPE_GADGET, MSG_GADGETUP, i, nullptr);
        std::fprintf(stderr, "499 queued\n");
        addMessage(MSGTYPE_GADGET, MSG_GADGETUP, 499, nullptr);
        std::fprintf(stderr, "still running\n");
      },
      testing::ExitedWithCode(1), "499 queued\n(.|\n)*addMessage: Message queue full\n$");
}

}  // namespace

namespace {

// pollKeys takes what the keyboard has waiting into the toolkit's own ring.
TEST(KeyRing, PollKeysMovesTheWaitingCharacters) {
  tktest::freshMachine("1 tap A\n3 tap B\n");
  while (pc::frames() < 6) pc::idle();
  ASSERT_TRUE(pc::kbhit());
  pollKeys();
  EXPECT_FALSE(keyBufferEmpty());
  EXPECT_FALSE(pc::kbhit()) << "both keys moved";
}

}  // namespace
