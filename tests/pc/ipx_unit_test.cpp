// The IPX driver over UDP, through the interrupts a DOS program uses: the
// multiplex query, the socket functions, send and listen on ECBs built here
// by hand in conventional memory, and the checks on what comes in.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/script.h"
#include "support/udppeer/udppeer.h"

namespace {

// The tests start headless machines, look for the driver through interrupt 2Fh, open sockets
// through 7Ah and hand it control blocks that lie in the machine's own memory. Packets come in
// either as real datagrams from a udptest::Peer or straight through pc::ipx::receive, where a test
// picks the sender's address itself. Results are read back from the block: in-use flag at byte 8,
// completion code at 9, packet from 42. The port is shared state: freshMachine sets it, and a test
// that binds or broadcasts on it has to run freshMachine first.
uint16_t port = 0;

// The port is chosen before the start because the machine takes its settings there; the copy in
// port lets a test put its own socket on the same number.
void freshMachine(bool ipx = true, uint64_t maxframes = 0) {
  pc::Settings settings;
  settings.headless = true;
  settings.ipx = ipx;
  settings.maxframes = maxframes;
  port = udptest::freePort();
  settings.netport = port;
  pc::machine::start(settings, pc::makeHeadlessBackend(), std::vector<pc::ScriptEvent>{});
}

uint8_t al(const pc::REGS& r) { return uint8_t(r.eax); }

// AL goes in as 0 and an installed driver turns it into FFh. The driver also looks for its network
// interface during this call, so a bad broadcast address shows here and not at the machine's
// start.
bool detect() {
  pc::REGS r;
  r.eax = 0x7A00;
  pc::int386(0x2F, r);
  return al(r) == 0xFF;
}

// Function 0 or 1 with the socket in network order; AL back.
uint8_t socketCall(uint16_t function, uint16_t socket, uint16_t* opened = nullptr) {
  pc::REGS r;
  // EAX is left as REGS starts it. The test without a driver reads AL back as 0 and takes that for
  // untouched.
  r.ebx = function;
  // DX holds the two bytes swapped: 0x456A becomes 0x6A45, which lies in little-endian memory as
  // 45 6A. The cast drops the bits shifted above 16.
  r.edx = uint16_t(socket << 8 | socket >> 8);
  pc::int386(0x7A, r);
  // The same swap backwards: DX = 0x6A45 gives 0x456A. For a dynamic socket this is how the caller
  // learns the number the driver chose.
  if (opened) *opened = uint16_t((r.edx & 0xFF) << 8 | (r.edx >> 8 & 0xFF));
  return al(r);
}

// A packet block: ECB at offset 0, the packet at 42, one fragment of `size`.
struct Block {
  // The driver is given the real-mode segment, in ES and in the fragment pointer; the selector
  // serves to find the host address p.
  uint16_t segment = 0, selector = 0;
  uint8_t* p = nullptr;
  uint8_t* packet() const { return p + 42; }
};

// Eight paragraphs are 128 bytes: 42 for the control block and up to 86 for the packet, so the
// default fragment of 80 ends at byte 122.
Block block(uint16_t socket = 0x456A, uint16_t size = 80) {
  Block b;
  EXPECT_TRUE(pc::dpmiAllocDosMemory(8, &b.segment, &b.selector));
  b.p = pc::dpmiSelectorBase(b.selector);
  // The socket is stored high byte first, 45 then 6A, unlike the fragment's pointer and size
  // below, which are low byte first.
  b.p[10] = uint8_t(socket >> 8);
  b.p[11] = uint8_t(socket);
  b.p[34] = 1;
  // Offset 42 with the block's own segment in bytes 38 and 39 makes the fragment point at what
  // packet() returns. A test that overwrites these four bytes sends the driver elsewhere while
  // packet() stays put.
  b.p[36] = 42;
  b.p[38] = uint8_t(b.segment);
  b.p[39] = uint8_t(b.segment >> 8);
  b.p[40] = uint8_t(size);
  b.p[41] = uint8_t(size >> 8);
  return b;
}

uint8_t ecbCall(uint16_t function, const Block& b) {
  pc::RMREGS rm;
  // Clearing the registers also sets SI to 0, so ES:SI names the start of the segment, where the
  // control block lies.
  std::memset(&rm, 0, sizeof rm);
  rm.ebx = function;
  rm.es = b.segment;
  pc::dpmiRealModeInterrupt(0x7A, &rm);
  return uint8_t(rm.eax);
}

// The send block's header: a broadcast on this network, the rest left 0 for
// the driver.
void broadcastHeader(const Block& b) {
  // Checksum FFFF, destination network 7F.0.0.0, node all FF and socket 456A, high byte first.
  // Bytes 7 to 9 of the network are not written here and have to be 0 already.
  uint8_t* h = b.packet();
  h[0] = h[1] = 0xFF;
  h[6] = 0x7F;
  std::memset(h + 10, 0xFF, 6);
  h[16] = 0x45;
  h[17] = 0x6A;
}

// Copies the range so that a comparison goes by contents, and a failure prints the bytes instead
// of an address.
std::vector<uint8_t> bytes(const uint8_t* p, size_t n) { return {p, p + n}; }

TEST(Ipx, TheMultiplexQueryFindsTheDriverUnlessItIsSwitchedOff) {
  freshMachine(true);
  EXPECT_TRUE(detect());
  freshMachine(false);
  EXPECT_FALSE(detect());
  // Without a driver interrupt 7Ah does nothing at all.
  uint16_t opened = 0;
  // AL = 0 is also what a successful open returns, so the check of active() below is what shows
  // that no socket was opened.
  EXPECT_EQ(socketCall(0x00, 0x456A, &opened), 0x00) << "AL as it was";
  EXPECT_FALSE(pc::ipx::active());
}

TEST(Ipx, OnlyABroadcastAddressOfThisMachineGivesADriver) {
  // A loopback address that is not the loopback network's broadcast reaches
  // one station at most: no driver, and the reason on standard error.
  for (const uint32_t address : {0x7F000001u, 0x7F0000FFu, 0x7FFFFFFEu}) {
    pc::Settings settings;
    settings.headless = true;
    settings.netport = udptest::freePort();
    settings.netbroadcast = address;
    pc::machine::start(settings, pc::makeHeadlessBackend(), std::vector<pc::ScriptEvent>{});
    // The capture begins after the start, so the message has to come from the query itself.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(detect()) << std::hex << address;
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no network interface has the broadcast address"),
              std::string::npos)
        << std::hex << address;
  }
  freshMachine();
  EXPECT_TRUE(detect()) << "127.255.255.255, the default";
}

