// What a match shows over the arena: after a round, every player's figure and
// wins; at the end, the results with each player's wins and score. Drawn by
// main into the composed view, after the status panels.
#pragma once

// Once a frame while a match runs.
void MATCH_drawScreens();

// The results' last line: what Enter or Escape does there.
extern const char* resultsfoot;

// For tests: the plain way, the whole picture greyed a pixel at a time
// every frame.
extern bool plainscreens;
