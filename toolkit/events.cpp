// The event step: once per display frame the program lets every window that
// takes input, front to back, hand the pointer and the buttons to its
// gadgets; a press that no gadget takes may start a window drag.
#include "toolkit/events.h"

#include "toolkit/gadgets.h"
#include "toolkit/interaction.h"
#include "toolkit/pointer.h"
#include "toolkit/tags.h"
#include "toolkit/trellis.h"
#include "toolkit/windows.h"

namespace {

void handleGadget(GADGET* g) {
  if (g->type & GADGET_CUSTOM) {
    if (customhooks.handle) customhooks.handle(g);
    return;
  }
  switch (g->type) {
    case GADGET_BUTTON: handleButton(static_cast<BUTTON*>(g)); break;
    case GADGET_CHECKBOX: handleCheckBox(static_cast<CHECKBOX*>(g)); break;
    case GADGET_CLOSE: handleCloseGadget(static_cast<CLOSEGADGET*>(g)); break;
    case GADGET_RADIO: handleRadioButton(static_cast<RADIOBUTTON*>(g)); break;
    case GADGET_STRING: handleStringGadget(static_cast<STRINGGADGET*>(g)); break;
    default: break;
  }
}

}  // namespace

int handleEvents() {
  wantibeam = false;
  if (!leftbutton) pressoutside = false;
  hovergadget = nullptr;

  // The walk stops at a modal window (WIN_LASTWINDOW): the windows behind it
  // get nothing. That window is the one a press may drag.
  WINDOW* stopped = nullptr;
  int i = 0;
  for (; i < MAXWINDOWS && windows[i]; i++) {
    WINDOW* win = windows[i];
    setCurrentWindow(win);
    for (GADGET* g = win->gadgets; g; g = g->next) handleGadget(g);
    if (win->flags & WIN_LASTWINDOW) {
      stopped = win;
      break;
    }
  }
  if (i == MAXWINDOWS) stopped = windows[MAXWINDOWS - 1];
  // Without a modal window the front window is dragged when the press is on
  // its title bar (dragWindow itself looks at where the pointer is).
  WINDOW* candidate = stopped ? stopped : windows[0];

  if (!hovergadget) {
    removeTag();
    tr.QuickTag = false;
  }
  if (!hovergadget && !activegadget && leftbutton && !pressoutside && candidate) dragWindow(candidate);
  if (!activegadget && leftbutton) pressoutside = true;
  if (!leftbutton && !tr.popupopen) activegadget = nullptr;
  if (wantibeam) setTextPointer();
  else clearTextPointer();
  prevleft = leftbutton;
  prevright = rightbutton;
  return 0;
}