TEST(Ipx, SocketsOpenOnceAndClose) {
  freshMachine();
  ASSERT_TRUE(detect());
  uint16_t opened = 0;
  EXPECT_EQ(socketCall(0x00, 0x456A, &opened), 0x00);
  EXPECT_EQ(opened, 0x456A);
  EXPECT_TRUE(pc::ipx::active());
  EXPECT_EQ(socketCall(0x00, 0x456A), 0xFF) << "already open";
  // Socket 0 asks the driver to choose a number, which has to fall in 0x4000 to 0x7FFF.
  EXPECT_EQ(socketCall(0x00, 0, &opened), 0x00) << "a dynamic socket";
  EXPECT_GE(opened, 0x4000);
  EXPECT_LT(opened, 0x8000);
  // Both sockets are closed before active() is asked, so the dynamic one counts too.
  socketCall(0x01, opened);
  socketCall(0x01, 0x456A);
  EXPECT_FALSE(pc::ipx::active());
  EXPECT_EQ(socketCall(0x00, 0x456A), 0x00) << "open again after closing";
}

TEST(Ipx, ASocketWhosePortIsHeldElsewhereIsRefused) {
  freshMachine();
  ASSERT_TRUE(detect());
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  // The address stays 0, which means every interface, and no address reuse is asked for, so while
  // fd is open the driver's own bind to this port fails.
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  EXPECT_EQ(socketCall(0x00, 0x456A), 0xFF);
  close(fd);
  EXPECT_FALSE(pc::ipx::active());
}

