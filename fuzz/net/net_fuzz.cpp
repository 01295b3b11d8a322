// Any datagrams at all, from any of a few senders, through the receive path
// of a connecting station: the driver's checks and its copy into the posted
// ECBs, then the connection's reception, and now and then the node sort and
// the player numbers on whatever the records said. The sanitizers see every
// access outside the blocks and tables.
//
// Input: a first byte whose bit 0 chooses a connecting station or one
// playing in lockstep (whose node table holds two of the senders), then
// records of [sender][kind][length][bytes]. Kind bit 0 set: the bytes are a
// payload behind a header the sender would really send (so that the fuzzer
// gets past the driver's checks); clear: the bytes are the whole datagram.
// Bit 1: run the station's reception after it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/net/connect.h"
#include "game/net/ipx.h"
#include "game/net/lockstep.h"
#include "pc/machine.h"
#include "pc/script.h"
#include "support/udppeer/udppeer.h"

namespace {

constexpr uint32_t SENDERS[] = {0x7F000001, 0x7F000001, 0x7F000002, 0x0A000001};
// The other stations' ports: free ones of this machine's tests (what the
// station sends them must reach no program of another run).
uint16_t PORTS[5];

bool setUp() {
  if (!std::freopen("/dev/null", "w", stdout)) return false;  // the station's console lines
  pc::Settings settings;
  settings.headless = true;
  settings.netport = udptest::freePort();
  for (uint16_t& port : PORTS) port = udptest::freePort();
  pc::machine::start(settings, pc::makeHeadlessBackend(), std::vector<pc::ScriptEvent>{});
  return MULTI_init(2, 1) == 0;
}

void put16be(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}

// The header a station at ip:port sends.
void header(uint8_t* p, uint32_t ip, uint16_t port) {
  std::memset(p, 0, 30);
  put16be(p, 0xFFFF);
  put16be(p + 2, 80);
  std::memcpy(p + 6, localaddress, 4);
  std::memset(p + 10, 0xFF, 6);
  put16be(p + 16, MULTI_SOCKET);
  std::memcpy(p + 18, localaddress, 4);
  for (int i = 0; i < 4; ++i) p[22 + i] = uint8_t(ip >> (24 - 8 * i));
  put16be(p + 26, port);
  put16be(p + 28, MULTI_SOCKET);
}

void check(bool holds) {
  if (!holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = setUp();
  if (!ready) __builtin_trap();

  if (size == 0) return 0;
  const bool playing = data[0] & 1;

  // A station that has just started connecting, or one whose game of three
  // has just started.
  MULTI_flushReceived();
  MULTI_clearNodes();
  std::memset(nodeinfo, 0, sizeof nodeinfo);
  MULTI_addNode(localaddress);
  nodeinfo[0] = NODEINFO{MULTI_CONNECTMAGIC, 1, 1, 2};
  multiconnected = 0;
  netplay = 0;
  if (playing) {
    for (uint16_t port : {PORTS[0], PORTS[1]}) {
      const uint8_t address[10] = {localaddress[0], localaddress[1], localaddress[2], localaddress[3],
                                   0x7F, 0, 0, 1, uint8_t(port >> 8), uint8_t(port)};
      MULTI_addNode(address);
    }
    for (int k = 0; k < 3; ++k) nodeinfo[k] = NODEINFO{MULTI_CONNECTMAGIC, 1, 3, 3};
    multiconnected = 1;
    nrofnodes = nrofplayers = 3;
    thisnode = 0;
    netplay = 1;
    netquit = 0;
    LOCKSTEP_start();
  }

  size_t at = 1;
  while (at + 3 <= size) {
    const uint8_t sender = data[at], kind = data[at + 1];
    size_t length = data[at + 2];
    at += 3;
    if (kind & 0x80) length *= 16;  // oversized datagrams too
    if (length > size - at) length = size - at;
    const uint32_t ip = SENDERS[sender % 4];
    const uint16_t port = PORTS[(sender >> 2) % 5];
    uint8_t datagram[4096];
    size_t n = 0;
    if (kind & 1) {
      header(datagram, ip, port);
      std::memset(datagram + 30, 0, 50);
      std::memcpy(datagram + 30, data + at, length < 50 ? length : 50);
      n = 80;
    } else {
      n = length;
      std::memcpy(datagram, data + at, n);
    }
    at += length;
    pc::ipx::receive(MULTI_SOCKET, datagram, n, ip, port);

    if ((kind & 2) && playing) {
      // Whatever came in, nothing is played before its time and the game
      // goes on (a claim of another checksum waits for its tick).
      LOCKSTEP_frame();
      check(netticks == 0 && netquit == 0);
      continue;
    }
    if (kind & 2) {
      const int16_t r = receiveNodeInfo();
      check(r == 0 || r == 11);
      check(nodecount >= 1 && nodecount <= MULTI_MAXNODES);
      if (r == 11) return 0;
    }
    if ((kind & 6) == 6) {
      // Whatever the records say, the numbering stays inside its tables.
      multiconnected = 1;
      nrofnodes = nodecount;
      nrofplayers = 4;
      MULTI_assignNodes();
      check(thisnode >= 0 && thisnode < nodecount);
      multiconnected = 0;
    }
  }
  // Every buffer that took a packet is posted again by the next run.
  return 0;
}
