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

// The label w wide right of a check box or radio button: from body column
// x, its rows centred on body row ymid; its width made odd.
Box labelBeside(int x, int ymid, int w, int16_t font) {
  const int h = fontHeight(font);
  Box box{bodyX() + x, bodyY() + ymid - h / 2, 0, 0};
  box.x2 = box.x1 + w - 1;
  box.y2 = box.y1 + h - 1;
  if ((box.x2 - box.x1 + 1) % 2 == 0) box.x2++;
  return box;
}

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
      box = labelBeside(c->x + 20, c->y + 7, hotkeyTextWidth(c->font, c->text), c->font);
      return true;
    }
    case GADGET_RADIO: {
      const RADIOBUTTON* r = static_cast<const RADIOBUTTON*>(g);
      box = labelBeside(r->x + 19, r->y + 8, hotkeyTextWidth(r->font, r->text) - 1, r->font);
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
  PointerHidden hidden;
  if (on) {
    drawDottedRect(x1, y1, x2, y2, COL_SHADOW);
    focusgadget = g;
    *flags |= bit;
  } else {
    drawRect(x1, y1, x2, y2, COL_FACE);
    focusgadget = nullptr;
    *flags &= uint8_t(~bit);
  }
}

void setDefault(BUTTON* b, bool on) {
  if (on) {
    defaultbutton = b;
    b->flags |= BUT_DEFAULT;
    return;  // the caller draws the button in the default look
  }
  {
    PointerHidden hidden;
    drawRaisedFrame(int16_t(bodyX() + b->x1), int16_t(bodyY() + b->y1), int16_t(bodyX() + b->x2),
                    int16_t(bodyY() + b->y2));
  }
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

namespace {

// What sets one kind of pressable gadget apart in the press handling that
// buttons, check boxes, radio buttons and the close gadget share.
struct PRESSKIND {
  uint8_t pressed;   // the kind's pressed flag
  uint8_t disabled;  // its disabled flag; 0: never disabled
  bool tagged;       // hovering runs the tag logic
  bool focused;      // a release or a slide off draws the focus frame
  bool heldclaims;   // every step of a held press claims it, not only its first
  void (*look)(GADGET* g, bool pressed);  // the look in its present state
  void (*taken)(GADGET* g);     // the press is taken: the focus moves
  void (*commit)(GADGET* g);    // released on it, before the released look: the new state
  void (*released)(GADGET* g);  // released on it, after the released look: the message
};

void noAction(GADGET*) {}
CHECKBOX* checkBox(GADGET* g) { return static_cast<CHECKBOX*>(g); }
RADIOBUTTON* radio(GADGET* g) { return static_cast<RADIOBUTTON*>(g); }

constexpr PRESSKIND buttonpress = {
    BUT_PRESSED, BUT_DISABLED, true, true, true,
    [](GADGET* g, bool pressed) { drawButtonLook(static_cast<BUTTON*>(g), pressed); },
    [](GADGET* g) { setFocus(g, !(static_cast<BUTTON*>(g)->flags & BUT_NODEFAULT)); },
    noAction,
    [](GADGET* g) { addMessage(MSGTYPE_GADGET, MSG_GADGETUP, static_cast<BUTTON*>(g)->id, g); },
};

constexpr PRESSKIND checkboxpress = {
    CHK_PRESSED, CHK_DISABLED, true, true, false,
    [](GADGET* g, bool pressed) { drawCheckBox(checkBox(g), pressed, checkBox(g)->flags & CHK_SELECTED); },
    [](GADGET* g) { setFocus(g, false); },
    [](GADGET* g) { checkBox(g)->flags ^= CHK_SELECTED; },
    [](GADGET* g) {
      const int16_t message = (checkBox(g)->flags & CHK_SELECTED) ? MSG_SELECTED : MSG_DESELECTED;
      addMessage(MSGTYPE_GADGET, message, checkBox(g)->id, g);
    },
};

constexpr PRESSKIND radiopress = {
    RAD_PRESSED, RAD_DISABLED, true, true, false,
    [](GADGET* g, bool pressed) { drawRadioButton(radio(g), pressed, radio(g)->flags & RAD_SELECTED); },
    [](GADGET* g) { setFocus(g, false); },
    [](GADGET* g) {
      RADIOBUTTON* r = radio(g);
      RADIOGROUP* group = r->group;
      if (group && group->selected != r) {
        // the old selection goes first, so its message comes first
        if (RADIOBUTTON* old = group->selected) {
          old->flags &= uint8_t(~RAD_SELECTED);
          {
            PointerHidden hidden;
            drawRadioButton(old, false, false);
          }
          addMessage(MSGTYPE_GADGET, MSG_DESELECTED, old->id, old);
        }
        group->selected = r;
        addMessage(MSGTYPE_GADGET, MSG_SELECTED, r->id, r);
      }
      r->flags |= RAD_SELECTED;
    },
    noAction,
};

constexpr PRESSKIND closepress = {
    CLOSE_PRESSED, 0, false, false, false,
    [](GADGET*, bool pressed) { drawCloseGadget(pressed); },
    noAction,
    noAction,
    [](GADGET* g) { addMessage(MSGTYPE_GADGET, MSG_GADGETUP, static_cast<CLOSEGADGET*>(g)->id, g); },
};

// One step of a press on g, whose flags are `flags` and whose screen
// rectangle is (x1, y1) to (x2, y2): taken while the left button goes down
// on it, dropped when the pointer slides off, taken again when it slides
// back, and released on it with the kind's new state and message.
void handlePress(GADGET* g, uint8_t& flags, int x1, int y1, int x2, int y2, const PRESSKIND& kind) {
  if (!pointerIn(x1, y1, x2, y2)) {
    if (flags & kind.pressed) {
      // slid off before the release: the press is cancelled, no message
      {
        PointerHidden hidden;
        kind.look(g, false);
      }
      flags &= uint8_t(~kind.pressed);
      if (kind.focused) setFocusFrame(g, true);
    }
    return;
  }
  hovergadget = g;
  if (flags & kind.disabled) {
    removeTag();
    return;
  }
  if (kind.tagged) handleTag(g->tag, int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2));
  if (!mayTakePress(g)) return;
  if (leftbutton) {
    if (kind.heldclaims) activegadget = g;
    if (!(flags & kind.pressed)) {
      {
        PointerHidden hidden;
        kind.look(g, true);
      }
      flags |= kind.pressed;
      kind.taken(g);
      activegadget = g;
    }
  } else {
    if (flags & kind.pressed) {
      kind.commit(g);
      {
        PointerHidden hidden;
        kind.look(g, false);
      }
      flags &= uint8_t(~kind.pressed);
      kind.released(g);
      if (kind.focused) setFocusFrame(g, true);
    }
    activegadget = nullptr;
  }
}

}  // namespace

