#include "relay/relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sodium.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "pc/envelope.h"

using namespace pc::envelope;

RELAYOUTPUT relayoutput = nullptr;
bool relayquiet = false;

namespace {

struct MEMBER {
  uint8_t used;
  uint32_t ip;
  uint16_t port;
  int16_t room;
  uint64_t lastheard;
  uint64_t tokentime;
  uint32_t tokens;
};

struct ROOM {
  uint8_t used;
  uint8_t name[ROOMSIZE];
  uint8_t keyid[KEYIDSIZE];
  int16_t members;
};

MEMBER members[RELAY_MAXMEMBERS];
ROOM rooms[RELAY_MAXMEMBERS];
int relayfd = -1;
uint16_t relayport = 0;
uint8_t secret[crypto_auth_KEYBYTES];
uint32_t answers = 0;  // answers to strangers in the current second
uint64_t answersecond = 0;
volatile std::sig_atomic_t stopping = 0;

constexpr uint32_t MAXANSWERS = 2000;  // challenges and refusals a second, to anyone
constexpr uint64_t COOKIESLOT = 30000;  // ms a cookie is good for (and the slot before)

void sendTo(const uint8_t* data, size_t size, uint32_t ip, uint16_t port) {
  if (relayoutput) return relayoutput(data, size, ip, port);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(ip);
  a.sin_port = htons(port);
  sendto(relayfd, data, size, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&a), sizeof a);
}

bool mayAnswer(uint64_t now) {
  if (now / 1000 != answersecond) {
    answersecond = now / 1000;
    answers = 0;
  }
  return ++answers <= MAXANSWERS;
}

void answer(uint8_t kind, const uint8_t* body, size_t size, uint32_t ip, uint16_t port) {
  uint8_t out[MAXENVELOPE];
  const size_t n = seal(out, kind, 0, body, size, nullptr);
  if (n) sendTo(out, n, ip, port);
}

void cookie(uint8_t* out, uint32_t ip, uint16_t port, const uint8_t* nonce, uint64_t slot) {
  uint8_t text[4 + 2 + NONCESIZE + 8];
  text[0] = uint8_t(ip >> 24);
  text[1] = uint8_t(ip >> 16);
  text[2] = uint8_t(ip >> 8);
  text[3] = uint8_t(ip);
  put16(text + 4, port);
  std::memcpy(text + 6, nonce, NONCESIZE);
  put64(text + 6 + NONCESIZE, slot);
  uint8_t mac[crypto_auth_BYTES];
  crypto_auth(mac, text, sizeof text, secret);
  std::memcpy(out, mac, COOKIESIZE);
}

bool goodCookie(const uint8_t* given, uint32_t ip, uint16_t port, const uint8_t* nonce, uint64_t now) {
  for (uint64_t slot : {now / COOKIESLOT, now / COOKIESLOT - 1}) {
    uint8_t expected[COOKIESIZE];
    cookie(expected, ip, port, nonce, slot);
    if (sodium_memcmp(expected, given, COOKIESIZE) == 0) return true;
  }
  return false;
}

MEMBER* findMember(uint32_t ip, uint16_t port) {
  for (MEMBER& m : members)
    if (m.used && m.ip == ip && m.port == port) return &m;
  return nullptr;
}

uint32_t networkOf(int16_t room) { return 0xFB000000u | uint32_t(room + 1); }

void addressOf(const MEMBER& m, uint8_t* out) {
  const uint32_t net = networkOf(m.room);
  for (int i = 0; i < 4; ++i) out[i] = uint8_t(net >> (24 - 8 * i));
  for (int i = 0; i < 4; ++i) out[4 + i] = uint8_t(m.ip >> (24 - 8 * i));
  put16(out + 8, m.port);
}

// The room's name as it can be shown: printable ASCII, the rest as \xNN.
std::string shown(const ROOM& r) {
  std::string s;
  for (uint8_t c : r.name) {
    if (!c) break;
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') s += char(c);
    else {
      char e[5];
      std::snprintf(e, sizeof e, "\\x%.2X", c);
      s += e;
    }
  }
  return s.empty() ? "(the default room)" : "\"" + s + "\"";
}

void log(const MEMBER& m, const char* what) {
  if (relayquiet) return;
  const ROOM& r = rooms[m.room];
  const bool keyed = std::any_of(r.keyid, r.keyid + KEYIDSIZE, [](uint8_t b) { return b != 0; });
  std::printf("fusebrat-relay: %u.%u.%u.%u:%u %s room %s%s (%d station%s)\n", m.ip >> 24, m.ip >> 16 & 0xFF,
              m.ip >> 8 & 0xFF, m.ip & 0xFF, m.port, what, shown(r).c_str(), keyed ? ", with a password" : "",
              r.members, r.members == 1 ? "" : "s");
  std::fflush(stdout);
}

