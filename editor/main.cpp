/*
 * Hands control to editorMain, which never returns and sets the exit code.
 */
#include "editor/editor.h"

int main() { editorMain(); }
