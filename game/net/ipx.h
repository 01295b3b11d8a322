// The IPX transport: the driver found, the station's address, the game's
// socket, one send block and ten receive blocks in conventional memory with
// their Event Control Blocks, and MULTI_init, which decides between a local
// game and a network game. Everything is broadcast on socket 0x456A.
#pragma once

#include <cstdint>

constexpr uint16_t MULTI_SOCKET = 0x456A;
constexpr int16_t MULTI_RECEIVEBUFFERS = 10;

// A packet block: the ECB with one fragment, the IPX header, the payload.
constexpr uint16_t IPX_BLOCKSIZE = 128;
constexpr uint16_t IPX_BLOCKPARAGRAPHS = 8;
constexpr uint16_t IPX_ECBSIZE = 42;
constexpr uint16_t IPX_PACKETOFFSET = 42;
constexpr uint16_t IPX_HEADERSIZE = 30;
constexpr uint16_t IPX_PAYLOADOFFSET = 72;  // in the block
constexpr uint16_t IPX_PAYLOADSIZE = 50;
constexpr uint16_t IPX_PACKETSIZE = 80;     // header and payload: every packet sent
constexpr uint16_t IPX_CLEARSIZE = 122;     // the part of a block prepared afresh

// ECB fields (offsets in the block).
constexpr int ECB_INUSE = 8;
constexpr int ECB_COMPLETION = 9;
constexpr int ECB_SOCKET = 10;
constexpr int ECB_IMMEDIATE = 28;
constexpr int ECB_FRAGMENTCOUNT = 34;
constexpr int ECB_FRAGMENTADDRESS = 36;
constexpr int ECB_FRAGMENTSIZE = 40;
constexpr uint8_t ECB_INUSE_BEFOREPOSTING = 0x1D;

// IPX header fields (offsets in the packet).
constexpr int IPXH_CHECKSUM = 0;
constexpr int IPXH_LENGTH = 2;
constexpr int IPXH_TRANSPORTCONTROL = 4;
constexpr int IPXH_PACKETTYPE = 5;
constexpr int IPXH_DESTNETWORK = 6;
constexpr int IPXH_DESTNODE = 10;
constexpr int IPXH_DESTSOCKET = 16;
constexpr int IPXH_SOURCENETWORK = 18;
constexpr int IPXH_SOURCENODE = 22;
constexpr int IPXH_SOURCESOCKET = 28;

// A station's address: 4-byte network number, 6-byte node.
constexpr int IPX_ADDRESSSIZE = 10;

struct IPXBUFFER {
  uint16_t segment;       // real-mode segment of the block
  uint16_t selector;      // of the allocation that holds the block
  uint16_t ecboffset;     // always 0
  uint8_t* ecb;           // protected-mode address of the ECB
  uint16_t packetoffset;  // always 42
  uint8_t* packet;        // protected-mode address of the IPX header
  uint8_t* block;         // start of the block (= ecb); payloads through it
};

extern uint8_t multiinitialised;  // MULTI_init has succeeded (local or network)
extern uint8_t multilocal;        // a local game: no IPX at all
extern uint16_t multisocket;      // the open socket, host order
extern uint8_t localaddress[IPX_ADDRESSSIZE];
extern IPXBUFFER sendbuffer;
extern IPXBUFFER receivebuffers[MULTI_RECEIVEBUFFERS];

// The variables above as the program starts with them. Nothing is closed or
// freed: for a machine started afresh, whose memory and sockets are new.
void IPX_reset();

// Start-up step: 0 (a local game, or the network set up), 1 no driver,
// 2 the socket refused, 4 a receive buffer refused.
int16_t MULTI_init(int16_t total, int16_t local);
// Closes the socket and frees the blocks of a network game; nothing else.
void MULTI_shutDown();
// The lowest-numbered receive buffer whose packet has arrived, or -1.
int16_t MULTI_findReceived();
// Re-posts every arrived buffer, dropping its packet: 0, or 4 on failure.
int16_t MULTI_flushReceived();

int16_t IPX_detect();
void IPX_getAddress();
// Function 0: the socket in host order, or -1.
int32_t IPX_openSocket(uint8_t mode, uint16_t socket);
void IPX_closeSocket(uint16_t socket);
// One block, or `count` blocks in one allocation. False when conventional
// memory ran out (the descriptors are then left empty).
bool IPX_allocBuffer(IPXBUFFER* buffer);
bool IPX_allocBuffers(IPXBUFFER* buffers, int16_t count);
void IPX_freeBuffers(IPXBUFFER* buffer);
// Prepares the block as a receive buffer and posts it: 1, or 0 when refused.
int16_t IPX_prepareReceive(IPXBUFFER* buffer, uint16_t socket);
// Prepares the send block: ECB and broadcast header; sends nothing.
void IPX_prepareSend(IPXBUFFER* buffer, uint16_t socket);
int16_t IPX_listen(IPXBUFFER* buffer);
void IPX_send(IPXBUFFER* buffer);
// 1 when the ECB's in-use byte is 0, read from memory on every call.
int16_t IPX_isDone(const uint8_t* ecb);

// Socket numbers between host and network order.
inline uint16_t IPX_swap(uint16_t value) { return uint16_t(value << 8 | value >> 8); }
