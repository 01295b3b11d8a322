// The relay's core, datagram by datagram (no socket): joining with a cookie,
// rooms and keys, what is passed on and to whom, the bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pc/envelope.h"
#include "relay/relay.h"

namespace env = pc::envelope;

namespace {

// Drives the relay by handing it datagrams directly and collecting what it sends through the
// relayoutput hook in the list `sent`. The fixture opens the relay for each test and closes it
// after; its helpers build HELLO and DATA envelopes, and join() runs the whole exchange that makes
// a port a member. Since `sent` keeps growing, a test clears it before the step whose answers it
// wants to count. Time is the fixture's own `now`, so expiry and budgets are tested without
// waiting.
struct SENT {
  std::vector<uint8_t> data;
  uint32_t ip;
  uint16_t port;
};
std::vector<SENT> sent;
// Fits tests with IPv4 peers only: an IPv6 peer would fail the check, which is why the mixed test
// puts in its own hook.
void capture(const uint8_t* data, size_t size, const RELAYPEER& to) {
  uint32_t ip = 0;
  EXPECT_TRUE(RELAY_isIpv4(to, ip));
  sent.push_back({{data, data + size}, ip, to.port});
}

constexpr uint32_t HOST = 0x7F000001;

class RelayCore : public testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(RELAY_open("127.0.0.1", 0, why)) << why;
    relayoutput = capture;
    relayquiet = true;
    // The list is global and would otherwise carry over from the test before.
    sent.clear();
  }
  void TearDown() override {
    RELAY_close();
    relayoutput = nullptr;
  }
  // In milliseconds, and passed along with each datagram. It moves only when a test adds to it,
  // and each test starts again from this value.
  uint64_t now = 100000;

  std::vector<uint8_t> hello(const char* room, uint8_t keybyte, const uint8_t* cookie) {
    // Room name, key id, nonce and cookie follow one another, and what is not given stays zero.
    // The name must fit in ROOMSIZE, since it is copied by its own length.
    std::vector<uint8_t> body(env::HELLOSIZE, 0);
    std::memcpy(body.data(), room, std::strlen(room));
    if (keybyte) std::memset(body.data() + env::ROOMSIZE, keybyte, env::KEYIDSIZE);
    std::memset(body.data() + env::ROOMSIZE + env::KEYIDSIZE, 0x42, env::NONCESIZE);
    if (cookie) std::memcpy(body.data() + env::ROOMSIZE + env::KEYIDSIZE + env::NONCESIZE, cookie, env::COOKIESIZE);
    std::vector<uint8_t> out(env::MAXENVELOPE);
    out.resize(env::seal(out.data(), env::ENV_HELLO, 1, body.data(), body.size(), nullptr));
    return out;
  }
  void datagram(const std::vector<uint8_t>& d, uint16_t port, uint32_t ip = HOST) {
    // The sender is whatever ip and port say, so a test can speak from any address.
    RELAY_datagram(d.data(), d.size(), RELAY_ipv4(ip, port), now);
  }
  // Joins; the address the relay gave.
  std::vector<uint8_t> join(uint16_t port, const char* room = "", uint8_t keybyte = 0) {
    // Two rounds: a HELLO without a cookie brings a CHALLENGE, and the same HELLO with the cookie
    // from it brings the WELCOME that holds the address. In both answers the nonce comes first. If
    // an answer is missing the result is empty, so a caller that needs the address should check
    // its size.
    sent.clear();
    datagram(hello(room, keybyte, nullptr), port);
    EXPECT_EQ(sent.size(), 1u);
    if (sent.size() != 1) return {};
    env::Head head;
    const uint8_t* body = nullptr;
    EXPECT_TRUE(env::open(sent[0].data.data(), sent[0].data.size(), head, body));
    EXPECT_EQ(head.kind, env::ENV_CHALLENGE);
    std::vector<uint8_t> cookie(body + env::NONCESIZE, body + env::NONCESIZE + env::COOKIESIZE);
    // At this point the sender has not yet shown that it receives at the address it gives, so the
    // answer must not outgrow the HELLO.
    EXPECT_LE(sent[0].data.size(), hello(room, keybyte, nullptr).size()) << "no answer larger than its question";
    sent.clear();
    datagram(hello(room, keybyte, cookie.data()), port);
    EXPECT_EQ(sent.size(), 1u);
    if (sent.size() != 1) return {};
    EXPECT_TRUE(env::open(sent[0].data.data(), sent[0].data.size(), head, body));
    EXPECT_EQ(head.kind, env::ENV_WELCOME);
    std::vector<uint8_t> address(body + env::NONCESIZE, body + env::NONCESIZE + env::ADDRESSSIZE);
    // Leaves the list empty, so that a test can count from its own first datagram.
    sent.clear();
    return address;
  }
  // A DATA envelope with an 80-byte IPX packet from `source` to `destnode`
  // (all FF: a broadcast).
  std::vector<uint8_t> data(const std::vector<uint8_t>& source, uint8_t destnode = 0xFF,
                            const std::vector<uint8_t>& dest = {}) {
    // Eight zero bytes and an echo count of 0 come before the packet, which therefore starts at 9.
    std::vector<uint8_t> body(9 + 80, 0);
    uint8_t* p = body.data() + 9;
    p[0] = p[1] = 0xFF;
    p[3] = 80;
    // Addresses are ten bytes: network (4), node (4 of IP, 2 of port for IPv4). The destination
    // takes the sender's network; its node is six times destnode, or the node of `dest` when one
    // is given, and destnode is then ignored. `source` must hold all ten bytes, as they are copied
    // whole at 18.
    std::memcpy(p + 6, source.data(), 4);
    if (dest.empty()) std::memset(p + 10, destnode, 6);
    else std::memcpy(p + 10, dest.data() + 4, 6);
    std::memcpy(p + 18, source.data(), 10);
    std::vector<uint8_t> out(env::MAXENVELOPE);
    out.resize(env::seal(out.data(), env::ENV_DATA, 5, body.data(), body.size(), nullptr));
    return out;
  }
  // Ports in the order of sending, so the comparisons also fix the order in which members are
  // served.
  std::vector<uint16_t> receivers() const {
    std::vector<uint16_t> ports;
    for (const SENT& s : sent) ports.push_back(s.port);
    return ports;
  }
};

