// The network modules on a fresh headless machine per case, with the IPX
// driver over loopback on a port of the case's own: the packet blocks as the
// driver sees them, the packets on the wire, polling in buffer order, the
// connection's reception, the node sort and the player numbers, the
// failures and their release, the state packet.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/net/connect.h"
#include "game/net/exchange.h"
#include "game/net/ipx.h"
#include "game/platform/dpmi.h"
#include "game/platform/keyboard.h"
#include "game/settings.h"
#include "game/tick.h"
#include "game/world/object.h"
#include "game/world/player.h"
#include "pc/machine.h"
#include "pc/script.h"
#include "support/udppeer/udppeer.h"

namespace {

using Bytes = std::vector<uint8_t>;
// Copies `n` bytes into a vector, so that one EXPECT_EQ compares a whole range and a failure
// prints every byte of it. The caller answers for `p` having `n` readable bytes.
Bytes bytes(const uint8_t* p, size_t n) { return {p, p + n}; }

constexpr uint32_t HOST = 0x7F000001;

// Each case begins on the machine that SetUp started, with no socket open yet: a case that needs
// buffers calls init() first and only then deliver(), since the buffers are posted by MULTI_init.
class Net : public testing::Test {
 protected:
  void SetUp() override { fresh(); }
  // Runs after cases that shut down by themselves too; a second MULTI_shutDown finds nothing left
  // to release. The keyboard handler is put back because one case installs it with initKeyboard().
  void TearDown() override {
    MULTI_shutDown();
    KEY_restoreHandler();
  }

  // Starts the machine over, also in the middle of a case that needs other settings or a key
  // script. The ASSERT in here leaves only this function: when a case calls fresh() itself and the
  // script does not parse, the case goes on after the call.
  void fresh(bool ipx = true, std::string_view script = "") {
    std::vector<pc::ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(pc::parseScript(script, events, error)) << error;
    pc::Settings settings;
    settings.headless = true;
    settings.ipx = ipx;
    // `port` changes with every call, so a Peer or a socket of the test's own that is to meet this
    // machine must be made after the last fresh().
    port = udptest::freePort();
    settings.netport = port;
    pc::machine::start(settings, pc::makeHeadlessBackend(), std::move(events));
    // The node table, the state records and the key table are globals that outlive a case; without
    // these resets a case run in the same process would begin with the stations or held keys of
    // the one before.
    IPX_reset();
    MULTI_resetConnection();
    MULTI_resetStates();
    KEY_reset();
  }

  // MULTI_init's output and result.
  int16_t init(int16_t total, int16_t local, std::string* out = nullptr) {
    testing::internal::CaptureStdout();
    const int16_t r = MULTI_init(total, local);
    // The flush comes before the capture is read, so that text still buffered is part of it.
    pc::flush();
    const std::string text = testing::internal::GetCapturedStdout();
    if (out) *out = text;
    return r;
  }

  // What a station at 127.0.0.1:`from` says in a connection packet.
  static Bytes nodeInfoPacket(uint16_t from, int16_t local, int16_t found, int16_t wanted = 2,
                              uint32_t magic = MULTI_CONNECTMAGIC) {
    // The record is copied byte for byte, in the machine's own byte order, just as the game fills
    // its send buffer. Another `magic` than the default gives a packet that is well formed but of
    // another kind, which reception has to pass over.
    NODEINFO info{magic, local, found, wanted};
    Bytes payload(sizeof info);
    std::memcpy(payload.data(), &info, sizeof info);
    return udptest::stationPacket(from, payload);
  }
  // Hands the packet straight to the driver instead of sending it through a socket, so packets
  // arrive at once and in the order of the calls; the cases on buffer order and on the first
  // station heard depend on that.
  static bool deliver(const Bytes& packet, uint16_t from) {
    return pc::ipx::receive(MULTI_SOCKET, packet.data(), packet.size(), HOST, from);
  }
  // Four bytes of network number, then six of node: the host's four and the port, high byte first.
  // Port 40001 is 0x9C41, so its address ends in 9C 41.
  static Bytes address(uint16_t from) { return {0x7F, 0, 0, 0, 0x7F, 0, 0, 1, uint8_t(from >> 8), uint8_t(from)}; }

