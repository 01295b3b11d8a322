// Gadget interaction: the per-step handlers of buttons, check boxes, radio
// buttons, the close gadget and string gadgets; the press that belongs to one
// gadget until release; the dotted focus frame; the default button with its
// heavy frame; the string gadgets' pop-up lists.
//
// Every handler compares the pointer and the left button with its gadget's
// rectangle (both edges inside) and hides the pointer around its drawing.
#include "toolkit/interaction.h"

#include <new>

#include "toolkit/fonts.h"
#include "toolkit/frames.h"
#include "toolkit/gadgets.h"
#include "toolkit/messages.h"
#include "toolkit/pointer.h"
#include "toolkit/primitives.h"
#include "toolkit/tags.h"
#include "toolkit/textfield.h"

GADGET* activegadget;
GADGET* hovergadget;
GADGET* focusgadget;
BUTTON* defaultbutton;
bool pressoutside;
bool wantibeam;

namespace {

int bodyX() { return tr.bodyorigin[0]; }
int bodyY() { return tr.bodyorigin[1]; }

bool pointerIn(int x1, int y1, int x2, int y2) {
  return mousex >= x1 && mousex <= x2 && mousey >= y1 && mousey <= y2;
}

// The press is free for g: no other gadget holds it and it did not start
// where no gadget took it.
bool mayTakePress(const GADGET* g) {
  return (!activegadget || activegadget == g) && !pressoutside;
}

// A button's looks: the default-button frames unless it never becomes the
// default.
void drawButtonLook(BUTTON* b, bool pressed) {
  if (b->flags & BUT_NODEFAULT) drawButton(b, pressed);
  else drawDefaultButton(b, pressed);
}

struct Box {
  int x1, y1, x2, y2;
};

// The rectangle around a gadget's label that the focus frame is drawn 2
// pixels outside of; its width is made odd so the dots fall symmetrically.
bool labelBox(const GADGET* g, Box& box) {
  switch (g->type) {
    case GADGET_BUTTON: {
      const BUTTON* b = static_cast<const BUTTON*>(g);
      const int x1 = bodyX() + b->x1, y1 = bodyY() + b->y1, x2 = bodyX() + b->x2, y2 = bodyY() + b->y2;
      const int w = hotkeyTextWidth(b->font, b->text), h = fontHeight(b->font);
      const int wodd = w % 2 == 0 ? w + 1 : w;
      box.x1 = x1 + (x2 - x1 + 1 - wodd) / 2;
      box.y1 = y1 + (y2 - y1 + 1 - h) / 2 + 1;
      box.x2 = box.x1 + wodd - 1;
      box.y2 = box.y1 + h - 1;
      if (b->flags & BUT_PRESSED) box.x1++, box.y1++, box.x2++, box.y2++;
      return true;
    }
    case GADGET_CHECKBOX: {
      const CHECKBOX* c = static_cast<const CHECKBOX*>(g);
      const int w = hotkeyTextWidth(c->font, c->text), h = fontHeight(c->font);
      box.x1 = bodyX() + c->x + 20;
      box.y1 = bodyY() + c->y + 7 - h / 2;
      box.x2 = box.x1 + w - 1;
      box.y2 = box.y1 + h - 1;
      if ((box.x2 - box.x1 + 1) % 2 == 0) box.x2++;
      return true;
    }
    case GADGET_RADIO: {
      const RADIOBUTTON* r = static_cast<const RADIOBUTTON*>(g);
      const int w = hotkeyTextWidth(r->font, r->text), h = fontHeight(r->font);
      box.x1 = bodyX() + r->x + 19;
      box.y1 = bodyY() + r->y + 8 - h / 2;
      box.x2 = box.x1 + w - 2;
      box.y2 = box.y1 + h - 1;
      if ((box.x2 - box.x1 + 1) % 2 == 0) box.x2++;
      return true;
    }
    default: return false;
  }
}

uint8_t* focusFlags(GADGET* g, uint8_t* bit) {
  switch (g->type) {
    case GADGET_BUTTON: *bit = BUT_FOCUS; return &static_cast<BUTTON*>(g)->flags;
    case GADGET_CHECKBOX: *bit = CHK_FOCUS; return &static_cast<CHECKBOX*>(g)->flags;
    case GADGET_RADIO: *bit = RAD_FOCUS; return &static_cast<RADIOBUTTON*>(g)->flags;
    default: return nullptr;
  }
}

}  // namespace

