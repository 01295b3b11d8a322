// Inside the emulated PC: the machine clock and what the devices tell each
// other. Only pc/ and its tests include this; programs use pc/pc.h.
//
// Every device keeps the time of its next event (NEVER when it has none). The
// machine clock only moves forward in idle() and at port reads; each time it
// moves, the events that have become due are run in time order (service), and
// then pending interrupts and mouse callbacks are delivered if interrupts are
// enabled (deliver).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pc/backend.h"
#include "pc/pc.h"
#include "pc/settings.h"

namespace pc {

constexpr uint64_t NEVER = UINT64_MAX;

// Clocks of 1 ms, the time a keyboard's serial line needs for one byte.
constexpr uint64_t MS = TIMER_HZ / 1000;

struct ScriptEvent;

namespace machine {

// Starts the machine afresh: all devices and memory reset, the settings and
// the script taken over, frame 0's script events applied. boot() uses it, and
// tests use it to get a clean machine for every case.
bool start(const Settings& settings, std::unique_ptr<Backend> backend, std::string& error);
// Same, with an already parsed script (tests).
void start(const Settings& settings, std::unique_ptr<Backend> backend, std::vector<ScriptEvent> script);

uint64_t now();
// Lets `clocks` of machine time pass (the cost of a port read or a BIOS call),
// runs what became due and delivers interrupts: a delivery point.
void pass(uint64_t clocks);
// Runs the device events due by now.
void service();
// Delivers pending interrupts and mouse callbacks while interrupts are
// enabled. Returns true when something was delivered.
bool deliver();

// The host side's way in (the backend's InputSink).
InputSink& input();

// Called by the VGA at the start of each vertical retrace.
void retraceStarted();

const Settings& settings();
// The backend (null before start).
Backend* backend();
// Points the data files at `folder` (empty: the usual places), as the
// setting `data` does at boot (tests, with their own files).
void setDataFolder(const std::string& folder);
}  // namespace machine

// ---- Devices ------------------------------------------------------------------

namespace pic {
void reset();
void raise(int irq);
// The IRQ that may be taken now (pending, unmasked, of higher priority than
// any in service), or -1.
int next();
void accept(int irq);  // pending -> in service
// Is `irq` held back now: masked, or it or a higher one in service?
bool holds(int irq);
// The mouse's IRQ 12 reaches the CPU through the cascade on IRQ 2.
constexpr int CASCADE_IRQ = 2;
// The vector an IRQ is taken through (8 + irq unless ICW2 moved them).
int vector(int irq);
uint8_t read(uint16_t port);
void write(uint16_t port, uint8_t value);
}  // namespace pic

namespace timer {
void reset();
uint64_t next();
void event();
uint8_t read(uint16_t port);
void write(uint16_t port, uint8_t value);
}  // namespace timer

namespace vga {
void reset();
uint64_t next();
void event();
uint8_t read(uint16_t port);
void write(uint16_t port, uint8_t value);
void int10(REGS& regs);
Monitor monitor();
// The console's teletype: writes `c` with `attribute` at the cursor
// (attribute < 0 keeps the cell's attribute, as BIOS function 0Eh does).
void teletype(uint8_t c, int attribute);
// BIOS mode set (function 00h): 3, 13h or a VBE mode; bit 7 keeps memory.
void int10mode(int mode);
int mode();
const uint8_t* dacEntries();
uint8_t* linearFrameBuffer();
constexpr uint32_t LFB_PHYSICAL = 0xE0000000;
constexpr uint32_t LFB_SIZE = 4u << 20;
}  // namespace vga

namespace keyboard {
void reset();
uint64_t next();
void event();
uint8_t read(uint16_t port);
void write(uint16_t port, uint8_t value);
void hostByte(uint8_t byte);
// Script keys: an extended scancode goes down or up; the last key pressed
// repeats as a real keyboard's does.
void keyDown(uint8_t code);
void keyUp(uint8_t code);
void biosHandler();  // the BIOS's vector 9
void int16(REGS& regs);
}  // namespace keyboard

namespace mouse {
void reset();
void moveTo(int x, int y);
void button(int button, bool down);
// The wheel turned `steps` notches (+ towards the user); read through the
// wheel API (function 11h, then the count in BH of function 3).
void wheel(int steps);
void int33(REGS& regs);
bool deliver();  // calls the user handler with the oldest waiting event
void modeChanged();
void setHandler(uint16_t mask, MouseHandler handler);  // function 0Ch
}  // namespace mouse

namespace console {
void reset();
void flushOutput();  // standard output
// A video mode was set: what follows on standard output starts a line.
void modeSet();
}  // namespace console

namespace dos {
void reset();
// Software interrupts other than 10h, 16h and 33h (2Fh, 31h, 7Ah, ...).
void interrupt(uint8_t number, REGS& regs);
}  // namespace dos

namespace ipx {
void reset();
// Multiplex interrupt 2Fh, AX = 7A00h: AL = FFh when the driver is there.
void multiplex(REGS& regs);
// Interrupt 7Ah, the function in BX.
void interrupt7A(REGS& regs);
// A socket is open: the machine keeps host time, also headless, so that
// other stations get real time to answer.
bool active();
// Takes the datagrams that have arrived into the listening ECBs.
void pump();
// The same, at most once a millisecond of machine time (port reads).
void pumpSometimes();
// Sleeps until a datagram arrives or `timeoutms` have passed.
void waitHost(int timeoutms);
// The receive path for one datagram that came from ip:port (host order) to
// the UDP port of IPX socket `socketnr`: checked, then put into the oldest
// listening ECB of that socket. Returns whether an ECB took it.
bool receive(uint16_t socketnr, const uint8_t* data, size_t size, uint32_t ip, uint16_t port);
// This station's IPv4 address and sending port (host order), once detected.
uint32_t address();
uint16_t sendPort();
}  // namespace ipx

namespace shots {
// Makes the picture folder if it is missing; false when it cannot be made or
// takes no files.
bool prepare(const std::string& folder, std::string& error);
// Writes frame-NNNNNN.png (and frame-NNNNNN.txt in text mode) for `monitor`;
// with `base`, base.png (and base.txt) instead.
bool take(const std::string& folder, const Monitor& monitor, std::string& error, const char* base = nullptr);
// The name of the pictures of the screen as it stands when the program ends.
constexpr const char* LAST_SHOT = "last";
}  // namespace shots

}  // namespace pc
