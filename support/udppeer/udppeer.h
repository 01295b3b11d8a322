// A station of the test's own on loopback: it sends datagrams from a port of
// its own to the broadcast address, and hears the broadcasts on the game's
// UDP port as the emulated stations do. Tests pick a free port each
// (freePort), so that suites running side by side never meet.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <vector>

namespace udptest {

// Ports the network tests of this machine have taken: byte P of this file,
// locked by the test program that took port P (an open file's lock, so it
// goes with the program however it ends). One file for every run, whatever
// its TMPDIR: the ports are the machine's.
inline int portLocks() {
  static const int fd = [] {
    const int f = open("/tmp/fusebrat-test-udp-ports", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (f >= 0) fchmod(f, 0666);  // for the other users' tests; fails harmlessly if theirs
    return f;
  }();
  return fd;
}

// True when port P is now this program's (or no lock file could be had).
inline bool reservePort(uint16_t port) {
  const int fd = portLocks();
  if (fd < 0) return true;
  struct flock lock{};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = port;
  lock.l_len = 1;
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// A UDP port nothing is bound to, which no other test of this machine takes
// while this program runs (nor this program again), outside the range the
// kernel hands out to sockets bound to port 0: between the choice and the
// bind, another program's client socket could get it from there.
inline uint16_t freePort() {
  static std::mt19937 random(uint32_t(getpid()) * 2654435761u ^
                             uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
  static std::set<uint16_t> taken;
  unsigned low = 32768, high = 60999;  // the kernel's default
  if (std::FILE* f = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
    if (std::fscanf(f, "%u %u", &low, &high) != 2) low = 32768, high = 60999;
    std::fclose(f);
  }
  constexpr unsigned FIRST = 10000, LAST = 65535;
  const unsigned below = low > FIRST ? low - FIRST : 0, above = high < LAST ? LAST - high : 0;
  for (;;) {
    uint16_t port;
    if (below + above < 1000) {
      port = uint16_t(FIRST + random() % (LAST - FIRST + 1));  // no room outside it
    } else {
      const unsigned pick = unsigned(random() % (below + above));
      port = uint16_t(pick < below ? FIRST + pick : high + 1 + (pick - below));
    }
    if (taken.count(port) || !reservePort(port)) continue;
    taken.insert(port);
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    const bool free = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    if (free) return port;
  }
}

class Peer {
 public:
  explicit Peer(uint16_t port) : port_(port) {
    int on = 1;
    send_ = socket(AF_INET, SOCK_DGRAM, 0);
    setsockopt(send_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(0x7F000001);
    bind(send_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(send_, reinterpret_cast<sockaddr*>(&a), &len);
    ownport_ = ntohs(a.sin_port);
    listen_ = socket(AF_INET, SOCK_DGRAM, 0);
    setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in l{};
    l.sin_family = AF_INET;
    l.sin_port = htons(port);
    bind(listen_, reinterpret_cast<sockaddr*>(&l), sizeof l);
  }
  ~Peer() {
    close(send_);
    close(listen_);
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  // The port this peer sends from (its node's last two bytes).
  uint16_t ownPort() const { return ownport_; }

  void broadcast(const std::vector<uint8_t>& data) const {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(0x7FFFFFFF);
    to.sin_port = htons(port_);
    sendto(send_, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }

  // The next datagram heard on the game's port within `ms`, and where from;
  // false when none came.
  bool receive(std::vector<uint8_t>& data, uint16_t* fromport = nullptr, int ms = 1000) const {
    pollfd p{listen_, POLLIN, 0};
    if (poll(&p, 1, ms) != 1) return false;
    uint8_t buffer[2048];
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const ssize_t n = recvfrom(listen_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) return false;
    data.assign(buffer, buffer + n);
    if (fromport) *fromport = ntohs(from.sin_port);
    return true;
  }

 private:
  uint16_t port_, ownport_ = 0;
  int send_ = -1, listen_ = -1;
};

// An 80-byte packet as a station on loopback at 127.0.0.1:`fromport` sends
// it on socket 0x456A, with `payload` at its start.
inline std::vector<uint8_t> stationPacket(uint16_t fromport, const std::vector<uint8_t>& payload = {}) {
  std::vector<uint8_t> p(80, 0);
  auto put16 = [&](size_t at, uint16_t v) {
    p[at] = uint8_t(v >> 8);
    p[at + 1] = uint8_t(v);
  };
  put16(0, 0xFFFF);
  put16(2, 80);
  p[6] = 0x7F;
  std::memset(&p[10], 0xFF, 6);
  put16(16, 0x456A);
  p[18] = 0x7F;
  p[22] = 0x7F;
  p[25] = 1;
  put16(26, fromport);
  put16(28, 0x456A);
  std::copy(payload.begin(), payload.end(), p.begin() + 30);
  return p;
}

}  // namespace udptest