TEST(Ipx, TheAddressIsTheLoopbackNetworkAndTheSendingPort) {
  freshMachine();
  ASSERT_TRUE(detect());
  Block b = block();
  // Function 9 writes ten bytes at ES:SI, four of network and six of node, so here the block is a
  // plain buffer and its control block fields are overwritten.
  ecbCall(0x09, b);
  const uint16_t sp = pc::ipx::sendPort();
  EXPECT_NE(sp, 0);
  // The node is the IPv4 address followed by the sending port, high byte first: port 40001 would
  // end it with 9C 41.
  EXPECT_EQ(bytes(b.p, 10), (std::vector<uint8_t>{0x7F, 0, 0, 0, 0x7F, 0, 0, 1, uint8_t(sp >> 8), uint8_t(sp)}));
}

TEST(Ipx, ABroadcastGoesOutAsOneDatagramWithTheSourceFilledIn) {
  freshMachine();
  udptest::Peer peer(port);
  ASSERT_TRUE(detect());
  ASSERT_EQ(socketCall(0x00, 0x456A), 0x00);
  Block b = block();
  broadcastHeader(b);
  // The values 1 to 50 fill bytes 30 to 79, the whole fragment after the header, so a shifted or
  // shortened copy shows.
  for (int i = 0; i < 50; ++i) b.packet()[30 + i] = uint8_t(i + 1);
  // Values other than 0 go in first, so the zeros checked after the call must have been written by
  // the driver.
  b.p[8] = 0x33;
  b.p[9] = 0x44;
  ecbCall(0x03, b);
  EXPECT_EQ(b.p[8], 0x00) << "in-use: done";
  EXPECT_EQ(b.p[9], 0x00) << "completion: sent";
  std::vector<uint8_t> d;
  uint16_t from = 0;
  ASSERT_TRUE(peer.receive(d, &from));
  EXPECT_EQ(from, pc::ipx::sendPort()) << "each station sends from its own port";
  ASSERT_EQ(d.size(), 80u);
  const uint16_t sp = pc::ipx::sendPort();
  const std::vector<uint8_t> header = {0xFF, 0xFF, 0x00, 0x50, 0, 0, 0x7F, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                       0xFF, 0x45, 0x6A, 0x7F, 0, 0, 0, 0x7F, 0, 0, 1, uint8_t(sp >> 8),
                                       uint8_t(sp), 0x45, 0x6A};
  EXPECT_EQ(bytes(d.data(), 30), header);
  EXPECT_EQ(bytes(b.packet(), 30), header) << "written back as a driver does";
  for (int i = 0; i < 50; ++i) EXPECT_EQ(d[30 + size_t(i)], i + 1);
}

TEST(Ipx, OnlyBroadcastsOfASaneSizeTravel) {
  freshMachine();
  udptest::Peer peer(port);
  ASSERT_TRUE(detect());
  ASSERT_EQ(socketCall(0x00, 0x456A), 0x00);
  Block addressed = block();
  broadcastHeader(addressed);
  addressed.packet()[15] = 0x01;  // one node, not everyone
  ecbCall(0x03, addressed);
  EXPECT_EQ(addressed.p[9], 0xFE) << "undeliverable";
  Block tiny = block(0x456A, 20);
  broadcastHeader(tiny);
  ecbCall(0x03, tiny);
  EXPECT_EQ(tiny.p[9], 0xFD) << "shorter than a header";
  Block closed = block(0x1234);
  broadcastHeader(closed);
  ecbCall(0x03, closed);
  EXPECT_EQ(closed.p[9], 0xFF) << "socket not open";
  std::vector<uint8_t> d;
  // One wait at the end covers all three refused sends.
  EXPECT_FALSE(peer.receive(d, nullptr, 200)) << "nothing went out";
}

