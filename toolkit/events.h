// The event step, run once per display frame by the program.
#pragma once

// Always 0.
int handleEvents();
