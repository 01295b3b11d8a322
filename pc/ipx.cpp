// The IPX driver, over UDP. Programs see the real-mode interface: the
// multiplex query 2Fh AX=7A00h, and interrupt 7Ah functions 0 (open socket),
// 1 (close), 3 (send), 4 (listen), 9 (internetwork address) and 0Ah
// (relinquish control) on Event Control Blocks in conventional memory.
//
// Addresses. A station's network number is its IPv4 network (address AND
// netmask), its 6-byte node its IPv4 address and the UDP port it sends from,
// both big-endian: unique per station even with several on one machine, and
// ordered alike on every station.
//
// Traffic. IPX socket S travels on UDP port S (moved by FUSEBRAT_NET_PORT),
// bound with SO_REUSEADDR so that every station of a machine hears it. Only
// broadcasts are carried: a packet to FF FF FF FF FF FF on this network goes
// to the broadcast address (127.255.255.255, or FUSEBRAT_NET_BROADCAST).
// A datagram is taken only when it is 80 bytes (the only packet the game
// sends), comes from this network, and its header is a broadcast header whose
// source address is the address it really came from; anything else is
// dropped before any ECB sees it.
//
// Through a relay (FUSEBRAT_NET_RELAY), the driver joins a room of
// fusebrat-relay at set-up (pc/envelope.h), takes the address the relay gives
// it, and sends every packet, broadcast or addressed, to the relay in an
// envelope; what comes back is taken only from the relay, and in a room with
// a password only when its code holds, its sequence is new and it echoes this
// run's nonce. Nothing else changes for the program.
//
// Receiving. What was taken waits in a queue per source (a bound on each, and
// on what each may bring a second) and fills the listening ECBs, in the order
// they were posted, taking the sources in turn: a flood from one source
// cannot crowd out the others, and a datagram that finds no ECB posted waits
// for the next one (within the bound) rather than being lost. ECBs fill at
// delivery points, and at once when posted while something waits.
#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <netdb.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <sodium.h>

#include "pc/envelope.h"
#include "pc/machine.h"
#include "relay/relay.h"

