// Placeholder hooks of the map gadget until it lands: they do nothing.
#include "editor/mapgadget.h"

void drawMapGadget(GADGET*) {}
void eraseMapGadget(GADGET*) {}
void handleMapGadget(GADGET*) {}