void leave(MEMBER& m, const char* why) {
  ROOM& r = rooms[m.room];
  --r.members;
  log(m, why);
  if (r.members <= 0) r = ROOM{};
  m = MEMBER{};
}

void hello(const uint8_t* body, size_t size, uint32_t ip, uint16_t port, uint64_t now) {
  if (size < HELLOSIZE) return;  // too short to be answered: no answer is larger than its question
  const uint8_t* room = body;
  const uint8_t* keyid = body + ROOMSIZE;
  const uint8_t* nonce = keyid + KEYIDSIZE;
  const uint8_t* given = nonce + NONCESIZE;
  // A name is text, zero padded.
  size_t length = 0;
  while (length < ROOMSIZE && room[length]) ++length;
  for (size_t i = length; i < ROOMSIZE; ++i)
    if (room[i]) return;
  for (size_t i = 0; i < length; ++i)
    if (room[i] < 0x20 || room[i] == 0x7F) return;

  if (!goodCookie(given, ip, port, nonce, now)) {
    if (!mayAnswer(now)) return;
    uint8_t out[NONCESIZE + COOKIESIZE];
    std::memcpy(out, nonce, NONCESIZE);
    cookie(out + NONCESIZE, ip, port, nonce, now / COOKIESLOT);
    return answer(ENV_CHALLENGE, out, sizeof out, ip, port);
  }
  auto refuse = [&](uint8_t reason) {
    uint8_t out[NONCESIZE + 1];
    std::memcpy(out, nonce, NONCESIZE);
    out[NONCESIZE] = reason;
    answer(ENV_REFUSED, out, sizeof out, ip, port);
  };
  MEMBER* m = findMember(ip, port);
  if (m && (std::memcmp(rooms[m->room].name, room, ROOMSIZE) != 0 ||
            std::memcmp(rooms[m->room].keyid, keyid, KEYIDSIZE) != 0))
    leave(*m, "left for another");  // the same address, another room
  m = findMember(ip, port);
  if (!m) {
    int16_t r = -1, freeroom = -1;
    for (int16_t i = 0; i < RELAY_MAXMEMBERS; ++i) {
      if (!rooms[i].used) {
        if (freeroom < 0) freeroom = i;
      } else if (std::memcmp(rooms[i].name, room, ROOMSIZE) == 0 &&
                 std::memcmp(rooms[i].keyid, keyid, KEYIDSIZE) == 0) {
        r = i;
      }
    }
    if (r >= 0 && rooms[r].members >= RELAY_MAXROOMMEMBERS) return refuse(ENVR_ROOMFULL);
    for (MEMBER& slot : members)
      if (!slot.used) {
        m = &slot;
        break;
      }
    if (!m || (r < 0 && freeroom < 0)) return refuse(ENVR_RELAYFULL);
    if (r < 0) {
      r = freeroom;
      rooms[r] = ROOM{};
      rooms[r].used = 1;
      std::memcpy(rooms[r].name, room, ROOMSIZE);
      std::memcpy(rooms[r].keyid, keyid, KEYIDSIZE);
    }
    *m = MEMBER{1, ip, port, r, now, now, RELAY_BURST};
    ++rooms[r].members;
    log(*m, "joined");
  }
  m->lastheard = now;
  // How many in the room have another key: a station can tell its player
  // that the others use another password.
  int others = 0;
  for (const ROOM& o : rooms)
    if (o.used && &o != &rooms[m->room] && std::memcmp(o.name, room, ROOMSIZE) == 0) others += o.members;
  uint8_t out[NONCESIZE + ADDRESSSIZE + 2];
  std::memcpy(out, nonce, NONCESIZE);
  addressOf(*m, out + NONCESIZE);
  out[NONCESIZE + ADDRESSSIZE] = uint8_t(rooms[m->room].members);
  out[NONCESIZE + ADDRESSSIZE + 1] = uint8_t(std::min(others, 255));
  answer(ENV_WELCOME, out, sizeof out, ip, port);
}

bool spend(MEMBER& m, uint64_t now) {
  const uint64_t gained = (now - m.tokentime) * RELAY_RATE / 1000;
  if (gained > 0) {
    m.tokens = uint32_t(std::min<uint64_t>(RELAY_BURST, m.tokens + gained));
    m.tokentime = now;
  }
  if (m.tokens == 0) return false;
  --m.tokens;
  return true;
}

