// fusebrat-testrelay: fusebrat-relay's core behind a bad link, for tests.
// Every datagram the relay sends is held for --delay milliseconds, give or
// take up to --jitter (so they also come out of order), and --loss percent
// of them are lost; on purpose, --replay percent of the data envelopes are
// sent once more a while later, and --tamper percent get a changed copy
// (one input byte of a state packet turned) sent just ahead of them; of the
// pieces of a map, --tamper-map percent get a changed copy just ahead (one
// byte of the record turned, so the piece's own check fails), --forge-map
// percent are replaced by one whose own check holds (only the checksum of
// the whole record can tell) and --drop-map percent are lost. All drawn from --seed, so a run can be
// repeated. Runs until SIGTERM or SIGINT.
#include <arpa/inet.h>
#include <getopt.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "game/net/mapsend.h"
#include "pc/envelope.h"
#include "relay/relay.h"

namespace {

namespace env = pc::envelope;

struct HELD {
  std::vector<uint8_t> data;
  RELAYPEER to;
};
std::multimap<uint64_t, HELD> held;  // by the time it goes out
std::vector<HELD> earlier;           // data envelopes sent, for replays
std::mt19937 rng;
double delay = 0, jitter = 0, loss = 0, replay = 0, tamper = 0, tampermap = 0, forgemap = 0, dropmap = 0;
volatile std::sig_atomic_t stopping = 0;

double uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); }
bool chance(double percent) { return percent > 0 && uniform(0, 100) < percent; }

void hold(const uint8_t* data, size_t size, const RELAYPEER& to) {
  const uint64_t now = RELAY_now();
  const bool isdata = size > env::HEADSIZE && data[4] == env::ENV_DATA;
  if (chance(loss)) return;
  const uint64_t due = now + uint64_t(std::max(0.0, delay + uniform(-jitter, jitter)));
  HELD h{{data, data + size}, to};
  // Where the game's payload lies in a data envelope, or 0.
  auto payloadAt = [&](const HELD& e) -> size_t {
    const size_t echoes = e.data[env::HEADSIZE + env::NONCESIZE];
    const size_t at = env::HEADSIZE + env::NONCESIZE + 1 + env::NONCESIZE * echoes + 30;
    return at + IPX_PAYLOADSIZE <= e.data.size() ? at : 0;
  };
  auto magicIs = [&](const HELD& e, size_t at, uint32_t magic) {
    uint32_t m;
    std::memcpy(&m, &e.data[at], 4);
    return m == magic;
  };
  if (isdata && chance(tamper)) {
    // The packet's first input byte (offset 11 of the payload) in the copy.
    HELD t = h;
    const size_t payload = payloadAt(t);
    if (payload && magicIs(t, payload, 0x561278CD)) {  // the game's state packets only
      t.data[payload + 11] ^= 0x31;
      held.emplace(due > 0 ? due - 1 : due, t);
    }
  }
  if (const size_t payload = isdata ? payloadAt(h) : 0; payload && magicIs(h, payload, MULTI_MAPCHUNKMAGIC)) {
    if (chance(dropmap)) return;
    uint8_t* piece = &h.data[payload];
    if (chance(tampermap)) {
      HELD t = h;
      t.data[payload + offsetof(MAPCHUNK, data) + 5] ^= 0x31;
      held.emplace(due > 0 ? due - 1 : due, t);
    }
    if (chance(forgemap)) {
      piece[offsetof(MAPCHUNK, data) + 5] ^= 0x31;
      const uint32_t check = MAPSEND_chunkCheck(piece);
      std::memcpy(piece + MAPSEND_CHECKOFFSET, &check, 4);
    }
  }
  if (isdata) {
    if (chance(replay) && !earlier.empty()) {
      HELD old = earlier[std::uniform_int_distribution<size_t>(0, earlier.size() - 1)(rng)];
      old.to = to;
      held.emplace(now + uint64_t(uniform(200, 1500)), old);
    }
    if (earlier.size() < 4096) earlier.push_back(h);
    else earlier[std::uniform_int_distribution<size_t>(0, earlier.size() - 1)(rng)] = h;
  }
  held.emplace(due, std::move(h));
}

void flush(uint64_t now) {
  while (!held.empty() && held.begin()->first <= now) {
    const HELD& h = held.begin()->second;
    RELAY_sendTo(h.data.data(), h.data.size(), h.to);
    held.erase(held.begin());
  }
}

double number(const char* name, const char* text) {
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (!*text || *end || v < 0) {
    std::fprintf(stderr, "fusebrat-testrelay: --%s must be a number of 0 or more, not \"%s\"\n", name, text);
    std::exit(2);
  }
  return v;
}

void onSignal(int) { stopping = 1; }

}  // namespace

int main(int argc, char** argv) {
  static const option options[] = {{"port", required_argument, nullptr, 'p'},   {"seed", required_argument, nullptr, 's'},
                                   {"delay", required_argument, nullptr, 'd'},  {"jitter", required_argument, nullptr, 'j'},
                                   {"loss", required_argument, nullptr, 'l'},   {"replay", required_argument, nullptr, 'r'},
                                   {"tamper", required_argument, nullptr, 't'}, {"tamper-map", required_argument, nullptr, 'm'},
                                   {"forge-map", required_argument, nullptr, 'f'}, {"drop-map", required_argument, nullptr, 'x'},
                                   {nullptr, 0, nullptr, 0}};
  uint16_t port = 0;
  uint32_t seed = 1;
  for (int c; (c = getopt_long(argc, argv, "", options, nullptr)) != -1;) {
    switch (c) {
      case 'p': port = uint16_t(number("port", optarg)); break;
      case 's': seed = uint32_t(number("seed", optarg)); break;
      case 'd': delay = number("delay", optarg); break;
      case 'j': jitter = number("jitter", optarg); break;
      case 'l': loss = number("loss", optarg); break;
      case 'r': replay = number("replay", optarg); break;
      case 't': tamper = number("tamper", optarg); break;
      case 'm': tampermap = number("tamper-map", optarg); break;
      case 'f': forgemap = number("forge-map", optarg); break;
      case 'x': dropmap = number("drop-map", optarg); break;
      default:
        std::fputs("usage: fusebrat-testrelay [--port=P] [--seed=N] [--delay=MS] [--jitter=MS] [--loss=%] "
                   "[--replay=%] [--tamper=%] [--tamper-map=%] [--forge-map=%] [--drop-map=%]\n", stderr);
        return 2;
    }
  }
  rng.seed(seed);
  std::string why;
  if (!RELAY_open("127.0.0.1", port, why)) {
    std::fprintf(stderr, "fusebrat-testrelay: %s\n", why.c_str());
    return 1;
  }
  relayoutput = hold;
  relayquiet = false;
  std::printf("fusebrat-relay: listening on UDP %s\n", RELAY_where().c_str());
  std::fflush(stdout);
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  uint64_t lastexpiry = RELAY_now();
  while (!stopping) {
    uint64_t now = RELAY_now();
    const int wait = held.empty() ? 100 : int(std::min<uint64_t>(100, held.begin()->first > now ? held.begin()->first - now : 0));
    pollfd p{RELAY_socket(), POLLIN, 0};
    poll(&p, 1, wait);
    now = RELAY_now();
    RELAY_receive(now);
    flush(now);
    if (now - lastexpiry >= 1000) {
      RELAY_expire(now);
      lastexpiry = now;
    }
  }
  RELAY_close();
  return 0;
}
