// The long soak: the real game, headless, two players at one keyboard under
// random-walk input for FRAMES frames (default 250000, about an hour of
// play), laying bombs of every kind, the weather and the view switched now
// and then. After every frame the object table's invariants are checked and
// drawcount must be 0; at the end the heap in use and the resident memory
// must not have grown. Progress and the result go to standard error; the
// game's own console output to standard output.
//   soak [FRAMES] [SEED]
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "game/game.h"
#include "game/render/images.h"
#include "game/render/osb.h"
#include "game/tick.h"
#include "game/world/lifecycle.h"
#include "game/world/object.h"
#include "game/world/player.h"
#include "pc/pc.h"
#include "support/testmain/testenv.h"

namespace {

// Under AddressSanitizer freed memory waits in its quarantine and the heap
// figures are its own: the growth checks are left to its leak check at the
// end.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif
#else
constexpr bool SANITIZED = false;
#endif

constexpr uint32_t START_FRAME = 10;  // the key that starts the game
constexpr uint64_t WARMUP = 1000;     // frames before the first memory figures

uint64_t frames = 250000;
uint64_t checked = 0;
int peakobjects = 0;
// Heap in use (bytes) and resident size (kB): the least over the first
// stretch of the run and over the last, so that the objects alive at one
// moment do not count as growth; the resident size at its largest early on.
size_t heapstart = SIZE_MAX, heapend = SIZE_MAX;
long residentstart = 0, residentend = 0;
std::chrono::steady_clock::time_point started;

[[noreturn]] void fail(const char* format, ...) {
  std::fprintf(stderr, "soak: FAILED at frame %llu: ", static_cast<unsigned long long>(pc::frames()));
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  _exit(1);
}

size_t heapInUse() { return mallinfo2().uordblks; }

long residentKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return 0;
}

bool inTable(const OBJECT* obj) {
  return obj >= objects && obj < objects + MAXOBJECTS && objlist[obj->nr] == obj;
}

// The object table as the tick leaves it between ticks.
void checkTable() {
  if (drawcount != 0) fail("drawcount is %d", drawcount);
  if (restorenr != 0) fail("restorenr is %d", restorenr);
  if (nrofobjects < 0 || nrofobjects > MAXOBJECTS) fail("nrofobjects is %d", nrofobjects);
  int inuse = 0, highest = -1;
  for (int n = 0; n < MAXOBJECTS; ++n) {
    const OBJECT* obj = objlist[n];
    if (!obj) continue;
    ++inuse;
    highest = n;
    if (obj != &objects[n]) fail("objlist[%d] points at object %ld", n, long(obj - objects));
    if (obj->nr != n) fail("object %d has number %d", n, obj->nr);
    if (obj->type < OBJTYPE_DECOR || obj->type > OBJTYPE_CRUMBLE) fail("object %d has type %d", n, obj->type);
    if (obj->image && (obj->image < images || obj->image >= images + MAXIMAGES))
      fail("object %d shows an image outside the table", n);
  }
  if (inuse != nrofobjects) fail("%d objects in use, nrofobjects says %d", inuse, nrofobjects);
  if (highest != highestobjnr) fail("the highest number in use is %d, highestobjnr says %d", highest, highestobjnr);
  if (removenr < 0 || removenr > MAXOBJECTS) fail("removenr is %d", removenr);
  for (int i = 0; i < removenr; ++i) {
    const OBJECT* obj = removelist[i];
    if (!obj || !inTable(obj)) fail("removelist[%d] is not an object in the table", i);
    if (!(obj->flags & OBJF_REMOVED)) fail("removelist[%d] (object %d) is not marked removed", i, obj->nr);
    for (int j = 0; j < i; ++j)
      if (removelist[j] == obj) fail("object %d is queued twice for removal", obj->nr);
  }
  for (const OBJECT* p : {player1, player2})
    if (p && (!inTable(p) || p->type != OBJTYPE_PLAYER)) fail("a player pointer is not a player in the table");
  // The list main was handed holds snapshots of the ring; the one the tick
  // sorted into, live objects.
  if (drawlistvalid[showlist])
    for (int i = 0; i < showcount; ++i) {
      const OBJECT* s = drawlist[showlist][i];
      if (!s || s < snapshots || s >= snapshots + MAXOBJECTS || s->flags != OBJ_SNAPSHOT)
        fail("entry %d of the handed-over list is not a draw snapshot", i);
    }
  if (drawlistvalid[buildlist])
    for (int i = 0; i < sortedcount; ++i)
      if (!inTable(drawlist[buildlist][i])) fail("entry %d of the sorted list is not an object in the table", i);
  if (nrofobjects > peakobjects) peakobjects = nrofobjects;
}