void data(const uint8_t* envelope, size_t size, const uint8_t* body, size_t bodysize, uint32_t ip,
          uint16_t port, uint64_t now) {
  MEMBER* m = findMember(ip, port);
  if (!m) {
    if (!mayAnswer(now)) return;
    uint8_t out[NONCESIZE + 1] = {};
    out[NONCESIZE] = ENVR_NOTMEMBER;
    return answer(ENV_REFUSED, out, sizeof out, ip, port);
  }
  m->lastheard = now;
  Data d;
  if (!parseData(body, bodysize, d) || !spend(*m, now)) return;
  uint8_t self[ADDRESSSIZE];
  addressOf(*m, self);
  if (std::memcmp(d.packet + 18, self, ADDRESSSIZE) != 0) return;  // not in its own name
  const uint8_t* destnet = d.packet + 6;
  const uint8_t* destnode = d.packet + 10;
  if (std::memcmp(destnet, self, 4) != 0 && std::any_of(destnet, destnet + 4, [](uint8_t b) { return b != 0; }))
    return;
  const bool broadcast = std::all_of(destnode, destnode + 6, [](uint8_t b) { return b == 0xFF; });
  for (const MEMBER& o : members) {
    if (!o.used || &o == m || o.room != m->room) continue;
    uint8_t address[ADDRESSSIZE];
    addressOf(o, address);
    if (broadcast || std::memcmp(address + 4, destnode, 6) == 0) sendTo(envelope, size, o.ip, o.port);
  }
}

void onSignal(int) { stopping = 1; }

}  // namespace

uint64_t RELAY_now() {
  return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

bool RELAY_open(const std::string& bind, uint16_t port, std::string& why) {
  if (!ready()) {
    why = "libsodium cannot start";
    return false;
  }
  crypto_auth_keygen(secret);
  for (MEMBER& m : members) m = MEMBER{};
  for (ROOM& r : rooms) r = ROOM{};
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  if (bind.empty()) a.sin_addr.s_addr = htonl(INADDR_ANY);
  else if (inet_pton(AF_INET, bind.c_str(), &a.sin_addr) != 1) {
    why = "\"" + bind + "\" is no IPv4 address";
    return false;
  }
  relayfd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  const int size = 1 << 20;
  if (relayfd >= 0) setsockopt(relayfd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  socklen_t len = sizeof a;
  if (relayfd < 0 || ::bind(relayfd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(relayfd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    why = std::string("cannot listen on UDP port ") + std::to_string(port) + ": " + std::strerror(errno);
    if (relayfd >= 0) close(relayfd);
    relayfd = -1;
    return false;
  }
  relayport = ntohs(a.sin_port);
  return true;
}

void RELAY_close() {
  if (relayfd >= 0) close(relayfd);
  relayfd = -1;
  relayport = 0;
  for (MEMBER& m : members) m = MEMBER{};
  for (ROOM& r : rooms) r = ROOM{};
  sodium_memzero(secret, sizeof secret);
  answers = 0;
  answersecond = 0;
}

int RELAY_socket() { return relayfd; }
uint16_t RELAY_port() { return relayport; }

void RELAY_datagram(const uint8_t* d, size_t size, uint32_t ip, uint16_t port, uint64_t now) {
  Head head;
  const uint8_t* body = nullptr;
  if (!open(d, size, head, body)) return;
  switch (head.kind) {
    case ENV_HELLO: hello(body, head.length, ip, port, now); break;
    case ENV_DATA: data(d, size, body, head.length, ip, port, now); break;
    case ENV_KEEPALIVE:
      if (MEMBER* m = findMember(ip, port)) m->lastheard = now;
      break;
    case ENV_BYE:
      if (MEMBER* m = findMember(ip, port)) leave(*m, "left");
      break;
    default: break;  // the relay's own kinds are no questions
  }
}

void RELAY_receive(uint64_t now, int most) {
  for (int i = 0; i < most; ++i) {
    uint8_t buffer[MAXENVELOPE + 1];
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const ssize_t n =
        recvfrom(relayfd, buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) return;
    if (len < sizeof from || from.sin_family != AF_INET) continue;
    RELAY_datagram(buffer, size_t(n), ntohl(from.sin_addr.s_addr), ntohs(from.sin_port), now);
  }
}

void RELAY_expire(uint64_t now) {
  for (MEMBER& m : members)
    if (m.used && now - m.lastheard > RELAY_EXPIRY) leave(m, "fell silent in");
}

int RELAY_members() {
  int n = 0;
  for (const MEMBER& m : members) n += m.used;
  return n;
}

int RELAY_run() {
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  uint64_t lastexpiry = RELAY_now();
  while (!stopping) {
    pollfd p{relayfd, POLLIN, 0};
    poll(&p, 1, 1000);
    const uint64_t now = RELAY_now();
    RELAY_receive(now);
    if (now - lastexpiry >= 1000) {
      RELAY_expire(now);
      lastexpiry = now;
    }
  }
  return 0;
}