void handleButton(BUTTON* b) {
  handlePress(b, b->flags, bodyX() + b->x1, bodyY() + b->y1, bodyX() + b->x2, bodyY() + b->y2, buttonpress);
}

void handleCheckBox(CHECKBOX* box) {
  const int x1 = bodyX() + box->x, y1 = bodyY() + box->y;
  const int x2 = x1 + hotkeyTextWidth(box->font, box->text) + 19, y2 = y1 + 14;  // box and label
  handlePress(box, box->flags, x1, y1, x2, y2, checkboxpress);
}

void handleRadioButton(RADIOBUTTON* r) {
  const int x1 = bodyX() + r->x, y1 = bodyY() + r->y;
  const int x2 = x1 + hotkeyTextWidth(r->font, r->text) + 17, y2 = y1 + 13;  // button and label
  handlePress(r, r->flags, x1, y1, x2, y2, radiopress);
}

void handleCloseGadget(CLOSEGADGET* g) {
  const int sy = tr.curwindow[0], sx = tr.curwindow[1];
  handlePress(g, g->flags, sx, sy, sx + 19, sy + 19, closepress);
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
          {
            PointerHidden hidden;
            s->listsave = openPopupList(s->listx1, s->listy1, s->listx2, s->listy2);
            s->flags |= STR_LISTOPEN;
            tr.popupopen = true;
            drawPopupButton(s->popupx1, s->popupy1, s->popupx2, s->popupy2, true);
          }
          s->flags |= STR_POPUPDOWN;
          activegadget = s;
        }
      } else if (s->flags & STR_POPUPDOWN) {
        {
          PointerHidden hidden;
          drawPopupButton(s->popupx1, s->popupy1, s->popupx2, s->popupy2, false);
        }
        s->flags &= uint8_t(~STR_POPUPDOWN);
        // The open list keeps the press until the next new press closes it,
        // so that press reaches no gadget before this one in the list.
        if (!(s->flags & STR_LISTOPEN)) activegadget = nullptr;
      }
    } else if (s->flags & STR_POPUPDOWN) {
      {
        PointerHidden hidden;
        drawPopupButton(s->popupx1, s->popupy1, s->popupx2, s->popupy2, false);
      }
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
  {
    PointerHidden hidden;
    restoreRect(s->listsave, s->listx1, s->listy1, s->listx2, s->listy2);
  }
  delete[] s->listsave;
  s->listsave = nullptr;
}
