/*
 * Relays datagrams between the members of a room, over one UDP socket and two fixed tables,
 * members and rooms. RELAY_open must come first: it makes the cookie key, clears the tables and
 * binds the socket. RELAY_run then waits for traffic, and RELAY_receive turns each sender into a
 * RELAYPEER and gives the datagram to RELAY_datagram, which picks hello, data or leave by its
 * kind. Replies and forwarded packets go out through sendTo, so relayoutput can stand in for the
 * socket. The state is plain globals without locks, so calls must come from one thread at a time.
 */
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

// A slot of the member table, free when used is 0. An IPv6 member's IPX address comes from its
// slot's index, so a member must not be moved while it is in use. lastheard and tokentime are in
// ms, on the clock that callers pass as now.
struct MEMBER {
  uint8_t used;
  RELAYPEER peer;
  int16_t room;
  uint64_t lastheard;
  uint64_t tokentime;
  uint32_t tokens;
};

// A room is told apart by name and key id together, so one name with two passwords makes two
// rooms. members counts the slots that point to this entry; when it falls to 0, leave clears the
// entry.
struct ROOM {
  uint8_t used;
  uint8_t name[ROOMSIZE];
  uint8_t keyid[KEYIDSIZE];
  int16_t members;
};

MEMBER members[RELAY_MAXMEMBERS];
ROOM rooms[RELAY_MAXMEMBERS];
int relayfd = -1;
int relayfamily = AF_INET;
bool relaydual = false;  // an IPv6 socket that takes IPv4 too
uint16_t relayport = 0;
std::string relaywhere;
uint8_t secret[crypto_auth_KEYBYTES];
uint32_t answers = 0;  // answers to strangers in the current second
uint64_t answersecond = 0;
volatile std::sig_atomic_t stopping = 0;

constexpr uint32_t MAXANSWERS = 2000;  // challenges and refusals a second, to anyone
constexpr uint64_t COOKIESLOT = 30000;  // ms a cookie is good for (and the slot before)

constexpr uint8_t MAPPED[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};

bool samePeer(const RELAYPEER& a, const RELAYPEER& b) {
  return a.port == b.port && a.scope == b.scope && std::memcmp(a.ip, b.ip, sizeof a.ip) == 0;
}

void sendTo(const uint8_t* data, size_t size, const RELAYPEER& to) {
  if (relayoutput) return relayoutput(data, size, to);
  RELAY_sendTo(data, size, to);
}

// The count restarts when now enters another second; calls after the 2000th within it get false.
// hello and data ask this before they answer a sender that has no good cookie or is no member.
bool mayAnswer(uint64_t now) {
  if (now / 1000 != answersecond) {
    answersecond = now / 1000;
    answers = 0;
  }
  return ++answers <= MAXANSWERS;
}

void answer(uint8_t kind, const uint8_t* body, size_t size, const RELAYPEER& to) {
  uint8_t out[MAXENVELOPE];
  const size_t n = seal(out, kind, 0, body, size, nullptr);
  if (n) sendTo(out, n, to);
}

// Binds address, port, nonce and time slot under the relay's own key, so that a cookie can be
// checked later without anything having been stored for the sender. The MAC is cut to its first
// COOKIESIZE bytes.
void cookie(uint8_t* out, const RELAYPEER& from, const uint8_t* nonce, uint64_t slot) {
  uint8_t text[16 + 2 + NONCESIZE + 8];
  std::memcpy(text, from.ip, 16);
  put16(text + 16, from.port);
  std::memcpy(text + 18, nonce, NONCESIZE);
  put64(text + 18 + NONCESIZE, slot);
  uint8_t mac[crypto_auth_BYTES];
  crypto_auth(mac, text, sizeof text, secret);
  std::memcpy(out, mac, COOKIESIZE);
}

