// Gadget drawing by kind, and the toolkit's built-in bitmaps. Gadget
// coordinates are relative to the current window's body (tr.bodyorigin).
#include "toolkit/gadgets.h"

#include <array>

#include "toolkit/fonts.h"
#include "toolkit/frames.h"
#include "toolkit/interaction.h"
#include "toolkit/primitives.h"
#include "toolkit/screen.h"
#include "toolkit/textfield.h"

// Shared with the event step, which calls the handle hook. Each hook is tested before its call, so
// a custom gadget without hooks is passed over.
TR_CUSTOMHOOKS customhooks;

namespace {

constexpr uint8_t checkmarkpixels[11 * 11] = {
    5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,  //
    5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,  //
    5, 5, 5, 5, 5, 5, 5, 5, 5, 0, 5,  //
    5, 5, 5, 5, 5, 5, 5, 5, 0, 0, 5,  //
    5, 5, 5, 5, 5, 5, 5, 0, 0, 5, 5,  //
    5, 5, 5, 5, 5, 5, 0, 0, 5, 5, 5,  //
    5, 0, 5, 5, 5, 0, 0, 5, 5, 5, 5,  //
    5, 0, 0, 5, 0, 0, 5, 5, 5, 5, 5,  //
    5, 5, 0, 0, 0, 5, 5, 5, 5, 5, 5,  //
    5, 5, 5, 0, 5, 5, 5, 5, 5, 5, 5,  //
    5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
};

// Side of the square radio pictures; it sizes the pixel arrays and the bitmap records alike, so
// the two cannot drift apart.
constexpr int RADIOSIZE = 13;
using RadioPixels = std::array<uint8_t, RADIOSIZE * RADIOSIZE>;

// Released and not selected; the other three derive from it.
constexpr RadioPixels radioreleased = {
    5, 5, 5, 5, 5, 1, 1, 1, 1, 5, 5, 5, 5,  //
    5, 5, 5, 1, 1, 0, 0, 0, 0, 1, 1, 5, 5,  //
    5, 5, 1, 0, 0, 2, 2, 2, 2, 0, 0, 5, 5,  //
    5, 1, 0, 2, 2, 2, 2, 2, 2, 2, 5, 2, 5,  //
    5, 1, 0, 2, 2, 2, 2, 2, 2, 2, 5, 2, 5,  //
    1, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 5, 2,  //
    1, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 5, 2,  //
    1, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 5, 2,  //
    1, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 5, 2,  //
    5, 1, 0, 2, 2, 2, 2, 2, 2, 2, 5, 2, 5,  //
    5, 1, 0, 5, 5, 2, 2, 2, 2, 5, 5, 2, 5,  //
    5, 5, 1, 2, 2, 5, 5, 5, 5, 2, 2, 5, 5,  //
    5, 5, 5, 5, 5, 2, 2, 2, 2, 5, 5, 5, 5,
};

// Pressed: every 2 in rows and columns 2 to 10 becomes 5.
constexpr RadioPixels pressRadio(RadioPixels p) {
  // Works on a copy, so radioreleased stays as it is for the other pictures. The 2s outside this
  // square, in rows and columns 11 and 12, keep their value.
  for (int r = 2; r <= 10; ++r)
    for (int c = 2; c <= 10; ++c)
      if (p[r * RADIOSIZE + c] == 2) p[r * RADIOSIZE + c] = 5;
  return p;
}

// Selected: the dot, the 4 x 4 square of rows and columns 5 to 8 without its corners.
constexpr RadioPixels selectRadio(RadioPixels p) {
  for (int r = 5; r <= 8; ++r)
    for (int c = 5; c <= 8; ++c) {
      // Both the dot and its corners are written outright, whatever was there before, so this
      // works on the released and the pressed picture alike.
      const bool corner = (r == 5 || r == 8) && (c == 5 || c == 8);
      p[r * RADIOSIZE + c] = corner ? 5 : 0;
    }
  return p;
}

// The order is fixed by the index that drawRadioButton computes: 1 for selected plus 2 for
// pressed.
constexpr RadioPixels radiopixels[4] = {
    radioreleased,
    selectRadio(radioreleased),
    pressRadio(radioreleased),
    selectRadio(pressRadio(radioreleased)),
};

constexpr uint8_t popuparrowpixels[7 * 4] = {
    0, 0, 0, 0, 0, 0, 0,  //
    5, 0, 0, 0, 0, 0, 5,  //
    5, 5, 0, 0, 0, 5, 5,  //
    5, 5, 5, 0, 5, 5, 5,
};

// Gadget coordinates become screen coordinates by adding the current window's body origin, so the
// right window must be current before anything here draws; handleEvents calls setCurrentWindow for
// that.
int16_t bodyX() { return int16_t(tr.bodyorigin[0]); }
int16_t bodyY() { return int16_t(tr.bodyorigin[1]); }

// Draws a button's label centred in it, over a refilled background.
void drawButtonLabel(const BUTTON* b, bool pressed) {
  const int x1 = bodyX() + b->x1, y1 = bodyY() + b->y1, x2 = bodyX() + b->x2, y2 = bodyY() + b->y2;
  const int h = fontHeight(b->font);
  const int w = hotkeyTextWidth(b->font, b->text);
  // The corners are inclusive, hence the + 1: a button from 0 to 86 is 87 wide, and a label of 31
  // starts at (87 - 31) / 2 = 28.
  const int lx = x1 + (x2 - x1 + 1 - w) / 2;
  const int ly = y1 + (y2 - y1 + 1 - h) / 2 + 1;
  const uint8_t colour = (b->flags & BUT_DISABLED) ? COL_SHADE : COL_DARK;
  // A pressed label sits one pixel further right and down. Either fill also covers the label's
  // place in the other state, so no pixels of the old letters remain when the button changes.
  if (pressed) {
    fillRect(int16_t(lx - 2), int16_t(ly - 2), int16_t(lx + w + 2), int16_t(ly + h + 2), COL_BODY);
    drawHotkeyText(b->font, b->text, int16_t(lx + 1), int16_t(ly + 1), colour);
  } else {
    fillRect(int16_t(lx - 2), int16_t(ly - 2), int16_t(lx + w + 3), int16_t(ly + h + 2), COL_BODY);
    drawHotkeyText(b->font, b->text, int16_t(lx), int16_t(ly), colour);
  }
}

}  // namespace