TEST_F(RelayCore, AStationJoinsWithTheCookieAndGetsItsPublicAddress) {
  const auto a = join(40001);
  ASSERT_EQ(a.size(), 10u);
  // The node is the IPv4 address and the port, high byte first: 0x9C41 is 40001.
  EXPECT_EQ(std::vector<uint8_t>(a.begin() + 4, a.end()), (std::vector<uint8_t>{127, 0, 0, 1, 0x9C, 0x41}));
  EXPECT_EQ(RELAY_members(), 1);
  // A cookie made for another address does not let that one in.
  datagram(hello("", 0, nullptr), 40002);
  ASSERT_EQ(sent.size(), 1u);
  env::Head head;
  const uint8_t* body = nullptr;
  ASSERT_TRUE(env::open(sent[0].data.data(), sent[0].data.size(), head, body));
  std::vector<uint8_t> cookie(body + env::NONCESIZE, body + env::NONCESIZE + env::COOKIESIZE);
  sent.clear();
  // The cookie was made for port 40002 and comes back from 40003; the host is the same, so the
  // port alone must make the difference.
  datagram(hello("", 0, cookie.data()), 40003);
  EXPECT_EQ(RELAY_members(), 1) << "joined in another's name";
  // A HELLO too short to be answered is not.
  sent.clear();
  auto shortone = hello("", 0, nullptr);
  std::vector<uint8_t> cut(env::MAXENVELOPE);
  // The first 40 bytes of the HELLO's body are sealed anew. The envelope itself is whole, so it is
  // the short body that has to be turned down.
  cut.resize(env::seal(cut.data(), env::ENV_HELLO, 1, shortone.data() + env::HEADSIZE, 40, nullptr));
  datagram(cut, 40004);
  EXPECT_TRUE(sent.empty());
}

