// Trellis, the windowing toolkit: its records and constants. Every module of
// the toolkit and every program that uses it includes this; the routines are
// declared in the module headers beside it (screen.h, primitives.h, ...).
//
// The records are plain data owned by the program (windows, gadgets, tags are
// its static records); the toolkit writes derived fields and state bits into
// them and owns only the pixel buffers it reserves and the fonts.
#pragma once

#include <cstdint>

#include "pc/pc.h"

// ---- Colour roles (palette indices) ------------------------------------------

constexpr uint8_t COL_BODY = 5;      // window body, background behind labels
constexpr uint8_t COL_DARK = 250;    // outer dark edges, outlines, normal text
constexpr uint8_t COL_SHADE = 251;   // inner shading, disabled text, tag background
constexpr uint8_t COL_LIGHT = 252;   // lit edges, title text, field fill
constexpr uint8_t COL_SHADOW = 253;  // shadowed edges, focus dots, drag outline
constexpr uint8_t COL_TITLE = 254;   // title bar fill
constexpr uint8_t COL_FACE = 255;    // gadget face, panel fill

// ---- Result codes ----------------------------------------------------------------

constexpr int TRERR_NOMEMORY = 0xE01;
constexpr int TRERR_TOOMANYWINDOWS = 0xE02;

// ---- Global state ---------------------------------------------------------------

// Pointer flags in TR_INTERNALINFO::pointerflags.
constexpr uint8_t PTRF_BUSY = 0x01;  // the busy pointer is on
constexpr uint8_t PTRF_TEXT = 0x02;  // the text pointer is on

struct TR_INTERNALINFO {
  int32_t bodyorigin[4];  // absolute body of the current window: x1, y1, x2, y2
  int32_t curwindow[4];   // corners of the current window: starty, startx, endy, endx
  uint8_t* screen;        // the linear frame buffer
  int32_t ticks;          // timer ticks since the pointer frame last changed
  pc::Handler oldtimer;   // the timer handler that was installed before ours
  int16_t dragrect[4];    // drag outline x1, y1, x2, y2; x1 = -1: none
  int16_t VESAmode;
  int16_t Xres, Yres;
  int16_t BitsPerPixel;
  int16_t BytesPerPixel;
  int16_t BytesPerScanLine;  // the row pitch of every drawing routine
  bool timerinstalled;
  uint8_t pointerflags;      // PTRF_ bits
  bool popupopen;            // a string gadget's list is open
  bool QuickTag;             // tags are shown without delay
  int16_t nrofwindows;
};

extern TR_INTERNALINFO tr;

// ---- Bitmaps -----------------------------------------------------------------------

struct BITMAP {
  int16_t width, height;
  const uint8_t* data;  // width x height palette indices, row after row
  uint8_t depth;        // 8 in every built-in bitmap; not read by the drawing code
};

// ---- Fonts ---------------------------------------------------------------------------

constexpr int MAXFONTS = 10;
constexpr long FONT_HEADERSIZE = 782;  // bytes of the .fnt file before the bitmap

// The first 782 bytes of a .fnt file as they are, the last four of them
// (the pointer slot) replaced by the pointer to the bitmap read from the rest.
struct FONT {
  int16_t height;    // glyph rows
  int16_t spacing;   // pixels added after every character
  int16_t interval;  // kept for the dump; drawing does not use it
  int16_t modulo;    // bytes per bitmap row
  uint16_t offsets[256];  // byte offset of each glyph's first column in a row
  uint8_t widths[256];    // glyph widths in pixels
  uint16_t kind;          // 0: one-bit bitmap font
  uint8_t* gfx;           // height rows of modulo bytes
};

extern FONT* fonts[MAXFONTS];

// ---- Gadgets ---------------------------------------------------------------------------

struct TAG;