// Tries the current slot and the one before, so a cookie lasts between 30 and 60 seconds: one made
// at 29999 ms is in slot 0 and still good at 59999 ms, in slot 1, but not at 60000 ms.
// sodium_memcmp takes the same time wherever the bytes differ.
bool goodCookie(const uint8_t* given, const RELAYPEER& from, const uint8_t* nonce, uint64_t now) {
  for (uint64_t slot : {now / COOKIESLOT, now / COOKIESLOT - 1}) {
    uint8_t expected[COOKIESIZE];
    cookie(expected, from, nonce, slot);
    if (sodium_memcmp(expected, given, COOKIESIZE) == 0) return true;
  }
  return false;
}

MEMBER* findMember(const RELAYPEER& from) {
  for (MEMBER& m : members)
    if (m.used && samePeer(m.peer, from)) return &m;
  return nullptr;
}

// Room 0 gets FB000001, room 255 gets FB000100.
uint32_t networkOf(int16_t room) { return 0xFB000000u | uint32_t(room + 1); }

// The IPX address the relay gives a member: its room's network, then its
// IPv4 address and port; an IPv6 member's 16 bytes do not fit, so it gets
// 0.0 and its place in the member table instead (no IPv4 station's address
// begins with 0), then its port: unique while it is a member.
void addressOf(const MEMBER& m, uint8_t* out) {
  const uint32_t net = networkOf(m.room);
  for (int i = 0; i < 4; ++i) out[i] = uint8_t(net >> (24 - 8 * i));
  uint32_t ip = 0;
  if (!RELAY_isIpv4(m.peer, ip)) ip = uint32_t(&m - members);
  for (int i = 0; i < 4; ++i) out[4 + i] = uint8_t(ip >> (24 - 8 * i));
  put16(out + 8, m.peer.port);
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
  std::printf("fusebrat-relay: %s %s room %s%s (%d station%s)\n", RELAY_shown(m.peer).c_str(), what,
              shown(r).c_str(), keyed ? ", with a password" : "", r.members, r.members == 1 ? "" : "s");
  std::fflush(stdout);
}

// The count drops before the log line, which therefore shows how many remain; the room is cleared
// after it, since log still reads its name. The slot is blank afterwards, so callers must not go
// on using m as a member.
void leave(MEMBER& m, const char* why) {
  ROOM& r = rooms[m.room];
  --r.members;
  log(m, why);
  if (r.members <= 0) r = ROOM{};
  m = MEMBER{};
}

// Nothing is stored until the cookie has come back good. A member that repeats its HELLO with a
// good cookie keeps its slot and gets another WELCOME.
void hello(const uint8_t* body, size_t size, const RELAYPEER& from, uint64_t now) {
  if (size < HELLOSIZE) return;  // too short to be answered: no answer is larger than its question
  const uint8_t* room = body;
  const uint8_t* keyid = body + ROOMSIZE;
  const uint8_t* nonce = keyid + KEYIDSIZE;
  const uint8_t* given = nonce + NONCESIZE;
  // A name is text, zero padded.
  size_t length = 0;
  while (length < ROOMSIZE && room[length]) ++length;
  // Names are compared over all ROOMSIZE bytes, so stray bytes behind the end would make a second
  // room that looks the same.
  for (size_t i = length; i < ROOMSIZE; ++i)
    if (room[i]) return;
  for (size_t i = 0; i < length; ++i)
    if (room[i] < 0x20 || room[i] == 0x7F) return;

  if (!goodCookie(given, from, nonce, now)) {
    if (!mayAnswer(now)) return;
    uint8_t out[NONCESIZE + COOKIESIZE];
    std::memcpy(out, nonce, NONCESIZE);
    cookie(out + NONCESIZE, from, nonce, now / COOKIESLOT);
    return answer(ENV_CHALLENGE, out, sizeof out, from);
  }
  auto refuse = [&](uint8_t reason) {
    uint8_t out[NONCESIZE + 1];
    std::memcpy(out, nonce, NONCESIZE);
    out[NONCESIZE] = reason;
    answer(ENV_REFUSED, out, sizeof out, from);
  };
  MEMBER* m = findMember(from);
  if (m && (std::memcmp(rooms[m->room].name, room, ROOMSIZE) != 0 ||
            std::memcmp(rooms[m->room].keyid, keyid, KEYIDSIZE) != 0))
    leave(*m, "left for another");  // the same address, another room
  // leave blanked the slot, so the pointer from before may no longer stand for a member.
  m = findMember(from);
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
    // This refusal and the one below come before a table entry is taken, so they leave nothing to
    // undo.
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
    *m = MEMBER{1, from, r, now, now, RELAY_BURST};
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
  answer(ENV_WELCOME, out, sizeof out, from);
}

