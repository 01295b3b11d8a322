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
// dropped before any ECB sees it. Datagrams are taken into the listening ECBs
// in the order they were posted, at delivery points.
#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pc/machine.h"

namespace pc {
namespace {

constexpr size_t LOWMEM_END = 0x110000;
constexpr int MAXSOCKETS = 20;  // the usual IPX socket table
constexpr size_t ECB_SIZE = 36;  // up to the first fragment descriptor
constexpr size_t FRAGMENT_SIZE = 6;
constexpr size_t MAXPACKET = 576;

// Completion codes.
constexpr uint8_t CC_DONE = 0x00;
constexpr uint8_t CC_CANCELLED = 0xFC;
constexpr uint8_t CC_BADPACKET = 0xFD;
constexpr uint8_t CC_UNDELIVERABLE = 0xFE;
constexpr uint8_t CC_FAILED = 0xFF;

// In-use bytes.
constexpr uint8_t INUSE_FREE = 0x00;
constexpr uint8_t INUSE_LISTENING = 0xFE;

struct Socket {
  uint16_t number = 0;  // host order
  int fd = -1;
};

struct Driver {
  bool tried = false;    // set-up attempted
  bool present = false;  // set-up succeeded
  int sendfd = -1;
  uint32_t ip = 0, netmask = 0, broadcast = 0;  // host order
  uint16_t sendport = 0;
  Socket sockets[MAXSOCKETS];
  std::vector<uint32_t> listens;  // linear addresses of listening ECBs, in posting order
  uint64_t lastpump = 0;
  uint32_t sent = 0;  // datagrams sent, for FUSEBRAT_NET_DROP
};
Driver d;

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

uint32_t network() { return d.ip & d.netmask; }

void node(uint8_t* out, uint32_t ip, uint16_t port) {
  put32be(out, ip);
  put16be(out + 4, port);
}

std::string dotted(uint32_t ip) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", ip >> 24, ip >> 16 & 0xFF, ip >> 8 & 0xFF, ip & 0xFF);
  return text;
}

void complain(const std::string& why) { std::fprintf(stderr, "fusebrat: IPX over UDP: %s\n", why.c_str()); }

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
bool setUp() {
  if (d.tried) return d.present;
  d.tried = true;
  const Settings& s = machine::settings();
  if (!s.ipx) return false;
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
  d.present = true;
  return true;
}

uint16_t udpPort(uint16_t socketnr) {
  return uint16_t(socketnr + machine::settings().netport - 0x456A);
}

Socket* findSocket(uint16_t number) {
  for (Socket& s : d.sockets)
    if (s.fd >= 0 && s.number == number) return &s;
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
    if (s.fd < 0 && !slot) slot = &s;
  if (!slot || number == 0 || udpPort(number) == 0) return result(0xFE);
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  int on = 1;
  sockaddr_in a = inet(INADDR_ANY, udpPort(number));
  if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
      bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    const int error = errno;
    complain("cannot listen on UDP port " + std::to_string(udpPort(number)) + ": " + std::strerror(error));
    if (fd >= 0) close(fd);
    return result(error == EADDRINUSE ? 0xFF : 0xFE);
  }
  slot->number = number;
  slot->fd = fd;
  r.edx = (r.edx & 0xFFFF0000u) | swap16(number);
  result(0x00);
}

void closeSocket(REGS& r) {
  Socket* s = findSocket(swap16(r.edx));
  if (!s) return;
  const uint16_t number = s->number;
  close(s->fd);
  s->fd = -1;
  // Its listens end, cancelled.
  std::erase_if(d.listens, [number](uint32_t addr) {
    uint8_t* ecb = at(addr, ECB_SIZE);
    if (get16be(ecb + 10) != number) return false;
    ecb[9] = CC_CANCELLED;
    ecb[8] = INUSE_FREE;
    return true;
  });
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
  put32be(packet + 18, network());
  node(packet + 22, d.ip, d.sendport);
  put16be(packet + 28, socketnr);
  // Written back into the caller's header as a real driver does, through
  // the first fragment (which holds the header).
  std::memcpy(parts[0].data, packet, std::min<size_t>(parts[0].size, 30));
  const uint32_t destnet = get32be(packet + 6);
  const bool broadcast = std::all_of(packet + 10, packet + 16, [](uint8_t b) { return b == 0xFF; });
  if (!broadcast || (destnet != network() && destnet != 0)) {
    ecb[9] = CC_UNDELIVERABLE;  // only broadcasts travel
    return;
  }
  // A test of a lossy network: every Nth datagram is lost on the way.
  const uint16_t drop = machine::settings().netdrop;
  if (drop && ++d.sent % drop == 0) {
    ecb[9] = CC_DONE;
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
  return 0x00;
}

}  // namespace

namespace ipx {

void reset() {
  for (Socket& s : d.sockets)
    if (s.fd >= 0) close(s.fd);
  if (d.sendfd >= 0) close(d.sendfd);
  d = Driver{};
}

bool active() {
  for (const Socket& s : d.sockets)
    if (s.fd >= 0) return true;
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
      if (uint8_t* out = at(linear(r.es, uint16_t(r.esi)), 10)) {
        put32be(out, network());
        node(out + 4, d.ip, d.sendport);
      }
      break;
    case 0x0A: break;  // relinquish control: time passes anyway
    default: break;
  }
}

bool receive(uint16_t socketnr, const uint8_t* data, size_t size, uint32_t ip, uint16_t port) {
  if (!d.present) return false;
  if (ip == d.ip && port == d.sendport) return false;  // our own broadcast, looped back
  if ((ip & d.netmask) != network()) return false;
  if (size != 80) return false;
  uint8_t source[6];
  node(source, ip, port);
  const bool header = get16be(data) == 0xFFFF && get16be(data + 2) == size && data[4] == 0 &&
                      data[5] == 0 && get32be(data + 6) == network() &&
                      std::all_of(data + 10, data + 16, [](uint8_t b) { return b == 0xFF; }) &&
                      get16be(data + 16) == socketnr && get32be(data + 18) == network() &&
                      std::memcmp(data + 22, source, 6) == 0 && get16be(data + 28) == socketnr;
  if (!header) return false;
  for (auto it = d.listens.begin(); it != d.listens.end(); ++it) {
    uint8_t* ecb = at(*it, ECB_SIZE);
    if (get16be(ecb + 10) != socketnr) continue;
    d.listens.erase(it);
    std::vector<Fragment> parts;
    size_t done = 0;
    if (fragments(ecb, parts)) {
      for (const Fragment& f : parts) {
        const size_t n = std::min<size_t>(f.size, size - done);
        std::memcpy(f.data, data + done, n);
        done += n;
      }
    }
    std::memcpy(ecb + 28, source, 6);  // immediate address: the sender
    ecb[9] = done == size ? CC_DONE : CC_BADPACKET;
    ecb[8] = INUSE_FREE;
    return true;
  }
  return false;  // nothing posted: lost, as on a real network
}

void pump() {
  d.lastpump = machine::now();
  for (const Socket& s : d.sockets) {
    if (s.fd < 0) continue;
    for (int guard = 0; guard < 256; ++guard) {
      uint8_t buffer[2048];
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
  pollfd fds[MAXSOCKETS];
  nfds_t n = 0;
  for (const Socket& s : d.sockets)
    if (s.fd >= 0) fds[n++] = {s.fd, POLLIN, 0};
  poll(fds, n, std::max(timeoutms, 0));
}

uint32_t address() { return d.ip; }
uint16_t sendPort() { return d.sendport; }

}  // namespace ipx
}  // namespace pc
