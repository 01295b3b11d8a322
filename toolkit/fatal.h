// The toolkit's one way out after a fatal error: its handlers are removed,
// the display goes back to text mode, the message is printed, exit code 1.
#pragma once

[[noreturn]] void toolkitFatal(const char* message);