// A token bucket: one token a datagram, refilled at RELAY_RATE up to RELAY_BURST. At 500 a second,
// 2 ms bring one token, and an empty bucket is full at 250 after 500 ms. A gap of 1 ms gives 500 /
// 1000 = 0; tokentime then stays as it is, so that such gaps add up.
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

void data(const uint8_t* envelope, size_t size, const uint8_t* body, size_t bodysize, const RELAYPEER& from,
          uint64_t now) {
  MEMBER* m = findMember(from);
  if (!m) {
    if (!mayAnswer(now)) return;
    uint8_t out[NONCESIZE + 1] = {};
    out[NONCESIZE] = ENVR_NOTMEMBER;
    return answer(ENV_REFUSED, out, sizeof out, from);
  }
  // Counts as a sign of life even when the packet is then dropped as malformed or over budget.
  m->lastheard = now;
  Data d;
  // Parsing comes first, so a malformed packet costs no token.
  if (!parseData(body, bodysize, d) || !spend(*m, now)) return;
  uint8_t self[ADDRESSSIZE];
  addressOf(*m, self);
  if (std::memcmp(d.packet + 18, self, ADDRESSSIZE) != 0) return;  // not in its own name
  const uint8_t* destnet = d.packet + 6;
  const uint8_t* destnode = d.packet + 10;
  // Destination network 0 means the sender's own network in IPX; any other than the room's is
  // dropped, since nothing is routed between rooms.
  if (std::memcmp(destnet, self, 4) != 0 && std::any_of(destnet, destnet + 4, [](uint8_t b) { return b != 0; }))
    return;
  const bool broadcast = std::all_of(destnode, destnode + 6, [](uint8_t b) { return b == 0xFF; });
  for (const MEMBER& o : members) {
    if (!o.used || &o == m || o.room != m->room) continue;
    uint8_t address[ADDRESSSIZE];
    addressOf(o, address);
    // The network was checked above, so the six node bytes decide. The envelope goes on as it
    // came, not sealed anew; a node that no other member of the room has reaches nobody.
    if (broadcast || std::memcmp(address + 4, destnode, 6) == 0) sendTo(envelope, size, o.peer);
  }
}

void onSignal(int) { stopping = 1; }

}  // namespace

