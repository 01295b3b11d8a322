// fusebrat-testrelay: fusebrat-relay's core behind a bad link, for tests.
// Every datagram the relay sends is held for --delay milliseconds, give or
// take up to --jitter (so they also come out of order), and --loss percent
// of them are lost; on purpose, --replay percent of the data envelopes are
// sent once more a while later, and --tamper percent get a changed copy
// (one input byte of a state packet turned) sent just ahead of them. All drawn
// from --seed, so a run can be repeated. Runs until SIGTERM or SIGINT.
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

#include "pc/envelope.h"
#include "relay/relay.h"

namespace {

namespace env = pc::envelope;

struct HELD {
  std::vector<uint8_t> data;
  uint32_t ip;
  uint16_t port;
};
std::multimap<uint64_t, HELD> held;  // by the time it goes out
std::vector<HELD> earlier;           // data envelopes sent, for replays
std::mt19937 rng;
double delay = 0, jitter = 0, loss = 0, replay = 0, tamper = 0;
volatile std::sig_atomic_t stopping = 0;

double uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); }
bool chance(double percent) { return percent > 0 && uniform(0, 100) < percent; }

void hold(const uint8_t* data, size_t size, uint32_t ip, uint16_t port) {
  const uint64_t now = RELAY_now();
  const bool isdata = size > env::HEADSIZE && data[4] == env::ENV_DATA;
  if (chance(loss)) return;
  const uint64_t due = now + uint64_t(std::max(0.0, delay + uniform(-jitter, jitter)));
  HELD h{{data, data + size}, ip, port};
  if (isdata && chance(tamper)) {
    // The packet's first input byte (offset 11 of the payload) in the copy.
    HELD t = h;
    const size_t echoes = t.data[env::HEADSIZE + env::NONCESIZE];
    const size_t at = env::HEADSIZE + env::NONCESIZE + 1 + env::NONCESIZE * echoes + 30 + 11;
    const size_t payload = at - 11;
    const uint8_t state[4] = {0xCD, 0x78, 0x12, 0x56};  // the game's state packets only
    if (at < t.data.size() && std::memcmp(&t.data[payload], state, 4) == 0) {
      t.data[at] ^= 0x31;
      held.emplace(due > 0 ? due - 1 : due, t);
    }
  }
  if (isdata) {
    if (chance(replay) && !earlier.empty()) {
      HELD old = earlier[std::uniform_int_distribution<size_t>(0, earlier.size() - 1)(rng)];
      old.ip = ip;
      old.port = port;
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
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(h.ip);
    a.sin_port = htons(h.port);
    sendto(RELAY_socket(), h.data.data(), h.data.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&a), sizeof a);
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
                                   {"tamper", required_argument, nullptr, 't'}, {nullptr, 0, nullptr, 0}};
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
      default:
        std::fputs("usage: fusebrat-testrelay [--port=P] [--seed=N] [--delay=MS] [--jitter=MS] [--loss=%] "
                   "[--replay=%] [--tamper=%]\n", stderr);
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
  std::printf("fusebrat-relay: listening on UDP 127.0.0.1:%u\n", RELAY_port());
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
