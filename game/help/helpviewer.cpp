// The help viewer: the window, the page walker and the key loop.
//
// The page text comes from outside (see helpfile.h): its walkers stop at the
// guard behind the file's bytes; page lines are drawn only into the text area
// (70 columns), the title only into the top frame between its corners; at most
// MAXHELPLINKS links and MAXHELPHISTORY steps back are kept.
#include "game/help/helpviewer.h"

#include <algorithm>
#include <cstring>

#include "game/help/helpscreen.h"
#include "pc/pc.h"

int16_t winleft = 0, wintop = 0, winright = 0, winbottom = 0;
const uint8_t* currentpage = nullptr;
const uint8_t* helptopline = nullptr;
LINK helplinks[MAXHELPLINKS];
int16_t nroflinks = 0;
int16_t selectedlink = -1;
HISTORY helphistory[MAXHELPHISTORY];
int16_t historynr = 0;
uint8_t helptitleshown = 0;

namespace {

constexpr int KEY_ESCAPECHAR = 27;
constexpr int KEY_ENTERCHAR = 13;
constexpr int SCAN_UP = 0x48;
constexpr int SCAN_DOWN = 0x50;
constexpr int SCAN_LEFT = 0x4B;

constexpr const char* STATUSLINE =
    "~2 F1 ~3Help  ~2\x18~3/~2\x19 ~3Move  ~2\x1b~3/~2\x1a ~3Prev/Next  ~2Enter ~3Follow link  ~2Escape ~3Quit ";

// Video mode 3, 80 x 25 colour text, through the BIOS as setVideoMode does.
void setTextMode3() {
  pc::REGS regs;
  regs.eax = 0x0003;
  pc::int386(0x10, regs);
}

void setCursorShape(uint8_t start, uint8_t end) {
  pc::REGS regs;
  regs.eax = 0x0100;
  regs.ecx = uint32_t(start) << 8 | end;
  pc::int386(0x10, regs);
}

// Attribute bit 7 selects bright backgrounds instead of blinking.
void setBrightBackgrounds() {
  pc::REGS regs;
  regs.eax = 0x1003;
  regs.ebx = 0;
  pc::int386(0x10, regs);
}

// The last column page text may use: 70 characters from the text column.
// A page clears only up to here, so text beyond it would stay behind.
int lastTextColumn() { return winright - 2; }

// Text of a page line from `column` on, cut at the text area's end.
void putText(const char* text, long column, int row) {
  if (column <= lastTextColumn()) HELP_putStringClipped(text, int(column), row, lastTextColumn());
}

void drawLink(int16_t index, uint8_t attribute) {
  if (index < 0 || index >= nroflinks) return;
  const LINK& link = helplinks[index];
  textcolour = attribute;
  putText(link.text, link.column, link.row);
  textcolour = HELP_ATTR_NORMAL;
}

void recordLink(const char* text, long column, int16_t row, int16_t topic, int mode, int& insertat) {
  // A screen with more links than the table holds: the further links are
  // drawn but cannot be selected.
  if (nroflinks >= MAXHELPLINKS) return;
  LINK link{};
  // A longer text keeps its first 79 characters for the selection's drawing.
  std::strncpy(link.text, text, LINKTEXTSIZE - 1);
  link.column = int16_t(std::min<long>(column, INT16_MAX));
  link.row = row;
  link.topic = topic;
  if (mode == HELP_INSERT) {
    std::memmove(&helplinks[insertat + 1], &helplinks[insertat], sizeof(LINK) * size_t(nroflinks - insertat));
    helplinks[insertat++] = link;
  } else {
    helplinks[nroflinks] = link;
  }
  ++nroflinks;
}

}  // namespace

void HELP_hideCursor() { setCursorShape(0x20, 0x20); }
void HELP_showCursor() { setCursorShape(12, 13); }

void HELP_selectLink(int16_t index) { drawLink(index, HELP_ATTR_SELECTED); }
void HELP_deselectLink(int16_t index) { drawLink(index, HELP_ATTR_TITLE); }

void HELP_openWindow(int16_t left, int16_t top, int16_t right, int16_t bottom) {
  setTextMode3();
  HELP_hideCursor();
  HELP_drawBox(left, top, right, bottom, "", 1);
  HELP_putCodedString(STATUSLINE, left + 2, bottom);
  textcolour = HELP_ATTR_SCROLLBAR;
  HELP_putChar(0x1E, right, top + 1);
  HELP_putChar(0x1F, right, bottom - 1);
  for (int row = top + 2; row <= bottom - 2; ++row) HELP_putChar(0xB1, right, row);
  textcolour = HELP_ATTR_NORMAL;
  winleft = left;
  wintop = top;
  winright = right;
  winbottom = bottom;
}