  uint16_t port = 0;
};

// Runs `f` and returns what it printed. Google Test allows one capture of stdout at a time, so `f`
// must not call init(), which opens a capture of its own.
std::string captured(const std::function<void()>& f) {
  testing::internal::CaptureStdout();
  f();
  pc::flush();
  return testing::internal::GetCapturedStdout();
}

// ---- Records -------------------------------------------------------------------

TEST(NetRecords, PayloadFieldsLieWhereTheWireHasThem) {
  // The records are copied into packets as they lie in memory, so a field that moved would change
  // what other stations read. In NODESTATE, `reserved` takes bytes 7 to 10 and so starts at an odd
  // offset: the record must stay without padding.
  EXPECT_EQ(offsetof(NODEINFO, magic), 0u);
  EXPECT_EQ(offsetof(NODEINFO, localplayers), 4u);
  EXPECT_EQ(offsetof(NODEINFO, foundplayers), 6u);
  EXPECT_EQ(offsetof(NODEINFO, wantedplayers), 8u);
  EXPECT_EQ(offsetof(NODESTATE, sequence), 4u);
  EXPECT_EQ(offsetof(NODESTATE, flags), 6u);
  EXPECT_EQ(offsetof(NODESTATE, reserved), 7u);
  EXPECT_EQ(offsetof(NODESTATE, input1), 11u);
  EXPECT_EQ(offsetof(NODESTATE, input2), 12u);
  // The counts 2, 3 and 4 come out as 2 0, 3 0 and 4 0, low byte first. Socket numbers go the
  // other way round, high byte first, which is why IPX_swap turns 0x456A into 0x6A45: stored low
  // byte first, that gives 45 6A.
  const NODEINFO info{MULTI_CONNECTMAGIC, 2, 3, 4};
  uint8_t b[10];
  std::memcpy(b, &info, sizeof b);
  EXPECT_EQ(bytes(b, 10), (Bytes{0x21, 0x67, 0x76, 0x82, 2, 0, 3, 0, 4, 0}));
  EXPECT_EQ(IPX_swap(0x456A), 0x6A45);
}

// ---- The real-mode services ------------------------------------------------------

TEST(NetRecords, TheRealModeCallStructureHasTheHostsLayout) {
  // Eight double words fill bytes 0 to 31, then nine words follow from 32, the last at 48. The
  // real-mode call reads and writes the registers at these places, so a moved field would pass one
  // register's value as another's.
  const std::vector<std::pair<size_t, size_t>> fields = {
      {offsetof(RMREGS, edi), 0},   {offsetof(RMREGS, esi), 4},  {offsetof(RMREGS, ebp), 8},
      {offsetof(RMREGS, reserved), 12}, {offsetof(RMREGS, ebx), 16}, {offsetof(RMREGS, edx), 20},
      {offsetof(RMREGS, ecx), 24},  {offsetof(RMREGS, eax), 28}, {offsetof(RMREGS, flags), 32},
      {offsetof(RMREGS, es), 34},   {offsetof(RMREGS, ds), 36},  {offsetof(RMREGS, fs), 38},
      {offsetof(RMREGS, gs), 40},   {offsetof(RMREGS, ip), 42},  {offsetof(RMREGS, cs), 44},
      {offsetof(RMREGS, sp), 46},   {offsetof(RMREGS, ss), 48}};
  for (const auto& [at, expected] : fields) EXPECT_EQ(at, expected);
  // 8 * 4 + 9 * 2 = 50. With the usual alignment the structure would be rounded up to 52, so this
  // also shows that it is packed.
  EXPECT_EQ(sizeof(RMREGS), 50u);
}

TEST_F(Net, ConventionalBlocksLieBelowOneMegabyteAndTheDriverReachesThemBySegment) {
  ASSERT_TRUE(IPX_detect());
  uint16_t segment = 0, selector = 0;
  // Ten paragraphs of 16 bytes are the 160 bytes counted in the next check. The segment is for the
  // driver and the selector for the program; both name the same block.
  ASSERT_TRUE(DPMI_allocDosMemory(10, &segment, &selector));
  EXPECT_LE(uint32_t(segment) * 16 + 160, 0x100000u);
  uint8_t* block = DPMI_selectorBase(selector);
  ASSERT_NE(block, nullptr);
  // Function 9 through the real-mode call writes at ES:SI, which is the
  // selector's block; the structure comes back as the driver left it.
  RMREGS rm;
  // Clearing the structure also sets SI to 0, so with ES set to the segment the driver's pointer
  // ES:SI is the first byte of the block.
  std::memset(&rm, 0, sizeof rm);
  rm.ebx = 0x09;
  rm.es = segment;
  DPMI_realModeInterrupt(0x7A, &rm);
  EXPECT_EQ(rm.es, segment);
  const uint16_t sp = pc::ipx::sendPort();
  EXPECT_EQ(bytes(block, 10), address(sp));
  // A listen on a socket that is not open: AL comes back non-zero.
  std::memset(&rm, 0, sizeof rm);
  // The block now stands for an ECB at offset 0. Bytes 10 and 11 are its socket field, 45 6A for
  // socket 0x456A, which no one has opened in this case.
  rm.ebx = 0x04;
  rm.es = segment;
  block[10] = 0x45;
  block[11] = 0x6A;
  DPMI_realModeInterrupt(0x7A, &rm);
  EXPECT_EQ(rm.eax & 0xFF, 0xFFu);
  // A freed selector must stop resolving: later cases take a null base as the proof that a block
  // was given back.
  DPMI_freeDosMemory(selector);
  EXPECT_EQ(DPMI_selectorBase(selector), nullptr);
}

// ---- MULTI_init and the blocks -----------------------------------------------------

TEST_F(Net, ALocalGameOpensNothing) {
  // Both of the two players are local, so no other station is needed and MULTI_init returns
  // success without opening a socket. Player numbers given to MULTI_isRemote count from 0, so 1 is
  // the second player.
  std::string out;
  EXPECT_EQ(init(2, 2, &out), 0);
  EXPECT_EQ(out, "MULTI_init(): local game\n");
  EXPECT_EQ(multiinitialised, 1);
  EXPECT_EQ(multilocal, 1);
  EXPECT_FALSE(pc::ipx::active());
  EXPECT_EQ(MULTI_isRemote(1), 0);
  EXPECT_EQ(MULTI_findReceived(), -1);
  EXPECT_EQ(captured([] { EXPECT_EQ(MULTI_connect(2, 2), 0); }), "") << "a local game connects nothing";
  MULTI_shutDown();
  EXPECT_EQ(multiinitialised, 1) << "nothing to release";
}

TEST_F(Net, ANetworkStartPrintsTheAddressAndPostsTenBuffers) {
  std::string out;
  ASSERT_EQ(init(2, 1, &out), 0);
  // The port the driver sends from is part of this station's address and is known only once the
  // socket is open, so it is read after init().
  const uint16_t sp = pc::ipx::sendPort();
  char expected[200];
  std::snprintf(expected, sizeof expected,
                "MULTI_init(): local network address: 0x7f000000, node address: 0x7f000001%.4x\n"
                "              communicating through socket 0x456a\n",
                sp);
  EXPECT_EQ(out, expected);
  EXPECT_EQ(bytes(localaddress, 10), address(sp));
  EXPECT_EQ(multisocket, 0x456A);
  EXPECT_EQ(multiinitialised, 1);
  EXPECT_EQ(multilocal, 0);

  // Ten blocks of one allocation, 8 paragraphs apart.
  const IPXBUFFER& first = receivebuffers[0];
  // A block holds a 42-byte ECB and an 80-byte packet, 122 bytes in all. The next whole paragraph
  // count is 8, or 128 bytes, hence segments 8 apart and pointers 128 apart.
  for (int i = 0; i < MULTI_RECEIVEBUFFERS; ++i) {
    SCOPED_TRACE(i);
    const IPXBUFFER& b = receivebuffers[i];
    EXPECT_EQ(b.segment, first.segment + 8 * i);
    EXPECT_EQ(b.selector, first.selector);
    EXPECT_EQ(b.ecboffset, 0);
    EXPECT_EQ(b.packetoffset, 42);
    EXPECT_EQ(b.block, first.block + 128 * i);
    EXPECT_EQ(b.ecb, b.block);
    EXPECT_EQ(b.packet, b.block + 42);
    EXPECT_EQ(b.block, pc::realPtr(b.segment, 0)) << "what the driver sees is what the game writes";
    // The receive ECB: link and routine 0, listening, socket big-endian, one
    // fragment of 80 bytes at offset 42 of the block's own segment.
    EXPECT_EQ(bytes(b.ecb, 8), Bytes(8, 0));
    EXPECT_EQ(b.ecb[8], 0xFE) << "posted: the driver took over the in-use byte";
    EXPECT_EQ(b.ecb[9], 0);
    EXPECT_EQ(bytes(b.ecb + 10, 2), (Bytes{0x45, 0x6A}));
    EXPECT_EQ(bytes(b.ecb + 12, 22), Bytes(22, 0)) << "workspaces and immediate address";
    EXPECT_EQ(bytes(b.ecb + 34, 8),
              (Bytes{1, 0, 42, 0, uint8_t(b.segment), uint8_t(b.segment >> 8), 80, 0}));
    EXPECT_EQ(bytes(b.block + 42, 80), Bytes(80, 0)) << "header and payload cleared";
  }
  // Sending and receiving have separate selectors, so shutting down has two allocations to free.
  EXPECT_NE(sendbuffer.selector, first.selector) << "an allocation of its own";
  const IPXBUFFER& s = sendbuffer;
  // The in-use byte at 8 is still 0, unlike in the receive blocks, because nothing has been handed
  // to the driver for sending yet. The six FF bytes at 28 are the immediate address, a broadcast.
  EXPECT_EQ(bytes(s.ecb, 10), Bytes(10, 0));
  EXPECT_EQ(bytes(s.ecb + 10, 2), (Bytes{0x45, 0x6A}));
  EXPECT_EQ(bytes(s.ecb + 28, 6), Bytes(6, 0xFF));
  EXPECT_EQ(bytes(s.ecb + 34, 8), (Bytes{1, 0, 42, 0, uint8_t(s.segment), uint8_t(s.segment >> 8), 80, 0}));
  // In order: checksum FF FF, length, transport control and packet type, then the destination as
  // network, broadcast node and socket, then the source as network, node and socket. Only the
  // source node depends on the run, through its port.
  const Bytes header = {0xFF, 0xFF, 0, 0, 0, 0, 0x7F, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x45, 0x6A,
                        0x7F, 0, 0, 0, 0x7F, 0, 0, 1, uint8_t(sp >> 8), uint8_t(sp), 0x45, 0x6A};
  EXPECT_EQ(bytes(s.packet, 30), header) << "length left 0 for the driver";
}

TEST_F(Net, EveryPacketSentIsAnEightyByteBroadcastOnThisNetwork) {
  udptest::Peer peer(port);
  ASSERT_EQ(init(2, 1), 0);
  nodeinfo[0] = NODEINFO{MULTI_CONNECTMAGIC, 1, 1, 2};
  // The payload begins after the ECB and the 30-byte header. The record is written into the block
  // that the driver reads, so IPX_send needs no other pointer to it.
  std::memcpy(sendbuffer.block + IPX_PAYLOADOFFSET, &nodeinfo[0], sizeof(NODEINFO));
  IPX_send(&sendbuffer);
  Bytes d;
  ASSERT_TRUE(peer.receive(d));
  ASSERT_EQ(d.size(), 80u);
  // The length was prepared as 0 and leaves as 00 50, high byte first: 0x50 is 80, the header's 30
  // bytes and the payload's 50.
  EXPECT_EQ(bytes(d.data(), 4), (Bytes{0xFF, 0xFF, 0x00, 0x50}));
  EXPECT_EQ(bytes(d.data() + 6, 12), (Bytes{0x7F, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x45, 0x6A}));
  EXPECT_EQ(bytes(d.data() + 18, 10), bytes(localaddress, 10));
  EXPECT_EQ(bytes(d.data() + 30, 10), (Bytes{0x21, 0x67, 0x76, 0x82, 1, 0, 1, 0, 2, 0}));
  // Header 30 and record 10 end at byte 40; the other 40 are still the zeros MULTI_init left
  // there.
  EXPECT_EQ(bytes(d.data() + 40, 40), Bytes(40, 0)) << "the rest of the payload as prepared";
}

TEST_F(Net, WithoutADriverNothingIsSetUp) {
  fresh(false);
  std::string out;
  EXPECT_EQ(init(3, 1, &out), 1);
  EXPECT_EQ(out, "MULTI_init(): no IPX-driver detected\n");
  EXPECT_EQ(multiinitialised, 0);
  uint16_t segment = 0, selector = 0;
  // The test's own allocation is the probe: it gets the first segment only if MULTI_init took no
  // block before it found the driver missing.
  ASSERT_TRUE(pc::dpmiAllocDosMemory(1, &segment, &selector));
  EXPECT_EQ(segment, 0x1000) << "no conventional memory was taken";
}

TEST_F(Net, ARefusedSocketAndExhaustedMemoryReleaseEverything) {
  {
    // A plain socket holds the case's port, so the driver cannot bind to it and opening the game's
    // socket fails. It is closed before the second half, which starts a machine on a new port.
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    std::string out;
    EXPECT_EQ(init(2, 1, &out), 2);
    close(fd);
    // Only the end of the text is compared, because the line before it shows an address that
    // varies with the port.
    EXPECT_TRUE(out.ends_with("\n              unable to open socket 0x456a\n")) << out;
    EXPECT_EQ(multiinitialised, 0);
  }
  // Conventional memory used up by someone else: the socket is closed again.
  fresh();
  uint16_t segment, selector;
  // Takes 16 paragraphs at a time until a request fails. What may be left is a gap of fewer than
  // 16, while the ten receive blocks need 80 paragraphs in one piece, so MULTI_init cannot get its
  // buffers.
  while (pc::dpmiAllocDosMemory(16, &segment, &selector)) {
  }
  std::string out;
  EXPECT_EQ(init(2, 1, &out), 4);
  EXPECT_TRUE(out.ends_with("communicating through socket 0x456a\n"
                            "              not enough conventional memory for the packet buffers\n"))
      << out;
  EXPECT_FALSE(pc::ipx::active()) << "the socket is closed";
  EXPECT_EQ(multiinitialised, 0);
  // Polling after a failed start finds nothing, though no buffers stand behind it; a caller may
  // poll without looking at `multiinitialised` first.
  EXPECT_EQ(MULTI_findReceived(), -1);
}

TEST_F(Net, ShutDownClosesTheSocketAndFreesBothBlocks) {
  ASSERT_EQ(init(2, 1), 0);
  // The selectors are kept aside first, so that the freed blocks can still be asked for after
  // MULTI_shutDown whatever it does to the buffer records.
  const uint16_t send = sendbuffer.selector, receive = receivebuffers[0].selector;
  multiconnected = 1;
  MULTI_shutDown();
  EXPECT_FALSE(pc::ipx::active());
  EXPECT_EQ(pc::dpmiSelectorBase(send), nullptr);
  EXPECT_EQ(pc::dpmiSelectorBase(receive), nullptr);
  EXPECT_EQ(multiinitialised, 0);
  EXPECT_EQ(multiconnected, 1) << "left as it was";
  MULTI_shutDown();  // a second time: nothing left to release
}

// ---- Reception -------------------------------------------------------------------

TEST_F(Net, ArrivedBuffersAreTakenInBufferOrderNotArrivalOrder) {
  ASSERT_EQ(init(2, 1), 0);
  // Fill all ten, then post 7 and then 3 again: the next two packets arrive
  // in 7 first, then in 3.
  for (uint8_t n = 0; n < 10; ++n)
    ASSERT_TRUE(deliver(udptest::stationPacket(40001, {n}), 40001));
  // After the ten arrivals no buffer is listening. The driver fills buffers in the order they were
  // posted, so the next packet goes into 7 and the one after it into 3.
  ASSERT_EQ(IPX_prepareReceive(&receivebuffers[7], multisocket), 1);
  ASSERT_EQ(IPX_prepareReceive(&receivebuffers[3], multisocket), 1);
  ASSERT_TRUE(deliver(udptest::stationPacket(40001, {0xA7}), 40001));
  ASSERT_TRUE(deliver(udptest::stationPacket(40001, {0xA3}), 40001));
  std::vector<int> order;
  std::vector<uint8_t> marks;
  // The limit of 20 ends the loop should a buffer posted again still count as arrived; polling
  // would otherwise find the same index for ever.
  for (int16_t i = MULTI_findReceived(); i >= 0 && order.size() < 20; i = MULTI_findReceived()) {
    order.push_back(i);
    marks.push_back(receivebuffers[i].block[IPX_PAYLOADOFFSET]);
    ASSERT_EQ(IPX_prepareReceive(&receivebuffers[i], multisocket), 1);
  }
  // In order of arrival the list would be 0, 1, 2, 4, 5, 6, 8, 9, 7, 3. Code that handles packets
  // must not take the order it gets them in for the order they came in.
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(marks[3], 0xA3) << "the later arrival, taken first";
  EXPECT_EQ(marks[7], 0xA7);
  for (const IPXBUFFER& b : receivebuffers) EXPECT_EQ(b.ecb[ECB_INUSE], 0xFE) << "all ten posted again";
}

TEST_F(Net, FlushingDropsEveryArrivedPacketAndPostsTheBuffersAgain) {
  ASSERT_EQ(init(2, 1), 0);
  // Four packets fill buffers 0 to 3, so a flush that stopped after one would leave an index for
  // the next poll to find.
  for (uint16_t from = 40001; from < 40005; ++from) ASSERT_TRUE(deliver(nodeInfoPacket(from, 1, 1), from));
  EXPECT_EQ(MULTI_findReceived(), 0);
  EXPECT_EQ(MULTI_flushReceived(), 0);
  EXPECT_EQ(MULTI_findReceived(), -1);
  for (const IPXBUFFER& b : receivebuffers) EXPECT_EQ(b.ecb[ECB_INUSE], 0xFE);
}

TEST_F(Net, ReceptionCountsNewStationsAndKeepsTheirRecords) {
  ASSERT_EQ(init(3, 1), 0);
  // The station enters itself first: entry 0 is its own, and its one local player is where the
  // count of found players starts.
  MULTI_addNode(localaddress);
  nodeinfo[0] = NODEINFO{MULTI_CONNECTMAGIC, 1, 1, 3};
  deliver(nodeInfoPacket(40001, 1, 1, 3), 40001);
  deliver(nodeInfoPacket(40002, 1, 2, 3, 0x12345678), 40002);  // another kind of packet
  // Counts no station sends: taken as another kind of packet too.
  deliver(nodeInfoPacket(40005, -1, 1, 3), 40005);
  // Three local players, five found and -32768 found are each out of range. None of the three
  // stations may get a node entry or add to the count, or the total below would not be 2.
  deliver(nodeInfoPacket(40006, 3, 3, 3), 40006);
  deliver(nodeInfoPacket(40007, 1, 5, 3), 40007);
  deliver(nodeInfoPacket(40008, 1, -32768, 3), 40008);
  deliver(nodeInfoPacket(40001, 1, 2, 3), 40001);              // heard again, now with more found
  int16_t r = -1;
  // Own player 1 plus one from 40001 makes 2. The line is printed once though 40001 was heard
  // twice: a known station only has its record replaced.
  EXPECT_EQ(captured([&] { r = receiveNodeInfo(); }), "\n                 2 players found");
  EXPECT_EQ(r, 0);
  EXPECT_EQ(nodecount, 2);
  EXPECT_EQ(nodeinfo[0].foundplayers, 2);
  EXPECT_EQ(bytes(nodeaddress[1], 10), address(40001));
  EXPECT_EQ(nodeinfo[1].localplayers, 1);
  EXPECT_EQ(nodeinfo[1].foundplayers, 2) << "the latest record";
  EXPECT_EQ(MULTI_findReceived(), -1);
  for (const IPXBUFFER& b : receivebuffers) EXPECT_EQ(b.ecb[ECB_INUSE], 0xFE) << "posted again at once";

  // While Escape is held nothing is taken.
  deliver(nodeInfoPacket(40003, 1, 1, 3), 40003);
  // The key is set straight in the table that reception looks at, so this case needs neither a
  // script nor the keyboard handler.
  keytable[KEY_ESCAPE] = 1;
  EXPECT_EQ(receiveNodeInfo(), 0);
  EXPECT_GE(MULTI_findReceived(), 0) << "still waiting";
  EXPECT_EQ(nodecount, 2);
  keytable[KEY_ESCAPE] = 0;

  // Two more players than four in all.
  deliver(nodeInfoPacket(40004, 2, 2, 3), 40004);
  // The packet of 40003 left waiting under Escape is taken first and brings the count to 3. The
  // two players of 40004 then make 5, over the limit of four, and reception ends with result 11.
  std::string out = captured([&] { r = receiveNodeInfo(); });
  EXPECT_EQ(r, 11);
  EXPECT_EQ(out, "\n                 3 players found\n                 too many players found (5)\n");
}

TEST_F(Net, AFifthStationIsCountedButNotTracked) {
  ASSERT_EQ(init(4, 1), 0);
  MULTI_addNode(localaddress);
  nodeinfo[0] = NODEINFO{MULTI_CONNECTMAGIC, 1, 1, 4};
  for (uint16_t from = 40001; from <= 40003; ++from) deliver(nodeInfoPacket(from, 1, 1, 4), from);
  // Four stations of one player each have filled the node table. This one adds no player, so the
  // count stays at 4 and reception succeeds; with a player it would make 5 and fail as too many.
  deliver(nodeInfoPacket(40009, 0, 0, 4), 40009);  // a station without players of its own
  int16_t r = -1;
  captured([&] { r = receiveNodeInfo(); });
  EXPECT_EQ(r, 0);
  EXPECT_EQ(nodecount, 4);
  EXPECT_EQ(nodeinfo[0].foundplayers, 4);
  EXPECT_EQ(MULTI_findNode(address(40009).data()), -1);
}

TEST_F(Net, NodesAreFoundAmongAllFourEntries) {
  const Bytes a = address(40001), b = address(40002);
  EXPECT_EQ(MULTI_addNode(a.data()), 0);
  EXPECT_EQ(MULTI_findNode(a.data()), 0);
  EXPECT_EQ(MULTI_findNode(b.data()), -1);
  const Bytes zero(10, 0);
  // Entry 1 is the first one unused, and it still holds zeros, so an all-zero address matches it.
  // A result of 0 or more therefore means a known station only for a real address.
  EXPECT_EQ(MULTI_findNode(zero.data()), 1) << "unused entries are compared too";
  EXPECT_EQ(MULTI_addNode(b.data()), 1);
  // MULTI_addNode does not look for duplicates: the same address gets a second entry. Keeping
  // stations single is up to the caller, who asks MULTI_findNode first.
  EXPECT_EQ(MULTI_addNode(a.data()), 2);
  EXPECT_EQ(MULTI_addNode(b.data()), 3);
  EXPECT_EQ(MULTI_addNode(a.data()), -1) << "full";
  EXPECT_EQ(nodecount, 4);
}

// ---- Node sort and player numbers ----------------------------------------------------

TEST_F(Net, StationsSortByAddressAndNumberTheirPlayersInTurn) {
  struct Station {
    Bytes address;
    int16_t local;
  };
  // `order` and `remote` are indexed differently: the first by sorted entry, the second by player
  // number from 0, while the printed numbers count from 1.
  struct Case {
    const char* what;
    std::vector<Station> stations;  // in the order they were found; [0] is this one
    int16_t total;
    std::vector<int> order;          // found index of each sorted entry
    int16_t thisnode;
    std::vector<int16_t> remote;     // per player number
    std::string printed;
  };
  // The three differ only in their last two bytes, 75 30, 9C 40 and C3 50, so the port decides
  // between stations on one host.
  const Bytes low = address(30000), mid = address(40000), high = address(50000);
  // Its node bytes are all zero, so a comparison that began with the node would put it first.
  const Bytes othernet = {0x7F, 0, 0, 1, 0, 0, 0, 0, 0, 0};  // a higher network number sorts last
  // Its last two bytes are the highest possible, so a comparison that began at the end of the node
  // would put it behind the others.
  const Bytes lowhost = {0x7F, 0, 0, 0, 0x7F, 0, 0, 0, 0xFF, 0xFF};  // node compared from its first byte
  // In the fourth case this station has the highest address and two players. Sorted, the found
  // entries 1, 2 and 0 follow each other: the first two take players 1 and 2, and this station
  // takes 3 and 4 as node index 2, printed as node 3. Stations agree on the numbers without
  // negotiating, because each sorts the same addresses.
  const std::vector<Case> cases = {
      {"two, this one higher", {{high, 1}, {low, 1}}, 2, {1, 0}, 1, {1, 0},
       ": this node is node 2 of 2\nplayer-nrs:\n1 (remote)\n2 (local)\n"},
      {"two, this one the master", {{low, 1}, {high, 1}}, 2, {0, 1}, 0, {0, 1},
       ": this node is node 1 of 2 (master)\nplayer-nrs:\n1 (local)\n2 (remote)\n"},
      {"A with two players first, B with one", {{mid, 2}, {high, 1}}, 3, {0, 1}, 0, {0, 0, 1},
       ": this node is node 1 of 2 (master)\nplayer-nrs:\n1 (local)\n2 (local)\n3 (remote)\n"},
      {"two players here, ordered last", {{high, 2}, {low, 1}, {mid, 1}}, 4, {1, 2, 0}, 2, {1, 1, 0, 0},
       ": this node is node 3 of 3\nplayer-nrs:\n1 (remote)\n2 (remote)\n3 (local)\n4 (local)\n"},
      {"four stations, network before node", {{othernet, 1}, {high, 1}, {lowhost, 1}, {mid, 1}}, 4,
       {2, 3, 1, 0}, 3, {1, 1, 1, 0},
       ": this node is node 4 of 4\nplayer-nrs:\n1 (remote)\n2 (remote)\n3 (remote)\n4 (local)\n"},
      {"numbers beyond four go to no one", {{low, 2}, {mid, 2}, {high, 0}}, 4, {0, 1, 2}, 0, {0, 0, 1, 1},
       ": this node is node 1 of 3 (master)\nplayer-nrs:\n1 (local)\n2 (local)\n3 (remote)\n4 (remote)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share the globals, so the nodes and the remote marks of the case before are
    // cleared; a mark left over would make a local player look remote.
    MULTI_clearNodes();
    std::memset(remoteplayer, 0, sizeof remoteplayer);
    // After sorting, entry 0 need no longer be this station. Its own address is what tells which
    // entry it has become, so it must match the first station given.
    std::memcpy(localaddress, c.stations[0].address.data(), 10);
    for (size_t i = 0; i < c.stations.size(); ++i) {
      MULTI_addNode(c.stations[i].address.data());
      nodeinfo[i] = NODEINFO{MULTI_CONNECTMAGIC, c.stations[i].local, c.total, c.total};
    }
    // Set by hand, since no connection is made in this test; MULTI_assignNodes refuses to work
    // while `multiconnected` is 0, as the end of the test shows.
    multiconnected = 1;
    nrofnodes = nodecount;
    nrofplayers = c.total;
    const std::string out = captured(MULTI_assignNodes);
    EXPECT_EQ(out, "MULTI_assignNodes()" + c.printed);
    for (size_t k = 0; k < c.order.size(); ++k) {
      // The address and its NODEINFO lie in separate arrays, so the sort has to swap both;
      // otherwise a station would be given another one's number of players.
      EXPECT_EQ(bytes(nodeaddress[k], 10), c.stations[size_t(c.order[k])].address) << "entry " << k;
      EXPECT_EQ(nodeinfo[k].localplayers, c.stations[size_t(c.order[k])].local) << "the record moved with it";
    }
    EXPECT_EQ(thisnode, c.thisnode);
    for (size_t p = 0; p < c.remote.size(); ++p) EXPECT_EQ(MULTI_isRemote(int16_t(p)), c.remote[p]) << p;
  }
  multiconnected = 0;
  EXPECT_EQ(captured(MULTI_assignNodes), "MULTI_assignNodes(): not connected\n");
}

// ---- MULTI_connect ---------------------------------------------------------------

TEST_F(Net, CountsTheConnectionCannotMakeAreRefused) {
  struct Case {
    int16_t total, local, result;
    std::string message;
  };
  // MULTI_init accepts all three pairs, and it is MULTI_connect that refuses them. The message is
  // the whole output, so the counts are checked before the attempt is announced.
  const std::vector<Case> cases = {{5, 1, 5, "MULTI_connect(): too many players requested\n"},
                                   {1, 0, 6, "MULTI_connect(): at least 2 players required for multi-play\n"},
                                   {4, 3, 10, "MULTI_connect(): only 1 or 2 local players allowed\n"}};
  for (const Case& c : cases) {
    fresh();
    ASSERT_EQ(init(c.total, c.local), 0);
    int16_t r = 0;
    EXPECT_EQ(captured([&] { r = MULTI_connect(c.total, c.local); }), c.message);
    EXPECT_EQ(r, c.result);
    // Each round releases its socket and blocks before fresh() starts another machine; TearDown
    // would only reach those of the last one.
    MULTI_shutDown();
  }
}

TEST_F(Net, EscapeAbortsTheConnectionEvenWhenItWouldComplete) {
  // The other station has found us both by the time Escape is pressed.
  fresh(true, "0 down Escape\n0 up Escape\n");
  // The scripted key reaches the key table through the game's handler, so it has to be installed
  // after fresh(), which resets the keyboard, and before connecting.
  initKeyboard();
  ASSERT_EQ(init(2, 1), 0);
  deliver(nodeInfoPacket(40001, 1, 2), 40001);
  int16_t r = 0;
  const std::string out = captured([&] { r = MULTI_connect(2, 1); });
  EXPECT_EQ(r, 7);
  // The line with 2 players shows that the packet was taken before Escape was down, as reception
  // takes nothing while it is held. Both sides then count two players, and still the key wins with
  // result 7.
  EXPECT_EQ(out,
            "MULTI_connect(): attempting to establish a 2 player game (1 local)\n"
            "                 2 players found\n                 connection aborted\n");
}

// ---- The state packet ---------------------------------------------------------------

TEST_F(Net, StatePacketsGoOutOnlyWhenConnected) {
  udptest::Peer peer(port);
  ASSERT_EQ(init(2, 1), 0);
  // The connection is checked first: result 8 comes back without a packet, and the null players do
  // no harm.
  EXPECT_EQ(MULTI_sendState(nullptr, nullptr), 8);
  Bytes d;
  EXPECT_FALSE(peer.receive(d, nullptr, 100)) << "nothing sent";

  multiconnected = 1;
  // Three stations with this one at index 1: its own state counts as received at once, so 3 - 1 =
  // 2 are waited for.
  nrofnodes = 3;
  thisnode = 1;
  resetObjectTable();
  // The local players have numbers 2 and 3, so their inputs must be read from those places in
  // `playerstate`, not from the first two.
  OBJECT* one = &objects[addPlayer(32, 28, nullptr, 2, PLAYER_LOCAL, 0)];
  OBJECT* two = &objects[addPlayer(272, 28, nullptr, 3, PLAYER_LOCAL, 1)];
  playerstate[2].playerinput = 0x11;
  playerstate[3].playerinput = 0x28;
  EXPECT_EQ(MULTI_sendState(one, nullptr), 0);
  ASSERT_TRUE(peer.receive(d));
  ASSERT_EQ(d.size(), 80u);
  // Thirteen bytes from the start of the payload: four of magic, two of sequence, one of flags,
  // four reserved, then the two inputs.
  EXPECT_EQ(bytes(d.data() + 30, 13), (Bytes{0xCD, 0x78, 0x12, 0x56, 0, 0, 0x01, 0, 0, 0, 0, 0x11, 0}))
      << "one local player: flags 1, input 2 = 0";
  EXPECT_EQ(bytes(d.data() + 10, 6), Bytes(6, 0xFF));
  EXPECT_EQ(statereceived[1], 1);
  EXPECT_EQ(statereceived[0] + statereceived[2] + statereceived[3], 0);
  EXPECT_EQ(stateswaiting, 2) << "the other stations";

  EXPECT_EQ(MULTI_sendState(one, two), 0);
  ASSERT_TRUE(peer.receive(d));
  // Flags 3 is one bit for each local player: 1 for the first, 2 for the second.
  EXPECT_EQ(bytes(d.data() + 30, 13), (Bytes{0xCD, 0x78, 0x12, 0x56, 0, 0, 0x03, 0, 0, 0, 0, 0x11, 0x28}));
  // The second player gone: its input stays what it was in the slot.
  playerstate[2].playerinput = 0x04;
  EXPECT_EQ(MULTI_sendState(one, nullptr), 0);
  ASSERT_TRUE(peer.receive(d));
  // The record is reused from one send to the next, and a missing second player leaves `input2`
  // alone: 0x28 goes out again under flags 1. A reader must go by the flags to know whether the
  // second input counts.
  EXPECT_EQ(bytes(d.data() + 30, 13), (Bytes{0xCD, 0x78, 0x12, 0x56, 0, 0, 0x01, 0, 0, 0, 0, 0x04, 0x28}));
  EXPECT_EQ(bytes(reinterpret_cast<const uint8_t*>(&nodestate[1]), 13), bytes(d.data() + 30, 13));
  resetObjectTable();
}

TEST_F(Net, TheTickSendsTheStateInAGameOfSeveralPlayers) {
  udptest::Peer peer(port);
  ASSERT_EQ(init(2, 1), 0);
  multiconnected = 1;
  nrofnodes = 2;
  thisnode = 0;
  // With no local player objects the tick has no input to read, yet it must still send its packet;
  // only `numplayers` and the connection matter here.
  player1 = player2 = nullptr;
  numplayers = 2;
  startGameTick();
  const uint64_t end = pc::frames() + 5;
  while (pc::frames() < end) pc::idle();
  // The timer is stopped before the packets are counted, or new ticks would keep feeding the
  // receive loop. `numplayers` goes back to 1 because it is a global that later cases share.
  TIMER_shutDown();
  numplayers = 1;
  int states = 0;
  Bytes d;
  while (peer.receive(d, nullptr, 100))
    if (d.size() == 80 && bytes(d.data() + 30, 4) == Bytes{0xCD, 0x78, 0x12, 0x56}) ++states;
  // Ticks and frames need not start together, so a few more or fewer than one for each of the five
  // frames are allowed; sending twice a tick would go past the upper bound.
  EXPECT_GE(states, 3) << "one a tick";
  EXPECT_LE(states, 6);
}

}  // namespace
