/*
 * Routes keys to the front window's gadgets and edits the text of string gadgets in place.
 * handleGadgetKey settles Tab, Enter, Escape and Alt letters first and hands what is left to
 * editKey when a string gadget has the focus. Each edit changes the program's own buffer and a
 * byte-offset caret, then redraws through drawStringText, which also corrects the caret and scroll
 * offsets. The shared focusgadget decides which field shows a caret, so it has to be updated
 * before a redraw, both when focus is lost and when it is gained.
 */
#include "toolkit/textfield.h"

#include <cctype>
#include <cstring>
#include <string>

#include "toolkit/dialogs.h"
#include "toolkit/fonts.h"
#include "toolkit/interaction.h"
#include "toolkit/messages.h"
#include "toolkit/pointer.h"
#include "toolkit/primitives.h"
#include "toolkit/windows.h"

// One mode shared by all fields; drawStringText shows it as a caret two pixels wide instead of
// one.
bool typeover = false;

namespace {

constexpr int SCAN_LEFT = 0x4B, SCAN_RIGHT = 0x4D, SCAN_HOME = 0x47, SCAN_END = 0x4F;
constexpr int SCAN_INSERT = 0x52, SCAN_DELETE = 0x53, SCAN_TAB = 0x0F;

bool focusable(const GADGET* g) {
  switch (g->type) {
    case GADGET_BUTTON: return !(static_cast<const BUTTON*>(g)->flags & BUT_DISABLED);
    case GADGET_CHECKBOX: return !(static_cast<const CHECKBOX*>(g)->flags & CHK_DISABLED);
    case GADGET_RADIO: return !(static_cast<const RADIOBUTTON*>(g)->flags & RAD_DISABLED);
    case GADGET_STRING: return static_cast<const STRINGGADGET*>(g)->buffer != nullptr;
    default: return false;
  }
}

// Compares addresses only and never reads g, so it also serves to test a focusgadget left from
// another window.
bool inWindow(const WINDOW* win, const GADGET* g) {
  for (const GADGET* k = win->gadgets; k; k = k->next)
    if (k == g) return true;
  return false;
}

void pressButton(BUTTON* b) { addMessage(MSGTYPE_GADGET, MSG_GADGETUP, b->id, b); }

void redrawText(STRINGGADGET* s) {
  hidePointer();
  drawStringText(s);
  showPointer();
}

// A text (a map's name) may hold UTF-8 characters of several bytes: the
// caret moves, and Backspace and Delete take, whole characters, so that an
// edit never leaves part of one.
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
// In a text of the bytes 61 C3 A9, offset 3 steps to 2, a continuation byte, and so on to 1, where
// the two-byte character starts.
int previousChar(const char* text, int at) {
  if (at <= 0) return 0;
  --at;
  while (at > 0 && continuation(text[at])) --at;
  return at;
}
int nextChar(const char* text, int at, int length) {
  if (at >= length) return length;
  ++at;
  while (at < length && continuation(text[at])) ++at;
  return at;
}

// Takes the focus away from whatever has it.
void dropFocus() {
  GADGET* old = focusgadget;
  if (!old) return;
  if (old->type == GADGET_STRING) {
    // Cleared before the redraw, because drawStringText paints the caret for as long as
    // focusgadget is this field.
    focusgadget = nullptr;
    redrawText(static_cast<STRINGGADGET*>(old));
  } else {
    setFocusFrame(old, false);
  }
  focusgadget = nullptr;
}

// Needs a non-null, 0-terminated buffer. A key it knows counts as taken even when it changes
// nothing, such as Backspace at offset 0 or a letter typed into a full buffer.
bool editKey(STRINGGADGET* s, int ascii, int scan) {
  const int length = int(std::strlen(s->buffer));
  int cursor = s->cursor > length ? length : s->cursor;
  if (ascii == 0 || ascii == 0xE0) {
    switch (scan) {
      case SCAN_LEFT: cursor = previousChar(s->buffer, cursor); break;
      case SCAN_RIGHT: cursor = nextChar(s->buffer, cursor, length); break;
      case SCAN_HOME: cursor = 0; break;
      case SCAN_END: cursor = length; break;
      case SCAN_INSERT: typeover = !typeover; break;
      case SCAN_DELETE:
        if (cursor < length) {
          const int next = nextChar(s->buffer, cursor, length);
          // The + 1 carries the closing 0 along: deleting at offset 1 of "abcd" moves 4 - 2 + 1 =
          // 3 bytes, "cd" and the 0.
          std::memmove(s->buffer + cursor, s->buffer + next, size_t(length - next + 1));
        }
        break;
      default: return false;
    }
  } else if (ascii == 8) {  // Backspace
    if (cursor > 0) {
      const int before = previousChar(s->buffer, cursor);
      std::memmove(s->buffer + before, s->buffer + cursor, size_t(length - cursor + 1));
      cursor = before;
    }
  } else if (ascii >= 0x20 && ascii < 0x7F) {
    // Replacing takes out at least the one byte it puts in, so it needs no room check. With the
    // caret at the end there is nothing to replace and the key is inserted below.
    if (typeover && cursor < length) {
      // The character under the caret goes whole, however many bytes it has.
      const int next = nextChar(s->buffer, cursor, length);
      std::memmove(s->buffer + cursor + 1, s->buffer + next, size_t(length - next + 1));
      s->buffer[cursor++] = char(ascii);
    } else if (length + 1 < s->buffersize) {
      std::memmove(s->buffer + cursor + 1, s->buffer + cursor, size_t(length - cursor + 1));
      s->buffer[cursor++] = char(ascii);
    }
  } else {
    return false;
  }
  s->cursor = int16_t(cursor);
  redrawText(s);
  return true;
}

}  // namespace