void frameChecks() {
  checkTable();
  ++checked;
  const uint64_t f = pc::frames();
  // Memory figures: the least heap of the first and the last stretch.
  const uint64_t stretch = std::max<uint64_t>(2000, frames / 10);
  if (f >= WARMUP && f < WARMUP + stretch) {
    heapstart = std::min(heapstart, heapInUse());
    if (f % 64 == 0) residentstart = std::max(residentstart, residentKb());
  }
  if (f + stretch >= frames && f < frames) {
    heapend = std::min(heapend, heapInUse());
    if (f % 64 == 0) residentend = std::max(residentend, residentKb());
  }
  if (f % 25000 == 0) {
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::fprintf(stderr, "soak: frame %llu of %llu, %d objects (peak %d), %.0f s\n", static_cast<unsigned long long>(f),
                 static_cast<unsigned long long>(frames), nrofobjects, peakobjects, s);
  }
}

// At the game's end (it ends the process itself).
void report() {
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (checked + 100 < frames - START_FRAME) fail("only %llu frames were played", static_cast<unsigned long long>(checked));
  // A leak of one record a bomb would be far more over a run this long.
  constexpr size_t HEAP_SLACK = 64 * 1024;
  constexpr long RESIDENT_SLACK = 1024;  // kB
  std::fprintf(stderr,
               "soak: %llu frames checked in %.1f s; peak %d objects; heap in use %zu kB at the start, %zu kB at the "
               "end; resident %ld kB at the start, %ld kB at the end\n",
               static_cast<unsigned long long>(checked), s, peakobjects, heapstart / 1024, heapend / 1024,
               residentstart, residentend);
  if (SANITIZED) {
    std::fprintf(stderr, "soak: memory growth left to the leak check of the sanitizer build\n");
    std::fflush(stderr);
    return;
  }
  if (heapend > heapstart + HEAP_SLACK) fail("the heap in use grew from %zu to %zu bytes", heapstart, heapend);
  if (residentend > residentstart + RESIDENT_SLACK)
    fail("the resident memory grew from %ld to %ld kB", residentstart, residentend);
  std::fflush(stderr);
}

