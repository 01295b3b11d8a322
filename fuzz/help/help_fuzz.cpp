// Any bytes as "fusebrat.htc": the index read, the first page and the first
// topics' pages shown, and a walk of keys through them (Down, Up, Enter,
// Left, the keys that do nothing) taken from the input's first bytes. The
// sanitizers see any access outside the buffers; the checks below trap on a
// state the viewer must never reach. The window is opened once: no page may
// ever write over its frame, its status line or its scroll bar.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "game/help/helpfile.h"
#include "game/help/helpviewer.h"
#include "pc/backend.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/script.h"

namespace {

std::vector<uint8_t> frame;  // the window's cells outside its interior, as opened

std::vector<uint8_t> frameCells() {
  std::vector<uint8_t> cells;
  const uint8_t* text = pc::textMemory();
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column)
      if (row <= wintop || row >= winbottom || column <= winleft || column >= winright) {
        cells.push_back(text[((row - 1) * 80 + column - 1) * 2]);
        cells.push_back(text[((row - 1) * 80 + column - 1) * 2 + 1]);
      }
  return cells;
}

void check() {
  if (nroflinks < 0 || nroflinks > MAXHELPLINKS) __builtin_trap();
  if (historynr < 0 || historynr > MAXHELPHISTORY) __builtin_trap();
  // Every position the viewer holds lies in the buffer or its guard.
  const uint8_t* last = helpend + sizeof HTC_GUARD - 1;
  if (helptopline < helpbuffer || helptopline > last) __builtin_trap();
  if (currentpage < helpbuffer || currentpage > helptopline) __builtin_trap();
  for (int k = 0; k < nroflinks; ++k)
    if (helplinks[k].row <= wintop || helplinks[k].row >= winbottom) __builtin_trap();
}

bool key(int code, int scan) {
  const bool going = HELP_handleKey(code, scan);
  check();
  return going;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pc::Settings settings;
  settings.headless = true;  // no frame bound: the runs are long
  pc::machine::start(settings, pc::makeHeadlessBackend(), {});
  HELP_openWindow(4, 2, 77, 24);
  frame = frameCells();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte counts the keys that follow it; the rest is the file.
  size_t nkeys = size > 0 ? data[0] % 65 : 0;
  if (nkeys + 1 > size) nkeys = size > 0 ? size - 1 : 0;
  const uint8_t* keys = data + (size > 0 ? 1 : 0);
  const uint8_t* file = keys + nkeys;
  const size_t filesize = size - (size > 0 ? 1 + nkeys : 0);

  helptitleshown = 0;
  if (HELP_loadBytes(file, uint32_t(filesize)) != 0) return 0;
  if (nrofhelptopics < 0 || nrofhelptopics > MAXHELPTOPICS) __builtin_trap();
  for (int k = 0; k < nrofhelptopics; ++k)
    if (helptopics[k].offset >= filesize) __builtin_trap();
  for (int k = 0; k < nrofhelptopics; ++k) HELP_findTopic(helptopics[k].name);

  HELP_start();
  check();
  static constexpr int scans[] = {0x50, 0x48, 0, 0x4B, 0x4D, 0x3B};
  for (size_t k = 0; k < nkeys; ++k) {
    const int s = scans[keys[k] % 6];
    if (!key(s == 0 ? 13 : 0, s)) break;
  }
  // The first topics' pages from their first lines, scrolled down and back
  // (a few, so that a run stays quick on big inputs).
  for (int t = 0; t < nrofhelptopics && t < 4; ++t) {
    helptopline = helpbuffer + helptopics[t].offset;
    HELP_showPage(helptopline, -1);
    check();
    for (int k = 0; k < 25; ++k) key(0, 0x50);
    key(13, 0);
    for (int k = 0; k < 25; ++k) key(0, 0x48);
    key(0, 0x4B);
  }
  if (key(27, 0)) __builtin_trap();
  HELP_freeBuffer();
  // Only the page title may change the frame, in its top row between the
  // corners; put it back and compare the rest.
  std::vector<uint8_t> now = frameCells();
  if (now.size() != frame.size()) __builtin_trap();
  for (size_t k = 0; k < now.size(); ++k) {
    const size_t cell = k / 2;  // frame cells in row order: row 1 has 80, row 2 (the top frame) next
    const bool titlerow = cell >= 80 && cell < 160 && cell - 80 >= 5 && cell - 80 < 76;
    if (!titlerow && now[k] != frame[k]) __builtin_trap();
  }
  return 0;
}