namespace pc {
namespace {

constexpr size_t LOWMEM_END = 0x110000;
constexpr int MAXSOCKETS = 20;  // the usual IPX socket table
constexpr size_t ECB_SIZE = 36;  // up to the first fragment descriptor
constexpr size_t FRAGMENT_SIZE = 6;
constexpr size_t MAXPACKET = 576;
constexpr size_t IPX_PACKET = 80;  // the only size taken

// Completion codes.
constexpr uint8_t CC_DONE = 0x00;
constexpr uint8_t CC_CANCELLED = 0xFC;
constexpr uint8_t CC_BADPACKET = 0xFD;
constexpr uint8_t CC_UNDELIVERABLE = 0xFE;
constexpr uint8_t CC_FAILED = 0xFF;

// In-use bytes.
constexpr uint8_t INUSE_FREE = 0x00;
constexpr uint8_t INUSE_LISTENING = 0xFE;

namespace env = envelope;

struct Socket {
  uint16_t number = 0;  // host order
  int fd = -1;          // its UDP socket (-1 through a relay, whose socket serves all)
  bool open = false;
};

// What waits from one source, and what it may still bring.
constexpr int MAXSOURCES = 16;
constexpr int QUEUELENGTH = 32;
constexpr uint32_t SOURCERATE = 700;  // datagrams a second: ten times what a station sends
constexpr uint32_t SOURCEBURST = 140;
struct Waiting {
  uint16_t socketnr;
  uint8_t data[IPX_PACKET];
};
struct Source {
  bool used = false;
  uint8_t address[10];  // network and node
  uint64_t lastseen = 0;  // host ms
  uint64_t tokentime = 0;
  uint32_t tokens = SOURCEBURST;
  Waiting queue[QUEUELENGTH];
  int first = 0, count = 0;
  // Through a relay with a password: the sender's sequences and nonce.
  env::Window window;
  bool hasnonce = false;
  uint8_t nonce[env::NONCESIZE];
};

// How the join at the relay came out.
enum class JOIN : uint8_t { none, welcomed, refused, unanswered, failed };
constexpr uint64_t JOIN_BOUND = 5000;  // ms without an answer

struct Relay {
  bool on = false;
  bool hosting = false;  // this station runs the relay's core too
  uint64_t lastexpiry = 0;
  int fd = -1;
  std::string where;  // HOST:PORT as named
  env::Key key;
  uint8_t keyid[env::KEYIDSIZE] = {};
  uint8_t room[env::ROOMSIZE] = {};
  uint8_t nonce[env::NONCESIZE] = {};
  uint8_t cookie[env::COOKIESIZE] = {};
  uint64_t sequence = 0;
  uint64_t lastsent = 0;   // host ms
  uint64_t lasthello = 0;  // host ms, while joining again
  bool joined = false;
  bool joining = false;    // HELLO sent, nothing settled yet
  uint64_t joinstart = 0;  // host ms
  // While joining: each address of the relay's name that a socket reached,
  // with its own cookie (fd is the one in use); once settled, fd alone.
  struct Candidate {
    int fd = -1;
    uint8_t cookie[env::COOKIESIZE] = {};
    uint64_t lasthello = 0;
  };
  Candidate candidates[4];
  // A join begun without waiting: the slow part, the addresses of a name
  // (a resolver may take seconds) and the room's key from its password
  // (a tenth of a second on purpose), is done on a thread of its own, so
  // that no frame waits for it.
  struct Lookup {
    std::string host, room, password;
    bool numeric = false;  // the host is an address: nothing to look up
    std::atomic<bool> done{false};
    int error = 0;
    addrinfo* found = nullptr;
    bool keyed = true;  // the key was made (or none is needed)
    env::Key key;
    ~Lookup() {
      if (found) freeaddrinfo(found);
      sodium_memzero(password.data(), password.size());
      sodium_memzero(&key, sizeof key);
    }
  };
  std::shared_ptr<Lookup> lookup;
  uint16_t lookupport = 0;
  int candidatecount = 0;  // their sockets open
  int active = 0;          // HELLO sent on the first this many
  bool heard = false;      // one has answered: no further one is started
};

struct Driver {
  bool tried = false;    // set-up attempted
  bool present = false;  // set-up succeeded
  int sendfd = -1;
  uint32_t ip = 0, netmask = 0, broadcast = 0;  // host order
  uint16_t sendport = 0;
  uint8_t self[10] = {};  // this station's network and node
  Socket sockets[MAXSOCKETS];
  std::vector<uint32_t> listens;  // linear addresses of listening ECBs, in posting order
  Source sources[MAXSOURCES];
  int turn = 0;  // the source whose datagram goes first
  Relay relay;
  uint64_t lastpump = 0;
  uint32_t sent = 0;  // datagrams sent, for FUSEBRAT_NET_DROP
  uint32_t refused = 0;  // datagrams with a good header beyond their source's bound
  JOIN join = JOIN::none;
};
Driver d;

uint64_t hostMs() {
  return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

uint16_t get16be(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
uint16_t get16le(const uint8_t* p) { return uint16_t(p[1] << 8 | p[0]); }
void put16be(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}
void put32be(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}
uint32_t get32be(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint16_t swap16(uint32_t v) { return uint16_t((v & 0xFF) << 8 | (v >> 8 & 0xFF)); }

uint32_t network() { return get32be(d.self); }

void node(uint8_t* out, uint32_t ip, uint16_t port) {
  put32be(out, ip);
  put16be(out + 4, port);
}

std::string dotted(uint32_t ip) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", ip >> 24, ip >> 16 & 0xFF, ip >> 8 & 0xFF, ip & 0xFF);
  return text;
}

std::string lastcomplaint;  // for a program that shows it (networkProblem)

void complain(const std::string& why) {
  std::fprintf(stderr, "fusebrat: IPX over UDP: %s\n", why.c_str());
  lastcomplaint = why;
}

// The host address and netmask that reach the broadcast address: the loopback
// network for 127.255.255.255, else the interface whose broadcast address it
// is. Any other address (127.0.0.1 among them) is no broadcast at all: the
// stations of one machine would not all hear it.
bool findInterface(uint32_t broadcast, uint32_t& ip, uint32_t& netmask) {
  if (broadcast == 0x7FFFFFFF) {
    ip = 0x7F000001;
    netmask = 0xFF000000;
    return true;
  }
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool found = false;
  for (ifaddrs* i = list; i && !found; i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !i->ifa_netmask) continue;
    if (!(i->ifa_flags & IFF_BROADCAST) || !(i->ifa_flags & IFF_UP) || !i->ifa_broadaddr) continue;
    const uint32_t b = ntohl(reinterpret_cast<sockaddr_in*>(i->ifa_broadaddr)->sin_addr.s_addr);
    if (b != broadcast) continue;
    ip = ntohl(reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
    netmask = ntohl(reinterpret_cast<sockaddr_in*>(i->ifa_netmask)->sin_addr.s_addr);
    found = true;
  }
  freeifaddrs(list);
  return found;
}

sockaddr_in inet(uint32_t ip, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(ip);
  a.sin_port = htons(port);
  return a;
}

// The driver loads on first use: the station's sending socket and address.
Socket* findSocket(uint16_t number) {
  for (Socket& s : d.sockets)
    if (s.open && s.number == number) return &s;
  return nullptr;
}

// A block of `size` bytes at real-mode seg:off, or nullptr outside memory.
uint8_t* at(uint32_t linear, size_t size) {
  if (linear > LOWMEM_END || size > LOWMEM_END - linear) return nullptr;
  return lowmem() + linear;
}
uint32_t linear(uint16_t segment, uint16_t offset) { return uint32_t(segment) * 16 + offset; }

// The fragments of an ECB, checked to lie in memory.
struct Fragment {
  uint8_t* data;
  uint16_t size;
};
bool fragments(uint8_t* ecb, std::vector<Fragment>& out) {
  const uint16_t count = get16le(ecb + 34);
  if (count == 0) return false;
  if (!at(uint32_t(ecb - lowmem()), ECB_SIZE + FRAGMENT_SIZE * count)) return false;
  out.clear();
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t* f = ecb + ECB_SIZE + FRAGMENT_SIZE * i;
    const uint16_t size = get16le(f + 4);
    uint8_t* data = at(linear(get16le(f + 2), get16le(f)), size);
    if (!data) return false;
    out.push_back({data, size});
  }
  return true;
}

// ---- The relay ----------------------------------------------------------------

void relaySend(uint8_t kind, const uint8_t* body, size_t size, bool authenticated) {
  uint8_t out[env::MAXENVELOPE];
  const size_t n = env::seal(out, kind, ++d.relay.sequence, body, size, authenticated ? &d.relay.key : nullptr);
  if (n && ::send(d.relay.fd, out, n, MSG_DONTWAIT) == ssize_t(n)) d.relay.lastsent = hostMs();
}

void sendHello() {
  uint8_t body[env::HELLOSIZE] = {};
  std::memcpy(body, d.relay.room, env::ROOMSIZE);
  std::memcpy(body + env::ROOMSIZE, d.relay.keyid, env::KEYIDSIZE);
  std::memcpy(body + env::ROOMSIZE + env::KEYIDSIZE, d.relay.nonce, env::NONCESIZE);
  std::memcpy(body + env::ROOMSIZE + env::KEYIDSIZE + env::NONCESIZE, d.relay.cookie, env::COOKIESIZE);
  relaySend(env::ENV_HELLO, body, sizeof body, false);
  d.relay.lasthello = hostMs();
}

// An answer of the relay to this station's HELLO: true when it settled the
// join (welcomed, or refused with `why`).
bool relayAnswer(const env::Head& head, const uint8_t* body, std::string& why) {
  if (head.length < env::NONCESIZE) return false;
  const bool ours = std::memcmp(body, d.relay.nonce, env::NONCESIZE) == 0;
  if (head.kind == env::ENV_REFUSED && head.length == env::NONCESIZE + 1) {
    if (body[env::NONCESIZE] == env::ENVR_NOTMEMBER) {
      // The relay has forgotten this station (it was restarted): join again.
      if (d.relay.joined && hostMs() - d.relay.lasthello > 250) sendHello();
      return false;
    }
    if (!ours) return false;
    why = std::string("the relay at ") + d.relay.where + " refused this station: " +
          env::reasonText(body[env::NONCESIZE]);
    return true;
  }
  if (!ours) return false;
  if (head.kind == env::ENV_CHALLENGE && head.length == env::NONCESIZE + env::COOKIESIZE) {
    std::memcpy(d.relay.cookie, body + env::NONCESIZE, env::COOKIESIZE);
    sendHello();
    return false;
  }
  if (head.kind == env::ENV_WELCOME && head.length == env::NONCESIZE + env::ADDRESSSIZE + 2) {
    const uint8_t* address = body + env::NONCESIZE;
    if (d.relay.joined && std::memcmp(address, d.self, 10) != 0)
      complain("the relay gave this station another address on joining again; the game cannot go on with it");
    std::memcpy(d.self, address, 10);
    if (!d.relay.joined) {
      const int others = body[env::NONCESIZE + env::ADDRESSSIZE + 1];
      if (others > 0)
        complain(std::to_string(others) + " station" + (others == 1 ? "" : "s") + " in this room of the relay " +
                 (others == 1 ? "uses" : "use") + " another password (or none): " +
                 (others == 1 ? "it does" : "they do") + " not play with this one");
    }
    d.relay.joined = true;
    return true;
  }
  return false;
}

// The candidates of the join (Relay::candidates): the one in use, and what
// it holds kept for it.
void useCandidate(int k) {
  Relay& r = d.relay;
  r.fd = r.candidates[k].fd;
  std::memcpy(r.cookie, r.candidates[k].cookie, sizeof r.cookie);
  r.lasthello = r.candidates[k].lasthello;
}

void keepCandidate(int k) {
  Relay& r = d.relay;
  std::memcpy(r.candidates[k].cookie, r.cookie, sizeof r.cookie);
  r.candidates[k].lasthello = r.lasthello;
}

bool challenged(const Relay::Candidate& c) {
  return std::any_of(std::begin(c.cookie), std::end(c.cookie), [](uint8_t b) { return b != 0; });
}

// The join settled on candidate `chosen` (-1: none): the others let go, one
// that may have been let in saying goodbye first.
void keepOnly(int chosen) {
  Relay& r = d.relay;
  for (int k = 0; k < r.candidatecount; ++k) {
    if (k == chosen) continue;
    useCandidate(k);
    if (challenged(r.candidates[k])) relaySend(env::ENV_BYE, nullptr, 0, false);
    close(r.candidates[k].fd);
  }
  if (chosen >= 0)
    useCandidate(chosen);
  else
    r.fd = -1;
  r.candidatecount = 0;
}

// The addresses of a relay's name and the room's key made on a thread of
// their own; false when no thread can be had (the caller makes them itself).
bool startLookup(const std::string& host, bool numeric, const Settings& s) {
  auto lookup = std::make_shared<Relay::Lookup>();
  lookup->host = host;
  lookup->numeric = numeric;
  lookup->room = s.netroom;
  lookup->password = s.netpassword;
  try {
    std::thread([lookup] {
      addrinfo hints{};
      hints.ai_family = AF_UNSPEC;
      hints.ai_socktype = SOCK_DGRAM;
      if (lookup->numeric) hints.ai_flags = AI_NUMERICHOST;
      lookup->error = getaddrinfo(lookup->host.c_str(), nullptr, &hints, &lookup->found);
      if (lookup->error == 0 && !lookup->password.empty())
        lookup->keyed = env::deriveKey(lookup->password, lookup->room, lookup->key);
      lookup->done.store(true, std::memory_order_release);
    }).detach();
  } catch (const std::system_error&) {
    return false;
  }
  d.relay.lookup = std::move(lookup);
  return true;
}

bool joinAt(const addrinfo* found, uint16_t port, const std::string& room, const std::string& password,
            const env::Key* made = nullptr);

// The relay's socket and this run's nonce and key, and the join begun:
// false when it cannot begin (said on standard error). Without `wait`, a
// name is looked up on a thread meanwhile (stepJoin goes on from there).
bool beginRelay(const Settings& s, bool wait) {
  Relay& r = d.relay;
  r.on = true;
  r.where = s.netrelay;
  std::string host, why;
  uint16_t port = 0;
  if (!env::splitHostPort(s.netrelay, host, port, why)) {
    complain("FUSEBRAT_NET_RELAY " + why);
    return false;
  }
  if (!env::ready()) {
    complain("libsodium cannot start");
    return false;
  }
  // Every address the name has (IPv6 and IPv4, in the order the resolver
  // prefers), four at most: each that a socket connects to is a candidate.
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (!wait) {
    addrinfo numeric = hints;
    numeric.ai_flags = AI_NUMERICHOST;
    if (getaddrinfo(host.c_str(), nullptr, &numeric, &found) != 0) found = nullptr;
    // An address with no password has nothing slow to do.
    if ((!found || !s.netpassword.empty()) && startLookup(host, found != nullptr, s)) {
      if (found) freeaddrinfo(found);
      r.lookupport = port;
      r.joining = true;
      r.joinstart = hostMs();
      return true;
    }
  }
  if (!found) {
    if (const int e = getaddrinfo(host.c_str(), nullptr, &hints, &found); e != 0 || !found) {
      complain("the relay's host \"" + host + "\" (FUSEBRAT_NET_RELAY) is not known: " + gai_strerror(e));
      return false;
    }
  }
  const bool begun = joinAt(found, port, s.netroom, s.netpassword);
  freeaddrinfo(found);
  return begun;
}

// The join begun at the relay's addresses `found`: a socket to each (four
// at most), the room's key (made from the password, unless `made`), this
// run's nonce, the first HELLO.
bool joinAt(const addrinfo* found, uint16_t port, const std::string& room, const std::string& password,
            const env::Key* made) {
  Relay& r = d.relay;
  int failure = 0;
  r.candidatecount = r.active = 0;
  r.heard = false;
  for (const addrinfo* i = found; i && r.candidatecount < 4; i = i->ai_next) {
    sockaddr_storage to{};
    if (i->ai_family == AF_INET && i->ai_addrlen >= sizeof(sockaddr_in)) {
      std::memcpy(&to, i->ai_addr, sizeof(sockaddr_in));
      reinterpret_cast<sockaddr_in*>(&to)->sin_port = htons(port);
    } else if (i->ai_family == AF_INET6 && i->ai_addrlen >= sizeof(sockaddr_in6)) {
      std::memcpy(&to, i->ai_addr, sizeof(sockaddr_in6));
      reinterpret_cast<sockaddr_in6*>(&to)->sin6_port = htons(port);
    } else {
      continue;
    }
    const int fd = socket(i->ai_family, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int buffer = 1 << 20;
    if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&to), i->ai_addrlen) != 0) {
      failure = errno;
      if (fd >= 0) close(fd);
      continue;
    }
    r.candidates[r.candidatecount++] = Relay::Candidate{fd, {}, 0};
  }
  if (r.candidatecount == 0) {
    complain("cannot open a UDP socket to the relay at " + r.where + ": " + std::strerror(failure));
    return false;
  }
  std::memcpy(r.room, room.data(), std::min(room.size(), env::ROOMSIZE));
  if (made) {
    r.key = *made;
    if (r.key.set) std::memcpy(r.keyid, r.key.id, env::KEYIDSIZE);
  } else if (!password.empty()) {
    if (!env::deriveKey(password, room, r.key)) {
      complain("the room's key cannot be made from its password (out of memory?)");
      return false;
    }
    std::memcpy(r.keyid, r.key.id, env::KEYIDSIZE);
  }
  env::randomBytes(r.nonce, sizeof r.nonce);
  // Sequences go on from the clock, so that even a station that comes back
  // with the same address starts above what it sent before.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  r.sequence = uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);

