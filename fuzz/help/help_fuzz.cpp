// Any bytes as "fusebrat.htc": the index read, the first page and every
// topic's page shown, and a walk of keys through them (Down, Up, Enter, Left,
// the keys that do nothing) taken from the input's first bytes. The
// sanitizers see any access outside the buffers; the checks below trap on a
// state the viewer must never reach.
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

  HELP_openWindow(4, 2, 77, 24);
  HELP_start();
  check();
  static constexpr int scans[] = {0x50, 0x48, 0, 0x4B, 0x4D, 0x3B};
  for (size_t k = 0; k < nkeys; ++k) {
    const int s = scans[keys[k] % 6];
    if (!key(s == 0 ? 13 : 0, s)) break;
  }
  // Each topic's page from its first line, scrolled to its end and back.
  for (int t = 0; t < nrofhelptopics && t < 20; ++t) {
    helptopline = helpbuffer + helptopics[t].offset;
    HELP_showPage(helptopline, -1);
    check();
    for (int k = 0; k < 40; ++k) key(0, 0x50);
    key(13, 0);
    for (int k = 0; k < 40; ++k) key(0, 0x48);
    key(0, 0x4B);
  }
  if (key(27, 0)) __builtin_trap();
  HELP_freeBuffer();
  return 0;
}