// Kinds (GADGET::type); a type with GADGET_CUSTOM set is the program's own.
constexpr uint16_t GADGET_BEVELOUT = 1;
constexpr uint16_t GADGET_BEVELIN = 2;
constexpr uint16_t GADGET_BUTTON = 3;
constexpr uint16_t GADGET_CHECKBOX = 4;
constexpr uint16_t GADGET_GROUP = 5;
constexpr uint16_t GADGET_CLOSE = 6;
constexpr uint16_t GADGET_RADIO = 7;
constexpr uint16_t GADGET_RADIOGROUP = 8;
constexpr uint16_t GADGET_STRING = 9;
constexpr uint16_t GADGET_CUSTOM = 0x4000;

// The header every gadget record starts with. The per-kind records derive
// from it, so a GADGET* of a known kind is turned into its record with
// static_cast.
struct GADGET {
  uint16_t type;
  TAG* tag;      // tool-tip (buttons, check boxes, radio buttons), or none
  GADGET* next;  // next gadget of the window, or none
};

// Coordinates of gadgets are relative to the left and top of the window's
// body (tr.bodyorigin) unless said otherwise.
struct BEVELBOX : GADGET {
  int16_t x1, y1, x2, y2;
};

constexpr uint8_t BUT_PRESSED = 0x01;    // the left button is down on it
constexpr uint8_t BUT_DEFAULT = 0x02;    // the default button (heavy frame)
constexpr uint8_t BUT_DISABLED = 0x04;   // ignores the mouse, label in COL_SHADE
constexpr uint8_t BUT_FOCUS = 0x08;      // shows the dotted focus frame
constexpr uint8_t BUT_NODEFAULT = 0x10;  // never becomes the default button
constexpr uint8_t BUT_FLAT = 0x20;       // flat frame style
constexpr uint8_t BUT_CANCEL = 0x40;     // Escape presses it (textfield.h)

struct BUTTON : GADGET {
  int16_t id;
  int16_t x1, y1, x2, y2;
  uint8_t flags;  // BUT_
  const char* text;
  int16_t font;
};

constexpr uint8_t CHK_PRESSED = 0x01;
constexpr uint8_t CHK_SELECTED = 0x02;
constexpr uint8_t CHK_FOCUS = 0x08;
constexpr uint8_t CHK_DISABLED = 0x10;

struct CHECKBOX : GADGET {
  int16_t id;
  int16_t x, y;  // top-left of the 15 x 15 box
  const char* text;
  int16_t font;
  uint8_t flags;  // CHK_
};

struct GROUPBOX : GADGET {
  int16_t x1, y1, x2, y2;
  const char* text;  // title, drawn without hot-key handling
  int16_t font;
};

constexpr uint8_t CLOSE_PRESSED = 0x01;

// Sits at the top-left corner of its window, in the 19 pixels that
// WIN_CLOSEBUTTON reserves.
struct CLOSEGADGET : GADGET {
  int16_t id;
  uint8_t flags;  // CLOSE_
};

constexpr uint8_t RAD_PRESSED = 0x01;
constexpr uint8_t RAD_SELECTED = 0x02;
constexpr uint8_t RAD_FOCUS = 0x08;
constexpr uint8_t RAD_DISABLED = 0x10;

struct RADIOBUTTON;

struct RADIOGROUP : GADGET {
  int16_t id;
  RADIOBUTTON* selected;  // the selected button, or none
};

struct RADIOBUTTON : GADGET {
  int16_t id;
  RADIOGROUP* group;
  int16_t x, y;  // top-left of the 13 x 13 button
  const char* text;
  int16_t font;
  uint8_t flags;  // RAD_
};

constexpr uint8_t STR_POPUP = 0x01;      // a pop-up button at the field's right end
constexpr uint8_t STR_POPUPDOWN = 0x02;  // the pop-up button is drawn pressed
constexpr uint8_t STR_LISTOPEN = 0x04;   // its list is open

constexpr int16_t STR_NOLABEL = 0;
constexpr int16_t STR_LABELLEFT = 1;
constexpr int16_t STR_LABELRIGHT = 2;

