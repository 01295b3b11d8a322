// Diagnostic dumps: filled in with the dump routines.
#include "toolkit/dumps.h"