// ---- Focus frame and default button ------------------------------------------

void setFocusFrame(GADGET* g, bool on) {
  Box box;
  uint8_t bit = 0;
  uint8_t* flags = focusFlags(g, &bit);
  if (!flags || !labelBox(g, box)) return;
  const int16_t x1 = int16_t(box.x1 - 2), y1 = int16_t(box.y1 - 2);
  const int16_t x2 = int16_t(box.x2 + 2), y2 = int16_t(box.y2 + 2);
  hidePointer();
  if (on) {
    drawDottedRect(x1, y1, x2, y2, COL_SHADOW);
    focusgadget = g;
    *flags |= bit;
  } else {
    drawRect(x1, y1, x2, y2, COL_FACE);
    focusgadget = nullptr;
    *flags &= uint8_t(~bit);
  }
  showPointer();
}

void setDefault(BUTTON* b, bool on) {
  if (on) {
    defaultbutton = b;
    b->flags |= BUT_DEFAULT;
    return;  // the caller draws the button in the default look
  }
  hidePointer();
  drawRaisedFrame(int16_t(bodyX() + b->x1), int16_t(bodyY() + b->y1), int16_t(bodyX() + b->x2),
                  int16_t(bodyY() + b->y2));
  showPointer();
  b->flags &= uint8_t(~BUT_DEFAULT);
}

void setFocus(GADGET* g, bool makedefault) {
  const bool isbutton = g->type == GADGET_BUTTON;
  if (makedefault && defaultbutton && focusgadget == defaultbutton && g != focusgadget && isbutton)
    setDefault(defaultbutton, false);
  if (focusgadget) setFocusFrame(focusgadget, false);
  setFocusFrame(g, true);
  if (makedefault && isbutton && !(static_cast<BUTTON*>(g)->flags & BUT_NODEFAULT)) {
    BUTTON* b = static_cast<BUTTON*>(g);
    if (defaultbutton && defaultbutton != b && (defaultbutton->flags & BUT_DEFAULT))
      setDefault(defaultbutton, false);
    setDefault(b, true);
    defaultbutton = b;
  }
}

// ---- Handlers ---------------------------------------------------------------------

void handleButton(BUTTON* b) {
  const int x1 = bodyX() + b->x1, y1 = bodyY() + b->y1, x2 = bodyX() + b->x2, y2 = bodyY() + b->y2;
  if (pointerIn(x1, y1, x2, y2)) {
    hovergadget = b;
    if (b->flags & BUT_DISABLED) {
      removeTag();
      return;
    }
    handleTag(b->tag, int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2));
    if (!mayTakePress(b)) return;
    if (leftbutton) {
      activegadget = b;
      if (!(b->flags & BUT_PRESSED)) {
        hidePointer();
        drawButtonLook(b, true);
        showPointer();
        b->flags |= BUT_PRESSED;
        setFocus(b, !(b->flags & BUT_NODEFAULT));
      }
    } else {
      if (b->flags & BUT_PRESSED) {
        hidePointer();
        drawButtonLook(b, false);
        showPointer();
        b->flags &= uint8_t(~BUT_PRESSED);
        addMessage(MSGTYPE_GADGET, MSG_GADGETUP, b->id, b);
        setFocusFrame(b, true);
      }
      activegadget = nullptr;
    }
  } else if (b->flags & BUT_PRESSED) {
    // slid off before the release: the press is cancelled, no message
    hidePointer();
    drawButtonLook(b, false);
    showPointer();
    b->flags &= uint8_t(~BUT_PRESSED);
    setFocusFrame(b, true);
  }
}

