// The emulated PC: the devices and BIOS/DOS-extender services that the game and
// the editor talk to, as a DOS program on a 386 would see them. Nothing of a CPU
// is emulated; the programs are native code and only the hardware around them
// is provided here.
//
// Interrupt handlers run only at delivery points: inside idle() and the other
// waits, at port reads (inp), at software interrupts (int386: a BIOS call
// takes machine time too), and when interrupts are enabled again. So the
// foreground and the handlers never run at the same instant.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace pc {

// ---- Start and end --------------------------------------------------------

// Sets the machine up from the port's settings (the settings file and the
// FUSEBRAT_ variables: FUSEBRAT_DISPLAY, _SCALE, _KEYS, _SHOTS ...). Call once, first
// thing in main. `title` names the window. Returns false with a message on
// standard error when a setting is bad (for example an unreadable script).
// `scale` is the window size the program prefers (as FUSEBRAT_SCALE counts
// it) when no setting names one; 0 leaves it to the backend.
bool boot(const char* title, int scale = 0);

// Which pads a game controller plugged in becomes, first free first (0 to 3:
// pad N sends the keys of control set N); `count` of them. Without it, the
// first two pads play, as the game has two control sets. Before boot, or
// while the machine runs (fusebrat's menu, for its match's players): then
// the controllers plugged in take their pads anew (pc/padseat.h), each
// keeping the pad it has while that pad stays in the order.
void setPadOrder(const int8_t* pads, int count);

// Ends the program: flushes the console, closes the window, exits with `code`.
[[noreturn]] void exit(int code);

// A setting of the port's table (pc/settings.cpp) that a program reads, by
// its name in the settings file ("netplay"): as the file or the environment
// gave it, else its default. A flag reads as 0 or 1, a choice as its place in
// the row's list, a number as itself; the text as it was written.
uint64_t settingNumber(const char* name);
const char* settingText(const char* name);

// Is the machine shown in a window (rather than headless)?
bool windowed();

// The exit code when the window is closed: 0 unless the program says
// otherwise (a program showing a fatal message until a key sets 1, so that
// closing the window does not turn the failure into success).
void setCloseCode(int code);

// Ctrl+C, SIGTERM and SIGHUP end the program as closing its window does, at
// the machine's next frame, with exit code 128 + the signal's number: what
// the program finishes at its end (a recording) is finished. A second one
// ends it at once. Without this call the signals keep their own action.
void endOnSignals();

// From now on a closed window (or a signal of endOnSignals) does not end the
// program: closeRequested() says so once, and the program ends as it sees fit
// (the map editor asks first about changes not saved).
void holdClose();
bool closeRequested();

// ---- Ports ------------------------------------------------------------------

// 0x20 interrupt controller (0x20 = end of interrupt), 0x40 timer channel 0
// count, 0x43 timer mode, 0x60 keyboard data, 0x61 keyboard acknowledge,
// 0x3C7/0x3C8/0x3C9 DAC read index (read: the DAC state) / write index /
// data (6-bit components), 0x3DA input status (bit 3 set during vertical
// retrace). A port read is a delivery point and takes a moment of machine time.
uint8_t inp(uint16_t port);
void outp(uint16_t port, uint8_t value);

// ---- Interrupts ---------------------------------------------------------------

using Handler = void (*)();

// Vectors 8 (IRQ 0, timer) and 9 (IRQ 1, keyboard). Each starts with the
// BIOS's own handler (the 18.2 Hz tick count; the keyboard buffer).
Handler getVector(int vector);
void setVector(int vector, Handler handler);

// cli / sti. enable() is a delivery point. A handler runs with interrupts
// disabled; they are enabled again when it returns.
void disable();
void enable();
bool interruptsEnabled();

// Lets machine time pass up to the next device event (a timer interrupt, a
// retrace edge, a key byte, a mouse event) and delivers what is due. Every
// polling loop calls it: in a window the thread sleeps meanwhile, headless the
// clock jumps straight to the event.
void idle();

// Machine time in timer input clocks since boot.
constexpr uint32_t TIMER_HZ = 1193182;
uint64_t clock();
// Displayed frames (vertical retraces) since boot.
uint64_t frames();

// ---- Video ---------------------------------------------------------------------

