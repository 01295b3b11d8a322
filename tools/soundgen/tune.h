// Tunes written as notes (data/sound/*.tune) compiled into what the FM chip
// is sent: (wait, register, value) triples, wait in ticks of the game's timer.
//
// The source, one statement a line, a word starting with '#' starts a comment:
//   tempo TICKS                       ticks a step
//   instrument NAME M20 M40 M60 M80 ME0 C20 C40 C60 C80 CE0 C0
//                                     the operator registers in hex (modulator,
//                                     carrier) and the channel's feedback/connection
//   voice CHANNEL NAME                channel 0..8 plays instrument NAME
//   part NAME                         the lines of a part follow until `end`
//   CHANNEL: STEP STEP ...            a note (C4, F#3, Bb2), '-' holds, '.' is a rest
//   end
//   play NAME NAME ...                the parts in order; then the tune starts again
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Compiles `source`; false with "line N: why" in `error`.
bool compileTune(const std::string& source, std::vector<uint8_t>& out, std::string& error);

// The F-number and block of a note (MIDI number), as the chip wants them.
void noteRegisters(int note, int& fnumber, int& block);