TEST(Ipx, AListeningEcbFillsAtADeliveryPointWithWhatCameIn) {
  freshMachine();
  udptest::Peer peer(port);
  ASSERT_TRUE(detect());
  ASSERT_EQ(socketCall(0x00, 0x456A), 0x00);
  Block b = block();
  // A value other than FE beforehand shows that the listen call sets the flag.
  b.p[8] = 0x1D;
  EXPECT_EQ(ecbCall(0x04, b), 0x00);
  EXPECT_EQ(b.p[8], 0xFE) << "listening";
  const std::vector<uint8_t> packet = udptest::stationPacket(peer.ownPort(), {1, 2, 3, 4});
  peer.broadcast(packet);
  // The datagram is real, so it needs some turns of idle() to arrive. The bound turns a lost one
  // into a failed check instead of an endless loop.
  for (int i = 0; i < 100000 && b.p[8] != 0; ++i) pc::idle();
  ASSERT_EQ(b.p[8], 0x00);
  EXPECT_EQ(b.p[9], 0x00);
  EXPECT_EQ(bytes(b.packet(), 80), packet);
  EXPECT_EQ(bytes(b.p + 28, 6), bytes(packet.data() + 22, 6)) << "immediate address: the sender";

  Block other = block(0x1234);
  EXPECT_EQ(ecbCall(0x04, other), 0xFF) << "no such socket";
}

TEST(Ipx, OnlyWellFormedDatagramsFromWhereTheyClaimAreTaken) {
  freshMachine();
  ASSERT_TRUE(detect());
  ASSERT_EQ(socketCall(0x00, 0x456A), 0x00);
  Block b = block();
  ASSERT_EQ(ecbCall(0x04, b), 0x00);
  constexpr uint32_t HOST = 0x7F000001;
  constexpr uint16_t FROM = 40001;
  const std::vector<uint8_t> good = udptest::stationPacket(FROM, {0x21, 0x67, 0x76, 0x82});

  // The defaults are the sender that the good packet names, so a case spells out an address or
  // port just where the origin is what is wrong.
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
    uint32_t ip = HOST;
    uint16_t port = FROM;
  };
  std::vector<Case> bad;
  // The size 80 is missing from the list because it is the good one; 79 and 81 lie right beside
  // it. The length field is set to match, 576 as 02 40, so the size itself is the reason for the
  // refusal.
  for (size_t size : {0, 29, 30, 79, 81, 576, 1500}) {
    std::vector<uint8_t> d = good;
    d.resize(size);
    if (size >= 4) {
      d[2] = uint8_t(size >> 8);
      d[3] = uint8_t(size);
    }
    bad.push_back({"size", d});
  }
  const std::vector<std::pair<const char*, int>> fields = {
      {"checksum", 0},        {"length", 3},          {"transport control", 4}, {"packet type", 5},
      {"dest network", 6},    {"dest network", 9},    {"dest node", 10},        {"dest node", 15},
      {"dest socket", 16},    {"dest socket", 17},    {"source network", 18},   {"source network", 21},
      {"source node", 22},    {"source node", 25},    {"source port", 26},      {"source port", 27},
      {"source socket", 28},  {"source socket", 29}};
  for (const auto& [what, at] : fields) {
    std::vector<uint8_t> d = good;
    // One flipped bit in a fresh copy of the good packet leaves a single fault per case: the
    // length byte 0x50 becomes 0x51, which claims 81 bytes.
    d[size_t(at)] ^= 0x01;
    bad.push_back({what, d});
  }
  bad.push_back({"from another port than it says", good, HOST, FROM + 1});
  bad.push_back({"from another host than it says", good, 0x7F000002, FROM});
  bad.push_back({"from another network", udptest::stationPacket(FROM), 0x0A000001, FROM});
  bad.push_back({"our own broadcast, back", udptest::stationPacket(pc::ipx::sendPort()), HOST, pc::ipx::sendPort()});
  bad.push_back({"for another socket", good, HOST, FROM});

  for (size_t i = 0; i < bad.size(); ++i) {
    const Case& c = bad[i];
    // The last case is told by its position: its packet is good but is handed in for socket 456B.
    // It has to stay last in the list.
    const uint16_t socketnr = i + 1 == bad.size() ? 0x456B : 0x456A;
    EXPECT_FALSE(pc::ipx::receive(socketnr, c.data.data(), c.data.size(), c.ip, c.port)) << c.what;
    EXPECT_EQ(b.p[8], 0xFE) << c.what << ": the ECB never saw it";
  }
  // The unaltered packet fills the same block that sat through all the refusals, so the block was
  // still listening and the alterations were the cause.
  EXPECT_TRUE(pc::ipx::receive(0x456A, good.data(), good.size(), HOST, FROM));
  EXPECT_EQ(b.p[8], 0x00);
  EXPECT_EQ(bytes(b.packet(), 80), good);
}

