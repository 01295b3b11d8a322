// The extender's real-mode services, for the IPX driver, which is a
// real-mode program: conventional-memory blocks below 1 MB that both sides
// can reach, and the real-mode interrupt call with a register structure.
#pragma once

#include <cstdint>

#include "pc/pc.h"

// The DPMI real-mode call structure (50 bytes). Callers clear all of it
// before setting the registers they need; SS:SP 0 lets the host give the stack.
using RMREGS = pc::RMREGS;

// Interrupt 31h function 0100h: `paragraphs` of conventional memory; its
// real-mode segment and protected-mode selector go to the two places (AX and
// DX as returned). Returns false when the host refused (carry set), so that a
// caller need not write through a selector it never got.
bool DPMI_allocDosMemory(uint16_t paragraphs, uint16_t* segment, uint16_t* selector);

// Interrupt 31h function 0101h.
void DPMI_freeDosMemory(uint16_t selector);

// Interrupt 31h function 0300h: real-mode interrupt `number` with the
// registers of `rm`, which holds them as the real-mode code left them.
void DPMI_realModeInterrupt(uint8_t number, RMREGS* rm);

// The protected-mode address of a selector's block (its base), or nullptr.
uint8_t* DPMI_selectorBase(uint16_t selector);