int HELP_view(const char* name) {
  textcolour = HELP_ATTR_NORMAL;
  HELP_putString("Loading...", winleft + 2, winbottom - 2);
  const int result = HELP_loadFile(name);
  if (result != 0) return result;
  HELP_start();
  for (;;) {
    const int key = pc::getch();
    const int scan = key == 0 ? pc::getch() : 0;
    if (!HELP_handleKey(key, scan)) break;
  }
  HELP_freeBuffer();
  return 0;
}

void HELP_start() {
  nroflinks = 0;
  selectedlink = -1;
  // Steps back belong to the buffer they point into.
  historynr = 0;
  setBrightBackgrounds();
  textcolour = HELP_ATTR_NORMAL;
  helptopline = helpbuffer + HTC_FIRSTPAGE;
  HELP_showPage(helptopline, -1);
}

bool HELP_handleKey(int key, int scan) {
  if (key == KEY_ESCAPECHAR) return false;
  if (key == KEY_ENTERCHAR) {
    if (selectedlink < 0 || selectedlink >= nroflinks) return true;
    const int16_t topic = helplinks[selectedlink].topic;
    if (topic < 0 || topic >= nrofhelptopics) return true;
    // A step beyond what the history holds forgets the oldest one, so
    // links can always be followed and Left goes back the last 50.
    if (historynr == MAXHELPHISTORY) {
      std::memmove(&helphistory[0], &helphistory[1], sizeof(HISTORY) * (MAXHELPHISTORY - 1));
      --historynr;
    }
    helphistory[historynr++] = HISTORY{helptopline, currentpage, selectedlink};
    helptopline = helpbuffer + helptopics[topic].offset;
    HELP_showPage(helptopline, -1);
    return true;
  }
  if (key != 0) return true;
  switch (scan) {
    case SCAN_DOWN: helptopline = HELP_lineDown(helptopline); break;
    case SCAN_UP: helptopline = HELP_lineUp(helptopline); break;
    case SCAN_LEFT:
      if (historynr > 0) {
        const HISTORY& step = helphistory[--historynr];
        helptopline = step.topline;
        HELP_showPage(helptopline, step.selectedlink);
        currentpage = step.page;
      }
      break;
    default: break;  // Right and F1 too: the status line names them, they do nothing yet
  }
  return true;
}

void HELP_showPage(const uint8_t* p, int16_t select) {
  currentpage = p;
  nroflinks = 0;
  selectedlink = -1;
  HELP_clearArea(winleft + 1, wintop + 1, winright - 1, winbottom - 1);
  for (int16_t row = int16_t(wintop + 1); *p != HTC_ENDOFPAGE && row < winbottom; ++row)
    p = HELP_drawLine(p, row, HELP_APPEND);
  if (nroflinks > 0) {
    selectedlink = select == -1 ? 0 : select;
    HELP_selectLink(selectedlink);
  }
}

namespace {

// One piece of a page line as the file's bytes give it (characters, titles,
// highlights, links, literals, the end byte).
struct Piece {
  uint8_t kind;           // HTC_ENDOFLINE, HTC_TITLE, HTC_HIGHLIGHT, HTC_LINK, HTC_LITERAL; 0x20: a character; 0: skipped
  uint8_t character = 0;  // a character's or a literal's byte
  const char* text = nullptr;    // a title's, highlight's or link's shown string
  const char* target = nullptr;  // a link's topic name
};

// Reads the piece at p and returns the place after it. Strings end at their
// zero byte, at the latest in the guard, so no piece reaches beyond it.
const uint8_t* nextPiece(const uint8_t* p, Piece& piece) {
  auto string = [&p]() {
    const char* s = reinterpret_cast<const char*>(p);
    p += std::strlen(s) + 1;
    return s;
  };
  const uint8_t c = *p++;
  piece = Piece{c};
  if (c >= 0x20) {
    piece.kind = 0x20;
    piece.character = c;
  } else if (c == HTC_TITLE || c == HTC_HIGHLIGHT) {
    piece.text = string();
  } else if (c == HTC_LINK) {
    piece.target = string();
    piece.text = string();
  } else if (c == HTC_LITERAL) {
    piece.character = *p++;
  } else if (c != HTC_ENDOFLINE) {
    piece.kind = 0;  // any other byte below 0x20 is skipped
  }
  return p;
}

// The place after the end byte of the line at p, read as HELP_drawLine reads
// it: a literal's byte and the bytes of a string never end the line.
const uint8_t* lineEnd(const uint8_t* p) {
  Piece piece;
  do p = nextPiece(p, piece);
  while (piece.kind != HTC_ENDOFLINE);
  return p;
}

}  // namespace

