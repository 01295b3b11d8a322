// Where the game finds the files it reads: the folder named by FUSEBRAT_DATA,
// else the folder of the executable, else the working folder.
#pragma once

#include <cstdio>

// Opens data file `name` for reading as raw bytes; nullptr when it is in none
// of the places.
std::FILE* openDataFile(const char* name);
