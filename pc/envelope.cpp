/*
 * Builds and takes apart the relay's datagrams, derives a room's keys with libsodium, tracks which
 * sequence numbers were taken, and splits a host and port typed as text. On the way in, open fills
 * a Head that authentic needs, and for a DATA envelope parseData then splits the body open has
 * found. The pointers these hand back lead into the caller's buffer, so nothing is copied and the
 * buffer must outlive them. The only state kept here is libsodium's one-time start; a Window
 * belongs to its caller.
 */
#include "pc/envelope.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sodium.h>

#include <algorithm>
#include <cstring>

namespace pc::envelope {
namespace {
constexpr uint8_t MAGIC[4] = {'F', 'B', 'R', '1'};
// The header writes these sizes as plain numbers; this stops the build if libsodium's differ,
// since crypto_auth writes and reads its own sizes whatever the buffers hold.
static_assert(crypto_auth_BYTES == MACSIZE && crypto_auth_KEYBYTES == sizeof(Key::mac));
}  // namespace

const char* reasonText(uint8_t reason) {
  switch (reason) {
    case ENVR_ROOMFULL: return "the room is full";
    case ENVR_RELAYFULL: return "the relay is full";
    case ENVR_NOTMEMBER: return "this station has not joined";
    default: return "no reason given";
  }
}

bool ready() {
  // A function static runs sodium_init once, even with several threads; it gives 1 when the
  // library was already started, hence >= 0.
  static const bool started = sodium_init() >= 0;
  return started;
}

// The key is cleared first, so after any failure key.set is false and seal adds no code with it.
bool deriveKey(std::string_view password, std::string_view room, Key& key) {
  key = Key{};
  if (!ready()) return false;
  // The salt names the room, so that one password gives each room its own key.
  const std::string salttext = "fusebrat room " + std::string(room);
  uint8_t salt[crypto_pwhash_SALTBYTES];
  crypto_generichash(salt, sizeof salt, reinterpret_cast<const uint8_t*>(salttext.data()), salttext.size(),
                     nullptr, 0);
  uint8_t master[crypto_kdf_KEYBYTES];
  if (crypto_pwhash(master, sizeof master, password.data(), password.size(), salt,
                    crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                    crypto_pwhash_ALG_ARGON2ID13) != 0)
    return false;
  // Numbers 1 and 2 give two unrelated subkeys of one master, so the id can be shown to the relay
  // without giving away the mac key.
  crypto_kdf_derive_from_key(key.mac, sizeof key.mac, 1, "FBRauthk", master);
  crypto_kdf_derive_from_key(key.id, sizeof key.id, 2, "FBRkeyid", master);
  sodium_memzero(master, sizeof master);
  key.set = true;
  return true;
}

void randomBytes(uint8_t* out, size_t n) {
  ready();
  randombytes_buf(out, n);
}

size_t seal(uint8_t* out, uint8_t kind, uint64_t sequence, const uint8_t* body, size_t bodysize,
            const Key* key) {
  const bool mac = key && key->set;
  if (HEADSIZE + bodysize + (mac ? MACSIZE : 0) > MAXENVELOPE) return 0;
  std::memcpy(out, MAGIC, 4);
  out[4] = kind;
  out[5] = mac ? ENVF_MAC : 0;
  put16(out + 6, uint16_t(bodysize));
  put64(out + 8, sequence);
  // The body may already lie in `out` from HEADSIZE on, hence memmove; with bodysize 0 it may be
  // null.
  if (bodysize) std::memmove(out + HEADSIZE, body, bodysize);
  size_t size = HEADSIZE + bodysize;
  if (mac) {
    // The code is computed last because it covers the finished head, flags and sequence included,
    // as well as the body.
    crypto_auth(out + size, out, size, key->mac);
    size += MACSIZE;
  }
  return size;
}

bool open(const uint8_t* data, size_t size, Head& head, const uint8_t*& body) {
  if (size < HEADSIZE || size > MAXENVELOPE || std::memcmp(data, MAGIC, 4) != 0) return false;
  head.kind = data[4];
  head.flags = data[5];
  head.length = get16(data + 6);
  head.sequence = get64(data + 8);
  if (head.kind < ENV_HELLO || head.kind > ENV_BYE || (head.flags & ~ENVF_MAC)) return false;
  // The size must match exactly: with length 0 that is 16 bytes, or 48 with the code. Trailing
  // bytes are refused too.
  if (HEADSIZE + size_t(head.length) + ((head.flags & ENVF_MAC) ? MACSIZE : 0) != size) return false;
  body = data + HEADSIZE;
  return true;
}

// `head` must come from open on the same bytes; the size test keeps size - MACSIZE from wrapping
// below zero.
bool authentic(const uint8_t* data, size_t size, const Head& head, const Key& key) {
  if (!key.set || !(head.flags & ENVF_MAC) || size < HEADSIZE + MACSIZE) return false;
  return crypto_auth_verify(data + size - MACSIZE, data, size - MACSIZE, key.mac) == 0;
}

bool parseData(const uint8_t* body, size_t size, Data& data) {
  if (size < NONCESIZE + 1) return false;
  data.nonce = body;
  data.echoes = body[NONCESIZE];
  if (data.echoes > MAXECHOES) return false;
  // With 2 echoes, fixed is 8 + 1 + 16 = 25, so the body needs at least 55 bytes. The lower bound
  // is tested first, so size - fixed cannot wrap.
  const size_t fixed = NONCESIZE + 1 + NONCESIZE * data.echoes;
  if (size < fixed + IPXHEADERSIZE || size - fixed > MAXIPXPACKET) return false;
  data.echo = body + NONCESIZE + 1;
  data.packet = body + fixed;
  data.packetsize = size - fixed;
  return true;
}

bool echoes(const Data& data, const uint8_t* nonce) {
  for (size_t i = 0; i < data.echoes; ++i)
    if (std::memcmp(data.echo + NONCESIZE * i, nonce, NONCESIZE) == 0) return true;
  return false;
}

bool Window::fresh(uint64_t sequence) const {
  if (!any || sequence > newest) return true;
  const uint64_t back = newest - sequence;
  // With newest 100, sequence 37 is 63 back and still judged by its bit, 36 is refused. The test
  // against 64 also guards the shift, undefined from 64 on.
  return back < 64 && !(seen >> back & 1);
}

// Call only after fresh has said yes: an older sequence 64 or more back would shift too far.
void Window::take(uint64_t sequence) {
  if (!any) {
    any = true;
    newest = sequence;
    seen = 1;
    return;
  }
  if (sequence > newest) {
    const uint64_t shift = sequence - newest;
    // From newest 10 with seen 1, taking 13 shifts by 3 and gives binary 1001: bit 0 is 13, bit 3
    // is 10.
    seen = shift >= 64 ? 1 : (seen << shift | 1);
    newest = sequence;
  } else {
    seen |= uint64_t(1) << (newest - sequence);
  }
}

bool splitHostPort(std::string_view text, std::string& host, uint16_t& port, std::string& why) {
  port = DEFAULTPORT;
  std::string_view name = text, digits;
  bool hasport = false, six = false;
  if (!text.empty() && text.front() == '[') {
    // [IPv6] or [IPv6]:PORT
    const size_t close = text.find(']');
    if (close == std::string_view::npos) {
      why = "has a '[' without its ']' (an IPv6 address is written [::1] or [::1]:17770)";
      return false;
    }
    name = text.substr(1, close - 1);
    // Brackets always mean IPv6, so a name or IPv4 address inside them fails the address check
    // below.
    six = true;
    const std::string_view rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') {
        why = "must have a colon and a port after the ']' of an IPv6 address, or nothing";
        return false;
      }
      digits = rest.substr(1);
      hasport = true;
    }
  } else if (std::count(text.begin(), text.end(), ':') >= 2) {
    six = true;  // a bare IPv6 address: no port can follow it
  } else if (const size_t colon = text.rfind(':'); colon != std::string_view::npos) {
    name = text.substr(0, colon);
    digits = text.substr(colon + 1);
    hasport = true;
  }
  if (hasport) {
    unsigned long n = 0;
    // The tests run left to right: at most five characters, all digits, reach stoul, so it cannot
    // throw.
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string_view::npos ||
        (n = std::stoul(std::string(digits))) < 1 || n > 65535) {
      why = "the port after the colon must be a number from 1 to 65535";
      return false;
    }
    port = uint16_t(n);
  }
  host = std::string(name);
  if (six) {
    // An IPv6 address, with the interface of a link-local one after a '%'.
    const size_t percent = host.find('%');
    // inet_pton takes no zone, so the address is checked without it; `host` keeps the '%' and
    // zone.
    const std::string address = host.substr(0, percent);
    const std::string zone = percent == std::string::npos ? "" : host.substr(percent + 1);
    in6_addr a{};
    if (inet_pton(AF_INET6, address.c_str(), &a) != 1 || (percent != std::string::npos && zone.empty()) ||
        zone.size() > 15 ||
        zone.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-") !=
            std::string::npos) {
      why = "\"" + host + "\" is no IPv6 address";
      return false;
    }
    return true;
  }
  if (host.empty() || host.size() > 253 ||
      host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-") !=
          std::string::npos) {
    why = "the host must be a name, an IPv4 address or an IPv6 address (letters, digits, dots and dashes; "
          "an IPv6 address with a port in brackets: [::1]:17770)";
    return false;
  }
  return true;
}

}  // namespace pc::envelope
