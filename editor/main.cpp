#include <cstdio>

#include "editor/editor.h"
#include "editor/mapedit.h"

// Without arguments the editor is its V0.0 shell; with a file, the map editor on it.
int main(int argc, char** argv) {
  if (argc == 2 && argv[1][0] != '-') mapEditorMain(argv[1]);
  if (argc > 1) {
    std::fprintf(stderr, "usage: %s [FILE.map]\n", argv[0]);
    return 1;
  }
  editorMain();
}
