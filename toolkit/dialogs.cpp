/*
 * Runs the two modal dialogs, a message box and a file chooser, each as one blocking call that
 * returns the answer. Both centre a window, chain gadget records that live on the stack, open the
 * window and loop once per display frame until an answer is set. In each frame handleEvents serves
 * the gadgets, then waiting keys are read, then the message queue is emptied. The file chooser
 * also draws and hit-tests its own list, whose state sits in a FILELIST. After the loop both close
 * the window and call forgetGadgets, since the toolkit's global gadget pointers would otherwise
 * outlive the records.
 */
#include "toolkit/dialogs.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "toolkit/events.h"
#include "toolkit/fonts.h"
#include "toolkit/interaction.h"
#include "toolkit/messages.h"
#include "toolkit/pointer.h"
#include "toolkit/primitives.h"
#include "toolkit/screen.h"
#include "toolkit/textfield.h"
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

// The records of a dialog go with its call: nothing may point at them afterwards.
void forgetGadgets(const WINDOW& win) {
  // A global is cleared only when it points at a gadget of this window, so one that belongs to
  // another window keeps its value.
  for (const GADGET* g = win.gadgets; g; g = g->next) {
    if (defaultbutton == g) defaultbutton = nullptr;
    if (focusgadget == g) focusgadget = nullptr;
    if (activegadget == g) activegadget = nullptr;
    if (hovergadget == g) hovergadget = nullptr;
  }
}

}  // namespace

