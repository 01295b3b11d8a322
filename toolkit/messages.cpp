// The message queue: a ring of 500 slots with a write and a read position;
// equal positions mean empty, so at most 499 messages wait. A full queue is
// fatal: the toolkit never drops a message. Also the toolkit's 100-byte ring
// of keyboard characters.
#include "toolkit/messages.h"

#include "pc/pc.h"
#include "toolkit/fatal.h"

namespace {

MESSAGE queue[MAXMESSAGES];
int writepos = 0, readpos = 0;

constexpr int KEYBUFFERSIZE = 100;
uint8_t keybuffer[KEYBUFFERSIZE];
int keywrite = 0, keyread = 0;

}  // namespace

void addMessage(int16_t type, int16_t message, int16_t id, void* data) {
  queue[writepos] = {type, message, id, data};
  writepos = (writepos + 1) % MAXMESSAGES;
  if (writepos == readpos) toolkitFatal("addMessage: Message queue full\n");
}

MESSAGE* getMessage() { return readpos == writepos ? nullptr : &queue[readpos]; }

void releaseMessage() {
  if (readpos != writepos) readpos = (readpos + 1) % MAXMESSAGES;
}

void resetMessages() { writepos = readpos = 0; }

bool messagesPending() { return readpos != writepos; }

void pollKeys() {
  // A full ring takes no more: the rest stays waiting in the keyboard's own
  // buffer rather than overwriting what was not read yet.
  while (pc::kbhit() && (keywrite + 1) % KEYBUFFERSIZE != keyread) {
    keybuffer[keywrite] = uint8_t(pc::getch());
    keywrite = (keywrite + 1) % KEYBUFFERSIZE;
  }
}

bool keyBufferEmpty() { return keywrite == keyread; }