const BITMAP checkmarkbitmap{11, 11, checkmarkpixels, 8};
const BITMAP radiobitmaps[4] = {
    {RADIOSIZE, RADIOSIZE, radiopixels[0].data(), 8},
    {RADIOSIZE, RADIOSIZE, radiopixels[1].data(), 8},
    {RADIOSIZE, RADIOSIZE, radiopixels[2].data(), 8},
    {RADIOSIZE, RADIOSIZE, radiopixels[3].data(), 8},
};
const BITMAP popuparrowbitmap{7, 4, popuparrowpixels, 8};

// Replaces all three hooks at once; a null one turns its step off for custom gadgets.
void setCustomGadgetHooks(GadgetHook draw, GadgetHook erase, GadgetHook handle) {
  customhooks = TR_CUSTOMHOOKS{draw, erase, handle};
}

// The pressed look comes from the caller, not from the record, and goes before BUT_FLAT: a flat
// button is sunken while pressed.
void drawButton(BUTTON* b, bool pressed) {
  const int16_t x1 = int16_t(bodyX() + b->x1), y1 = int16_t(bodyY() + b->y1);
  const int16_t x2 = int16_t(bodyX() + b->x2), y2 = int16_t(bodyY() + b->y2);
  if (pressed) drawSunkenFrame(x1, y1, x2, y2);
  else if (b->flags & BUT_FLAT) drawFlatFrame(x1, y1, x2, y2);
  else drawRaisedFrame(x1, y1, x2, y2);
  drawButtonLabel(b, pressed);
}

// As drawButton but with the default button's frames; BUT_FLAT has no effect here.
void drawDefaultButton(BUTTON* b, bool pressed) {
  const int16_t x1 = int16_t(bodyX() + b->x1), y1 = int16_t(bodyY() + b->y1);
  const int16_t x2 = int16_t(bodyX() + b->x2), y2 = int16_t(bodyY() + b->y2);
  if (pressed) drawDefaultSunkenFrame(x1, y1, x2, y2);
  else drawDefaultFrame(x1, y1, x2, y2);
  drawButtonLabel(b, pressed);
}

