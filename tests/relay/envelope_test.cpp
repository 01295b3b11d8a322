// The relay's envelope: sealing and opening, the authentication code, the
// window of sequences, the parts of a data body, keys from passwords.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pc/envelope.h"

namespace env = pc::envelope;

namespace {

// Checks the envelope functions from both sides: what was sealed must open and prove authentic,
// and what was altered, repeated or cut short must be turned down. The sealing tests build their
// bytes with sealed() and share the key from roomKey(). Opening comes first and yields the head
// that the check of the code then needs. The remaining tests feed tables or hand-made bytes to the
// sequence window, the data parser and the address splitter.
std::vector<uint8_t> sealed(uint8_t kind, uint64_t sequence, std::vector<uint8_t> body, const env::Key* key) {
  std::vector<uint8_t> out(env::MAXENVELOPE);
  out.resize(env::seal(out.data(), kind, sequence, body.data(), body.size(), key));
  return out;
}

const env::Key& roomKey() {
  // The key lives in a static, so tests that need the same key compare against one object, and it
  // is derived only while it is not yet set.
  static env::Key key;
  if (!key.set) {
    EXPECT_TRUE(env::deriveKey("correct horse", "room", key));
  }
  return key;
}

TEST(Envelope, SealedEnvelopesOpenWithTheirHeadAndBody) {
  // Eight different bytes in the sequence make a lost or swapped byte show up in the comparison
  // below.
  const auto e = sealed(env::ENV_DATA, 0x0102030405060708ull, {1, 2, 3}, nullptr);
  ASSERT_EQ(e.size(), env::HEADSIZE + 3);
  env::Head head;
  const uint8_t* body = nullptr;
  ASSERT_TRUE(env::open(e.data(), e.size(), head, body));
  EXPECT_EQ(head.kind, env::ENV_DATA);
  EXPECT_EQ(head.flags, 0);
  EXPECT_EQ(head.length, 3);
  EXPECT_EQ(head.sequence, 0x0102030405060708ull);
  EXPECT_EQ(body[2], 3);
  EXPECT_FALSE(env::authentic(e.data(), e.size(), head, roomKey())) << "no code, nothing authentic";
}

TEST(Envelope, WhatIsNoWholeEnvelopeIsNotOpened) {
  const auto good = sealed(env::ENV_KEEPALIVE, 1, {}, nullptr);
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
  };
  std::vector<Case> cases = {{"empty", {}}, {"a head cut short", {good.begin(), good.begin() + 15}}};
  // Each case alters one byte of a copy, so the envelope is wrong in a single respect and a
  // refusal can be put down to it.
  auto changed = [&](const char* what, size_t at, uint8_t value) {
    std::vector<uint8_t> d = good;
    d[at] = value;
    cases.push_back({what, d});
  };
  changed("magic", 0, 'X');
  changed("kind 0", 4, 0);
  changed("an unknown kind", 4, 8);
  changed("an unknown flag", 5, 0x02);
  // The flag promises an authentication code, but no bytes for one follow the head.
  changed("a code flagged but missing", 5, env::ENVF_MAC);
  changed("a longer length", 7, 1);
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  cases.push_back({"a byte more than the length", longer});
  for (const Case& c : cases) {
    env::Head head;
    const uint8_t* body = nullptr;
    EXPECT_FALSE(env::open(c.data.data(), c.data.size(), head, body)) << c.what;
  }
}

TEST(Envelope, TheCodeHoldsOnlyForTheVeryBytesAndKey) {
  const auto e = sealed(env::ENV_DATA, 7, std::vector<uint8_t>(120, 0x5A), &roomKey());
  env::Head head;
  const uint8_t* body = nullptr;
  ASSERT_TRUE(env::open(e.data(), e.size(), head, body));
  EXPECT_TRUE(env::authentic(e.data(), e.size(), head, roomKey()));
  // One bit is flipped in each byte in turn, the code's own bytes included. Either the envelope no
  // longer opens or its code no longer matches; both count as refused.
  for (size_t at = 0; at < e.size(); ++at) {
    std::vector<uint8_t> d = e;
    d[at] ^= 0x10;
    env::Head h;
    if (!env::open(d.data(), d.size(), h, body)) continue;  // the head itself no longer reads
    EXPECT_FALSE(env::authentic(d.data(), d.size(), h, roomKey())) << "byte " << at;
  }
  env::Key other;
  // One letter apart from the room key's password, and the untouched envelope must still fail.
  ASSERT_TRUE(env::deriveKey("correct horsf", "room", other));
  EXPECT_FALSE(env::authentic(e.data(), e.size(), head, other));
}