const uint8_t* HELP_drawLine(const uint8_t* p, int16_t row, int mode) {
  long column = winleft + 2;
  int insertat = 0;
  textcolour = HELP_ATTR_NORMAL;
  for (;;) {
    Piece piece;
    p = nextPiece(p, piece);
    switch (piece.kind) {
      case HTC_ENDOFLINE: return p;
      case 0x20:
      case HTC_LITERAL:
        if (column <= lastTextColumn()) HELP_putChar(piece.character, int(column), row);
        ++column;
        break;
      case HTC_TITLE:
        // The column does not move.
        if (!helptitleshown) {
          textcolour = HELP_ATTR_TITLE;
          HELP_putStringClipped(piece.text, winleft + 2, wintop, winright - 1);
          helptitleshown = 1;
          textcolour = HELP_ATTR_NORMAL;
        }
        break;
      case HTC_HIGHLIGHT:
        textcolour = HELP_ATTR_HIGHLIGHT;
        putText(piece.text, column, row);
        textcolour = HELP_ATTR_NORMAL;
        column += long(std::strlen(piece.text));
        break;
      case HTC_LINK: {
        const int16_t topic = HELP_findTopic(piece.target);
        textcolour = HELP_ATTR_TITLE;
        putText(piece.text, column, row);
        recordLink(piece.text, column, row, topic, mode, insertat);
        textcolour = HELP_ATTR_NORMAL;
        column += long(std::strlen(piece.text));
        break;
      }
      default: break;
    }
  }
}

const uint8_t* HELP_lineDown(const uint8_t* top) {
  if (selectedlink >= 0 && selectedlink + 1 < nroflinks) {
    HELP_deselectLink(selectedlink);
    HELP_selectLink(++selectedlink);
    return top;
  }
  // The first line below the window; at the page's end there is nothing to show.
  const uint8_t* q = HELP_skipLines(top, winbottom - wintop - 1);
  if (*q == HTC_ENDOFPAGE) return top;
  HELP_scrollUp(winleft + 1, wintop + 2, winright - 1, winbottom - 1);
  for (int i = 0; i < nroflinks; ++i) --helplinks[i].row;
  for (int i = 0; i < nroflinks;) {
    if (helplinks[i].row > wintop) {
      ++i;
      continue;
    }
    std::memmove(&helplinks[i], &helplinks[i + 1], sizeof(LINK) * size_t(nroflinks - i - 1));
    --nroflinks;
    if (selectedlink > INT16_MIN) --selectedlink;  // negative: none, however far
  }
  const int16_t before = nroflinks;
  HELP_drawLine(q, int16_t(winbottom - 1), HELP_APPEND);
  if (nroflinks > before) {
    HELP_deselectLink(selectedlink);
    selectedlink = int16_t(nroflinks - 1);
    HELP_selectLink(selectedlink);
  }
  return HELP_skipLines(top, 1);
}

const uint8_t* HELP_lineUp(const uint8_t* top) {
  if (selectedlink > 0) {
    HELP_deselectLink(selectedlink);
    HELP_selectLink(--selectedlink);
    return top;
  }
  // The page's first line is in the top row: nothing above it belongs to the page.
  if (top <= currentpage) return top;
  HELP_scrollDown(winleft + 1, wintop + 1, winright - 1, winbottom - 2);
  for (int16_t i = 0; i < nroflinks; ++i) {
    if (++helplinks[i].row >= winbottom) {
      nroflinks = i;
      if (selectedlink >= i) selectedlink = -1;
      break;
    }
  }
  const uint8_t* q = HELP_previousLine(top);
  const int16_t before = nroflinks;
  HELP_drawLine(q, int16_t(wintop + 1), HELP_INSERT);
  const int16_t added = int16_t(nroflinks - before);
  if (added > 0) {
    HELP_deselectLink(int16_t(selectedlink + added));
    selectedlink = 0;
    HELP_selectLink(selectedlink);
  }
  return q;
}

const uint8_t* HELP_skipLines(const uint8_t* p, int n) {
  // Lines are stepped over as they are drawn, so that a literal 2 (which
  // the format allows and HELP_drawLine shows) does not end one here; the
  // page ends at a 1 where a line would begin. The guard's end bytes stop
  // it at the buffer's end.
  for (int k = 0; k < n && *p != HTC_ENDOFPAGE; ++k) p = lineEnd(p);
  return p;
}

const uint8_t* HELP_previousLine(const uint8_t* p) {
  // The line before p, found by walking the page's lines from its first:
  // a scan backwards for the previous end byte could not tell a literal 2
  // from an end. So it never leaves the page either, even when a damaged
  // index points into the middle of one.
  const uint8_t* line = currentpage;
  while (*line != HTC_ENDOFPAGE) {
    const uint8_t* next = lineEnd(line);
    if (next >= p) break;
    line = next;
  }
  return line;
}
