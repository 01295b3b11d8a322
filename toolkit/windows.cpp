// Windows: a stack of at most ten, the front one first. Opening saves the
// pixels under a window and draws it over everything; closing puts them
// back. Covered windows are never redrawn, so only the front one may close.
#include "toolkit/windows.h"

#include <new>

#include "toolkit/fonts.h"
#include "toolkit/gadgets.h"
#include "toolkit/interaction.h"
#include "toolkit/messages.h"
#include "toolkit/pointer.h"
#include "toolkit/primitives.h"
#include "toolkit/screen.h"

// Keeps open windows in this array, slot 0 the front one, with tr.nrofwindows counting the slots
// in use. Opening allocates a buffer, lets drawWindow fill it with the pixels beneath, then pushes
// the window; closing puts those pixels back and frees the buffer. A drag moves only an outline,
// then erases and redraws the window if it ended somewhere new. Drawing also makes the window
// current by writing its bounds to tr.
WINDOW* windows[MAXWINDOWS];

namespace {

constexpr int CLOSEBUTTONWIDTH = 19;
constexpr int TITLEBARHEIGHT = 20;  // rows y1 to y1 + 19
constexpr int16_t TITLEFONT = 1;

int closeButtonWidth(const WINDOW* win) { return (win->flags & WIN_CLOSEBUTTON) ? CLOSEBUTTONWIDTH : 0; }

long windowBytes(const WINDOW* win) {
  // Both end coordinates belong to the window: startx 10 and endx 19 make 10 columns, at one byte
  // a pixel.
  return (long(win->endy) - win->starty + 1) * (long(win->endx) - win->startx + 1);
}

void setBodyAndFrame(WINDOW* win) {
  const int16_t w = int16_t(win->endx - win->startx), h = int16_t(win->endy - win->starty);
  win->frameXstart = 0;
  win->frameYstart = 0;
  win->frameXend = w;
  win->frameYend = h;
  if (win->flags & WIN_NOBODY) {
    win->bodyXstart = win->bodyYstart = win->bodyXend = win->bodyYend = -1;
    win->frameYend = 19;
    return;
  }
  const bool borderless = win->flags & WIN_BORDERLESS;
  // A title bar fills rows 0 to 19 and the light frame line row 20, so the body starts at 21.
  // Without a title, the two frame lines take rows 0 and 1.
  const int16_t top = (win->flags & WIN_NOTITLEBAR) ? (borderless ? 0 : 2) : 21;
  win->bodyXstart = borderless ? 0 : 2;
  win->bodyYstart = top;
  win->bodyXend = borderless ? w : int16_t(w - 2);
  win->bodyYend = borderless ? h : int16_t(h - 2);
}

// Moves the outline of a drag to (x1, y1)-(x2, y2), putting back what the
// last one covered.
void moveOutline(uint8_t* buffer, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  PointerHidden hidden;
  // The old pixels go back before new ones are saved, or the buffer would pick up the old outline
  // where the two cross. An x of -1 means no outline is on screen.
  if (tr.dragrect[0] != -1) restoreFrame(buffer, tr.dragrect[0], tr.dragrect[1], tr.dragrect[2], tr.dragrect[3]);
  tr.dragrect[0] = x1;
  tr.dragrect[1] = y1;
  tr.dragrect[2] = x2;
  tr.dragrect[3] = y2;
  saveFrame(buffer, x1, y1, x2, y2);
  drawRect(x1, y1, x2, y2, COL_SHADOW);
}

}  // namespace

void setCurrentWindow(const WINDOW* win) {
  tr.curwindow[0] = win->starty;
  tr.curwindow[1] = win->startx;
  tr.curwindow[2] = win->endy;
  tr.curwindow[3] = win->endx;
  tr.bodyorigin[0] = win->startx + win->bodyXstart;
  tr.bodyorigin[1] = win->starty + win->bodyYstart;
  tr.bodyorigin[2] = win->startx + win->bodyXend;
  tr.bodyorigin[3] = win->starty + win->bodyYend;
}

