#include "game/platform/dpmi.h"

bool DPMI_allocDosMemory(uint16_t paragraphs, uint16_t* segment, uint16_t* selector) {
  pc::REGS regs;
  regs.eax = 0x0100;
  regs.ebx = paragraphs;
  pc::int386(0x31, regs);
  *segment = uint16_t(regs.eax);
  *selector = uint16_t(regs.edx);
  return !regs.cflag;
}

void DPMI_freeDosMemory(uint16_t selector) {
  pc::REGS regs;
  regs.eax = 0x0101;
  regs.edx = selector;
  pc::int386(0x31, regs);
}

void DPMI_realModeInterrupt(uint8_t number, RMREGS* rm) {
  // AX = 0300h, BL = number, BH = 0, CX = 0 words from the protected-mode
  // stack, ES:EDI = rm: the structure's address is a host pointer here, so
  // the call goes through the typed entry rather than registers.
  pc::dpmiRealModeInterrupt(number, rm);
}

uint8_t* DPMI_selectorBase(uint16_t selector) { return pc::dpmiSelectorBase(selector); }
