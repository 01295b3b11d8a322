// The ways out: shared by the main program and every module below it, so that
// none of them reaches up into the main program.
#include "game/fatal.h"

#include <cstdarg>

#include "game/net/ipx.h"
#include "game/platform/keyboard.h"
#include "game/render/effects.h"
#include "game/render/osb.h"
#include "game/render/sheets.h"
#include "game/sound/sound.h"
#include "game/tick.h"
#include "pc/pc.h"

void setTextMode() { setVideoMode(0x03); }

void fatalError(const char* format, ...) {
  setTextMode();
  va_list args;
  va_start(args, format);
  pc::vprintf(format, args);
  va_end(args);
  TIMER_shutDown();
  SOUND_shutDown();
  KEY_restoreHandler();
  endProgram(1);
}

void shutDown() {
  TIMER_shutDown();
  SOUND_shutDown();
  freeOSB();
  freeTilesGraphics();
  freeBackgroundBuffer();
  EFFECT_freeAll();
  MULTI_shutDown();
  KEY_restoreHandler();
}

void endProgram(int code) {
  pc::flush();
  if (pc::windowed()) {
    // Leave the last text screen up until a key (or the window's close,
    // which ends with the same code).
    pc::setCloseCode(code);
    pc::enable();
    while (pc::kbhit()) pc::getch();
    while (!pc::kbhit()) pc::idle();
    pc::getch();
  }
  pc::exit(code);
}
