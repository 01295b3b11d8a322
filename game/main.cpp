/*
 * Passes the command line unchanged to gameMain, which does the rest.
 */
#include "game/game.h"

int main(int argc, char** argv) { gameMain(argc, argv); }