char hotkeyOf(const char* label) {
  // A null label or an underscore at the very end gives 0. The cast to uint8_t matters because
  // tolower is undefined for negative char values.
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
               int nrofbuttons, int defaultchoice, int cancelchoice, int16_t font, bool (*settled)()) {
  // Lines and buttons beyond the limits are dropped. At least one button is made even for a count
  // of 0, so buttons[0] must exist.
  nroflines = std::clamp(nroflines, 0, MSGBOX_MAXLINES);
  nrofbuttons = std::clamp(nrofbuttons, 1, MSGBOX_MAXBUTTONS);
  const int lineh = fontHeight(font) + 4;
  int textw = textWidth(font, title) + 40;
  for (int k = 0; k < nroflines; ++k) textw = std::max(textw, textWidth(font, lines[k]));
  const int buttonsw = nrofbuttons * BUTTONW + (nrofbuttons - 1) * GAP;
  // The window is 4 pixels wider than its body, so the cap of Xres - 8 keeps it on the screen: at
  // 640 across the body gets at most 632, the window 636, and x1 is 2.
  const int bodyw = std::min(std::max(textw, buttonsw) + 2 * MARGIN, tr.Xres - 8);
  const int bodyh = MARGIN + nroflines * lineh + MARGIN + BUTTONH + MARGIN;
  const int w = bodyw + 4, h = bodyh + 23;  // frame 2, title bar 21
  const int16_t x1 = int16_t((tr.Xres - w) / 2), y1 = int16_t((tr.Yres - h) / 2);

  BUTTON records[MSGBOX_MAXBUTTONS];
  const int bx = (bodyw - buttonsw) / 2, by = bodyh - MARGIN - BUTTONH;
  for (int k = nrofbuttons - 1; k >= 0; --k) {
    const int16_t left = int16_t(bx + k * (BUTTONW + GAP));
    // Each record links to the one on its right, and its id is its index plus 1, which the message
    // loop below turns back into the index.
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
  // With no window nobody can answer, so the caller gets the cancel choice if there is one, else
  // the default.
  if (openWindow(&win) != 0) return cancelchoice >= 0 ? cancelchoice : defaultchoice;
  {
    const int16_t tx = int16_t(x1 + win.bodyXstart + MARGIN), ty = int16_t(y1 + win.bodyYstart + MARGIN);
    PointerHidden hidden;
    for (int k = 0; k < nroflines; ++k) drawText(font, lines[k], tx, int16_t(ty + k * lineh), COL_DARK);
  }
  // Stays -1 while the question is open. Keys and messages are looked at only while it is
  // negative, so the first answer stands; a settled question comes before any key of the same
  // frame.
  int chosen = -1;
  while (chosen < 0) {
    waitRetrace();
    handleEvents();
    if (settled && settled()) chosen = defaultchoice;
    while (chosen < 0 && pc::kbhit()) {
      int c = pc::getch();
      int scan = 0;
      // Extended keys arrive as two codes. The second must be fetched here, or the next pass would
      // take it for a typed character.
      if (c == 0 || c == 0xE0) scan = pc::getch();
      if (c == '\r') chosen = defaultchoice;
      else if (c == 27 && cancelchoice >= 0) chosen = cancelchoice;
      else {
        // Alt+S arrives as scan code 0x1F and a plain S as its character; both become 's' and
        // match "_Save". A letter of 0 skips the search, as it would match labels without a hot
        // key. If two labels share a letter, the last one wins.
        const char letter = scan ? altLetter(scan) : char(std::tolower(c));
        for (int k = 0; k < nrofbuttons && letter; ++k)
          if (hotkeyOf(buttons[k]) == letter) chosen = k;
      }
    }
    // The queue is emptied even once an answer is known, so no message of this dialog is left for
    // the next reader.
    while (MESSAGE* m = getMessage()) {
      if (chosen < 0 && m->type == MSGTYPE_GADGET && m->message == MSG_GADGETUP && m->id >= 1 &&
          m->id <= nrofbuttons)
        chosen = m->id - 1;
      releaseMessage();
    }
  }
  closeWindow(&win);
  forgetGadgets(win);
  return chosen;
}

namespace {

constexpr int LISTROWS = 11;

// selected is an index into names, -1 for none; top is the index of the first name in view and
// stays between 0 and maxTop.
struct FILELIST {
  std::vector<std::string> names;
  int selected = -1, top = 0;
  int16_t x1, y1, x2, y2;  // screen
  int rowh;
  int16_t font;
};

constexpr int BARWIDTH = 8;  // the scroll bar, when the names do not all fit

bool scrolls(const FILELIST& l) { return int(l.names.size()) > LISTROWS; }
int maxTop(const FILELIST& l) { return std::max(0, int(l.names.size()) - LISTROWS); }

// A name too wide for its row keeps its start and its end around "...".
std::string fitted(const std::string& name, int16_t font, int width) {
  if (textWidth(font, name.c_str()) <= width) return name;
  // Takes out ever more of the middle until the rest fits; an odd character goes to the left part.
  // With 4 of its 12 characters cut, "longfilename" becomes "long...name".
  for (size_t cut = 1; cut < name.size(); ++cut) {
    const size_t left = (name.size() - cut + 1) / 2, right = name.size() - cut - left;
    const std::string shown = name.substr(0, left) + "..." + name.substr(name.size() - right);
    if (textWidth(font, shown.c_str()) <= width) return shown;
  }
  return "...";
}

void drawFileList(const FILELIST& l) {
  hidePointer();
  drawRect(l.x1, l.y1, l.x2, l.y2, COL_DARK);
  fillRect(int16_t(l.x1 + 1), int16_t(l.y1 + 1), int16_t(l.x2 - 1), int16_t(l.y2 - 1), COL_LIGHT);
  const int16_t right = int16_t(scrolls(l) ? l.x2 - BARWIDTH - 1 : l.x2);
  for (int k = 0; k < LISTROWS && l.top + k < int(l.names.size()); ++k) {
    const int n = l.top + k;
    const int16_t y = int16_t(l.y1 + 2 + k * l.rowh);
    uint8_t colour = COL_DARK;
    if (n == l.selected) {
      fillRect(int16_t(l.x1 + 2), y, int16_t(right - 2), int16_t(y + l.rowh - 1), COL_TITLE);
      colour = COL_LIGHT;
    }
    const std::string shown = fitted(l.names[size_t(n)], l.font, right - l.x1 - 10);
    drawText(l.font, shown.c_str(), int16_t(l.x1 + 6), int16_t(y + 2), colour);
  }
  if (l.names.empty()) drawText(l.font, "(no files here)", int16_t(l.x1 + 6), int16_t(l.y1 + 4), COL_SHADE);
  if (scrolls(l)) {
    // The bar's thumb shows which names are in view.
    const int16_t bx1 = int16_t(right + 1), by1 = int16_t(l.y1 + 1), by2 = int16_t(l.y2 - 1);
    fillRect(bx1, by1, int16_t(l.x2 - 1), by2, COL_SHADE);
    const int track = by2 - by1 + 1, total = int(l.names.size());
    // The thumb takes the share of the track that the rows in view take of all names, but at least
    // 6 pixels: 44 names on a track of 200 give 50. At the last top it ends flush with the track.
    // maxTop is at least 1 here, so the division holds.
    const int thumb = std::max(6, track * LISTROWS / total);
    const int16_t ty = int16_t(by1 + (track - thumb) * l.top / maxTop(l));
    fillRect(int16_t(bx1 + 1), ty, int16_t(l.x2 - 2), int16_t(ty + thumb - 1), COL_FACE);
    drawRect(int16_t(bx1 + 1), ty, int16_t(l.x2 - 2), int16_t(ty + thumb - 1), COL_DARK);
  }
  showPointer();
}

// The wheel's notches since the last look (the mouse driver's wheel API).
int wheelNotches() {
  pc::REGS r;
  r.eax = 0x0003;
  pc::int386(0x33, r);
  // The notches are the second byte of ebx, read as a signed number: 0xFF is -1.
  return int8_t(uint8_t(r.ebx >> 8));
}

void selectFile(FILELIST& l, int n, STRINGGADGET& field) {
  if (l.names.empty()) return;
  // Clamping lets the callers pass any step past either end: with nothing selected, Up asks for -2
  // and gets the first name. After that top moves just far enough, so going to name 15 from top 0
  // makes top 5 and shows it in the last row.
  n = std::clamp(n, 0, int(l.names.size()) - 1);
  l.selected = n;
  if (n < l.top) l.top = n;
  if (n >= l.top + LISTROWS) l.top = n - LISTROWS + 1;
  drawFileList(l);
  setStringText(&field, l.names[size_t(n)].c_str());
}

}  // namespace

bool fileDialog(const char* title, const char* folder, const char* extension, char* name, int namesize,
                const char* oklabel, int16_t font) {
  namespace fs = std::filesystem;
  FILELIST list;
  list.font = font;
  std::error_code ec;
  // The error code overloads keep a missing or unreadable folder from throwing; the list then
  // simply stays empty.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string n = it->path().filename().string();
    if (it->is_regular_file(ec) && n.size() > std::strlen(extension) && n.ends_with(extension)) list.names.push_back(n);
  }
  std::sort(list.names.begin(), list.names.end());

  const int w = 440, h = 360;
  const int16_t x1 = int16_t((tr.Xres - w) / 2), y1 = int16_t((tr.Yres - h) / 2);
  std::string shown = folder;
  while (shown.size() > 8 && textWidth(font, ("Files in " + shown).c_str()) > w - 40) shown.erase(0, 1);
  const std::string heading = "Files in " + shown;

  // Filled with zeros and copied into with one byte less than its size, so the text always ends in
  // a 0 even when the name is cut short.
  std::vector<char> buffer(size_t(std::max(namesize, 2)), 0);
  // Built from last to first because each record needs the address of the next: the chain runs
  // field, ok, cancel.
  BUTTON cancel{{GADGET_BUTTON, nullptr, nullptr}, 2, 330, 296, 416, 320, BUT_CANCEL, "_Cancel", font};
  BUTTON ok{{GADGET_BUTTON, nullptr, &cancel}, 1, 236, 296, 322, 320, BUT_DEFAULT, oklabel, font};
  STRINGGADGET field{{GADGET_STRING, nullptr, &ok}, 3, 16, 256, 340, 21, 0, "_Name", font, STR_LABELLEFT};
  field.buffer = buffer.data();
  field.buffersize = int16_t(buffer.size());
  WINDOW win{0, x1, y1, int16_t(x1 + w - 1), int16_t(y1 + h - 1), title, WIN_LASTWINDOW | WIN_NOTDRAGABLE, &field};
  std::strncpy(buffer.data(), name, buffer.size() - 1);
  field.cursor = int16_t(std::strlen(buffer.data()));
  if (openWindow(&win) != 0) return false;
  const int16_t bx = int16_t(x1 + win.bodyXstart), by = int16_t(y1 + win.bodyYstart);
  list.rowh = fontHeight(font) + 4;
  list.x1 = int16_t(bx + 16);
  list.y1 = int16_t(by + 30);
  list.x2 = int16_t(bx + w - 4 - 16);
  list.y2 = int16_t(list.y1 + 4 + LISTROWS * list.rowh);
  hidePointer();
  drawText(font, heading.c_str(), int16_t(bx + 16), int16_t(by + 10), COL_DARK);
  showPointer();
  for (size_t k = 0; k < list.names.size(); ++k)
    if (list.names[k] == buffer.data()) list.selected = int(k), list.top = std::max(0, int(k) - LISTROWS + 1);
  drawFileList(list);
  focusGadget(&field);

  int result = -1;
  int lastclick = -1;
  uint64_t lastframe = 0, frame = 0;
  // Starts from the button's present state, so a button still held from before the dialog does not
  // count as a press. The loop keeps its own copy because handleEvents has already overwritten
  // prevleft when it returns.
  bool wasdown = leftbutton;
  while (result < 0) {
    waitRetrace();
    ++frame;
    handleEvents();
    // The list: a press picks a name; a second one on it soon after takes it.
    const bool press = leftbutton && !wasdown;
    wasdown = leftbutton;
    // The wheel scrolls the list; the selection stays.
    if (const int notches = wheelNotches(); notches && scrolls(list)) {
      const int top = std::clamp(list.top + notches, 0, maxTop(list));
      if (top != list.top) {
        list.top = top;
        drawFileList(list);
      }
    }
    const int16_t namesright = int16_t(scrolls(list) ? list.x2 - BARWIDTH - 1 : list.x2);
    if (press && mousex > list.x1 && mousex < namesright && mousey > list.y1 + 1 &&
        mousey < list.y2 - 1) {
      // The reverse of the row placing in drawFileList: with rows of 16 pixels and top 5, a press
      // 37 pixels below y1 gives (37 - 2) / 16 = 2, so name 7.
      const int n = list.top + (mousey - list.y1 - 2) / list.rowh;
      if (n < int(list.names.size())) {
        // A second press on the same name counts when fewer than 30 frames have passed. The lines
        // after it still run, so the name is put in the field before the loop ends.
        if (n == lastclick && frame - lastframe < 30) result = 1;
        selectFile(list, n, field);
        lastclick = n;
        lastframe = frame;
      }
    }
    while (result < 0 && pc::kbhit()) {
      const int c = pc::getch();
      const int scan = (c == 0 || c == 0xE0) ? pc::getch() : 0;
      // Only the list keys are taken here; the rest, Enter and Escape included, go to the gadgets,
      // whose answer comes back as a message below.
      if (scan == 0x48) selectFile(list, list.selected - 1, field);
      else if (scan == 0x50) selectFile(list, list.selected + 1, field);
      else if (scan == 0x49) selectFile(list, list.selected - (LISTROWS - 1), field);  // Page Up
      else if (scan == 0x51) selectFile(list, list.selected + (LISTROWS - 1), field);  // Page Down
      else handleGadgetKey(c, scan, shiftHeld());
    }
    while (MESSAGE* m = getMessage()) {
      if (result < 0 && m->type == MSGTYPE_GADGET && m->message == MSG_GADGETUP) {
        // The sender is told by the address of its record. OK with an empty field is ignored and
        // the dialog stays open.
        if (m->data == &cancel) result = 0;
        else if (m->data == &ok && buffer[0]) result = 1;
      }
      releaseMessage();
    }
  }
  closeWindow(&win);
  forgetGadgets(win);
  // The caller's name is written only when one was taken, so cancelling leaves it as it came in.
  // strncpy may leave out the 0, hence the explicit one; namesize must be at least 1.
  if (result == 1) {
    std::strncpy(name, buffer.data(), size_t(namesize - 1));
    name[namesize - 1] = 0;
  }
  return result == 1;
}