struct STRINGGADGET : GADGET {
  int16_t id;
  int16_t x, y, width, height;  // of the field
  uint8_t flags;                // STR_
  const char* label;
  int16_t font;
  int16_t placement;  // STR_NOLABEL, STR_LABELLEFT, STR_LABELRIGHT
  // Computed by drawStringGadget, in screen coordinates:
  int16_t framex1 = 0, framey1 = 0, framex2 = 0, framey2 = 0;  // the field's frame
  int16_t textx1 = 0, texty1 = 0, textx2 = 0, texty2 = 0;      // the text area
  int16_t popupx1 = 0, popupy1 = 0, popupx2 = 0, popupy2 = 0;  // the pop-up button
  int16_t listx1 = 0, listy1 = 0, listx2 = 0, listy2 = 0;      // the list
  uint8_t* listsave = nullptr;  // the pixels under the open list
  // Text one can type into (textfield.h): the program's buffer of
  // `buffersize` bytes with the closing 0; none, a field that shows no text.
  char* buffer = nullptr;
  int16_t buffersize = 0;
  int16_t cursor = 0;  // byte offset of the caret
  int16_t scroll = 0;  // first byte shown
};

struct TAG {
  const char* text;
  int16_t count = 0;              // event steps the pointer has rested on the gadget
  uint8_t* background = nullptr;  // the pixels under the shown tag
};

// The program's hooks for its own gadgets (GADGET_CUSTOM): draw when the
// window is drawn, erase when it is erased, handle once per event step.
using GadgetHook = void (*)(GADGET* g);
struct TR_CUSTOMHOOKS {
  GadgetHook draw;
  GadgetHook erase;
  GadgetHook handle;
};

// ---- Windows ---------------------------------------------------------------------------

constexpr uint16_t WIN_BORDERLESS = 0x01;
constexpr uint16_t WIN_NOTITLEBAR = 0x02;
constexpr uint16_t WIN_CLOSEBUTTON = 0x04;
constexpr uint16_t WIN_NOBODY = 0x08;
constexpr uint16_t WIN_NOTDRAGABLE = 0x10;
constexpr uint16_t WIN_DONOTSAVEBACKGROUND = 0x20;
constexpr uint16_t WIN_LASTWINDOW = 0x40;  // modal: windows behind get no mouse handling

constexpr int MAXWINDOWS = 10;

struct WINDOW {
  int16_t id;
  int16_t startx, starty, endx, endy;  // screen corners, both included
  const char* name;
  uint16_t flags;  // WIN_
  GADGET* gadgets;
  uint8_t* background = nullptr;  // the pixels under the open window, or none
  // Filled in by the toolkit, relative to (startx, starty); all body fields
  // -1 for a window without body.
  int16_t bodyXstart = 0, bodyYstart = 0, bodyXend = 0, bodyYend = 0;
  int16_t frameXstart = 0, frameYstart = 0, frameXend = 0, frameYend = 0;
};

extern WINDOW* windows[MAXWINDOWS];  // index 0 is the front window

// ---- Mouse pointer ------------------------------------------------------------------------

struct POINTER {
  int16_t width, height;
  int16_t hotx, hoty;  // the image pixel that sits at the mouse position
  int16_t delay;       // timer ticks before the next frame; -1 never
  const uint8_t* image;  // 0 transparent, 9 COL_DARK, else that index
  const POINTER* next;   // next frame, or none: back to the first
};

// ---- Messages ---------------------------------------------------------------------------

constexpr int16_t MSGTYPE_WINDOW = 2;
constexpr int16_t MSGTYPE_GADGET = 3;
constexpr int16_t MSG_GADGETUP = 2;
constexpr int16_t MSG_SELECTED = 4;
constexpr int16_t MSG_DESELECTED = 5;
constexpr int16_t MSG_WINDOWMOVED = 6;

struct MESSAGE {
  int16_t type;     // MSGTYPE_
  int16_t message;  // MSG_
  int16_t id;       // of the window or gadget
  void* data;       // the WINDOW or gadget record itself
};

// The toolkit's name and version, for the program's closing line.
constexpr const char* TRELLIS_VERSION = "Trellis V0.0";