// BIOS service 2 of interrupt 16h reports the shift state without consuming a key; bits 0 and 1
// are the right and left Shift.
bool shiftHeld() {
  pc::REGS r;
  r.eax = 0x0200;
  pc::int386(0x16, r);
  return (r.eax & 0x03) != 0;
}

void focusGadget(GADGET* g) {
  if (g == focusgadget) return;
  // Gadget coordinates count from the current window's body, so the front window is made current
  // before a frame is drawn or erased.
  if (windows[0]) setCurrentWindow(windows[0]);
  // A window behind the front one is not drawn into: its gadget just loses the focus.
  if (focusgadget && !(windows[0] && inWindow(windows[0], focusgadget))) focusgadget = nullptr;
  dropFocus();
  if (!g) return;
  if (g->type == GADGET_STRING) {
    focusgadget = g;
    redrawText(static_cast<STRINGGADGET*>(g));
  } else {
    setFocusFrame(g, true);
  }
}

void drawStringText(STRINGGADGET* s) {
  // The text area is all zeros until drawStringGadget has computed it; until then nothing is
  // drawn.
  if (!s->buffer || s->textx2 <= s->textx1) return;
  const int16_t x1 = int16_t(s->textx1 + 1), y1 = s->texty1, x2 = s->textx2, y2 = s->texty2;
  fillRect(s->textx1, y1, x2, y2, COL_LIGHT);
  const int length = int(std::strlen(s->buffer));
  if (s->cursor > length) s->cursor = int16_t(length);
  // A caret moved left of the first byte shown pulls the scroll back to itself.
  if (s->scroll > s->cursor) s->scroll = s->cursor;
  // Scrolled so that the caret stays inside the text area.
  const int room = x2 - x1 - 2;
  auto widthTo = [&](int from, int to) {
    const std::string part(s->buffer + from, size_t(to - from));
    return textWidth(s->font, part.c_str());
  };
  // Drops whole characters at the left until the caret fits. With textx1 10 and textx2 100, room
  // is 87, so the caret starts at column 98 at most and even the wide one ends at 99.
  while (s->scroll < s->cursor && widthTo(s->scroll, s->cursor) > room)
    s->scroll = int16_t(nextChar(s->buffer, s->scroll, length));
  // The characters that fit from the first one shown.
  int end = s->scroll;
  while (end < length && widthTo(s->scroll, nextChar(s->buffer, end, length)) <= room)
    end = nextChar(s->buffer, end, length);
  const std::string shown(s->buffer + s->scroll, size_t(end - s->scroll));
  // Centres the text vertically: an area of 16 rows and a font of 10 leave 3 rows above.
  const int16_t ty = int16_t(y1 + (y2 - y1 + 1 - fontHeight(s->font)) / 2);
  drawText(s->font, shown.c_str(), x1, ty, COL_DARK);
  if (focusgadget == s) {
    const int16_t cx = int16_t(x1 + widthTo(s->scroll, s->cursor));
    fillRect(cx, int16_t(ty - 1), int16_t(cx + (typeover ? 1 : 0)), int16_t(ty + fontHeight(s->font)), COL_DARK);
  }
}

