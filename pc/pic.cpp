// The 8259 interrupt controller: IRQ 0 (timer) before IRQ 1 (keyboard), an
// IRQ in service holding back itself and the lower ones until end of interrupt.
#include "pc/machine.h"

namespace pc::pic {
namespace {
uint8_t irr = 0;  // requested
uint8_t isr = 0;  // in service
uint8_t imr = 0;  // masked
}  // namespace

void reset() { irr = isr = imr = 0; }

void raise(int irq) { irr |= uint8_t(1u << irq); }

int next() {
  for (int i = 0; i < 8; ++i) {
    const uint8_t bit = uint8_t(1u << i);
    if (isr & bit) return -1;
    if (irr & ~imr & bit) return i;
  }
  return -1;
}

void accept(int irq) {
  const uint8_t bit = uint8_t(1u << irq);
  irr &= uint8_t(~bit);
  isr |= bit;
}

uint8_t read(uint16_t port) { return port == 0x21 ? imr : irr; }

void write(uint16_t port, uint8_t value) {
  if (port == 0x21) {
    imr = value;
    return;
  }
  if (value & 0x10) {  // initialisation: start afresh
    reset();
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
