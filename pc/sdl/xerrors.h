// The window's X errors that are no fault of the program's.
#pragma once

namespace pc {

// SDL wakes its own wait for events by sending the window a message through
// a second X connection of its own. When the window closes, that message can
// reach the server after the window is gone, and the error comes back when
// SDL shuts the connection: Xlib's default handler would then end a program
// that closed normally with exit code 1. That error (BadWindow on a sent
// event) is dropped; every other one goes to the handler there was before.
// Installed once, before SDL's video starts (its x11 driver passes what it
// does not handle itself to the handler it found, and puts that one back
// before it closes its connections); without X it changes nothing.
void XERRORS_dropStaleWakeups();

}  // namespace pc
