// The ways out of the program that every module may take: the fatal message,
// the shutdown of what is set up, and the end with an exit code.
#pragma once

// Text mode, the formatted message, timer and keyboard handlers released, exit code 1.
[[noreturn, gnu::format(printf, 1, 2)]] void fatalError(const char* format, ...);

// Timer, graphics buffers, effects, network, keyboard; each only if set up.
void shutDown();

// Video mode 3, 80 x 25 colour text.
void setTextMode();

// Ends the program with `code`. In a window the last text screen stays shown
// until a key is pressed or the window is closed; headless it ends at once.
[[noreturn]] void endProgram(int code);