void drawCheckBox(CHECKBOX* c, bool pressed, bool selected) {
  const int16_t x = int16_t(bodyX() + c->x), y = int16_t(bodyY() + c->y);
  if (pressed) drawSunkenFrame(x, y, int16_t(x + 14), int16_t(y + 14));
  else drawRaisedFrame(x, y, int16_t(x + 14), int16_t(y + 14));
  // Clears the old mark first, so drawing with selected false is enough to take it away. The 11 x
  // 11 area is just the size of the check mark.
  fillRect(int16_t(x + 2), int16_t(y + 2), int16_t(x + 12), int16_t(y + 12), COL_FACE);
  if (selected) {
    const int16_t at = pressed ? 3 : 2;
    blitBitmap(&checkmarkbitmap, int16_t(x + at), int16_t(y + at), 0, 0);
  }
}

void drawRadioButton(RADIOBUTTON* r, bool pressed, bool selected) {
  // Pressed and selected gives 2 + 1 = 3, the last picture. Each picture is a full square, so it
  // replaces the one before it without a fill.
  blitBitmap(&radiobitmaps[(pressed ? 2 : 0) + (selected ? 1 : 0)], int16_t(bodyX() + r->x),
             int16_t(bodyY() + r->y), 0, 0);
}

void drawCloseGadget(bool pressed) {
  // The top comes first in curwindow, then the left edge. This gadget is placed from the window
  // itself, not from its body, so it has no position of its own.
  const int sy = tr.curwindow[0], sx = tr.curwindow[1];
  const int o = pressed ? 1 : 0;  // the symbol moves right and down when pressed
  const uint8_t topleft = pressed ? COL_SHADOW : COL_LIGHT;
  const uint8_t bottomright = pressed ? COL_FACE : COL_SHADOW;
  drawHLine(int16_t(sx + 1), int16_t(sy + 1), int16_t(sx + 18), topleft);
  drawVLine(int16_t(sx + 1), int16_t(sy + 1), int16_t(sy + 18), topleft);
  drawHLine(int16_t(sx + 2), int16_t(sy + 18), int16_t(sx + 18), bottomright);
  drawVLine(int16_t(sx + 18), int16_t(sy + 2), int16_t(sy + 18), bottomright);
  if (!pressed) drawVLine(int16_t(sx + 19), int16_t(sy + 1), int16_t(sy + 18), COL_DARK);
  // Wipes the symbol in both its places, as the one pixel shift stays well inside this area.
  fillRect(int16_t(sx + 2), int16_t(sy + 2), int16_t(sx + 17), int16_t(sy + 17), COL_FACE);
  const int x = sx + o, y = sy + o;
  drawHLine(int16_t(x + 5), int16_t(y + 8), int16_t(x + 13), COL_LIGHT);
  drawVLine(int16_t(x + 5), int16_t(y + 8), int16_t(y + 10), COL_LIGHT);
  drawHLine(int16_t(x + 5), int16_t(y + 11), int16_t(x + 14), COL_SHADOW);
  drawVLine(int16_t(x + 14), int16_t(y + 8), int16_t(y + 11), COL_SHADOW);
  drawHLine(int16_t(x + 7), int16_t(y + 10), int16_t(x + 13), COL_SHADE);
  drawVLine(int16_t(x + 13), int16_t(y + 9), int16_t(y + 10), COL_SHADE);
}

