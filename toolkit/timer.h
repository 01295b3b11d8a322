// The toolkit's timer: about 76.4 ticks a second, stepping animated pointers.
#pragma once

void installTimer();
void removeTimer();
void timerTick();
