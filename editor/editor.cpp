// The map editor, version V0.0: a shell that brings up the toolkit with a
// full-screen window, two panels, the map area and a modal dialog that shows
// every gadget kind. It reads and writes no map data.
#include "editor/editor.h"

#include <cstdio>
#include <initializer_list>

#include "pc/pc.h"
#include "toolkit/events.h"
#include "toolkit/fonts.h"
#include "toolkit/frames.h"
#include "toolkit/gadgets.h"
#include "toolkit/messages.h"
#include "toolkit/pcx.h"
#include "toolkit/pointer.h"
#include "toolkit/screen.h"
#include "toolkit/timer.h"
#include "toolkit/windows.h"

namespace {

constexpr int16_t EDITORMODE = 0x101;  // 640 x 480, 256 colours
constexpr int16_t GADGETFONT = 0;
// The window's default size: 1280 x 960, every screen pixel shown as exactly
// 2 x 2, so one-pixel lines stay sharp and even.
constexpr int WINDOWSCALE = 4;

// ---- The dialog's gadgets, defined from the last to the first so that each
// can name the next. All ids are 0.

TAG tag4{"The tags are quite ugly right now"};
TAG tag3{""};
TAG tag2{"Another tag"};
TAG tag1{"A Tag"};
TAG switchtag{"Switch Tag"};
TAG aborttag{"Abort"};
TAG confirmtag{"Confirm"};

BUTTON button4{{GADGET_BUTTON, &tag4, nullptr}, 0, 158, 115, 198, 139, BUT_NODEFAULT | BUT_FLAT, "4", GADGETFONT};
BUTTON button3{{GADGET_BUTTON, &tag3, &button4}, 0, 117, 115, 157, 139,
               BUT_NODEFAULT | BUT_FLAT | BUT_DISABLED, "3", GADGETFONT};
BUTTON button2{{GADGET_BUTTON, &tag2, &button3}, 0, 76, 115, 116, 139, BUT_NODEFAULT | BUT_FLAT, "2", GADGETFONT};
BUTTON button1{{GADGET_BUTTON, &tag1, &button2}, 0, 35, 115, 75, 139, BUT_NODEFAULT | BUT_FLAT, "1", GADGETFONT};
GROUPBOX stringgroup{{GADGET_GROUP, nullptr, &button1}, 15, 160, 380, 250, " Stringgadgets ", GADGETFONT};
STRINGGADGET iqstring{{GADGET_STRING, nullptr, &stringgroup}, 0, 287, 215, 60, 21, 0, "I_Q", GADGETFONT, STR_LABELLEFT};
STRINGGADGET heightstring{{GADGET_STRING, nullptr, &iqstring}, 0, 140, 215, 80, 21, STR_POPUP, "_Height", GADGETFONT,
                          STR_LABELLEFT};
STRINGGADGET agestring{{GADGET_STRING, nullptr, &heightstring}, 0, 30, 215, 60, 21, STR_POPUP, "_Age", GADGETFONT,
                       STR_LABELLEFT};
STRINGGADGET namestring{{GADGET_STRING, nullptr, &agestring}, 0, 30, 180, 270, 21, STR_POPUP, "_Full Name",
                        GADGETFONT, STR_LABELLEFT};
RADIOGROUP radiogroup{{GADGET_RADIOGROUP, nullptr, &namestring}, 0, nullptr};
RADIOBUTTON radio4{{GADGET_RADIO, nullptr, &radiogroup}, 0, &radiogroup, 200, 77, "Optio_n 4", GADGETFONT, 0};
RADIOBUTTON radio3{{GADGET_RADIO, nullptr, &radio4}, 0, &radiogroup, 41, 77, "Op_tion 3", GADGETFONT, 0};
RADIOBUTTON radio2{{GADGET_RADIO, nullptr, &radio3}, 0, &radiogroup, 200, 60, "Opt_ion 2", GADGETFONT, 0};
RADIOBUTTON radio1{{GADGET_RADIO, nullptr, &radio2}, 0, &radiogroup, 41, 60, "_Radiobutton", GADGETFONT, 0};
CHECKBOX autosavebox{{GADGET_CHECKBOX, &switchtag, &radio1}, 0, 200, 40, "Autosave", GADGETFONT, CHK_SELECTED};
CHECKBOX colorsbox{{GADGET_CHECKBOX, nullptr, &autosavebox}, 0, 40, 40, "_Preserve sys colors", GADGETFONT, 0};
BUTTON cancelbutton{{GADGET_BUTTON, &aborttag, &colorsbox}, 0, 300, 115, 386, 139, 0, "_Cancel", GADGETFONT};
BUTTON okbutton{{GADGET_BUTTON, &confirmtag, &cancelbutton}, 0, 210, 115, 296, 139, BUT_DEFAULT, "_OK", GADGETFONT};
GROUPBOX optionsgroup{{GADGET_GROUP, nullptr, &okbutton}, 15, 18, 380, 100, " General Options ", GADGETFONT};
CLOSEGADGET closegadget{{GADGET_CLOSE, nullptr, &optionsgroup}, 0, 0};

void startupFailure(const char* message) {
  pc::printf("%s", message);
  pc::flush();
  freeFonts();
  pc::exit(1);
}

}  // namespace