void drawWindow(WINDOW* win) {
  const int16_t x1 = win->startx, y1 = win->starty, x2 = win->endx, y2 = win->endy;
  const int cb = closeButtonWidth(win);
  tr.curwindow[0] = y1;
  tr.curwindow[1] = x1;
  tr.curwindow[2] = y2;
  tr.curwindow[3] = x2;
  // Must come before the first drawing call, or the window's own pixels would be saved as its
  // background.
  if (win->background) saveRect(win->background, x1, y1, x2, y2);
  if (!(win->flags & WIN_NOBODY)) fillRect(x1, y1, x2, y2, COL_BODY);
  setBodyAndFrame(win);

  int yt = y1;
  if (!(win->flags & WIN_NOTITLEBAR)) {
    drawHLine(x1, y1, x2, COL_DARK);
    drawHLine(x1, y1 + 19, x2, COL_DARK);
    drawVLine(x1, y1, y1 + 19, COL_DARK);
    drawVLine(x2, y1, y1 + 19, COL_DARK);
    drawHLine(x1 + cb + 1, y1 + 1, x2 - 1, COL_LIGHT);
    drawVLine(x1 + cb + 1, y1 + 1, y1 + 18, COL_LIGHT);
    drawHLine(x1 + cb + 2, y1 + 18, x2 - 1, COL_SHADOW);
    drawVLine(x2 - 1, y1 + 1, y1 + 18, COL_SHADOW);
    fillRect(x1 + cb + 2, y1 + 2, x2 - 2, y1 + 17, COL_TITLE);
    // Centres the name in what the close button leaves: with x1 0, x2 99, cb 19 and a name 41
    // wide, (99 - 19 + 1 - 41) / 2 is 20, so tx is 39.
    const int tx = x1 + cb + (x2 - x1 - cb + 1 - textWidth(TITLEFONT, win->name)) / 2;
    drawText(TITLEFONT, win->name, int16_t(tx), int16_t(y1 + 5), COL_LIGHT);
    yt = y1 + TITLEBARHEIGHT - 1;
  }
  if (!(win->flags & WIN_BORDERLESS)) {
    drawHLine(x1, yt, x2, COL_DARK);
    drawHLine(x1, y2, x2, COL_DARK);
    drawVLine(x1, yt, y2, COL_DARK);
    drawVLine(x2, yt, y2, COL_DARK);
    drawHLine(x1 + 2, yt + 1, x2 - 1, COL_LIGHT);
    drawVLine(x1 + 1, yt + 1, y2 - 1, COL_LIGHT);
    drawHLine(x1 + 2, y2 - 1, x2 - 1, COL_SHADOW);
    drawVLine(x2 - 1, yt + 1, y2 - 2, COL_SHADOW);
  }
  setCurrentWindow(win);
}

int openWindow(WINDOW* win) {
  if (tr.nrofwindows >= MAXWINDOWS) return TRERR_TOOMANYWINDOWS;
  if (!(win->flags & WIN_DONOTSAVEBACKGROUND)) {
    win->background = new (std::nothrow) uint8_t[size_t(windowBytes(win))];
    if (!win->background) return TRERR_NOMEMORY;
  }
  {
    PointerHidden hidden;
    drawWindow(win);
    drawGadgetList(win->gadgets);
  }
  // Runs from the back so that each pointer is copied before its slot is overwritten.
  for (int i = tr.nrofwindows; i > 0; --i) windows[i] = windows[i - 1];
  windows[0] = win;
  ++tr.nrofwindows;
  return 0;
}