  // Join: HELLO, CHALLENGE, HELLO with the cookie, WELCOME (stepJoin), on
  // the first address; the next ones follow while none answers.
  r.joining = true;
  r.joinstart = hostMs();
  useCandidate(0);
  sendHello();
  keepCandidate(0);
  r.active = 1;
  return true;
}

void settleJoin(JOIN how) {
  d.relay.joining = false;
  d.join = how;
  d.present = how == JOIN::welcomed;
}

// The join, a step: the relay's answers taken, HELLO asked again every
// quarter second; settled when welcomed or refused, or after five seconds
// without an answer. A name with several addresses tries the next one a
// second later while none has answered (its IPv6 address first, where the
// relay may listen on IPv4 only); the first to settle the join is kept. The
// relay run here takes its datagrams in pump (and in the wait of
// setUpRelay).
void stepJoin() {
  Relay& r = d.relay;
  if (r.lookup) {
    // The name's addresses first; the relay's answer has its own five
    // seconds from when it is asked.
    if (!r.lookup->done.load(std::memory_order_acquire)) {
      if (hostMs() - r.joinstart < JOIN_BOUND) return;
      complain("the relay's host \"" + r.lookup->host +
               "\" (FUSEBRAT_NET_RELAY) is not known: no answer about it in 5 seconds");
      r.lookup.reset();
      return settleJoin(JOIN::failed);
    }
    const std::shared_ptr<Relay::Lookup> lookup = std::move(r.lookup);
    if (lookup->error != 0 || !lookup->found) {
      complain("the relay's host \"" + lookup->host + "\" (FUSEBRAT_NET_RELAY) is not known: " +
               gai_strerror(lookup->error));
      return settleJoin(JOIN::failed);
    }
    if (!lookup->keyed) {
      complain("the room's key cannot be made from its password (out of memory?)");
      return settleJoin(JOIN::failed);
    }
    if (!joinAt(lookup->found, r.lookupport, lookup->room, "", &lookup->key)) return settleJoin(JOIN::failed);
  }
  if (!r.heard && r.active < r.candidatecount && hostMs() - r.joinstart >= uint64_t(r.active) * 1000) {
    useCandidate(r.active);
    sendHello();
    keepCandidate(r.active);
    ++r.active;
  }
  for (int k = 0; r.joining && k < r.active; ++k) {
    useCandidate(k);
    uint8_t in[env::MAXENVELOPE + 1];
    for (ssize_t n; r.joining && (n = recv(r.fd, in, sizeof in, MSG_DONTWAIT)) >= 0;) {
      env::Head head;
      const uint8_t* body = nullptr;
      std::string why;
      if (!env::open(in, size_t(n), head, body)) continue;
      const bool settled = relayAnswer(head, body, why);
      keepCandidate(k);
      r.heard = r.heard || challenged(r.candidates[k]);
      if (!settled) continue;
      if (!why.empty()) complain(why);
      keepOnly(why.empty() ? k : -1);
      settleJoin(why.empty() ? JOIN::welcomed : JOIN::refused);
      return;
    }
    if (hostMs() - r.lasthello >= 250 && hostMs() - r.joinstart < JOIN_BOUND) sendHello();
    keepCandidate(k);
  }
  if (hostMs() - r.joinstart >= JOIN_BOUND) {
    complain("no answer from a relay at " + r.where +
             " (FUSEBRAT_NET_RELAY): is fusebrat-relay running there, and its UDP port open to this machine?");
    keepOnly(-1);
    settleJoin(JOIN::unanswered);
  } else if (r.active > 0) {
    useCandidate(0);  // the one pump polls until the join is settled
  }
}

// A join begun is waited for (the multiplex query: the program waits for its answer).
void waitJoin() {
  while (d.relay.joining) {
    if (d.relay.lookup) {  // a name looked up on its thread
      poll(nullptr, 0, 5);
      stepJoin();
      continue;
    }
    pollfd p[4];
    const int n = std::max(1, d.relay.active);
    for (int k = 0; k < n; ++k) p[k] = pollfd{d.relay.candidates[k].fd, POLLIN, 0};
    poll(p, nfds_t(n), d.relay.hosting ? 5 : 50);
    if (d.relay.hosting) RELAY_receive(RELAY_now());
    stepJoin();
  }
}

bool setUpRelay(const Settings& s, bool wait) {
  if (!beginRelay(s, wait)) {
    settleJoin(JOIN::failed);
    return false;
  }
  if (wait) waitJoin();
  return d.present;
}

// The driver loads on first use: the station's sending socket and address;
// through a relay, the join is only begun unless `wait`.
bool load(bool wait) {
  d.tried = true;
  const Settings& s = machine::settings();
  if (!s.ipx) return false;
  if (s.nethost) {
    // The host's own relay, on every address; the host joins it over loopback.
    std::string why;
    relayquiet = true;
    if (!RELAY_open("", s.nethost, why)) {
      complain("cannot run a relay here (FUSEBRAT_NET_HOST): " + why);
      return false;
    }
    d.relay.hosting = true;
    Settings joined = s;
    if (joined.netrelay.empty()) joined.netrelay = "127.0.0.1:" + std::to_string(s.nethost);
    return setUpRelay(joined, wait);
  }
  if (!s.netrelay.empty()) return setUpRelay(s, wait);
  if (!s.netpassword.empty() || !s.netroom.empty()) {
    complain("a room and its password (FUSEBRAT_NET_ROOM, FUSEBRAT_NET_PASSWORD) are a relay's: name one in "
             "FUSEBRAT_NET_RELAY");
    return false;
  }
  d.broadcast = s.netbroadcast;
  if (!findInterface(d.broadcast, d.ip, d.netmask)) {
    complain("no network interface has the broadcast address " + dotted(d.broadcast) +
             " (FUSEBRAT_NET_BROADCAST)");
    return false;
  }
  d.sendfd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  int on = 1;
  sockaddr_in a = inet(d.ip, 0);
  socklen_t len = sizeof a;
  if (d.sendfd < 0 || setsockopt(d.sendfd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0 ||
      bind(d.sendfd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(d.sendfd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    complain(std::string("cannot open a UDP socket on ") + dotted(d.ip) + ": " + std::strerror(errno));
    if (d.sendfd >= 0) close(d.sendfd);
    d.sendfd = -1;
    return false;
  }
  d.sendport = ntohs(a.sin_port);
  put32be(d.self, d.ip & d.netmask);
  node(d.self + 4, d.ip, d.sendport);
  d.present = true;
  return true;
}

bool setUp() {
  if (!d.tried) return load(true);
  waitJoin();  // begun without waiting (setUpNetwork), now waited for
  return d.present;
}

uint16_t udpPort(uint16_t socketnr) {
  return uint16_t(socketnr + machine::settings().netport - 0x456A);
}

// ---- Receiving ----------------------------------------------------------------

// Fills the listening ECBs from what waits, taking the sources in turn.
void fill() {
  for (;;) {
    int source = -1;
    size_t listen = 0;
    for (int k = 0; k < MAXSOURCES && source < 0; ++k) {
      const int i = (d.turn + k) % MAXSOURCES;
      Source& s = d.sources[i];
      if (!s.used || s.count == 0) continue;
      const uint16_t socketnr = s.queue[s.first].socketnr;
      for (size_t l = 0; l < d.listens.size(); ++l)
        if (get16be(at(d.listens[l], ECB_SIZE) + 10) == socketnr) {
          source = i;
          listen = l;
          break;
        }
    }
    if (source < 0) return;
    Source& s = d.sources[source];
    const Waiting& w = s.queue[s.first];
    uint8_t* ecb = at(d.listens[listen], ECB_SIZE);
    d.listens.erase(d.listens.begin() + ptrdiff_t(listen));
    std::vector<Fragment> parts;
    size_t done = 0;
    if (fragments(ecb, parts)) {
      for (const Fragment& f : parts) {
        const size_t n = std::min<size_t>(f.size, IPX_PACKET - done);
        std::memcpy(f.data, w.data + done, n);
        done += n;
      }
    }
    std::memcpy(ecb + 28, s.address + 4, 6);  // immediate address: the sender
    ecb[9] = done == IPX_PACKET ? CC_DONE : CC_BADPACKET;
    ecb[8] = INUSE_FREE;
    s.first = (s.first + 1) % QUEUELENGTH;
    --s.count;
    d.turn = (source + 1) % MAXSOURCES;
  }
}

// The source of an address: known, or a free place, or the one heard from
// longest ago with nothing waiting; nullptr when all are busy.
Source* sourceOf(const uint8_t* address, uint64_t now) {
  Source* quiet = nullptr;
  for (Source& s : d.sources) {
    if (s.used && std::memcmp(s.address, address, 10) == 0) return &s;
    if (!s.used) {
      if (!quiet || quiet->used) quiet = &s;
    } else if (s.count == 0 && (!quiet || (quiet->used && s.lastseen < quiet->lastseen))) {
      quiet = &s;
    }
  }
  if (!quiet) return nullptr;
  *quiet = Source{};
  quiet->used = true;
  std::memcpy(quiet->address, address, 10);
  quiet->tokentime = now;
  return quiet;
}

// Within the source's budget: queued (false when its queue is full).
bool enqueue(Source& s, uint16_t socketnr, const uint8_t* data, uint64_t now) {
  s.lastseen = now;
  const uint64_t gained = (now - s.tokentime) * SOURCERATE / 1000;
  if (gained > 0) {
    s.tokens = uint32_t(std::min<uint64_t>(SOURCEBURST, s.tokens + gained));
    s.tokentime = now;
  }
  if (s.tokens == 0 || s.count == QUEUELENGTH) {
    ++d.refused;
    return false;
  }
  --s.tokens;
  Waiting& w = s.queue[(s.first + s.count) % QUEUELENGTH];
  w.socketnr = socketnr;
  std::memcpy(w.data, data, IPX_PACKET);
  ++s.count;
  fill();
  return true;
}

// The header of a packet from another station of this network to this
// station (a broadcast, or through a relay addressed to it) on `socketnr`.
bool goodHeader(const uint8_t* data, size_t size, uint16_t socketnr) {
  const bool broadcast = std::all_of(data + 10, data + 16, [](uint8_t b) { return b == 0xFF; });
  const bool tous = d.relay.on && std::memcmp(data + 10, d.self + 4, 6) == 0;
  return size == IPX_PACKET && get16be(data) == 0xFFFF && get16be(data + 2) == size && data[4] == 0 &&
         data[5] == 0 && (broadcast || tous) && (get32be(data + 6) == network() || (d.relay.on && get32be(data + 6) == 0)) &&
         get16be(data + 16) == socketnr && get32be(data + 18) == network() && get16be(data + 28) == socketnr &&
         std::memcmp(data + 18, d.self, 10) != 0;
}

// One envelope from the relay.
void relayReceive(const uint8_t* in, size_t size) {
  env::Head head;
  const uint8_t* body = nullptr;
  if (!env::open(in, size, head, body)) return;
  if (head.kind != env::ENV_DATA) {
    std::string why;
    if (relayAnswer(head, body, why) && !why.empty()) complain(why);
    return;
  }
  env::Data data;
  if (!env::parseData(body, head.length, data) || data.packetsize != IPX_PACKET) return;
  const uint8_t* packet = data.packet;
  const uint16_t socketnr = get16be(packet + 16);
  if (!findSocket(socketnr) || !goodHeader(packet, data.packetsize, socketnr)) return;
  // The code is checked first: what a stranger sends takes no place here.
  const bool keyed = d.relay.key.set;
  if (keyed ? !env::authentic(in, size, head, d.relay.key) : (head.flags & env::ENVF_MAC) != 0) return;
  const uint64_t now = hostMs();
  Source* s = sourceOf(packet + 18, now);
  if (!s) ++d.refused;
  if (!s || !s->window.fresh(head.sequence)) return;
  if (keyed) {
    // The sender's nonce is learnt from its newest envelopes only, so that a
    // replay from an earlier game cannot put an old one in its place.
    if (!s->window.any || head.sequence > s->window.newest) {
      std::memcpy(s->nonce, data.nonce, env::NONCESIZE);
      s->hasnonce = true;
    }
    if (!env::echoes(data, d.relay.nonce)) return;  // not (yet) known to be of this game
  }
  s->window.take(head.sequence);
  enqueue(*s, socketnr, packet, now);
}

// ---- The interrupts -------------------------------------------------------------

void openSocket(REGS& r) {
  uint16_t number = swap16(r.edx);
  auto result = [&](uint8_t al) { r.eax = (r.eax & 0xFFFFFF00u) | al; };
  if (number == 0) {  // a dynamic socket
    for (uint16_t n = 0x4000; n < 0x8000 && !number; ++n)
      if (!findSocket(n)) number = n;
  }
  if (findSocket(number)) return result(0xFF);
  Socket* slot = nullptr;
  for (Socket& s : d.sockets)
    if (!s.open && !slot) slot = &s;
  if (!slot || number == 0 || udpPort(number) == 0) return result(0xFE);
  int fd = -1;
  if (!d.relay.on) {
    fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    int on = 1;
    const int buffer = 1 << 20;
    sockaddr_in a = inet(INADDR_ANY, udpPort(number));
    if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer) != 0 ||
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      const int error = errno;
      complain("cannot listen on UDP port " + std::to_string(udpPort(number)) + ": " + std::strerror(error));
      if (fd >= 0) close(fd);
      return result(error == EADDRINUSE ? 0xFF : 0xFE);
    }
  }
  slot->number = number;
  slot->fd = fd;
  slot->open = true;
  r.edx = (r.edx & 0xFFFF0000u) | swap16(number);
  result(0x00);
}

void closeSocket(REGS& r) {
  Socket* s = findSocket(swap16(r.edx));
  if (!s) return;
  const uint16_t number = s->number;
  if (s->fd >= 0) close(s->fd);
  *s = Socket{};
  // Its listens end, cancelled.
  std::erase_if(d.listens, [number](uint32_t addr) {
    uint8_t* ecb = at(addr, ECB_SIZE);
    if (get16be(ecb + 10) != number) return false;
    ecb[9] = CC_CANCELLED;
    ecb[8] = INUSE_FREE;
    return true;
  });
  for (Source& src : d.sources) {
    int kept = 0;
    for (int i = 0; i < src.count; ++i) {
      const Waiting w = src.queue[(src.first + i) % QUEUELENGTH];
      if (w.socketnr != number) src.queue[(src.first + kept++) % QUEUELENGTH] = w;
    }
    src.count = kept;
  }
  // The last socket closed: the station leaves the relay's room.
  if (d.relay.on && d.relay.joined && !std::any_of(std::begin(d.sockets), std::end(d.sockets),
                                                   [](const Socket& o) { return o.open; })) {
    relaySend(env::ENV_BYE, nullptr, 0, false);
    d.relay.joined = false;
  }
}

void send(uint8_t* ecb) {
  std::vector<Fragment> parts;
  uint8_t packet[MAXPACKET];
  size_t size = 0;
  bool fits = fragments(ecb, parts);
  for (size_t i = 0; fits && i < parts.size(); ++i) {
    if (parts[i].size > MAXPACKET - size) fits = false;
    else {
      std::memcpy(packet + size, parts[i].data, parts[i].size);
      size += parts[i].size;
    }
  }
  ecb[8] = INUSE_FREE;
  if (!fits || size < 30) {
    ecb[9] = CC_BADPACKET;
    return;
  }
  const uint16_t socketnr = get16be(ecb + 10);
  if (!findSocket(socketnr)) {
    ecb[9] = CC_FAILED;
    return;
  }
  // What the driver fills in: the length and the source address.
  put16be(packet + 2, uint16_t(size));
  packet[4] = 0;
  std::memcpy(packet + 18, d.self, 10);
  put16be(packet + 28, socketnr);
  // Written back into the caller's header as a real driver does, through
  // the first fragment (which holds the header).
  std::memcpy(parts[0].data, packet, std::min<size_t>(parts[0].size, 30));
  const uint32_t destnet = get32be(packet + 6);
  const bool broadcast = std::all_of(packet + 10, packet + 16, [](uint8_t b) { return b == 0xFF; });
  // On a LAN only broadcasts travel; a relay carries addressed packets too.
  if ((!broadcast && !d.relay.on) || (destnet != network() && destnet != 0)) {
    ecb[9] = CC_UNDELIVERABLE;
    return;
  }
  // A test of a lossy network: every Nth datagram is lost on the way.
  const uint16_t drop = machine::settings().netdrop;
  if (drop && ++d.sent % drop == 0) {
    ecb[9] = CC_DONE;
    return;
  }
  if (d.relay.on) {
    // The envelope's body: our nonce, the nonces of the stations we take
    // data from (so that they know this is of their game), the packet.
    uint8_t body[env::MAXENVELOPE];
    size_t n = 0;
    std::memcpy(body, d.relay.nonce, env::NONCESIZE);
    n += env::NONCESIZE + 1;
    uint8_t echoes = 0;
    if (d.relay.key.set) {
      for (const Source& s : d.sources)
        if (s.used && s.hasnonce && echoes < env::MAXECHOES) {
          std::memcpy(body + n, s.nonce, env::NONCESIZE);
          n += env::NONCESIZE;
          ++echoes;
        }
    }
    body[env::NONCESIZE] = echoes;
    std::memcpy(body + n, packet, size);
    n += size;
    const uint64_t before = d.relay.lastsent;
    relaySend(env::ENV_DATA, body, n, d.relay.key.set);
    ecb[9] = d.relay.lastsent != before ? CC_DONE : CC_FAILED;
    return;
  }
  sockaddr_in to = inet(d.broadcast, udpPort(get16be(packet + 16)));
  const ssize_t sent = sendto(d.sendfd, packet, size, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  ecb[9] = sent == ssize_t(size) ? CC_DONE : CC_FAILED;
}

uint8_t listen(uint32_t addr) {
  uint8_t* ecb = at(addr, ECB_SIZE);
  if (!ecb) return 0xFF;
  std::erase(d.listens, addr);  // posted again
  if (!findSocket(get16be(ecb + 10))) {
    ecb[9] = CC_FAILED;
    ecb[8] = INUSE_FREE;
    return 0xFF;
  }
  ecb[8] = INUSE_LISTENING;
  ecb[9] = CC_DONE;
  d.listens.push_back(addr);
  fill();  // something may be waiting for it
  return 0x00;
}

}  // namespace

namespace ipx {

void reset() {
  if (d.relay.on && d.relay.joined && d.relay.fd >= 0) relaySend(envelope::ENV_BYE, nullptr, 0, false);
  for (Socket& s : d.sockets)
    if (s.fd >= 0) close(s.fd);
  if (d.sendfd >= 0) close(d.sendfd);
  if (d.relay.candidatecount > 0) {
    keepOnly(-1);  // a join still under way: every address it tries
  } else if (d.relay.fd >= 0) {
    close(d.relay.fd);
  }
  if (d.relay.hosting) RELAY_close();
  d = Driver{};
  lastcomplaint.clear();
}

bool active() {
  if (d.relay.joining) return true;
  for (const Socket& s : d.sockets)
    if (s.open) return true;
  return false;
}

void multiplex(REGS& r) {
  if (setUp()) r.eax = (r.eax & 0xFFFFFF00u) | 0xFF;
}

void interrupt7A(REGS& r) {
  if (!d.present) return;
  const uint16_t function = uint16_t(r.ebx);
  auto al = [&](uint8_t v) { r.eax = (r.eax & 0xFFFFFF00u) | v; };
  switch (function) {
    case 0x00: openSocket(r); break;
    case 0x01: closeSocket(r); break;
    case 0x03: {
      uint8_t* ecb = at(linear(r.es, uint16_t(r.esi)), ECB_SIZE);
      if (ecb) send(ecb);
      break;
    }
    case 0x04: al(listen(linear(r.es, uint16_t(r.esi)))); break;
    case 0x09:
      if (uint8_t* out = at(linear(r.es, uint16_t(r.esi)), 10)) std::memcpy(out, d.self, 10);
      break;
    case 0x0A: pump(); break;  // relinquish control: the driver does its work
    default: break;
  }
}

bool receive(uint16_t socketnr, const uint8_t* data, size_t size, uint32_t ip, uint16_t port) {
  if (!d.present || d.relay.on) return false;
  if (ip == d.ip && port == d.sendport) return false;  // our own broadcast, looped back
  if ((ip & d.netmask) != network()) return false;
  if (size != IPX_PACKET) return false;
  uint8_t source[10];
  put32be(source, network());
  node(source + 4, ip, port);
  if (!findSocket(socketnr) || !goodHeader(data, size, socketnr) || std::memcmp(data + 18, source, 10) != 0)
    return false;
  const uint64_t now = hostMs();
  Source* s = sourceOf(source, now);
  if (!s) ++d.refused;
  return s && enqueue(*s, socketnr, data, now);
}

void pump() {
  d.lastpump = machine::now();
  uint8_t buffer[2048];
  if (d.relay.hosting) {
    const uint64_t now = RELAY_now();
    RELAY_receive(now, 4096);
    if (now - d.relay.lastexpiry >= 1000) {
      RELAY_expire(now);
      d.relay.lastexpiry = now;
    }
  }
  if (d.relay.joining && d.relay.lookup) return stepJoin();  // no socket yet
  if (d.relay.on && d.relay.fd >= 0) {
    if (d.relay.joining) return stepJoin();
    for (int guard = 0; guard < 4096; ++guard) {
      const ssize_t n = recv(d.relay.fd, buffer, sizeof buffer, MSG_DONTWAIT | MSG_TRUNC);
      if (n < 0) break;
      relayReceive(buffer, std::min(size_t(n), sizeof buffer));
    }
    // A quiet station still tells the relay (and a NAT on the way) it is here.
    const uint64_t now = hostMs();
    if (d.relay.joined && now - d.relay.lastsent >= 1000) relaySend(envelope::ENV_KEEPALIVE, nullptr, 0, false);
    return;
  }
  for (const Socket& s : d.sockets) {
    if (s.fd < 0) continue;
    for (int guard = 0; guard < 4096; ++guard) {
      sockaddr_in from{};
      socklen_t len = sizeof from;
      const ssize_t n = recvfrom(s.fd, buffer, sizeof buffer, MSG_DONTWAIT | MSG_TRUNC,
                                 reinterpret_cast<sockaddr*>(&from), &len);
      if (n < 0) break;
      if (len < sizeof from || from.sin_family != AF_INET) continue;
      // MSG_TRUNC gives the datagram's real size; a longer one is refused anyway.
      receive(s.number, buffer, std::min(size_t(n), sizeof buffer), ntohl(from.sin_addr.s_addr),
              ntohs(from.sin_port));
    }
  }
}

void pumpSometimes() {
  if (active() && machine::now() - d.lastpump >= MS) pump();
}

void waitHost(int timeoutms) {
  pollfd fds[MAXSOCKETS + 2];
  nfds_t n = 0;
  for (const Socket& s : d.sockets)
    if (s.fd >= 0) fds[n++] = {s.fd, POLLIN, 0};
  if (d.relay.fd >= 0) fds[n++] = {d.relay.fd, POLLIN, 0};
  if (d.relay.hosting) fds[n++] = {RELAY_socket(), POLLIN, 0};
  poll(fds, n, std::max(timeoutms, 0));
}

uint32_t address() { return d.ip; }
uint16_t sendPort() { return d.sendport; }

}  // namespace ipx

const char* networkProblem() { return lastcomplaint.c_str(); }

uint32_t networkRefused() { return d.refused; }

NetworkSetUp setUpNetwork() {
  if (!d.tried) load(false);
  else if (d.relay.joining) stepJoin();
  if (d.relay.joining) return NetworkSetUp::pending;
  if (d.present) return NetworkSetUp::ready;
  return d.join == JOIN::unanswered ? NetworkSetUp::unanswered : NetworkSetUp::failed;
}

void resetNetwork() { ipx::reset(); }

}  // namespace pc