uint64_t RELAY_now() {
  return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

// Expects no open socket (relayfd is -1), as at the start and after RELAY_close. On failure the
// socket is closed again and why holds the reason.
bool RELAY_open(const std::string& bind, uint16_t port, std::string& why) {
  if (!ready()) {
    why = "libsodium cannot start";
    return false;
  }
  // A new key each time: cookies from an earlier run no longer pass.
  crypto_auth_keygen(secret);
  for (MEMBER& m : members) m = MEMBER{};
  for (ROOM& r : rooms) r = ROOM{};
  sockaddr_storage a{};
  auto* a4 = reinterpret_cast<sockaddr_in*>(&a);
  auto* a6 = reinterpret_cast<sockaddr_in6*>(&a);
  std::string six = bind;
  if (six.size() >= 2 && six.front() == '[' && six.back() == ']') six = six.substr(1, six.size() - 2);
  relaydual = false;
  if (bind.empty()) {
    // Both families on one socket where the machine has IPv6.
    relayfd = socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int off = 0;
    // The option must be set before bind. When it is off, IPv4 senders arrive as mapped ::ffff:
    // addresses, the form RELAYPEER keeps.
    if (relayfd >= 0 && setsockopt(relayfd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off) == 0) {
      relayfamily = AF_INET6;
      relaydual = true;
      a6->sin6_addr = in6addr_any;
    } else {
      if (relayfd >= 0) close(relayfd);
      relayfd = -1;
      relayfamily = AF_INET;
      a4->sin_addr.s_addr = htonl(INADDR_ANY);
    }
  } else if (inet_pton(AF_INET, bind.c_str(), &a4->sin_addr) == 1) {
    relayfamily = AF_INET;
  } else if (inet_pton(AF_INET6, six.c_str(), &a6->sin6_addr) == 1) {
    relayfamily = AF_INET6;
  } else {
    why = "\"" + bind + "\" is no IPv4 or IPv6 address";
    return false;
  }
  if (relayfd < 0) relayfd = socket(relayfamily, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (relayfd >= 0 && relayfamily == AF_INET6 && !relaydual) {
    const int on = 1;
    setsockopt(relayfd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
  }
  a.ss_family = sa_family_t(relayfamily);
  if (relayfamily == AF_INET) a4->sin_port = htons(port);
  else a6->sin6_port = htons(port);
  const int size = 1 << 20;
  if (relayfd >= 0) setsockopt(relayfd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  const socklen_t given = relayfamily == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
  socklen_t len = sizeof a;
  // getsockname puts the address really bound into a, which is how port 0 becomes the port the
  // system chose.
  if (relayfd < 0 || ::bind(relayfd, reinterpret_cast<sockaddr*>(&a), given) != 0 ||
      getsockname(relayfd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    // errno is tested before close, which may change it. The second call names an IPv4 address,
    // leaves relaydual false and so cannot come back here.
    if (relaydual && (errno == EADDRNOTAVAIL || errno == EAFNOSUPPORT)) {
      // IPv6 there but switched off: IPv4 alone.
      close(relayfd);
      relayfd = -1;
      return RELAY_open("0.0.0.0", port, why);
    }
    why = std::string("cannot listen on UDP port ") + std::to_string(port) +
          (bind.empty() ? "" : " of " + bind) + ": " + std::strerror(errno);
    if (relayfd >= 0) close(relayfd);
    relayfd = -1;
    return false;
  }
  relayport = ntohs(relayfamily == AF_INET ? a4->sin_port : a6->sin6_port);
  char text[INET6_ADDRSTRLEN] = "";
  if (relayfamily == AF_INET) inet_ntop(AF_INET, &a4->sin_addr, text, sizeof text);
  else inet_ntop(AF_INET6, &a6->sin6_addr, text, sizeof text);
  relaywhere = relayfamily == AF_INET ? std::string(text) + ":" + std::to_string(relayport)
                                      : "[" + std::string(text) + "]:" + std::to_string(relayport);
  if (relaydual) relaywhere += " (every IPv6 and IPv4 address)";
  return true;
}

std::string RELAY_where() { return relaywhere; }

RELAYPEER RELAY_ipv4(uint32_t ip, uint16_t port) {
  RELAYPEER p{};
  std::memcpy(p.ip, MAPPED, sizeof MAPPED);
  for (int i = 0; i < 4; ++i) p.ip[12 + i] = uint8_t(ip >> (24 - 8 * i));
  p.port = port;
  return p;
}

bool RELAY_isIpv4(const RELAYPEER& peer, uint32_t& ip) {
  if (std::memcmp(peer.ip, MAPPED, sizeof MAPPED) != 0) return false;
  ip = uint32_t(peer.ip[12]) << 24 | uint32_t(peer.ip[13]) << 16 | uint32_t(peer.ip[14]) << 8 | peer.ip[15];
  return true;
}

std::string RELAY_shown(const RELAYPEER& peer) {
  char text[INET6_ADDRSTRLEN] = "";
  uint32_t ip = 0;
  if (RELAY_isIpv4(peer, ip)) {
    const in_addr a{htonl(ip)};
    inet_ntop(AF_INET, &a, text, sizeof text);
    return std::string(text) + ":" + std::to_string(peer.port);
  }
  inet_ntop(AF_INET6, peer.ip, text, sizeof text);
  return "[" + std::string(text) + "]:" + std::to_string(peer.port);
}

void RELAY_sendTo(const uint8_t* data, size_t size, const RELAYPEER& to) {
  sockaddr_storage a{};
  socklen_t len = 0;
  uint32_t ip = 0;
  if (relayfamily == AF_INET) {
    if (!RELAY_isIpv4(to, ip)) return;  // an IPv4 socket cannot reach it
    auto* a4 = reinterpret_cast<sockaddr_in*>(&a);
    a4->sin_family = AF_INET;
    a4->sin_addr.s_addr = htonl(ip);
    a4->sin_port = htons(to.port);
    len = sizeof *a4;
  } else {
    auto* a6 = reinterpret_cast<sockaddr_in6*>(&a);
    a6->sin6_family = AF_INET6;
    std::memcpy(&a6->sin6_addr, to.ip, 16);
    a6->sin6_port = htons(to.port);
    a6->sin6_scope_id = to.scope;
    len = sizeof *a6;
  }
  // The result is ignored: a datagram that cannot be sent at once is lost, as UDP may lose it
  // anyway.
  sendto(relayfd, data, size, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&a), len);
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

// Works without reading the socket, so a datagram can also be handed in directly. KEEPALIVE and
// BYE from a peer that is no member are dropped without an answer.
void RELAY_datagram(const uint8_t* d, size_t size, const RELAYPEER& from, uint64_t now) {
  Head head;
  const uint8_t* body = nullptr;
  if (!open(d, size, head, body)) return;
  switch (head.kind) {
    case ENV_HELLO: hello(body, head.length, from, now); break;
    case ENV_DATA: data(d, size, body, head.length, from, now); break;
    case ENV_KEEPALIVE:
      if (MEMBER* m = findMember(from)) m->lastheard = now;
      break;
    case ENV_BYE:
      if (MEMBER* m = findMember(from)) leave(*m, "left");
      break;
    default: break;  // the relay's own kinds are no questions
  }
}

void RELAY_receive(uint64_t now, int most) {
  for (int i = 0; i < most; ++i) {
    // One byte more than the largest envelope, so that a longer datagram shows as too long instead
    // of being cut to a legal size.
    uint8_t buffer[MAXENVELOPE + 1];
    sockaddr_storage from{};
    socklen_t len = sizeof from;
    const ssize_t n =
        recvfrom(relayfd, buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) return;
    RELAYPEER peer{};
    if (from.ss_family == AF_INET && len >= sizeof(sockaddr_in)) {
      const auto* a4 = reinterpret_cast<const sockaddr_in*>(&from);
      peer = RELAY_ipv4(ntohl(a4->sin_addr.s_addr), ntohs(a4->sin_port));
    } else if (from.ss_family == AF_INET6 && len >= sizeof(sockaddr_in6)) {
      const auto* a6 = reinterpret_cast<const sockaddr_in6*>(&from);
      std::memcpy(peer.ip, &a6->sin6_addr, 16);
      peer.port = ntohs(a6->sin6_port);
      peer.scope = a6->sin6_scope_id;
    } else {
      continue;
    }
    RELAY_datagram(buffer, size_t(n), peer, now);
  }
}

// Exactly 15000 ms of silence is still allowed, 15001 is not. now must not be earlier than a
// member's lastheard, or the unsigned difference wraps to a huge one. leave clears the slot in
// place, so the loop can go on.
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
    // The timeout lets expiry and the stop flag be looked at without traffic. The result is not
    // needed: after a timeout or a signal RELAY_receive finds the queue empty and returns.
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