void eraseWindow(WINDOW* win) {
  PointerHidden hidden;
  eraseGadgetList(win->gadgets);
  if (tr.popupopen) {
    for (GADGET* g = win->gadgets; g; g = g->next) {
      if (g->type != GADGET_STRING) continue;
      STRINGGADGET* s = static_cast<STRINGGADGET*>(g);
      if (s->flags & STR_LISTOPEN) {
        closePopupList(s);
        s->flags &= uint8_t(~STR_LISTOPEN);
      }
    }
    tr.popupopen = false;
  }
  if (!(win->flags & WIN_DONOTSAVEBACKGROUND) && win->background)
    restoreRect(win->background, win->startx, win->starty, win->endx, win->endy);
}

int closeWindow(WINDOW* win) {
  eraseWindow(win);
  delete[] win->background;
  win->background = nullptr;
  // Drops slot 0 without searching for win. With three windows, slots 1 and 2 move to 0 and 1,
  // then slot 2 is nulled.
  for (int i = 0; i + 1 < tr.nrofwindows; ++i) windows[i] = windows[i + 1];
  if (tr.nrofwindows > 0) {
    --tr.nrofwindows;
    windows[tr.nrofwindows] = nullptr;
  }
  return 0;
}

bool isDragable(const WINDOW* win) { return !(win->flags & (WIN_NOTITLEBAR | WIN_NOTDRAGABLE)); }

int dragWindow(WINDOW* win) {
  tr.dragrect[0] = -1;
  if (!isDragable(win)) return 0;
  const int16_t w = int16_t(win->endx - win->startx), h = int16_t(win->endy - win->starty);
  uint8_t* buffer = new (std::nothrow) uint8_t[size_t(w + 1) * size_t(h + 1)];
  if (!buffer) return TRERR_NOMEMORY;
  const int16_t mx = mousex, my = mousey;
  const int cb = closeButtonWidth(win);
  if (mx < win->startx + cb || mx > win->endx || my < win->starty || my > win->starty + 19) {
    delete[] buffer;
    return 0;
  }
  const int16_t dx = int16_t(mx - win->startx), dy = int16_t(my - win->starty);
  // Limits the pointer so the whole window stays on screen. With Xres 320, a window from 50 to 149
  // and the pointer at 70, x may run from 20 to 240, which puts startx between 0 and 220.
  setMouseRange(dx, dy, int16_t(tr.Xres - 1 - (win->endx - mx)), int16_t(tr.Yres - 1 - (win->endy - my)));
  moveOutline(buffer, win->startx, win->starty, win->endx, win->endy);

  bool cancelled = false;
  int16_t lastx = mx, lasty = my;
  for (;;) {
    waitRetrace();
    const int16_t x = mousex, y = mousey;
    if (rightbutton) {
      cancelled = true;
      break;
    }
    // Release leaves lastx and lasty alone, so the window lands where the outline was last drawn.
    if (!leftbutton) break;
    if (x != lastx || y != lasty) {
      lastx = x;
      lasty = y;
      moveOutline(buffer, int16_t(x - dx), int16_t(y - dy), int16_t(x - dx + w), int16_t(y - dy + h));
    }
  }

  {
    PointerHidden hidden;
    // The outline has to go before the window is redrawn, or drawWindow could save its pixels as
    // background.
    restoreFrame(buffer, tr.dragrect[0], tr.dragrect[1], tr.dragrect[2], tr.dragrect[3]);
    tr.dragrect[0] = -1;
  }
  resetMouseRange();

  const int16_t nx = int16_t(lastx - dx), ny = int16_t(lasty - dy);
  if (!cancelled && (nx != win->startx || ny != win->starty)) {
    {
      PointerHidden hidden;
      // Erasing needs the old coordinates, so it comes before they change. The size stays the
      // same, so drawWindow can refill the same background buffer.
      eraseWindow(win);
      win->startx = nx;
      win->starty = ny;
      win->endx = int16_t(nx + w);
      win->endy = int16_t(ny + h);
      drawWindow(win);
      drawGadgetList(win->gadgets);
    }
    addMessage(MSGTYPE_WINDOW, MSG_WINDOWMOVED, win->id, win);
  }
  delete[] buffer;
  return 0;
}