void clickStringText(STRINGGADGET* s, int16_t x) {
  if (!s->buffer) return;
  const int length = int(std::strlen(s->buffer));
  int k = s->scroll;
  // The caret goes before the first character whose middle is right of x.
  while (k < length) {
    const std::string upto(s->buffer + s->scroll, size_t(k - s->scroll));
    const int next = nextChar(s->buffer, k, length);
    const std::string one(s->buffer + k, size_t(next - k));
    // With textx1 10 and characters 8 wide, the first middle is 11 + 4 = 15: a press at 14 puts
    // the caret before that character, one at 15 after it.
    if (s->textx1 + 1 + textWidth(s->font, upto.c_str()) + textWidth(s->font, one.c_str()) / 2 > x) break;
    k = next;
  }
  s->cursor = int16_t(k);
  // focusGadget returns at once for the gadget that already has the focus, so the moved caret must
  // be drawn here.
  if (focusgadget == s) redrawText(s);
  else focusGadget(s);
}

void setStringText(STRINGGADGET* s, const char* text) {
  if (!s->buffer || s->buffersize <= 0) return;
  // strncpy writes no closing 0 when the text fills the space, hence the next line. The text must
  // not overlap the buffer.
  std::strncpy(s->buffer, text, size_t(s->buffersize - 1));
  s->buffer[s->buffersize - 1] = 0;
  s->cursor = int16_t(std::strlen(s->buffer));
  s->scroll = 0;
  if (windows[0] && inWindow(windows[0], s)) redrawText(s);
}

bool handleGadgetKey(int ascii, int scan, bool shift) {
  WINDOW* win = windows[0];
  if (!win) return false;
  setCurrentWindow(win);
  if (focusgadget && !inWindow(win, focusgadget)) focusgadget = nullptr;

  // The BIOS gives Shift+Tab as ascii 0 with Tab's scan code.
  if (ascii == '\t' || (ascii == 0 && scan == SCAN_TAB)) {
    // The next (Shift: the previous) gadget that takes the focus, round the list.
    GADGET* list[64];
    int n = 0, at = -1;
    for (GADGET* g = win->gadgets; g && n < 64; g = g->next)
      if (focusable(g)) {
        if (g == focusgadget) at = n;
        list[n++] = g;
      }
    if (n == 0) return false;
    // Adding n - 1 modulo n steps back without going negative: of 4 gadgets, Shift+Tab goes from 0
    // to 3, and Tab from 3 to 0. With no focus yet, Tab starts at the first and Shift+Tab at the
    // last.
    const int next = at < 0 ? (shift ? n - 1 : 0) : (at + (shift ? n - 1 : 1)) % n;
    focusGadget(list[next]);
    return true;
  }
  if (ascii == '\r') {
    if (focusgadget && focusgadget->type == GADGET_BUTTON) pressButton(static_cast<BUTTON*>(focusgadget));
    else if (defaultbutton && inWindow(win, defaultbutton)) pressButton(defaultbutton);
    else return false;
    return true;
  }
  if (ascii == 27) {
    for (GADGET* g = win->gadgets; g; g = g->next)
      if (g->type == GADGET_BUTTON && (static_cast<BUTTON*>(g)->flags & BUT_CANCEL)) {
        pressButton(static_cast<BUTTON*>(g));
        return true;
      }
    return false;
  }
  // Arrows, Home and Delete also come with ascii 0; they pass on to the field below as long as
  // altLetter gives 0 for them.
  if (ascii == 0 && altLetter(scan)) {
    const char letter = altLetter(scan);
    for (GADGET* g = win->gadgets; g; g = g->next) {
      if (g->type == GADGET_BUTTON) {
        BUTTON* b = static_cast<BUTTON*>(g);
        if (!(b->flags & BUT_DISABLED) && hotkeyOf(b->text) == letter) {
          pressButton(b);
          return true;
        }
      } else if (g->type == GADGET_STRING) {
        STRINGGADGET* s = static_cast<STRINGGADGET*>(g);
        if (s->buffer && hotkeyOf(s->label) == letter) {
          focusGadget(s);
          return true;
        }
      }
    }
    return false;
  }
  // Comes before the test for a space, so that a space typed into a field is text and presses a
  // button only when that button has the focus.
  if (focusgadget && focusgadget->type == GADGET_STRING) return editKey(static_cast<STRINGGADGET*>(focusgadget), ascii, scan);
  if (ascii == ' ' && focusgadget && focusgadget->type == GADGET_BUTTON) {
    pressButton(static_cast<BUTTON*>(focusgadget));
    return true;
  }
  return false;
}