TEST(Ipx, DatagramsFillTheEcbsInTheOrderTheyWerePosted) {
  freshMachine();
  ASSERT_TRUE(detect());
  ASSERT_EQ(socketCall(0x00, 0x456A), 0x00);
  Block first = block(), second = block(), third = block();
  // The queue after the four calls is first, third, second: posting second again moves it to the
  // end instead of adding it twice. Packets 1, 2 and 3 then land in that order.
  ecbCall(0x04, second);
  ecbCall(0x04, first);
  ecbCall(0x04, third);
  ecbCall(0x04, second);  // posted again: now the last in line
  for (uint8_t n = 1; n <= 3; ++n) {
    const auto d = udptest::stationPacket(40001, {n});
    EXPECT_TRUE(pc::ipx::receive(0x456A, d.data(), d.size(), 0x7F000001, 40001));
  }
  EXPECT_EQ(first.packet()[30], 1);
  EXPECT_EQ(third.packet()[30], 2);
  EXPECT_EQ(second.packet()[30], 3);
  // Nothing posted: it waits for the next ECB.
  const auto d = udptest::stationPacket(40001, {4});
  // The packet is accepted with no block posted, and the next listen call returns with the block
  // already filled, without a turn of idle().
  EXPECT_TRUE(pc::ipx::receive(0x456A, d.data(), d.size(), 0x7F000001, 40001));
  ecbCall(0x04, first);
  EXPECT_EQ(first.p[8], 0x00) << "filled as it was posted";
  EXPECT_EQ(first.packet()[30], 4);
}

TEST(Ipx, AFloodFromOneSourceNeitherCrowdsOutTheOthersNorGoesUnbounded) {
  freshMachine();
  ASSERT_TRUE(detect());
  ASSERT_EQ(socketCall(0x00, 0x456A), 0x00);
  // A stranger's flood arrives first, then one packet of each of two stations.
  int flood = 0;
  for (int i = 0; i < 1000; ++i) {
    const auto p = udptest::stationPacket(40009, {0xEE});
    // The result is a bool, so flood counts the accepted packets out of 1000.
    flood += pc::ipx::receive(0x456A, p.data(), p.size(), 0x7F000001, 40009);
  }
  EXPECT_GT(flood, 0);
  EXPECT_LE(flood, 32) << "a source's queue is bounded";
  for (uint16_t from : {uint16_t(40001), uint16_t(40002)}) {
    const auto p = udptest::stationPacket(from, {uint8_t(from - 40000)});
    EXPECT_TRUE(pc::ipx::receive(0x456A, p.data(), p.size(), 0x7F000001, from));
  }
  // Four listens: the sources take turns, so both stations' packets are in.
  std::vector<Block> blocks;
  std::set<uint8_t> got;
  for (int i = 0; i < 4; ++i) {
    blocks.push_back(block());
    // Three sources wait, so four turns reach each of them at least once. In order of arrival the
    // first blocks would go to the flood's 0xEE packets.
    ecbCall(0x04, blocks.back());
    ASSERT_EQ(blocks.back().p[8], 0x00);
    got.insert(blocks.back().packet()[30]);
  }
  EXPECT_TRUE(got.count(1) && got.count(2)) << "the stations' packets are not behind the flood";
}

