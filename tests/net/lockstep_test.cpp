// Lockstep on the state packets, one station against a peer of the test's
// own: the packet it sends every tick, the wait for the other's input, the
// inputs put in place for the right players, strangers ignored, and the end
// on a checksum that differs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/net/agree.h"
#include "game/net/connect.h"
#include "game/net/exchange.h"
#include "game/net/ipx.h"
#include "game/net/lockstep.h"
#include "game/render/images.h"
#include "game/world/radix.h"
#include "game/world/explosion.h"
#include "game/tick.h"
#include "game/render/weather.h"
#include "game/render/storm.h"
#include "game/render/tiles.h"
#include "game/world/random.h"
#include "game/world/object.h"
#include "game/world/player.h"
#include "pc/machine.h"
#include "pc/script.h"
#include "support/udppeer/udppeer.h"

namespace {

using Bytes = std::vector<uint8_t>;
Bytes bytes(const uint8_t* p, size_t n) { return {p, p + n}; }

class Lockstep : public testing::Test {
 protected:
  void SetUp() override {
    pc::Settings settings;
    settings.headless = true;
    port = udptest::freePort();
    settings.netport = port;
    pc::machine::start(settings, pc::makeHeadlessBackend(), std::vector<pc::ScriptEvent>{});
    IPX_reset();
    MULTI_resetConnection();
    MULTI_resetStates();
    testing::internal::CaptureStdout();
    ASSERT_EQ(MULTI_init(2, 1), 0);
    pc::flush();
    testing::internal::GetCapturedStdout();
    peer = std::make_unique<udptest::Peer>(port);
    // Connected: this station first (player 1), the peer second (player 2).
    const Bytes other = {0x7F, 0, 0, 0, 0x7F, 0, 0, 1, uint8_t(peer->ownPort() >> 8), uint8_t(peer->ownPort())};
    MULTI_addNode(localaddress);
    MULTI_addNode(other.data());
    nodeinfo[0] = NODEINFO{MULTI_CONNECTMAGIC, 1, 2, 2};
    nodeinfo[1] = NODEINFO{MULTI_CONNECTMAGIC, 1, 2, 2};
    multiconnected = 1;
    nrofnodes = nrofplayers = 2;
    thisnode = 0;
    resetObjectTable();
    player1 = &objects[addPlayer(32, 28, nullptr, 0, PLAYER_LOCAL, 0)];
    player2 = nullptr;
    addPlayer(272, 28, nullptr, 1, PLAYER_REMOTE, 0);
    netplay = 1;
    netquit = 0;
    LOCKSTEP_start();
  }
  void TearDown() override {
    netplay = 0;
    player1 = nullptr;
    MULTI_shutDown();
    resetObjectTable();
  }

  // Plays one tick if it may: the local player's bits are `input`.
  bool tick(uint8_t input) {
    if (!LOCKSTEP_frame()) return false;
    playerstate[0].playerinput = input;
    LOCKSTEP_exchange();
    LOCKSTEP_tickDone();
    return true;
  }

  // The newest state packet the peer heard, payload only.
  Bytes heard() {
    Bytes d, last;
    while (peer->receive(d, nullptr, 50))
      if (d.size() == 80) last = Bytes(d.begin() + 30, d.end());
    return last;
  }

