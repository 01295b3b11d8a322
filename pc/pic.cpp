// The 8259 interrupt controller: IRQ 0 (timer) before IRQ 1 (keyboard), an
// IRQ in service holding back itself and the lower ones until end of interrupt.
#include "pc/machine.h"

namespace pc::pic {
namespace {
uint8_t irr = 0;  // requested
uint8_t isr = 0;  // in service
uint8_t imr = 0;  // masked
bool readisr = false;  // OCW3 chose the in-service register for port 0x20 reads
int initwords = 0;     // words of the initialisation sequence still to come on 0x21
bool needicw3 = false, needicw4 = false;
uint8_t base = 8;      // vector of IRQ 0
}  // namespace

void reset() {
  irr = isr = imr = 0;
  readisr = false;
  initwords = 0;
  needicw3 = needicw4 = false;
  base = 8;
}

void raise(int irq) { irr |= uint8_t(1u << irq); }

int next() {
  for (int i = 0; i < 8; ++i) {
    const uint8_t bit = uint8_t(1u << i);
    if (isr & bit) return -1;
    if (irr & ~imr & bit) return i;
  }
  return -1;
}

bool holds(int irq) {
  const uint8_t upto = uint8_t((2u << irq) - 1);
  return (isr & upto) != 0 || (imr & (1u << irq)) != 0;
}

void accept(int irq) {
  const uint8_t bit = uint8_t(1u << irq);
  irr &= uint8_t(~bit);
  isr |= bit;
}

int vector(int irq) { return base + irq; }

uint8_t read(uint16_t port) {
  if (port == 0x21) return imr;
  return readisr ? isr : irr;
}

void write(uint16_t port, uint8_t value) {
  if (port == 0x21) {
    if (initwords > 0) {  // ICW2 (vector base), then ICW3 and ICW4 when ICW1 asked for them
      if (initwords == 3) {
        base = value & 0xF8;
        initwords = needicw3 ? 2 : needicw4 ? 1 : 0;
      } else if (initwords == 2) {
        initwords = needicw4 ? 1 : 0;
      } else {
        initwords = 0;
      }
      return;
    }
    imr = value;
    return;
  }
  if (value & 0x10) {  // ICW1: start afresh, the other words follow on 0x21
    irr = isr = imr = 0;
    readisr = false;
    needicw3 = (value & 0x02) == 0;  // cascaded
    needicw4 = (value & 0x01) != 0;
    initwords = 3;
  } else if ((value & 0x18) == 0x08) {  // OCW3
    if (value & 0x02) readisr = (value & 0x01) != 0;
  } else if ((value & 0xE0) == 0x20) {  // non-specific end of interrupt
    for (int i = 0; i < 8; ++i)
      if (isr & (1u << i)) {
        isr &= uint8_t(~(1u << i));
        break;
      }
  } else if ((value & 0xE0) == 0x60) {  // specific end of interrupt
    isr &= uint8_t(~(1u << (value & 7)));
  }
}

}  // namespace pc::pic