void drawGroupBox(GROUPBOX* g) {
  const int x1 = bodyX() + g->x1, y1 = bodyY() + g->y1, x2 = bodyX() + g->x2, y2 = bodyY() + g->y2;
  const int h = fontHeight(g->font);
  const int w = textWidth(g->font, g->text);
  // Every edge is a pair of lines one pixel apart, one dark and one light, which together look
  // like a groove.
  constexpr uint8_t ETCHDARK = 3, ETCHLIGHT = 2;
  drawHLine(int16_t(x1), int16_t(y1), int16_t(x1 + 7), COL_SHADOW);
  drawHLine(int16_t(x1 + 1), int16_t(y1 + 1), int16_t(x1 + 7), COL_LIGHT);
  // The top edge is left open for the title: it stops at x1 + 7 and goes on at x1 + 8 + w. The
  // text is raised by about half its height to sit on the line; a font 12 high starts at y1 - 4.
  drawText(g->font, g->text, int16_t(x1 + 8), int16_t(y1 - h / 2 + 2), COL_DARK);
  drawHLine(int16_t(x1 + 8 + w), int16_t(y1), int16_t(x2 - 1), ETCHDARK);
  drawHLine(int16_t(x1 + 8 + w), int16_t(y1 + 1), int16_t(x2), ETCHLIGHT);
  drawVLine(int16_t(x1), int16_t(y1), int16_t(y2 - 1), ETCHDARK);
  drawVLine(int16_t(x1 + 1), int16_t(y1 + 1), int16_t(y2), ETCHLIGHT);
  drawVLine(int16_t(x2 - 1), int16_t(y1 + 2), int16_t(y2 - 1), ETCHDARK);
  drawVLine(int16_t(x2), int16_t(y1 + 1), int16_t(y2), ETCHLIGHT);
  drawHLine(int16_t(x1 + 2), int16_t(y2 - 1), int16_t(x2 - 1), ETCHDARK);
  drawHLine(int16_t(x1 + 1), int16_t(y2), int16_t(x2), ETCHLIGHT);
}

// Takes screen coordinates, unlike the gadget drawers that work from a record, because
// drawStringGadget has already added the body origin.
void drawPopupButton(int16_t x1, int16_t y1, int16_t x2, int16_t y2, bool pressed) {
  const int cx = x1 + (x2 - x1 + 1) / 2, cy = y1 + (y2 - y1 + 1) / 2;
  if (pressed) drawSunkenFrame(x1, y1, x2, y2);
  else drawRaisedFrame(x1, y1, x2, y2);
  // The 8 x 5 area is the 7 x 4 arrow in its released and its pressed place taken together, so
  // neither leaves pixels behind.
  fillRect(int16_t(cx - 3), int16_t(cy - 2), int16_t(cx + 4), int16_t(cy + 2), COL_FACE);
  if (pressed) blitBitmap(&popuparrowbitmap, int16_t(cx - 2), int16_t(cy - 1), 0, 0);
  else blitBitmap(&popuparrowbitmap, int16_t(cx - 3), int16_t(cy - 2), 0, 0);
}

// Besides drawing, this works out the frame, text, pop-up button and list rectangles and stores
// them in the record. They are screen coordinates, so they fit only the window position at the
// time of this draw.
void drawStringGadget(STRINGGADGET* s) {
  const int gx = bodyX() + s->x, gy = bodyY() + s->y;
  const int h = fontHeight(s->font);
  int fx = gx;
  const int fy = gy;
  if (s->placement == STR_LABELLEFT) {
    drawHotkeyText(s->font, s->label, int16_t(gx), int16_t(gy + (s->height - h) / 2), COL_DARK);
    // A label on the left pushes the field right by its width and 4 pixels: with x 16 and a label
    // 40 wide, the frame starts 60 from the body's edge. A label on the right leaves the field at
    // x.
    fx = gx + hotkeyTextWidth(s->font, s->label) + 4;
  } else if (s->placement == STR_LABELRIGHT) {
    drawHotkeyText(s->font, s->label, int16_t(fx + s->width + 4), int16_t(gy + (s->height - h) / 2), COL_DARK);
  }
  s->framex1 = int16_t(fx);
  s->framey1 = int16_t(fy);
  s->framex2 = int16_t(fx + s->width);
  s->framey2 = int16_t(fy + s->height);
  drawFieldFrame(s->framex1, s->framey1, s->framex2, s->framey2);
  s->textx1 = int16_t(s->framex1 + 2);
  s->texty1 = int16_t(s->framey1 + 2);
  s->textx2 = int16_t(s->framex2 - 2);
  s->texty2 = int16_t(s->framey2 - 2);
  if (s->flags & STR_POPUP) {
    // The button's size follows the field's height: a field of height 21 gets one 17 wide and 18
    // high, against the right end.
    s->popupx1 = int16_t(fx + s->width - s->height + 3);
    s->popupy1 = int16_t(fy + 2);
    s->popupx2 = int16_t(fx + s->width - 2);
    s->popupy2 = int16_t(fy + s->height - 2);
    fillRect(s->popupx1, s->popupy1, s->popupx2, s->popupy2, COL_FACE);
    drawPopupButton(s->popupx1, s->popupy1, s->popupx2, s->popupy2, false);
    // Overrides the text edge set above, so that the text ends just before the button.
    s->textx2 = int16_t(s->popupx1 - 1);
  }
  // where the pop-up list opens
  s->listx1 = int16_t(s->framex1 - 1);
  s->listy1 = int16_t(s->framey2 + 1);
  s->listx2 = int16_t(s->framex2 + 1);
  s->listy2 = int16_t(s->framey2 + 100);
  drawStringText(s);  // nothing for a field without a buffer
}

