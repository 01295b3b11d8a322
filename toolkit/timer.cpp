// The toolkit's timer: channel 0 at divisor 0x3D00, about 76.4 ticks a
// second, stepping animated pointers; the handler that was there before is
// still called on every tick.
#include "toolkit/timer.h"

#include "pc/pc.h"
#include "toolkit/pointer.h"
#include "toolkit/trellis.h"

void timerTick() {
  pointerTick();
  if (tr.oldtimer) tr.oldtimer();
  pc::outp(0x20, 0x20);
}

void installTimer() {
  if (tr.timerinstalled) return;
  const bool wason = pc::interruptsEnabled();
  pc::disable();
  tr.oldtimer = pc::getVector(8);
  pc::setVector(8, timerTick);
  pc::outp(0x43, 0x36);
  pc::outp(0x40, 0x00);
  pc::outp(0x40, 0x3D);
  tr.timerinstalled = true;
  if (wason) pc::enable();
}

void removeTimer() {
  if (!tr.timerinstalled) return;
  const bool wason = pc::interruptsEnabled();
  pc::disable();
  pc::setVector(8, tr.oldtimer);
  // the standard rate: divisor 65536, about 18.2 ticks a second
  pc::outp(0x43, 0x36);
  pc::outp(0x40, 0x00);
  pc::outp(0x40, 0x00);
  tr.timerinstalled = false;
  if (wason) pc::enable();
}