TEST(Ipx, ClosingTheSocketCancelsItsListens) {
  freshMachine();
  ASSERT_TRUE(detect());
  ASSERT_EQ(socketCall(0x00, 0x456A), 0x00);
  Block b = block();
  ASSERT_EQ(ecbCall(0x04, b), 0x00);
  // The close call itself finishes the pending block, so the flag and the code can be read right
  // after it.
  socketCall(0x01, 0x456A);
  EXPECT_EQ(b.p[8], 0x00);
  EXPECT_EQ(b.p[9], 0xFC) << "cancelled";
}

TEST(Ipx, FragmentsOutsideMemoryAreNeverWritten) {
  freshMachine();
  ASSERT_TRUE(detect());
  ASSERT_EQ(socketCall(0x00, 0x456A), 0x00);
  Block b = block();
  // The linear address is FFFF0 + FFF0 = 10FFE0, and the high memory area ends at 10FFEF, so 16 of
  // the 80 bytes would fit.
  b.p[36] = 0xF0;  // FFFF:FFF0, 80 bytes: past the high memory area
  b.p[37] = 0xFF;
  b.p[38] = 0xFF;
  b.p[39] = 0xFF;
  ASSERT_EQ(ecbCall(0x04, b), 0x00);
  const auto d = udptest::stationPacket(40001);
  // The datagram counts as taken even though its block cannot hold it; the failure is reported in
  // the completion code.
  EXPECT_TRUE(pc::ipx::receive(0x456A, d.data(), d.size(), 0x7F000001, 40001));
  EXPECT_EQ(b.p[8], 0x00);
  EXPECT_EQ(b.p[9], 0xFD) << "did not fit";
  Block s = block();
  // The header goes in through packet(), which does not use the fragment pointer changed below.
  // The send then fails on the pointer, not on the header.
  broadcastHeader(s);
  s.p[38] = 0xFF;
  s.p[39] = 0xFF;
  s.p[36] = 0xF0;
  s.p[37] = 0xFF;
  ecbCall(0x03, s);
  EXPECT_EQ(s.p[9], 0xFD);
}

TEST(Ipx, WithASocketOpenAHeadlessMachineKeepsHostTimeAndFramesDoNotCount) {
  // A frame bound of 10 frames, which idling alone would reach at once.
  freshMachine(true, 10);
  ASSERT_TRUE(detect());
  ASSERT_EQ(socketCall(0x00, 0x456A), 0x00);
  const auto start = std::chrono::steady_clock::now();
  // The goal of 35 frames lies past the bound of 10, so the loop can end only if frames are not
  // counted while the socket is open.
  const uint64_t end = pc::frames() + 35;
  while (pc::frames() < end) pc::idle();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GT(seconds, 0.4) << "35 frames at 70 Hz take half a second";
  EXPECT_LT(seconds, 5.0);
  // Closed again, time is virtual: many frames in no time.
  socketCall(0x01, 0x456A);
  const auto again = std::chrono::steady_clock::now();
  const uint64_t more = pc::frames() + 5;
  while (pc::frames() < more) pc::idle();
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - again).count(), 0.3);
}

}  // namespace
