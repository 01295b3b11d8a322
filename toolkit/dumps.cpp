// Diagnostic dumps on the text screen, for debugging the toolkit's records.
#include "toolkit/dumps.h"

#include <cinttypes>
#include <cstdint>

#include "pc/pc.h"
#include "toolkit/screen.h"

namespace {

constexpr int ESCAPE = 27;
// At 16 bytes a line, a page shows 368 bytes.
constexpr int LINESPERPAGE = 23;

// Indexed by bit number in the window's flags, so the order must follow the bits. The trailing
// spaces separate the names when several are printed.
const char* const flagnames[] = {
    "WIN_BORDERLESS ",  "WIN_NOTITLEBAR ",          "WIN_CLOSEBUTTON ", "WIN_NOBODY ",
    "WIN_NOTDRAGABLE ", "WIN_DONOTSAVEBACKGROUND ", "WIN_LASTWINDOW ",
};

// Addresses are printed as bare hex after the "0x" of the texts.
uintptr_t address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

void hitAnyKey() {
  // The prompt is flushed before the wait, so that it is on the screen while getch blocks.
  pc::printf("\nHit any key...\n");
  pc::flush();
  pc::getch();
}

}  // namespace

void dumpInternalInfo() {
  vbeSetMode(3, false, true);
  pc::printf("Internal info (typedef TR_INTERNALINFO):\n\n");
  // Narrowed to 16 bits first, so a negative mode prints four hex digits: -1 gives 0xffff, not
  // 0xffffffff.
  pc::printf("tr.VESAmode=%d (0x%.4x)\n", tr.VESAmode, unsigned(uint16_t(tr.VESAmode)));
  pc::printf("tr.Xres=%d   tr.Yres=%d\n", tr.Xres, tr.Yres);
  pc::printf("tr.BitsPerPixel=%d   tr.BytesPerPixel=%d   tr.BytesPerScanLine=%d\n", tr.BitsPerPixel,
             tr.BytesPerPixel, tr.BytesPerScanLine);
  pc::printf("tr.timerinstalled=%s\n", tr.timerinstalled ? "Yes" : "No");
  pc::printf("tr.nrofwindows=%d\n", tr.nrofwindows);
  pc::printf("tr.QuickTag=%s\n", tr.QuickTag ? "TRUE" : "FALSE");
  hitAnyKey();
}

// The window must not be null: its fields are read without a test, unlike in dumpFont.
void dumpWindow(const WINDOW* win) {
  vbeSetMode(3, false, true);
  pc::printf("Window-info (typedef WINDOW):\n\n");
  pc::printf("win=0x%" PRIxPTR "\n", address(win));
  pc::printf("startx=%d   starty=%d   endx=%d   endy=%d\n", win->startx, win->starty, win->endx, win->endy);
  pc::printf("name=%s\n", win->name ? win->name : "");
  pc::printf("flags=0x%.4x: ", unsigned(win->flags));
  // Flags 0x0005 print as WIN_BORDERLESS WIN_CLOSEBUTTON. A bit above the seventh shows only in
  // the hex number.
  for (int bit = 0; bit < 7; ++bit)
    if (win->flags & (1u << bit)) pc::printf("%s", flagnames[bit]);
  pc::printf("\nbackground=0x%" PRIxPTR "\n", address(win->background));
  pc::printf("bodyXstart=%d   bodyYstart=%d   bodyXend=%d   bodyYend=%d\n", win->bodyXstart, win->bodyYstart,
             win->bodyXend, win->bodyYend);
  pc::printf("frameXstart=%d   frameYstart=%d   frameXend=%d   frameYend=%d\n", win->frameXstart,
             win->frameYstart, win->frameXend, win->frameYend);
  hitAnyKey();
}

void dumpFont(const FONT* fnt) {
  vbeSetMode(3, false, true);
  pc::printf("Font-info (typedef FONT):\n\n");
  pc::printf("fnt=0x%" PRIxPTR "\n", address(fnt));
  // A null font still gets its page, with the address alone.
  if (fnt) {
    pc::printf("height=%d   spacing=%d   interval=%d   modulo=%d\n", fnt->height, fnt->spacing, fnt->interval,
               fnt->modulo);
    pc::printf("gfx=0x%" PRIxPTR "\n", address(fnt->gfx));
  }
  hitAnyKey();
}

// A number outside the table is shown like an empty slot, as a null font.
void dumpFont(int font) { dumpFont(font >= 0 && font < MAXFONTS ? fonts[font] : nullptr); }

void dumpMemory(const void* data, size_t length) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  int lines = 0;
  for (size_t i = 0; i < length; ++i) {
    if (i % 16 == 0) pc::printf("%04x: ", unsigned(i));
    pc::printf("%02x ", bytes[i]);
    // The text column is written only once a row is full: of 20 bytes, the last four appear in hex
    // alone.
    if (i % 16 != 15) continue;
    for (size_t k = i - 15; k <= i; ++k) pc::printf("%c", bytes[k] >= 32 ? bytes[k] : '.');
    pc::printf("\n");
    if (++lines == LINESPERPAGE) {
      pc::printf("(Any key for more...)");
      pc::flush();
      // Escape leaves at once, without the closing newline.
      if (pc::getch() == ESCAPE) return;
      // Blanks out the prompt with 70 spaces and returns to the left edge for the next row.
      pc::printf("\r%70s\r", "");
      lines = 0;
    }
  }
  pc::printf("\n");
  pc::flush();
}