// Conventional memory, 1 MB plus the high memory area, as one flat block:
// real-mode segment:offset s:o is at lowmem() + s * 16 + o. The VGA's
// graphics memory is at 0xA0000 (mode 13h: 320 x 200 bytes), the text screen
// at 0xB8000 (80 x 25 cells of character, attribute).
uint8_t* lowmem();
inline uint8_t* realPtr(uint16_t segment, uint16_t offset) {
  return lowmem() + uint32_t(segment) * 16 + offset;
}
// Video memory as the program writes and reads it (a picture shown with
// showPlane is put there first).
uint8_t* vgaMemory();
// Mode 13h: the picture at 0xA0000 becomes the 64000 bytes of `plane`, as a
// copy to vgaMemory() would make it, without the copy: the monitor shows
// them from the plane itself. The caller leaves the plane as it is until it
// shows another picture (or the same plane again, changed); video memory
// read or written through vgaMemory(), and a mode set, take the picture
// into video memory first.
void showPlane(const uint8_t* plane);
// Mode 13h: the 64000 bytes at `picture` copied to video memory, over a
// plane shown before.
void putPicture(const uint8_t* picture);
inline uint8_t* textMemory() { return lowmem() + 0xB8000; }

constexpr int TEXT_COLUMNS = 80;
constexpr int TEXT_ROWS = 25;

// The current BIOS video mode: 3 (80 x 25 text), 0x13 (320 x 200 x 256) or a
// VBE mode (0x101, 640 x 480 x 256 with a linear frame buffer).
int videoMode();

// The DAC's 256 entries as they stand (red, green, blue, 6 bits each): what
// reading them back through 0x3C7 and 0x3C9 would give, without the machine
// time of 768 port reads. For a program that wants to know whether an upload
// would change anything.
const uint8_t* dacEntries();

// ---- BIOS, DPMI and driver services -------------------------------------------

// Registers of a software interrupt, as a DOS extender's int386 passes them.
struct REGS {
  uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0, esi = 0, edi = 0;
  uint16_t es = 0, ds = 0;
  bool cflag = false;
};

// The real-mode call structure of DPMI function 0300h (50 bytes).
#pragma pack(push, 1)
struct RMREGS {
  uint32_t edi, esi, ebp, reserved, ebx, edx, ecx, eax;
  uint16_t flags, es, ds, fs, gs, ip, cs, sp, ss;
};
#pragma pack(pop)
static_assert(sizeof(RMREGS) == 50);

// A software interrupt. Provided:
//  10h video: AH=00h set mode (AL = 3 or 13h, bit 7 keeps memory), AH=01h
//      cursor shape (CH start, CL end; CH bit 5 hides it), AH=02h/03h cursor
//      position (DH row, DL column), AH=09h write character and attribute
//      (AL, BL, CX times), AH=0Eh teletype (AL), AH=0Fh get mode,
//      AX=1003h BL=0 bright backgrounds / BL=1 blink;
//      VBE AX=4F00h/4F01h (ES:DI in conventional memory), 4F02h, 4F03h, 4F09h.
//  16h keyboard (with interrupts on while it runs, as the BIOS does):
//      AH=00h/10h read key (AL ASCII, AH scan code; an extended
//      key reads AL=0 or 0E0h), AH=01h/11h key waiting (no key: cflag is
//      set, standing in for ZF; else AX is the key, left in the buffer),
//      AH=02h shift state.
//  33h mouse: AX=0000h reset, 0003h position and buttons, 0004h set the
//      position, 0007h/0008h column and row ranges. The event handler
//      (000Ch) is set with mouseSetHandler.
//  31h DPMI: use the typed functions below.
//  2Fh AX=7A00h: AL=FFh when the IPX driver is installed (FUSEBRAT_IPX).
//  7Ah IPX (BX = function): 00h open socket (AL mode, DX socket in network
//      order; AL 0, FFh already open, FEh table full), 01h close socket,
//      and through dpmiRealModeInterrupt with ES:SI an ECB: 03h send,
//      04h listen (AL 0 or FFh), 09h internetwork address (10 bytes), 0Ah
//      relinquish control. Only broadcasts travel; see pc/ipx.cpp.
void int386(uint8_t number, REGS& regs);
// Why the IPX driver could not load or reach its relay, as it said on
// standard error ("" when it said nothing since it last loaded): for a
// program that shows it.
const char* networkProblem();
// Datagrams with a good header that the driver refused since it loaded,
// because their source had sent beyond its bound (a flood).
uint32_t networkRefused();
// The IPX driver loaded without waiting, for a program that keeps drawing
// meanwhile (a relay's join takes up to five seconds): called once a frame
// until it is no longer pending; the multiplex query then finds the driver
// (ready) or not (failed, or unanswered: no relay answered in five seconds).
// While the join waits the machine keeps host time, as with a socket open.
enum class NetworkSetUp : uint8_t { pending, ready, failed, unanswered };
NetworkSetUp setUpNetwork();
// The driver as at the start: its sockets closed, the relay's room left and
// a relay run here stopped; its next use loads it afresh, with the settings
// of then.
void resetNetwork();