// The input: both players walk at random, lay bombs and set them off; now
// and then player 1's bomb kind, the weather, the view and the zoom change.
std::string script(uint64_t frames, uint32_t seed) {
  std::mt19937 random(seed);
  auto chance = [&](unsigned per) { return random() % per == 0; };
  struct CONTROLS {
    const char* dirs[4];
    const char* bomb;
    const char* ignite;
  };
  const CONTROLS controls[2] = {{{"Up", "Down", "Left", "Right"}, "Left Ctrl", "Left Alt"},
                                {{"Keypad 8", "Keypad 2", "Keypad 4", "Keypad 6"}, "Right Ctrl", "Right Alt"}};
  const char* kinds[] = {"1", "2", "3"};
  const char* weathers[] = {"N", "S", "R", "T"};
  const char* views[] = {"B", "Z", "Z", "F12"};
  const char* zooms[] = {"Equals", "Minus"};
  std::string s = std::to_string(START_FRAME) + " tap Enter\n";
  int held[2] = {-1, -1};
  uint64_t change[2] = {0, 0};
  uint64_t zoomend = 0;
  const char* zoomkey = nullptr;
  for (uint64_t f = START_FRAME + 10; f < frames; ++f) {
    const std::string at = std::to_string(f);
    for (int p = 0; p < 2; ++p) {
      if (f >= change[p]) {
        if (held[p] >= 0) s += at + " up " + controls[p].dirs[held[p]] + "\n";
        held[p] = chance(5) ? -1 : int(random() % 4);
        if (held[p] >= 0) s += at + " down " + controls[p].dirs[held[p]] + "\n";
        change[p] = f + 5 + random() % 40;
      }
    }
    // One new key a tick: the taps of a frame are one key.
    if (chance(30))
      s += at + " tap " + controls[random() % 2].bomb + "\n";
    else if (chance(90))
      s += at + " tap " + controls[random() % 2].ignite + "\n";
    else if (chance(500))
      s += at + " tap " + kinds[random() % 3] + "\n";
    else if (chance(1500))
      s += at + " tap " + weathers[random() % 4] + "\n";
    else if (chance(1200))
      s += at + " tap " + views[random() % 4] + "\n";
    if (zoomkey && f >= zoomend) {
      s += at + " up " + zoomkey + "\n";
      zoomkey = nullptr;
    } else if (!zoomkey && chance(2000)) {
      zoomkey = zooms[random() % 2];
      zoomend = f + 10 + random() % 80;
      s += at + " down " + zoomkey + "\n";
    }
  }
  for (int p = 0; p < 2; ++p)
    if (held[p] >= 0) s += std::to_string(frames) + " up " + controls[p].dirs[held[p]] + "\n";
  if (zoomkey) s += std::to_string(frames) + " up " + zoomkey + "\n";
  // Escape ends the game; more follow for what shows after it.
  for (uint64_t f : {frames + 2, frames + 40, frames + 80}) s += std::to_string(f) + " tap Escape\n";
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) frames = std::strtoull(argv[1], nullptr, 10);
  const uint32_t seed = argc > 2 ? uint32_t(std::strtoul(argv[2], nullptr, 10)) : 1;
  if (frames < 3 * WARMUP) {
    std::fprintf(stderr, "soak: at least %llu frames\n", static_cast<unsigned long long>(3 * WARMUP));
    return 2;
  }
  char path[] = "/tmp/fusebrat-soak-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) {
    std::perror("soak: a temporary file");
    return 2;
  }
  const std::string keys = script(frames, seed);
  if (write(fd, keys.data(), keys.size()) != ssize_t(keys.size())) {
    std::perror("soak: writing the input script");
    return 2;
  }
  close(fd);
  testenv::clearSettings();
  setenv("FUSEBRAT_KEYS", path, 1);
  setenv("FUSEBRAT_MAX_FRAMES", std::to_string(frames + 10000).c_str(), 1);
  std::fprintf(stderr, "soak: %llu frames, seed %u, two players\n", static_cast<unsigned long long>(frames), seed);
  std::fflush(stderr);
  // The game ends the process itself: it runs in a child, and the verdict
  // includes its exit code.
  const pid_t child = fork();
  if (child < 0) {
    std::perror("soak: fork");
    return 2;
  }
  if (child > 0) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    std::remove(path);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      std::fprintf(stderr, "soak: clean\n");
      return 0;
    }
    if (WIFEXITED(status))
      std::fprintf(stderr, "soak: FAILED: the game ended with exit code %d\n", WEXITSTATUS(status));
    else
      std::fprintf(stderr, "soak: FAILED: the game was ended by signal %d\n", WTERMSIG(status));
    return 1;
  }
  started = std::chrono::steady_clock::now();
  framecheck = frameChecks;
  std::atexit(report);
  char name[] = "game";
  char players[] = "2";
  char local[] = "2";
  char* args[] = {name, players, local, nullptr};
  gameMain(3, args);
}