TEST(Envelope, KeysDifferByPasswordAndRoomAndRepeat) {
  env::Key again, otherroom, otherword;
  ASSERT_TRUE(env::deriveKey("correct horse", "room", again));
  ASSERT_TRUE(env::deriveKey("correct horse", "room2", otherroom));
  ASSERT_TRUE(env::deriveKey("correct horsE", "room", otherword));
  // Both ends derive the key on their own, so the same password and room must give the same bytes
  // each time.
  EXPECT_EQ(std::memcmp(again.mac, roomKey().mac, 32), 0);
  EXPECT_EQ(std::memcmp(again.id, roomKey().id, env::KEYIDSIZE), 0);
  EXPECT_NE(std::memcmp(otherroom.mac, roomKey().mac, 32), 0);
  EXPECT_NE(std::memcmp(otherword.mac, roomKey().mac, 32), 0);
  EXPECT_NE(std::memcmp(otherword.id, roomKey().id, env::KEYIDSIZE), 0);
  // The id goes by itself in a HELLO, so it must not simply be the first bytes of the key.
  EXPECT_NE(std::memcmp(roomKey().id, roomKey().mac, env::KEYIDSIZE), 0) << "the id gives the key away";
}

TEST(Envelope, ASequenceIsTakenOnceAndOnlyWithinTheWindow) {
  struct Step {
    uint64_t sequence;
    bool fresh;
  };
  // Once 1100 is taken, 1037 (63 behind) still counts but 1036 (64 behind) is too old. The jump to
  // 1300 leaves 1100 out of reach, while 1299 was never taken and is still good.
  const std::vector<Step> steps = {{1000, true}, {1000, false}, {1001, true}, {999, true},  {999, false},
                                   {1100, true}, {1037, true},  {1036, false}, {1037, false}, {1300, true},
                                   {1100, false}, {1299, true}};
  env::Window w;
  for (const Step& s : steps) {
    EXPECT_EQ(w.fresh(s.sequence), s.fresh) << s.sequence;
    // Only a fresh number is recorded, so a refused one such as 1036 leaves the window as it was.
    if (w.fresh(s.sequence)) w.take(s.sequence);
  }
}

TEST(Envelope, DataBodiesAreReadWithinTheirBounds) {
  // Eight bytes, the count of echoes, two echoes of eight bytes each, then the packet: 105 bytes
  // in all, of which 80 remain as packetsize.
  std::vector<uint8_t> body(8 + 1 + 16 + 80, 0);
  body[8] = 2;
  // Only the second echo is filled, so the lookup below has to go past the first to find it.
  std::memset(body.data() + 9 + 8, 0x77, 8);
  env::Data d;
  ASSERT_TRUE(env::parseData(body.data(), body.size(), d));
  EXPECT_EQ(d.echoes, 2u);
  EXPECT_EQ(d.packetsize, 80u);
  const uint8_t mine[8] = {0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77};
  const uint8_t other[8] = {1};
  EXPECT_TRUE(env::echoes(d, mine));
  EXPECT_FALSE(env::echoes(d, other));
  body[8] = 9;  // more than there may be
  EXPECT_FALSE(env::parseData(body.data(), body.size(), d));
  body[8] = 2;
  // An IPX header takes 30 bytes, and here only 29 follow the echoes.
  EXPECT_FALSE(env::parseData(body.data(), 8 + 1 + 16 + 29, d)) << "no whole IPX header";
  // The body ends just before the count of echoes.
  EXPECT_FALSE(env::parseData(body.data(), 8, d));
}

TEST(Envelope, RelayAddressesAreHostAndPort) {
  struct Case {
    const char* text;
    bool good;
    const char* host;
    uint16_t port;
  };
  // A missing port becomes 17770, and a given one must lie between 1 and 65535. The colons of a
  // bare IPv6 address all belong to the address, so a port needs the brackets, and brackets around
  // a host name are refused.
  const std::vector<Case> cases = {
      {"relay.example.org", true, "relay.example.org", 17770}, {"10.0.0.1:4000", true, "10.0.0.1", 4000},
      {"host:65535", true, "host", 65535}, {"host:0", false, "", 0}, {"host:65536", false, "", 0},
      {"host:", false, "", 0}, {":4000", false, "", 0}, {"", false, "", 0}, {"a b", false, "", 0},
      {"host:12x", false, "", 0}, {"host;rm -rf", false, "", 0},
      // IPv6: bare without a port, in brackets with or without one.
      {"::1", true, "::1", 17770}, {"[::1]:4000", true, "::1", 4000}, {"[2001:db8::7]", true, "2001:db8::7", 17770},
      {"fe80::1%eth0", true, "fe80::1%eth0", 17770}, {"[fe80::1%eth0]:4000", true, "fe80::1%eth0", 4000},
      {"::ffff:10.0.0.1", true, "::ffff:10.0.0.1", 17770}, {"[::1]:0", false, "", 0}, {"[::1]4000", false, "", 0},
      {"[::1", false, "", 0}, {"[]:4000", false, "", 0}, {"[relay.example.org]:4000", false, "", 0},
      {"2001:db8::1:4000x", false, "", 0}, {"fe80::1%", false, "", 0}, {"fe80::1%eth0;ls", false, "", 0}};
  for (const Case& c : cases) {
    std::string host, why;
    uint16_t port = 0;
    EXPECT_EQ(env::splitHostPort(c.text, host, port, why), c.good) << c.text;
    if (c.good) {
      EXPECT_EQ(host, c.host);
      EXPECT_EQ(port, c.port);
    } else {
      // A refusal must come with a reason; host and port are not looked at then.
      EXPECT_FALSE(why.empty()) << c.text;
    }
  }
}

}  // namespace