TEST_F(RelayCore, BroadcastsReachTheOthersOfTheRoomAndKeyOnly) {
  const auto a = join(40001, "den");
  const auto b = join(40002, "den");
  const auto c = join(40003, "den");
  const auto other = join(40004, "hall");
  // Same room name but another key id, which makes it a group of its own.
  const auto keyed = join(40005, "den", 0x33);
  datagram(data(a), 40001);
  // Neither the sender, the station in the other room nor the one with the key gets a copy.
  EXPECT_EQ(receivers(), (std::vector<uint16_t>{40002, 40003}));
  EXPECT_EQ(sent[0].data, data(a)) << "passed on byte for byte";
  sent.clear();
  datagram(data(keyed), 40005);
  EXPECT_TRUE(sent.empty()) << "alone with its key";
  sent.clear();
  datagram(data(a, 0, c), 40001);
  EXPECT_EQ(receivers(), (std::vector<uint16_t>{40003})) << "addressed: only its station";
  (void)b;
  (void)other;
}

TEST_F(RelayCore, DataInAnothersNameOrFromAStrangerIsNotPassedOn) {
  const auto a = join(40001);
  const auto b = join(40002);
  // Both are members, yet the packet's source address must belong to the peer that sent it;
  // otherwise it is dropped without an answer.
  datagram(data(b), 40001);  // a speaks in b's name
  EXPECT_TRUE(sent.empty());
  // The port is a's, but a member is known by host and port together, so this sender counts as a
  // stranger.
  datagram(data(a), 40001, 0x7F000002);  // from another host than a's
  ASSERT_EQ(sent.size(), 1u);
  env::Head head;
  const uint8_t* body = nullptr;
  ASSERT_TRUE(env::open(sent[0].data.data(), sent[0].data.size(), head, body));
  EXPECT_EQ(head.kind, env::ENV_REFUSED) << "a stranger is told to join";
  EXPECT_EQ(sent[0].ip, 0x7F000002u);
}

TEST_F(RelayCore, IPv4AndIPv6StationsShareARoomEachWithAnAddressOfItsOwn) {
  // Two IPv6 stations beside an IPv4 one, all in one room.
  RELAYPEER six = RELAY_ipv4(0, 40010), six2 = RELAY_ipv4(0, 40011);
  const uint8_t address[16] = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7};
  // RELAY_ipv4 above only served to set the port; the address is now replaced by all 16 bytes.
  std::memcpy(six.ip, address, 16);
  std::memcpy(six2.ip, address, 16);
  six2.ip[15] = 8;
  EXPECT_EQ(RELAY_shown(six), "[2001:db8::7]:40010");
  EXPECT_EQ(RELAY_shown(RELAY_ipv4(0x7F000001, 5)), "127.0.0.1:5");
  relayoutput = [](const uint8_t* data, size_t size, const RELAYPEER& peer) {
    sent.push_back({{data, data + size}, 0, peer.port});
  };
  // The same two rounds as join(), but from any peer rather than from an IPv4 host and port.
  auto joinAs = [&](const RELAYPEER& from) {
    sent.clear();
    RELAY_datagram(hello("den", 0, nullptr).data(), hello("den", 0, nullptr).size(), from, now);
    EXPECT_EQ(sent.size(), 1u);
    env::Head head;
    const uint8_t* body = nullptr;
    if (sent.size() != 1 || !env::open(sent[0].data.data(), sent[0].data.size(), head, body)) return std::vector<uint8_t>{};
    const std::vector<uint8_t> cookie(body + env::NONCESIZE, body + env::NONCESIZE + env::COOKIESIZE);
    sent.clear();
    const auto again = hello("den", 0, cookie.data());
    RELAY_datagram(again.data(), again.size(), from, now);
    EXPECT_EQ(sent.size(), 1u);
    if (sent.size() != 1 || !env::open(sent[0].data.data(), sent[0].data.size(), head, body)) return std::vector<uint8_t>{};
    EXPECT_EQ(head.kind, env::ENV_WELCOME);
    std::vector<uint8_t> a(body + env::NONCESIZE, body + env::NONCESIZE + env::ADDRESSSIZE);
    sent.clear();
    return a;
  };
  const auto a6 = joinAs(six);
  const auto b6 = joinAs(six2);
  // join() speaks from an IPv4 address, so the usual hook with its check can return.
  relayoutput = capture;
  const auto a4 = join(40001, "den");
  ASSERT_EQ(a6.size(), 10u);
  ASSERT_EQ(b6.size(), 10u);
  // An IPv6 station's node: 0.0, its place among the members, its port.
  EXPECT_EQ(a6[4], 0);
  EXPECT_EQ(a6[5], 0);
  // The port again stands high byte first, as in an IPv4 station's node.
  EXPECT_EQ(a6[8] << 8 | a6[9], 40010);
  EXPECT_NE(a6, b6) << "each its own";
  EXPECT_EQ(std::vector<uint8_t>(a4.begin() + 4, a4.end()), (std::vector<uint8_t>{127, 0, 0, 1, 0x9C, 0x41}));
  EXPECT_EQ(RELAY_members(), 3);
  // Notes the family instead of the address: 0x20 is the first byte of both IPv6 stations here, so
  // 6 marks them and 4 the IPv4 one.
  relayoutput = [](const uint8_t* data, size_t size, const RELAYPEER& peer) {
    sent.push_back({{data, data + size}, peer.ip[0] == 0x20 ? 6u : 4u, peer.port});
  };
  // Broadcasts and addressed packets cross the families.
  RELAY_datagram(data(a4).data(), data(a4).size(), RELAY_ipv4(HOST, 40001), now);
  EXPECT_EQ(receivers(), (std::vector<uint16_t>{40010, 40011}));
  sent.clear();
  const auto toa4 = data(b6, 0, a4);
  RELAY_datagram(toa4.data(), toa4.size(), six2, now);
  // Only the IPv4 station is addressed, so the other IPv6 member must get nothing.
  EXPECT_EQ(receivers(), (std::vector<uint16_t>{40001}));
  sent.clear();
  const auto toa6 = data(b6, 0, a6);
  RELAY_datagram(toa6.data(), toa6.size(), six2, now);
  ASSERT_EQ(receivers(), (std::vector<uint16_t>{40010}));
  EXPECT_EQ(sent[0].ip, 6u);
  sent.clear();
  // Another IPv6 address with a's port is not a.
  RELAY_datagram(data(a6).data(), data(a6).size(), six2, now);
  // The sender is a member too, but the packet names a6 as its source, so it is dropped as it
  // would be between IPv4 stations.
  EXPECT_TRUE(sent.empty()) << "in another's name";
  relayoutput = capture;
}

