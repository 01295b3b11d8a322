// The datagram envelope between a station's IPX driver and fusebrat-relay.
// Shared by the driver (pc/ipx.cpp) and the relay (relay/), nothing else.
//
// Every envelope starts with a 16-byte head, big-endian:
//   0  4  "FBR1"
//   4  1  kind (ENV_)
//   5  1  flags: ENVF_MAC, a 32-byte authentication code follows the body
//   6  2  length of the body
//   8  8  sequence: the sender's count, one more for every envelope it sends
// then the body, then the code when ENVF_MAC is set.
//
// Bodies:
//   HELLO      station -> relay: room (32 bytes, zero padded), key id (16,
//              zero without a password), the station's nonce (8), the
//              relay's cookie (16, zero the first time), padding to 96 so
//              that no answer is larger than what asked for it
//   CHALLENGE  relay -> station: the nonce (8), a cookie (16) bound to the
//              station's address, to be sent back in a second HELLO
//   WELCOME    relay -> station: the nonce (8), the station's IPX address
//              (10: the room's network number, the station's public IPv4
//              address and port as its node), stations of the room with
//              this key (1), stations of the room with another key (1)
//   REFUSED    relay -> station: the nonce (8), a reason (1, ENVR_)
//   DATA       station -> relay -> stations: the sender's nonce (8), the
//              count of nonces it echoes (1), those nonces (8 each, the
//              latest of every station it has taken data from), then the
//              IPX packet (30-byte header and payload). In a room with a
//              password the sender adds the code; the relay passes the
//              envelope on byte for byte.
//   KEEPALIVE  station -> relay: nothing (keeps a NAT's mapping and the
//              relay's membership alive)
//   BYE        station -> relay: nothing (the station leaves)
//
// With a password, the room's key comes from it and the room name by
// crypto_pwhash (Argon2id); the authentication key and the key id the relay
// groups stations by are subkeys of it (crypto_kdf). The code is
// crypto_auth (HMAC-SHA-512-256) over head and body. A receiver takes a
// sender's data only when the code holds, the sequence is new (a window of
// 64 behind the newest), and the sender echoes the receiver's own nonce of
// this run: an envelope recorded in an earlier game is never taken again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pc::envelope {

constexpr size_t HEADSIZE = 16;
constexpr size_t MACSIZE = 32;
constexpr size_t ROOMSIZE = 32;
constexpr size_t KEYIDSIZE = 16;
constexpr size_t NONCESIZE = 8;
constexpr size_t COOKIESIZE = 16;
constexpr size_t ADDRESSSIZE = 10;
constexpr size_t MAXECHOES = 8;
constexpr size_t IPXHEADERSIZE = 30;
constexpr size_t MAXIPXPACKET = 576;
constexpr size_t HELLOSIZE = 96;
constexpr size_t MAXENVELOPE = HEADSIZE + NONCESIZE + 1 + NONCESIZE * MAXECHOES + MAXIPXPACKET + MACSIZE;
constexpr uint16_t DEFAULTPORT = 17770;  // the game's IPX socket 0x456A as a number

enum Kind : uint8_t {
  ENV_HELLO = 1,
  ENV_CHALLENGE = 2,
  ENV_WELCOME = 3,
  ENV_REFUSED = 4,
  ENV_DATA = 5,
  ENV_KEEPALIVE = 6,
  ENV_BYE = 7,
};
constexpr uint8_t ENVF_MAC = 0x01;

// Reasons of a refusal.
enum Reason : uint8_t {
  ENVR_ROOMFULL = 1,   // the room has its most stations
  ENVR_RELAYFULL = 2,  // the relay has its most stations
  ENVR_NOTMEMBER = 3,  // data from an address that has not joined (say HELLO again)
};
const char* reasonText(uint8_t reason);

struct Key {
  bool set = false;
  uint8_t mac[32];             // crypto_auth key
  uint8_t id[KEYIDSIZE];       // what the relay groups by; zero without a password
};

// Starts libsodium; false when it cannot (then nothing here works).
bool ready();
// The room's key from its password (slow on purpose: about a tenth of a
// second and 64 MB). False when the library refuses (out of memory).
bool deriveKey(std::string_view password, std::string_view room, Key& key);
// Fresh random bytes.
void randomBytes(uint8_t* out, size_t n);

struct Head {
  uint8_t kind = 0;
  uint8_t flags = 0;
  uint16_t length = 0;
  uint64_t sequence = 0;
};

// Writes head and body (and the code when `key` is set) into `out`
// (MAXENVELOPE bytes); the envelope's size, or 0 when the body is too long.
size_t seal(uint8_t* out, uint8_t kind, uint64_t sequence, const uint8_t* body, size_t bodysize,
            const Key* key);
// Reads the head of a datagram: false unless it is a whole envelope (magic,
// a known kind, the length, the code's room).
bool open(const uint8_t* data, size_t size, Head& head, const uint8_t*& body);
// Does the code hold (and is there one)?
bool authentic(const uint8_t* data, size_t size, const Head& head, const Key& key);

// The parts of a DATA body.
struct Data {
  const uint8_t* nonce = nullptr;
  size_t echoes = 0;
  const uint8_t* echo = nullptr;  // echoes * NONCESIZE bytes
  const uint8_t* packet = nullptr;
  size_t packetsize = 0;
};
bool parseData(const uint8_t* body, size_t size, Data& data);
// Does the list hold `nonce`?
bool echoes(const Data& data, const uint8_t* nonce);

// The newest sequence numbers taken from one sender: a sequence is taken
// once, and only while it is newer than 64 before the newest.
struct Window {
  bool any = false;
  uint64_t newest = 0;
  uint64_t seen = 0;  // bit i: newest - i was taken
  bool fresh(uint64_t sequence) const;
  void take(uint64_t sequence);
};

// "host[:port]" into its parts; false with `why` when it is not one. The
// host is a name, an IPv4 address, or an IPv6 address: bare (then without a
// port) or in brackets, "[::1]" and "[::1]:17770"; `host` is without them.
bool splitHostPort(std::string_view text, std::string& host, uint16_t& port, std::string& why);

inline uint16_t get16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
inline void put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}
inline uint64_t get64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = v << 8 | p[i];
  return v;
}
inline void put64(uint8_t* p, uint64_t v) {
  for (int i = 7; i >= 0; --i, v >>= 8) p[i] = uint8_t(v);
}

}  // namespace pc::envelope