void drawGadget(GADGET* g) {
  // The custom bit is tested before the switch because it may be combined with other bits, which
  // have a meaning only to the hooks.
  if (g->type & GADGET_CUSTOM) {
    if (customhooks.draw) customhooks.draw(g);
    return;
  }
  // The casts trust the type field: a record must be of the struct that its type names, or its
  // fields are read from the wrong places.
  switch (g->type) {
    case GADGET_BEVELOUT:
    case GADGET_BEVELIN: {
      BEVELBOX* b = static_cast<BEVELBOX*>(g);
      const int16_t x1 = int16_t(bodyX() + b->x1), y1 = int16_t(bodyY() + b->y1);
      const int16_t x2 = int16_t(bodyX() + b->x2), y2 = int16_t(bodyY() + b->y2);
      if (g->type == GADGET_BEVELOUT) drawBevelOut(x1, y1, x2, y2);
      else drawBevelIn(x1, y1, x2, y2);
      break;
    }
    case GADGET_BUTTON: {
      BUTTON* b = static_cast<BUTTON*>(g);
      if (b->flags & BUT_DEFAULT) {
        drawDefaultButton(b, false);
        // Drawing is also what registers the default button. With several in a list the last one
        // drawn wins, and the pointer must be cleared before the record goes away, as the dialogs
        // do.
        defaultbutton = b;
      } else {
        drawButton(b, false);
      }
      if (b->flags & BUT_FOCUS) setFocusFrame(b, true);
      break;
    }
    case GADGET_CHECKBOX: {
      CHECKBOX* c = static_cast<CHECKBOX*>(g);
      drawCheckBox(c, false, c->flags & CHK_SELECTED);
      const int h = fontHeight(c->font);
      // The box is 15 pixels wide and high, so the text starts 5 pixels after it and is centred on
      // its middle row, y + 7.
      drawHotkeyText(c->font, c->text, int16_t(bodyX() + c->x + 20), int16_t(bodyY() + c->y + 7 - h / 2), COL_DARK);
      if (c->flags & CHK_FOCUS) setFocusFrame(c, true);
      break;
    }
    case GADGET_GROUP:
      drawGroupBox(static_cast<GROUPBOX*>(g));
      break;
    case GADGET_CLOSE:
      drawCloseGadget(false);
      break;
    case GADGET_RADIO: {
      RADIOBUTTON* r = static_cast<RADIOBUTTON*>(g);
      // The picture follows the RAD_SELECTED flag, not the group. To start with a later button
      // selected, set both group->selected and that button's flag before the first draw.
      if (r->group && !r->group->selected) {  // the first drawn of a group starts selected
        r->group->selected = r;
        r->flags |= RAD_SELECTED;
      }
      drawRadioButton(r, false, r->flags & RAD_SELECTED);
      const int h = fontHeight(r->font);
      drawHotkeyText(r->font, r->text, int16_t(bodyX() + r->x + 19), int16_t(bodyY() + r->y + 8 - h / 2), COL_DARK);
      if (r->flags & RAD_FOCUS) setFocusFrame(r, true);
      break;
    }
    case GADGET_STRING:
      drawStringGadget(static_cast<STRINGGADGET*>(g));
      break;
    default:  // GADGET_RADIOGROUP and unknown kinds are never drawn
      break;
  }
}

void drawGadgetList(GADGET* first) {
  // List order matters: later gadgets are drawn over earlier ones, and it decides which radio
  // button of a group starts selected.
  for (GADGET* g = first; g; g = g->next) drawGadget(g);
}

void eraseGadgetList(GADGET* first) {
  // Built-in gadgets are skipped, so their pixels stay until something else is drawn over them.
  for (GADGET* g = first; g; g = g->next)
    if ((g->type & GADGET_CUSTOM) && customhooks.erase) customhooks.erase(g);
}