TEST_F(RelayCore, AMemberMaySendOnlyItsBudget) {
  const auto a = join(40001);
  // With a single other member, each broadcast passed on adds exactly one entry to `sent`, so its
  // size is the number let through.
  join(40002);
  for (int i = 0; i < 2000; ++i) datagram(data(a), 40001);
  EXPECT_EQ(sent.size(), size_t(RELAY_BURST)) << "all at one instant";
  sent.clear();
  now += 1000;
  for (int i = 0; i < 2000; ++i) datagram(data(a), 40001);
  // One second fills the budget up again, but what was left unused or refused does not add to it.
  EXPECT_EQ(sent.size(), size_t(RELAY_BURST)) << "a second later: the budget again";
}

TEST_F(RelayCore, StationsLeaveByByeOrSilence) {
  join(40001);
  join(40002);
  join(40003);
  std::vector<uint8_t> bye(env::HEADSIZE);
  // A head without a body or code is the whole envelope, so HEADSIZE bytes are enough room.
  bye.resize(env::seal(bye.data(), env::ENV_BYE, 9, nullptr, 0, nullptr));
  datagram(bye, 40002);
  EXPECT_EQ(RELAY_members(), 2);
  now += RELAY_EXPIRY / 2;
  std::vector<uint8_t> alive(env::HEADSIZE);
  alive.resize(env::seal(alive.data(), env::ENV_KEEPALIVE, 9, nullptr, 0, nullptr));
  datagram(alive, 40001);
  // Now 40003 has been silent since it joined, but 40001 only since its keepalive, about half the
  // expiry ago. 40002 had already left with its BYE, so one member remains.
  now += RELAY_EXPIRY / 2 + 1;
  RELAY_expire(now);
  EXPECT_EQ(RELAY_members(), 1) << "the one that kept itself alive stays";
}

}  // namespace
