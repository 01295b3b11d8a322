// `editor FILE`: the map editor on FILE, or on a new map of that name.
#pragma once

// Start-up, the editing loop, shutdown; ends the program (exit code 0, or 1
// when the file cannot be read or the start-up fails).
[[noreturn]] void mapEditorMain(const char* path);
