// Placeholders for the routines of the pointer, timer, message queue, event
// step, interaction and tags modules until those land: each definition here
// goes when its module defines it. They do nothing, so the toolkit links and
// draws meanwhile; nothing here is the real behaviour.
#include "toolkit/events.h"
#include "toolkit/interaction.h"
#include "toolkit/messages.h"
#include "toolkit/pointer.h"
#include "toolkit/tags.h"
#include "toolkit/timer.h"

int16_t mousex, mousey;
bool leftbutton, rightbutton;
bool prevleft, prevright;
int16_t pointershown;

void initMouse() {}
void shutMouse() {}
void hidePointer() {}
void showPointer() {}
void setMouseRange(int16_t, int16_t, int16_t, int16_t) {}
void resetMouseRange() {}

void installTimer() {}
void removeTimer() {}

void addMessage(int16_t, int16_t, int16_t, void*) {}
MESSAGE* getMessage() { return nullptr; }
void releaseMessage() {}
void resetMessages() {}
bool messagesPending() { return false; }

int handleEvents() { return 0; }

GADGET* activegadget;
GADGET* hovergadget;
GADGET* focusgadget;
BUTTON* defaultbutton;
bool pressoutside;
bool wantibeam;

void setFocusFrame(GADGET*, bool) {}
void closePopupList(STRINGGADGET*) {}