void handleCheckBox(CHECKBOX* box) {
  const int x1 = bodyX() + box->x, y1 = bodyY() + box->y;
  const int x2 = x1 + hotkeyTextWidth(box->font, box->text) + 19, y2 = y1 + 14;  // box and label
  const bool selected = box->flags & CHK_SELECTED;
  if (pointerIn(x1, y1, x2, y2)) {
    hovergadget = box;
    if (box->flags & CHK_DISABLED) {
      removeTag();
      return;
    }
    handleTag(box->tag, int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2));
    if (!mayTakePress(box)) return;
    if (leftbutton) {
      if (!(box->flags & CHK_PRESSED)) {
        hidePointer();
        drawCheckBox(box, true, selected);
        showPointer();
        box->flags |= CHK_PRESSED;
        setFocus(box, false);
        activegadget = box;
      }
    } else {
      if (box->flags & CHK_PRESSED) {
        box->flags ^= CHK_SELECTED;
        const bool now = box->flags & CHK_SELECTED;
        hidePointer();
        drawCheckBox(box, false, now);
        showPointer();
        box->flags &= uint8_t(~CHK_PRESSED);
        addMessage(MSGTYPE_GADGET, now ? MSG_SELECTED : MSG_DESELECTED, box->id, box);
        setFocusFrame(box, true);
      }
      activegadget = nullptr;
    }
  } else if (box->flags & CHK_PRESSED) {
    hidePointer();
    drawCheckBox(box, false, selected);
    showPointer();
    box->flags &= uint8_t(~CHK_PRESSED);
    setFocusFrame(box, true);
  }
}

void handleRadioButton(RADIOBUTTON* r) {
  const int x1 = bodyX() + r->x, y1 = bodyY() + r->y;
  const int x2 = x1 + hotkeyTextWidth(r->font, r->text) + 17, y2 = y1 + 13;  // button and label
  const bool selected = r->flags & RAD_SELECTED;
  if (pointerIn(x1, y1, x2, y2)) {
    hovergadget = r;
    if (r->flags & RAD_DISABLED) {
      removeTag();
      return;
    }
    handleTag(r->tag, int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2));
    if (!mayTakePress(r)) return;
    if (leftbutton) {
      if (!(r->flags & RAD_PRESSED)) {
        hidePointer();
        drawRadioButton(r, true, selected);
        showPointer();
        r->flags |= RAD_PRESSED;
        setFocus(r, false);
        activegadget = r;
      }
    } else {
      if (r->flags & RAD_PRESSED) {
        RADIOGROUP* g = r->group;
        if (g && g->selected != r) {
          // the old selection goes first, so its message comes first
          if (RADIOBUTTON* old = g->selected) {
            old->flags &= uint8_t(~RAD_SELECTED);
            hidePointer();
            drawRadioButton(old, false, false);
            showPointer();
            addMessage(MSGTYPE_GADGET, MSG_DESELECTED, old->id, old);
          }
          g->selected = r;
          addMessage(MSGTYPE_GADGET, MSG_SELECTED, r->id, r);
        }
        r->flags |= RAD_SELECTED;
        hidePointer();
        drawRadioButton(r, false, true);
        showPointer();
        r->flags &= uint8_t(~RAD_PRESSED);
        setFocusFrame(r, true);
      }
      activegadget = nullptr;
    }
  } else if (r->flags & RAD_PRESSED) {
    hidePointer();
    drawRadioButton(r, false, selected);
    showPointer();
    r->flags &= uint8_t(~RAD_PRESSED);
    setFocusFrame(r, true);
  }
}

