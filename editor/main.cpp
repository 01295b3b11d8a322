/*
 * Chooses between the two editors by the argument count and the argument's first character; help
 * goes to stdout with exit code 0, a bad command line to stderr with 1.
 */
#include <cstdio>
#include <cstring>

#include "editor/editor.h"
#include "editor/mapedit.h"

// Without arguments the editor is its V0.0 shell; with a file, the map editor on it.
int main(int argc, char** argv) {
  constexpr const char* usage = "usage: %s [FILE.map]\n";
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf(usage, argv[0]);
    std::printf(
        "\nEdits the map in FILE.map, or a new map of that name (written when first saved).\n"
        "Without a file it shows the windowing toolkit Trellis at work. See fusebrat-editor(6).\n");
    return 0;
  }
  // A name that starts with a dash counts as an option, so such a map needs a path in front, as in
  // ./-a.map.
  if (argc == 2 && argv[1][0] != '-' && argv[1][0] != 0) mapEditorMain(argv[1]);
  if (argc == 2 && argv[1][0] == '-') std::fprintf(stderr, "%s: unknown option \"%s\"\n", argv[0], argv[1]);
  else if (argc > 2) std::fprintf(stderr, "%s: one map file at most\n", argv[0]);
  // An empty argument matches no case above and gets the usage line alone.
  if (argc > 1) {
    std::fprintf(stderr, usage, argv[0]);
    return 1;
  }
  // Reached only without arguments; it never returns, so no exit code follows.
  editorMain();
}