  // A state packet as the peer sends it: its input for `newest`, and
  // `history` for the ticks before.
  // `command`, `command2`: its key commands for `newest`; `historycommand`:
  // for the ticks before.
  void peerSends(uint16_t newest, uint8_t input, uint8_t history, uint16_t checktick = 0, uint32_t sum = 0,
                 bool checksum = false, uint8_t command = 0, uint8_t command2 = 0, uint8_t historycommand = 0) {
    Bytes payload(50, 0);
    const uint8_t magic[4] = {0xCD, 0x78, 0x12, 0x56};
    std::memcpy(payload.data(), magic, 4);
    payload[4] = uint8_t(newest);
    payload[5] = uint8_t(newest >> 8);
    payload[6] = uint8_t(0x01 | (checksum ? 0x80 : 0));
    std::memcpy(&payload[7], &sum, 4);
    payload[11] = input;
    payload[13] = command;
    payload[14] = command2;
    payload[15] = uint8_t(checktick);
    payload[16] = uint8_t(checktick >> 8);
    for (int j = 0; j < 8; ++j) {
      payload[17 + 4 * j] = history;
      payload[19 + 4 * j] = historycommand;
    }
    const Bytes p = udptest::stationPacket(peer->ownPort(), payload);
    ASSERT_TRUE(pc::ipx::receive(MULTI_SOCKET, p.data(), p.size(), 0x7F000001, peer->ownPort()));
  }

  uint16_t port = 0;
  std::unique_ptr<udptest::Peer> peer;
};

TEST_F(Lockstep, EachTickSendsItsInputForThreeTicksAheadWithTheLastOnesAgain) {
  ASSERT_TRUE(tick(0x11));  // tick 0: its input acts at tick 3
  const uint32_t sum0 = netchecksum;
  Bytes p = heard();
  ASSERT_EQ(p.size(), 50u);
  EXPECT_EQ(bytes(p.data(), 4), (Bytes{0xCD, 0x78, 0x12, 0x56}));
  EXPECT_EQ(p[4] | p[5] << 8, 3) << "the sequence counts ticks: the tick the input is for";
  EXPECT_EQ(p[6], 0x81) << "one local player, and a checksum";
  uint32_t sum;
  std::memcpy(&sum, &p[7], 4);
  EXPECT_EQ(sum, sum0) << "the checksum of tick 0, in the reserved bytes";
  EXPECT_EQ(p[11], 0x11);
  EXPECT_EQ(p[12], 0);
  EXPECT_EQ(p[15] | p[16] << 8, 0) << "of tick 0";
  EXPECT_EQ(bytes(&p[17], 12), Bytes(12, 0)) << "ticks 2, 1, 0: nothing";

  ASSERT_TRUE(tick(0x02));
  ASSERT_TRUE(tick(0x04));
  p = heard();
  EXPECT_EQ(p[4] | p[5] << 8, 5);
  EXPECT_EQ(p[11], 0x04);
  EXPECT_EQ(p[17], 0x02) << "tick 4 repeated";
  EXPECT_EQ(p[21], 0x11) << "tick 3 repeated";
  EXPECT_EQ(netticks, 3u);

  // Tick 3 needs the peer's input: the station waits, and keeps sending.
  EXPECT_FALSE(tick(0));
  EXPECT_FALSE(tick(0));
  EXPECT_EQ(heard()[4], 5);
  EXPECT_EQ(netticks, 3u);

  // The peer's packet for tick 4 carries tick 3 too (history).
  peerSends(4, 0x08, 0x01);
  ASSERT_TRUE(tick(0));
  EXPECT_EQ(playerstate[0].playerinput, 0x11) << "ours of tick 0";
  EXPECT_EQ(playerstate[1].playerinput, 0x01) << "the peer's of tick 3, for its player";
  ASSERT_TRUE(tick(0));
  EXPECT_EQ(playerstate[1].playerinput, 0x08);
  EXPECT_FALSE(tick(0)) << "nothing of tick 5 yet";
}

TEST_F(Lockstep, StrangersAndOtherKindsOfPacketChangeNothing) {
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(tick(0));
  // A station not in the game, and a connection packet of the peer.
  Bytes payload(50, 0);
  const uint8_t magic[4] = {0xCD, 0x78, 0x12, 0x56};
  std::memcpy(payload.data(), magic, 4);
  payload[4] = 3;
  payload[11] = 0x3F;
  const Bytes stranger = udptest::stationPacket(40009, payload);
  ASSERT_TRUE(pc::ipx::receive(MULTI_SOCKET, stranger.data(), stranger.size(), 0x7F000001, 40009));
  Bytes info(10, 0);
  const uint8_t cmagic[4] = {0x21, 0x67, 0x76, 0x82};
  std::memcpy(info.data(), cmagic, 4);
  const Bytes connect = udptest::stationPacket(peer->ownPort(), info);
  ASSERT_TRUE(pc::ipx::receive(MULTI_SOCKET, connect.data(), connect.size(), 0x7F000001, peer->ownPort()));
  EXPECT_FALSE(tick(0)) << "still waiting for the peer";
  EXPECT_EQ(MULTI_findReceived(), -1) << "both taken and the buffers posted again";
}

TEST_F(Lockstep, AChecksumThatDiffersEndsTheGameNamingTheTick) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        dup2(2, 1);
        for (int i = 0; i < 3; ++i) tick(0);
        peerSends(3, 0, 0, 1, 0x12345678, true);  // "after tick 1 my state was ..."
        tick(0);
      },
      testing::ExitedWithCode(1), "MULTI_lockstep\\(\\): out of sync at tick 1: station 2 \\(node address 0x7f000001");
}

