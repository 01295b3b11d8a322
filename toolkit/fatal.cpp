/*
 * Removes timer and mouse before switching to text mode, printing the message and exiting.
 */
#include "toolkit/fatal.h"

#include "pc/pc.h"
#include "toolkit/pointer.h"
#include "toolkit/screen.h"
#include "toolkit/timer.h"

void toolkitFatal(const char* message) {
  removeTimer();
  if (mouseInstalled()) shutMouse();
  vbeSetMode(3, false, true);
  pc::printf("%s", message);
  pc::flush();
  pc::exit(1);
}