void handleCloseGadget(CLOSEGADGET* g) {
  const int sy = tr.curwindow[0], sx = tr.curwindow[1];
  if (pointerIn(sx, sy, sx + 19, sy + 19)) {
    if (mayTakePress(g)) {
      if (leftbutton) {
        if (!(g->flags & CLOSE_PRESSED)) {
          hidePointer();
          drawCloseGadget(true);
          showPointer();
          g->flags |= CLOSE_PRESSED;
          activegadget = g;
        }
      } else {
        if (g->flags & CLOSE_PRESSED) {
          hidePointer();
          drawCloseGadget(false);
          showPointer();
          g->flags &= uint8_t(~CLOSE_PRESSED);
          addMessage(MSGTYPE_GADGET, MSG_GADGETUP, g->id, g);
        }
        activegadget = nullptr;
      }
    }
    hovergadget = g;
  } else if (g->flags & CLOSE_PRESSED) {
    hidePointer();
    drawCloseGadget(false);
    showPointer();
    g->flags &= uint8_t(~CLOSE_PRESSED);
  }
}

void handleStringGadget(STRINGGADGET* s) {
  // A new press anywhere closes an open list, and does nothing else: with
  // pressoutside set no gadget takes it. The text area still asks for the
  // I-beam in this step, so the pointer does not blink to the arrow.
  if (leftbutton && !prevleft && !pressoutside && (s->flags & STR_LISTOPEN)) {
    closePopupList(s);
    s->flags &= uint8_t(~STR_LISTOPEN);
    pressoutside = true;
    activegadget = nullptr;
    tr.popupopen = false;
  }
  if (s->flags & STR_POPUP) {
    if (pointerIn(s->popupx1, s->popupy1, s->popupx2, s->popupy2)) {
      if (leftbutton && !pressoutside && mayTakePress(s)) {
        if (!(s->flags & (STR_POPUPDOWN | STR_LISTOPEN)) && !tr.popupopen) {
          hidePointer();
          s->listsave = openPopupList(s->listx1, s->listy1, s->listx2, s->listy2);
          s->flags |= STR_LISTOPEN;
          tr.popupopen = true;
          drawPopupButton(s->popupx1, s->popupy1, s->popupx2, s->popupy2, true);
          showPointer();
          s->flags |= STR_POPUPDOWN;
          activegadget = s;
        }
      } else if (s->flags & STR_POPUPDOWN) {
        hidePointer();
        drawPopupButton(s->popupx1, s->popupy1, s->popupx2, s->popupy2, false);
        showPointer();
        s->flags &= uint8_t(~STR_POPUPDOWN);
        // The open list keeps the press until the next new press closes it,
        // so that press reaches no gadget before this one in the list.
        if (!(s->flags & STR_LISTOPEN)) activegadget = nullptr;
      }
    } else if (s->flags & STR_POPUPDOWN) {
      hidePointer();
      drawPopupButton(s->popupx1, s->popupy1, s->popupx2, s->popupy2, false);
      showPointer();
      s->flags &= uint8_t(~STR_POPUPDOWN);
    }
  }
  if (pointerIn(s->textx1, s->texty1, s->textx2, s->texty2)) {
    wantibeam = true;
    // A field with text to type takes the focus and the caret where it is pressed.
    if (s->buffer && leftbutton && !prevleft && mayTakePress(s)) clickStringText(s, mousex);
  }
}

// ---- Pop-up lists --------------------------------------------------------------------

uint8_t* openPopupList(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  uint8_t* save = new (std::nothrow) uint8_t[size_t(x2 - x1 + 1) * size_t(y2 - y1 + 1)];
  if (!save) return nullptr;
  saveRect(save, x1, y1, x2, y2);
  drawRect(x1, y1, x2, y2, COL_DARK);
  fillRect(int16_t(x1 + 1), int16_t(y1 + 1), int16_t(x2 - 1), int16_t(y2 - 1), COL_LIGHT);
  return save;
}

void closePopupList(STRINGGADGET* s) {
  if (!s->listsave) return;
  hidePointer();
  restoreRect(s->listsave, s->listx1, s->listy1, s->listx2, s->listy2);
  showPointer();
  delete[] s->listsave;
  s->listsave = nullptr;
}