// The station that finds the states parted ends; its last checksum goes out
// again meanwhile, so that the other learns it too even if one datagram is
// lost (else it would wait five seconds for a station that has gone).
TEST_F(Lockstep, AStationThatFindsTheStatesPartedSaysItsChecksumMoreThanOnce) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child keeps this peer's port
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(tick(0));
  heard();
  EXPECT_EXIT(
      {
        dup2(2, 1);
        peerSends(3, 0, 0, 1, 0x12345678, true);
        tick(0);
      },
      testing::ExitedWithCode(1), "out of sync at tick 1");
  int told = 0;
  Bytes d;
  while (peer->receive(d, nullptr, 50))
    if (d.size() == 80 && (d[36] & 0x80) && (d[45] | d[46] << 8) == 2) ++told;  // its sum of tick 2
  EXPECT_GE(told, 10);
}

TEST_F(Lockstep, AQuitEndsTheGameBeforeTheTickItIsFor) {
  ASSERT_TRUE(tick(0));
  LOCKSTEP_requestQuit();
  ASSERT_TRUE(tick(0));  // tick 1: the quit goes to tick 4
  ASSERT_TRUE(tick(0));
  peerSends(4, 0, 0);
  EXPECT_TRUE(LOCKSTEP_frame());
  LOCKSTEP_exchange();
  LOCKSTEP_tickDone();  // tick 3
  EXPECT_EQ(netquit, 0);
  EXPECT_TRUE(LOCKSTEP_frame());
  LOCKSTEP_exchange();  // tick 4 carries the quit
  EXPECT_EQ(netquit, 1);
  EXPECT_EQ(netticks, 4u) << "ticks 0 to 3 played";
  EXPECT_EQ(netchecksum, LOCKSTEP_checksum()) << "the state after tick 3";
  EXPECT_FALSE(LOCKSTEP_frame()) << "nothing more is played";
}

// A quit for the tick after a paused one (the other station held Space):
// main, held in its pause loop while the last tick played was paused, must
// be let go, or it never sees the game's end and waits for ever.
TEST_F(Lockstep, AQuitRightAfterAPausedTickLetsMainLeaveItsPause) {
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(tick(0));
  peerSends(4, 0, 0, 0, 0, false, 0, 0x01, 0x20);  // tick 3 paused, tick 4 the quit
  ASSERT_TRUE(LOCKSTEP_frame());
  EXPECT_TRUE(LOCKSTEP_exchange()) << "tick 3 is a paused tick";
  LOCKSTEP_tickDone();
  EXPECT_EQ(netpaused, 1);
  ASSERT_TRUE(LOCKSTEP_frame());
  LOCKSTEP_exchange();  // tick 4 carries the quit
  EXPECT_EQ(netquit, 1);
  EXPECT_EQ(netpaused, 0) << "main would stay in its pause loop";
  EXPECT_EQ(netticks, 4u);
}

