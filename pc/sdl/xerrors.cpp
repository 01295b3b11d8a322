/*
 * Puts a filter ahead of Xlib's process-wide error handler and chains to the one it replaced.
 */
#include "pc/sdl/xerrors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace pc {
namespace {

XErrorHandler before = nullptr;

int filtered(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return before ? before(display, error) : 0;
}

}  // namespace

void XERRORS_dropStaleWakeups() {
  static bool installed = false;
  // A second install could save filtered as its own predecessor, and passing an error on would
  // recurse endlessly.
  if (installed) return;
  installed = true;
  before = XSetErrorHandler(filtered);
}

}  // namespace pc
