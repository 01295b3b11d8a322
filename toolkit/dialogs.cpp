#include "toolkit/dialogs.h"

#include <algorithm>
#include <cctype>

#include "toolkit/events.h"
#include "toolkit/fonts.h"
#include "toolkit/interaction.h"
#include "toolkit/messages.h"
#include "toolkit/pointer.h"
#include "toolkit/screen.h"
#include "toolkit/windows.h"

namespace {

constexpr int16_t BUTTONW = 86, BUTTONH = 24, GAP = 8, MARGIN = 16;

// The scan codes of the letter keys, row by row of the keyboard.
constexpr struct {
  uint8_t scan;
  char letter;
} letterkeys[] = {
    {0x10, 'q'}, {0x11, 'w'}, {0x12, 'e'}, {0x13, 'r'}, {0x14, 't'}, {0x15, 'y'}, {0x16, 'u'},
    {0x17, 'i'}, {0x18, 'o'}, {0x19, 'p'}, {0x1E, 'a'}, {0x1F, 's'}, {0x20, 'd'}, {0x21, 'f'},
    {0x22, 'g'}, {0x23, 'h'}, {0x24, 'j'}, {0x25, 'k'}, {0x26, 'l'}, {0x2C, 'z'}, {0x2D, 'x'},
    {0x2E, 'c'}, {0x2F, 'v'}, {0x30, 'b'}, {0x31, 'n'}, {0x32, 'm'},
};

}  // namespace

char hotkeyOf(const char* label) {
  for (const char* p = label; p && *p; ++p)
    if (p[0] == '_' && p[1]) return char(std::tolower(uint8_t(p[1])));
  return 0;
}

char altLetter(int scancode) {
  for (const auto& k : letterkeys)
    if (k.scan == scancode) return k.letter;
  return 0;
}

int messageBox(const char* title, const char* const* lines, int nroflines, const char* const* buttons,
               int nrofbuttons, int defaultchoice, int cancelchoice, int16_t font) {
  nroflines = std::clamp(nroflines, 0, MSGBOX_MAXLINES);
  nrofbuttons = std::clamp(nrofbuttons, 1, MSGBOX_MAXBUTTONS);
  const int lineh = fontHeight(font) + 4;
  int textw = textWidth(font, title) + 40;
  for (int k = 0; k < nroflines; ++k) textw = std::max(textw, textWidth(font, lines[k]));
  const int buttonsw = nrofbuttons * BUTTONW + (nrofbuttons - 1) * GAP;
  const int bodyw = std::min(std::max(textw, buttonsw) + 2 * MARGIN, tr.Xres - 8);
  const int bodyh = MARGIN + nroflines * lineh + MARGIN + BUTTONH + MARGIN;
  const int w = bodyw + 4, h = bodyh + 23;  // frame 2, title bar 21
  const int16_t x1 = int16_t((tr.Xres - w) / 2), y1 = int16_t((tr.Yres - h) / 2);

  BUTTON records[MSGBOX_MAXBUTTONS];
  const int bx = (bodyw - buttonsw) / 2, by = bodyh - MARGIN - BUTTONH;
  for (int k = nrofbuttons - 1; k >= 0; --k) {
    const int16_t left = int16_t(bx + k * (BUTTONW + GAP));
    records[k] = BUTTON{{GADGET_BUTTON, nullptr, k + 1 < nrofbuttons ? &records[k + 1] : nullptr},
                        int16_t(k + 1),
                        left,
                        int16_t(by),
                        int16_t(left + BUTTONW),
                        int16_t(by + BUTTONH),
                        uint8_t(k == defaultchoice ? BUT_DEFAULT : 0),
                        buttons[k],
                        font};
  }
  WINDOW win{0, x1, y1, int16_t(x1 + w - 1), int16_t(y1 + h - 1), title, WIN_LASTWINDOW | WIN_NOTDRAGABLE,
             &records[0]};
  if (openWindow(&win) != 0) return cancelchoice >= 0 ? cancelchoice : defaultchoice;
  {
    const int16_t tx = int16_t(x1 + win.bodyXstart + MARGIN), ty = int16_t(y1 + win.bodyYstart + MARGIN);
    PointerHidden hidden;
    for (int k = 0; k < nroflines; ++k) drawText(font, lines[k], tx, int16_t(ty + k * lineh), COL_DARK);
  }
  int chosen = -1;
  while (chosen < 0) {
    waitRetrace();
    handleEvents();
    while (chosen < 0 && pc::kbhit()) {
      int c = pc::getch();
      int scan = 0;
      if (c == 0 || c == 0xE0) scan = pc::getch();
      if (c == '\r') chosen = defaultchoice;
      else if (c == 27 && cancelchoice >= 0) chosen = cancelchoice;
      else {
        const char letter = scan ? altLetter(scan) : char(std::tolower(c));
        for (int k = 0; k < nrofbuttons && letter; ++k)
          if (hotkeyOf(buttons[k]) == letter) chosen = k;
      }
    }
    while (MESSAGE* m = getMessage()) {
      if (chosen < 0 && m->type == MSGTYPE_GADGET && m->message == MSG_GADGETUP && m->id >= 1 &&
          m->id <= nrofbuttons)
        chosen = m->id - 1;
      releaseMessage();
    }
  }
  closeWindow(&win);
  // The records go with this call: nothing may point at them afterwards.
  auto ours = [&](const void* g) {
    for (const BUTTON& b : records)
      if (g == &b) return true;
    return false;
  };
  if (ours(defaultbutton)) defaultbutton = nullptr;
  if (ours(focusgadget)) focusgadget = nullptr;
  if (ours(activegadget)) activegadget = nullptr;
  if (ours(hovergadget)) hovergadget = nullptr;
  return chosen;
}
