// Any datagrams at all into fusebrat-relay's core, from a few senders, with
// now and then a second passing (budgets, cookies, expiry), and every
// datagram also through the envelope's readers as a station reads it. The
// sanitizers see every access outside the records and buffers.
//
// Input: records of [sender][flags][length][bytes]; flags bit 0: the bytes
// are a body behind a well-formed head of kind (flags >> 1 & 7), so that the
// fuzzer gets past the magic; bit 4: a second passes first.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "pc/envelope.h"
#include "relay/relay.h"

namespace env = pc::envelope;

namespace {
size_t sent = 0;
void count(const uint8_t*, size_t size, const RELAYPEER&) { sent += size; }

bool setUp() {
  std::string why;
  if (!RELAY_open("127.0.0.1", 0, why)) return false;
  relayoutput = count;
  relayquiet = true;
  return true;
}

const env::Key& key() {
  static env::Key k;
  if (!k.set) env::deriveKey("fuzz", "room", k);
  return k;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = setUp();
  if (!ready) return 0;
  uint64_t now = 1000000;
  size_t at = 0;
  while (at + 3 <= size) {
    const uint8_t sender = data[at], flags = data[at + 1];
    const size_t length = std::min<size_t>(data[at + 2], size - at - 3);
    const uint8_t* bytes = data + at + 3;
    at += 3 + length;
    if (flags & 0x10) now += 1000;
    std::vector<uint8_t> datagram(env::MAXENVELOPE);
    if (flags & 1) {
      const size_t n = env::seal(datagram.data(), uint8_t(flags >> 1 & 7), 1, bytes, length, nullptr);
      datagram.resize(n);
    } else {
      datagram.assign(bytes, bytes + length);
    }
    // Senders of both families: IPv4 ones and IPv6 ones.
    RELAYPEER from = RELAY_ipv4(0x7F000001 + (sender & 3), uint16_t(40000 + (sender >> 2 & 3)));
    if (sender & 0x10) from.ip[0] = 0x20;
    RELAY_datagram(datagram.data(), datagram.size(), from, now);
    env::Head head;
    const uint8_t* body = nullptr;
    if (env::open(datagram.data(), datagram.size(), head, body)) {
      env::Data d;
      if (env::parseData(body, head.length, d)) {
        uint8_t nonce[env::NONCESIZE] = {};
        env::echoes(d, nonce);
      }
      env::authentic(datagram.data(), datagram.size(), head, key());
    }
  }
  RELAY_expire(now + RELAY_EXPIRY + 1);
  return 0;
}
