// The event step's window drags, on the machine's mouse driver: the window a
// press may drag is the modal one the walk stopped at, or without a modal
// window the front one; only its title bar starts a drag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/pc.h"
#include "tests/toolkit/toolkit_test.h"
#include "toolkit/events.h"
#include "toolkit/interaction.h"
#include "toolkit/messages.h"
#include "toolkit/pointer.h"
#include "toolkit/screen.h"
#include "toolkit/tags.h"
#include "toolkit/windows.h"

namespace {

using tktest::TestScreen;

struct Moved {
  int id, x, y;
  bool operator==(const Moved&) const = default;
};

class Drag : public testing::Test {
 protected:
  TestScreen screen{640, 480};
  WINDOW back{1, 0, 0, 639, 479, "Back", WIN_DONOTSAVEBACKGROUND, nullptr};
  WINDOW front{2, 100, 100, 300, 200, "Front", 0, nullptr};

  // Runs the event step once a frame for `frames` frames of `script`, with
  // the driver in the editor's 640 x 480 mode.
  std::vector<Moved> run(const std::string& script, int frames) {
    tktest::freshMachine(script);
    back.startx = back.starty = 0, back.endx = 639, back.endy = 479;
    front.startx = front.starty = 100, front.endx = 300, front.endy = 200;
    pc::REGS r;
    r.eax = 0x4F02;
    r.ebx = 0x4101;
    pc::int386(0x10, r);
    for (WINDOW*& w : windows) w = nullptr;
    tr.nrofwindows = 0;
    activegadget = hovergadget = focusgadget = nullptr;
    pressoutside = false;
    hovertag = showntag = nullptr;
    pointershown = 0;
    initMouse();
    resetMouseRange();
    resetMessages();
    openWindow(&back);
    showPointer();
    openWindow(&front);
    for (int i = 0; i < frames; i++) {
      waitRetrace();
      handleEvents();
    }
    std::vector<Moved> out;
    while (MESSAGE* m = getMessage()) {
      if (m->type == MSGTYPE_WINDOW && m->message == MSG_WINDOWMOVED)
        out.push_back({m->id, static_cast<WINDOW*>(m->data)->startx, static_cast<WINDOW*>(m->data)->starty});
      releaseMessage();
    }
    closeWindow(&front);
    closeWindow(&back);
    hidePointer();
    shutMouse();
    return out;
  }
};

TEST_F(Drag, FrontWindowByItsTitleBar) {
  const auto moved = run("3 move 150 105\n5 press left\n7 move 200 155\n9 move 201 156\n11 release left\n", 20);
  EXPECT_EQ(moved, (std::vector<Moved>{{2, 151, 151}}));
  EXPECT_EQ(front.endx - front.startx, 200);
  EXPECT_EQ(front.endy - front.starty, 100);
}

// The title bar of the window behind, or the front window's body, drags
// nothing; a drag released where it began sends nothing either.
TEST_F(Drag, OnlyTheFrontWindowsTitleBarStartsOne) {
  EXPECT_EQ(run("3 move 400 5\n5 press left\n7 move 450 55\n9 release left\n", 15), std::vector<Moved>{});
  EXPECT_EQ(back.startx, 0);
  EXPECT_EQ(run("3 move 150 150\n5 press left\n7 move 200 190\n9 release left\n", 15), std::vector<Moved>{});
  EXPECT_EQ(front.startx, 100);
  EXPECT_EQ(front.starty, 100);
  EXPECT_EQ(run("3 move 150 105\n5 press left\n7 move 160 120\n9 move 150 105\n11 release left\n", 15),
            std::vector<Moved>{});
}

// A modal front window is the one dragged; dragged far, it stops at the
// screen's edge.
TEST_F(Drag, ModalWindowStaysOnTheScreen) {
  front.flags = WIN_LASTWINDOW;
  const auto moved = run("3 move 150 105\n5 press left\n7 move 639 479\n9 move 638 479\n11 release left\n", 20);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0], (Moved{2, 639 - 200, 479 - 100}));
}

}  // namespace