const char* initScreenMessage(int16_t result) {
  switch (result) {
    case 1:
    case 2: return "VESA V2.00 not found.\n";
    case 3: return "Video-mode not supported.\n";
    default: return "Unable to switch to videomode.\n";
  }
}

namespace {

// Runs until a key waits or a gadget with id 0 is released. A key ends the
// loop before the step's messages are read: they stay for the report.
void mainLoop() {
  for (bool done = false; !done;) {
    waitRetrace();
    handleEvents();
    if (pc::kbhit()) break;
    while (MESSAGE* m = getMessage()) {
      if (m->type == MSGTYPE_GADGET && m->message == MSG_GADGETUP && m->id == 0) done = true;
      releaseMessage();
    }
  }
}

}  // namespace

// The strip below the lower panel is in the editor's data but in no window's
// gadget list, so it never shows a cursor.
MAPGADGET stripgadget{{GADGET_MAP, nullptr, nullptr}, 0, 379, 639, 474};
MAPGADGET mapgadget{{GADGET_MAP, nullptr, nullptr}, 0, 42, 639, 297};

WINDOW mapwindow{0, 0, 0, 639, 479, "Map Editor V0.0",
                 WIN_BORDERLESS | WIN_NOBODY | WIN_NOTDRAGABLE | WIN_DONOTSAVEBACKGROUND, &mapgadget};
WINDOW testwindow{0, 100, 100, 500, 400, "Testwindow. Press any key to quit.", WIN_CLOSEBUTTON | WIN_LASTWINDOW,
                  &closegadget};

void editorMain() {
  if (!pc::boot("Map Editor V0.0", WINDOWSCALE)) pc::exit(1);
  pc::printf("\nMap Editor V0.0\n\n");
  pc::flush();

  pc::REGS regs;
  regs.eax = 0x0000;  // reset the mouse driver; the answer does not matter
  pc::int386(0x33, regs);

  std::FILE* pcx = pc::openData("dizadoze.pcx", "rb");
  if (!pcx) startupFailure("Error opening PCX-file!\n");
  uint8_t header[PCX_HEADERSIZE];
  uint8_t palette[PCX_PALETTESIZE];
  if (!pcxReadHeader(pcx, header)) startupFailure("Error reading PCX-header!\n");
  if (pcxReadPalette(pcx, palette) != 0) startupFailure("Error reading palette!\n");
  for (const char* name : {"font1.fnt", "font2.fnt", "font3.fnt"})
    if (!loadFont(name)) startupFailure("Unable to load font.\n");
  if (const int16_t result = initScreen(EDITORMODE); result != 0) startupFailure(initScreenMessage(result));
  loadPalette(palette);
  std::fclose(pcx);
  installTimer();

  setCustomGadgetHooks(drawMapGadget, eraseMapGadget, handleMapGadget);
  openWindow(&mapwindow);
  drawPanel(0, 20, 639, 41);
  drawPanel(0, 298, 639, 378);
  showPointer();
  openWindow(&testwindow);

  mainLoop();

  while (pc::kbhit()) pc::getch();
  closeWindow(&testwindow);
  closeWindow(&mapwindow);
  removeTimer();
  shutMouse();
  vbeSetMode(3, false, true);
  freeFonts();
  if (messagesPending()) {
    pc::printf("Messages in queue:\n");
    while (MESSAGE* m = getMessage()) {
      pc::printf("type=%d, message=%d, id=%d\n", m->type, m->message, m->id);
      releaseMessage();
    }
  }
  pc::printf("\n%s windowing toolkit\n", TRELLIS_VERSION);
  pc::flush();
  pc::exit(0);
}
