// fusebrat-relay's core: stations join a room (by name, and by the key id
// of its password), and the relay passes each station's IPX packets on to
// the others of its room: broadcasts to all of them, addressed packets to
// their station. It keeps no game state and never sees a password; in a
// room with one it cannot make a packet the stations would take.
//
// A station joins in two steps (HELLO, CHALLENGE with a cookie bound to its
// address, HELLO with the cookie, WELCOME), so that no one can join in the
// name of an address whose answers they do not get. Data is passed on only
// from a member, only when the IPX source address inside is the one the
// relay gave that member, and only within the member's budget of datagrams
// a second; members silent for RELAY_EXPIRY are let go.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int RELAY_MAXMEMBERS = 256;
constexpr int RELAY_MAXROOMMEMBERS = 8;
constexpr uint64_t RELAY_EXPIRY = 15000;  // ms
constexpr uint32_t RELAY_RATE = 500;      // datagrams a second one member may send
constexpr uint32_t RELAY_BURST = 250;

// A station's UDP address as the relay keeps it: an IPv6 address (an IPv4
// one mapped into it, ::ffff:a.b.c.d, as a dual-stack socket reports it) and
// the port in host order.
struct RELAYPEER {
  uint8_t ip[16];
  uint16_t port;
  uint32_t scope;  // of a link-local IPv6 address: its interface; else 0
};
// The peer of an IPv4 address (host order).
RELAYPEER RELAY_ipv4(uint32_t ip, uint16_t port);
// Its IPv4 address (host order) when it is one.
bool RELAY_isIpv4(const RELAYPEER& peer, uint32_t& ip);
// "1.2.3.4:5" or "[2001:db8::1]:5".
std::string RELAY_shown(const RELAYPEER& peer);

// Where the relay's datagrams go (RELAY_sendTo, on its socket; the test
// relay puts a bad link in between).
using RELAYOUTPUT = void (*)(const uint8_t* data, size_t size, const RELAYPEER& to);
extern RELAYOUTPUT relayoutput;
// Lines about joins and leaves go to standard output unless quiet.
extern bool relayquiet;

// Opens the UDP socket on `bind` and `port` (0: any free one); false with
// the reason. `bind` "": every address, IPv6 and IPv4 on one socket (IPv4
// alone on a machine without IPv6); an IPv4 address (0.0.0.0: every IPv4
// one); an IPv6 address, bare or in brackets (::, every IPv6 one): IPv6 only.
bool RELAY_open(const std::string& bind, uint16_t port, std::string& why);
// Closes the socket and forgets every member and room, as before RELAY_open
// (a relay run inside a station stops with the station's game).
void RELAY_close();
int RELAY_socket();
uint16_t RELAY_port();
// What it listens on, for its first line: "[::]:17770 (every IPv6 and IPv4
// address)", "0.0.0.0:17770", "[::1]:4000" ...
std::string RELAY_where();
// A datagram out on the relay's socket.
void RELAY_sendTo(const uint8_t* data, size_t size, const RELAYPEER& to);
// One datagram that came from `from`, at `now` (ms of a steady clock).
void RELAY_datagram(const uint8_t* data, size_t size, const RELAYPEER& from, uint64_t now);
// Reads what has arrived on the socket (at most `most` datagrams).
void RELAY_receive(uint64_t now, int most = 1024);
// Lets go of members silent for RELAY_EXPIRY.
void RELAY_expire(uint64_t now);
// Members and rooms in use (for tests and the log).
int RELAY_members();
// Runs until SIGINT or SIGTERM.
int RELAY_run();
// ms of the steady clock.
uint64_t RELAY_now();