TEST_F(Lockstep, TheChecksumCoversTheSharedStateAndNotTheLocalViews) {
  OBJECT& p = *player1;
  const uint32_t base = LOCKSTEP_checksum();
  EXPECT_EQ(LOCKSTEP_checksum(), base) << "the same state, the same sum";
  auto changes = [&](const char* what, auto&& change, auto&& undo) {
    change();
    EXPECT_NE(LOCKSTEP_checksum(), base) << what;
    undo();
    EXPECT_EQ(LOCKSTEP_checksum(), base) << what << " undone";
  };
  changes("position", [&] { ++p.x; }, [&] { --p.x; });
  changes("image", [&] { p.image = &images[3]; }, [&] { p.image = nullptr; });
  changes("player data", [&] { ++playerData(&p)->bombsout; }, [&] { --playerData(&p)->bombsout; });
  changes("score", [&] { playerstate[1].score += 10; }, [&] { playerstate[1].score -= 10; });
  changes("random generator", [&] { ++randomstate; }, [&] { --randomstate; });
  changes("type", [&] { p.type = OBJTYPE_WALKER; }, [&] { p.type = OBJTYPE_PLAYER; });
  changes("a cell of the arena", [&] { levelmap[40] ^= 1; }, [&] { levelmap[40] ^= 1; });
  changes("the time to the next splash", [&] { ++splashcountdown; }, [&] { --splashcountdown; });
  changes("the storm's counter", [&] { ++stormcounter; }, [&] { --stormcounter; });
  // What each station keeps to itself.
  playerData(&p)->control = PLAYER_REMOTE;
  playerData(&p)->keyset = 1;
  p.lightcount = 7;
  EXPECT_EQ(LOCKSTEP_checksum(), base) << "control, control set and lights are this station's own";
  playerData(&p)->control = PLAYER_LOCAL;
  playerData(&p)->keyset = 0;
  p.lightcount = 0;
}

// The wall a tick crumbles is floor in the map at the end of that tick, on
// every station alike: main, which clears it while redrawing, may be held in
// its pause loop (Space) for the next ticks, and the next tick's flames and
// moves read the map.
TEST_F(Lockstep, AWallATickCrumblesIsFloorForTheNextTickWithoutMain) {
  explosion_map = explosion_buffer;
  RADIX_init();
  resetLevelMap();
  const int cell = 3 * mapwidth + 5;
  levelmap[cell] = TILE_WALL;
  static uint8_t pixel[16];
  nrofcellupdates = 0;
  crumbleWall(&levelmap[cell], pixel, 5 * 16, 3 * 11);
  ASSERT_EQ(nrofcellupdates, 1);
  preRetraceTick();  // tick 0, played; main draws nothing in between
  EXPECT_EQ(netticks, 1u);
  EXPECT_EQ(levelmap[cell], TILE_FLOOR) << "floor for tick 1 already";
  EXPECT_EQ(nrofcellupdates, 1) << "the redraw is still main's";
  nrofcellupdates = 0;
  resetLevelMap();
}

}  // namespace

// The input delay for a measured round trip: one tick on a LAN or one
// machine, then the one way trip, and a tick to spare for a lost packet
// beyond a LAN or where packets were lost.
TEST(InputDelay, FitsTheMeasuredLink) {
  struct Case {
    uint32_t roundtrip;
    bool lossy;
    uint16_t ticks;
  };
  const std::vector<Case> cases = {{0, false, 1},   {3, false, 1},  {9, false, 1},   {14, false, 1},
                                   {15, false, 2},  {3, true, 2},   {28, false, 2},  {30, false, 3},
                                   {100, false, 5}, {120, false, 6}, {120, true, 6}, {2000, false, 8}};
  for (const Case& c : cases) EXPECT_EQ(MULTI_delayFor(c.roundtrip, c.lossy), c.ticks) << c.roundtrip << " ms";
}