// DPMI, with host memory behind it.
// 0100h: allocates `paragraphs` * 16 bytes of conventional memory. Returns
// false when none is left.
bool dpmiAllocDosMemory(uint16_t paragraphs, uint16_t* segment, uint16_t* selector);
// 0101h
void dpmiFreeDosMemory(uint16_t selector);
// Base address of a selector handed out by dpmiAllocDosMemory (nullptr if unknown).
uint8_t* dpmiSelectorBase(uint16_t selector);
// 0000h: `count` new descriptors (base 0, limit 0) with selectors 8 apart;
// the first one's selector in `base`. False when none are left.
bool dpmiAllocDescriptors(uint16_t count, uint16_t* base);
// 0001h: frees a descriptor of 0000h; false for any other selector.
bool dpmiFreeDescriptor(uint16_t selector);
// 0006h: the flat base of a selector (of 0000h, or of a 0100h block).
bool dpmiGetSegmentBase(uint16_t selector, uint32_t* base);
// 0007h and 0008h on a descriptor of 0000h. A limit above 1 MB must end in
// FFFh (it counts pages), as a DPMI host requires.
bool dpmiSetSegmentBase(uint16_t selector, uint32_t base);
bool dpmiSetSegmentLimit(uint16_t selector, uint32_t limit);
// What a descriptor of 0000h holds (tests).
bool dpmiDescriptor(uint16_t selector, uint32_t* base, uint32_t* limit);
// 0300h: a real-mode interrupt with the registers (and ES, DS) of `rm`.
void dpmiRealModeInterrupt(uint8_t number, RMREGS* rm);
// 0800h: maps physical memory (the VBE linear frame buffer) and returns the
// host address of it, or nullptr when nothing is at that address.
uint8_t* dpmiMapPhysical(uint32_t physical, uint32_t size);

// The extender's heap for the program's big buffers: zero-filled blocks on
// host memory whose flat addresses depend only on the order of the program's
// requests, never on where the host put them. Null when there is no room.
void* flatAlloc(size_t size);
void flatFree(void* block);  // a block of flatAlloc, or null

// The 32-bit flat address the program sees for `p`, as the extender lays its
// address space out: conventional memory at its physical address, the linear
// frame buffer at its physical 0xE0000000, the program's image from
// FLAT_IMAGE and the heap of flatAlloc from FLAT_HEAP on. 0 for null and for
// host memory outside all of them (the stack, the host's own heap). The
// console prints %p so.
uint32_t flatAddress(const void* p);
constexpr uint32_t FLAT_IMAGE = 0x00400000, FLAT_HEAP = 0x01000000;

// Mouse driver function 0Ch: `handler` is called at delivery points with the
// event bits that happened (1 moved, 2 left down, 4 left up, 8 right down,
// 16 right up) and are in `mask`, the button state and the position. Mask 0
// removes it. Like the mouse's IRQ 12 behind the cascade, a callback waits
// while IRQ 0, 1 or 2 is in service or IRQ 2 is masked.
using MouseHandler = void (*)(uint16_t condition, uint16_t buttons, int16_t x, int16_t y);
void mouseSetHandler(uint16_t mask, MouseHandler handler);

// ---- Data files --------------------------------------------------------------

// Opens one of the program's data files ("tiles1.pcx", "fusebrat.htc", ...)
// as fopen does: from the folder FUSEBRAT_DATA names when it is set, else
// from the executable's folder, else from ../share/fusebrat beside it (an
// installed tree), else from the working folder. Returns
// nullptr with errno set when it cannot be opened.
std::FILE* openData(const char* name, const char* mode);

// ---- Sound ---------------------------------------------------------------------

// The emulated DOS environment, as the C library's getenv reads it: BLASTER
// is "A220 I7 D1 T3" when the sound card is there (the `sound` setting);
// nothing else is set. Null for a name that is not there.
const char* getenv(const char* name);

// The card's two voices at the speaker, 0 (off) to 10: the DSP (the effects)
// and the FM chip (the music). They start from the settings.
void setSoundVolumes(int dsp, int fm);
int dspVolume();
int fmVolume();

// Times a window's speaker found no sound ready since boot.
uint64_t soundUnderruns();

// ---- Console ---------------------------------------------------------------------

// The C library's console: text goes through the BIOS teletype onto the text
// screen (scrolling; \n, \r, \b, \a and \t handled) and, as UTF-8, to the
// process's standard output. Characters are code page 437.
[[gnu::format(printf, 1, 2)]] int printf(const char* format, ...);
int vprintf(const char* format, va_list args);
void putch(char c);
void puts(const char* text);  // no newline added
void flush();

// Attribute (background << 4 | foreground) of the characters that the console
// writes from now on; 0x07 is the normal grey on black.
void setTextAttribute(uint8_t attribute);
uint8_t textAttribute();

// Console key input through the BIOS keyboard buffer (conio's kbhit and
// getch): an extended key reads as 0, then its scan code. getch waits.
bool kbhit();
int getch();

}  // namespace pc
