/*
 * Drives the IPX driver through interrupts, using packet blocks in conventional memory that both
 * real-mode driver and program can reach. MULTI_init opens the socket, allocates the blocks, fills
 * the send header once and posts the receive buffers. After that a receive buffer cycles between
 * posted and arrived: MULTI_findReceived spots one whose in-use byte has dropped to 0, the caller
 * reads it, and IPX_prepareReceive posts it again. multiinitialised and multilocal decide whether
 * there is any network to poll or release.
 */
#include "game/net/ipx.h"

#include <cstring>

#include "game/net/connect.h"
#include "game/net/exchange.h"
#include "game/platform/dpmi.h"
#include "pc/pc.h"

uint8_t multiinitialised = 0;
uint8_t multilocal = 0;
uint16_t multisocket = 0;
uint8_t localaddress[IPX_ADDRESSSIZE];
IPXBUFFER sendbuffer;
IPXBUFFER receivebuffers[MULTI_RECEIVEBUFFERS];

// A variable added above gets its start value here too.
void IPX_reset() {
  multiinitialised = 0;
  multilocal = 0;
  multisocket = 0;
  std::memset(localaddress, 0, sizeof localaddress);
  sendbuffer = IPXBUFFER{};
  for (IPXBUFFER& b : receivebuffers) b = IPXBUFFER{};
}

namespace {
constexpr uint8_t IPX_INTERRUPT = 0x7A;
constexpr uint16_t IPXF_OPENSOCKET = 0x00, IPXF_CLOSESOCKET = 0x01, IPXF_SEND = 0x03,
                   IPXF_LISTEN = 0x04, IPXF_GETADDRESS = 0x09;

// Socket numbers and header words travel in network order, high byte first, while the ECB's
// fragment fields are words the driver reads low byte first.
void put16be(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}
void put16le(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

// The parts of ECB and header that receive and send blocks share.
void fillEcb(IPXBUFFER* b, uint16_t socket) {
  // Clears ECB, header and payload together (42 + 80 = 122 bytes), so a received payload must be
  // copied out before its buffer is posted again, and a payload to send must be written after
  // IPX_prepareSend.
  std::memset(b->block, 0, IPX_CLEARSIZE);
  put16be(b->ecb + ECB_SOCKET, socket);
  put16le(b->ecb + ECB_FRAGMENTCOUNT, 1);
  // A real-mode far pointer, offset before segment; the driver cannot use the protected-mode
  // selector.
  put16le(b->ecb + ECB_FRAGMENTADDRESS, b->packetoffset);
  put16le(b->ecb + ECB_FRAGMENTADDRESS + 2, b->segment);
  put16le(b->ecb + ECB_FRAGMENTSIZE, IPX_PACKETSIZE);
}

void describe(IPXBUFFER* b, uint16_t segment, uint16_t selector, uint8_t* block) {
  b->segment = segment;
  b->selector = selector;
  b->ecboffset = 0;
  b->packetoffset = IPX_PACKETOFFSET;
  b->block = block;
  b->ecb = block;
  b->packet = block + IPX_PACKETOFFSET;
}

// The release that MULTI_shutDown and a failed MULTI_init share.
void release(bool socketopen) {
  // The socket is closed before the memory goes, so that the driver no longer holds listening ECBs
  // in freed blocks.
  if (socketopen) IPX_closeSocket(multisocket);
  if (sendbuffer.block) IPX_freeBuffers(&sendbuffer);
  // The receive blocks are one allocation under one selector, so freeing through entry 0 frees
  // them all.
  if (receivebuffers[0].block) IPX_freeBuffers(&receivebuffers[0]);
  sendbuffer = IPXBUFFER{};
  for (IPXBUFFER& b : receivebuffers) b = IPXBUFFER{};
}
}  // namespace

int16_t IPX_detect() {
  pc::REGS regs;
  // The multiplex interrupt's installation check: AL comes back as 0xFF when the driver is
  // resident.
  regs.eax = 0x7A00;
  pc::int386(0x2F, regs);
  return (regs.eax & 0xFF) == 0xFF ? 1 : 0;
}

// The driver writes the address to ES:SI, so the reply goes through a temporary DOS block and is
// copied out before that is freed. If the block can't be had, the address becomes all zeros.
void IPX_getAddress() {
  uint16_t segment = 0, selector = 0;
  if (!DPMI_allocDosMemory(10, &segment, &selector)) {
    std::memset(localaddress, 0, sizeof localaddress);
    return;
  }
  RMREGS rm;
  std::memset(&rm, 0, sizeof rm);
  rm.ebx = IPXF_GETADDRESS;
  rm.es = segment;
  rm.esi = 0;
  DPMI_realModeInterrupt(IPX_INTERRUPT, &rm);
  std::memcpy(localaddress, DPMI_selectorBase(selector), IPX_ADDRESSSIZE);
  DPMI_freeDosMemory(selector);
}

int32_t IPX_openSocket(uint8_t mode, uint16_t socket) {
  pc::REGS regs;
  regs.ebx = IPXF_OPENSOCKET;
  regs.eax = mode;
  regs.edx = IPX_swap(socket);
  pc::int386(IPX_INTERRUPT, regs);
  if ((regs.eax & 0xFF) != 0) return -1;
  // The driver takes and returns the socket in network order: 0x456A goes out in DX as 0x6A45 and
  // is swapped back here. The wider return type keeps -1 apart from socket 0xFFFF.
  return IPX_swap(uint16_t(regs.edx));
}

void IPX_closeSocket(uint16_t socket) {
  pc::REGS regs;
  regs.ebx = IPXF_CLOSESOCKET;
  regs.edx = IPX_swap(socket);
  pc::int386(IPX_INTERRUPT, regs);
}

bool IPX_allocBuffer(IPXBUFFER* buffer) { return IPX_allocBuffers(buffer, 1); }

bool IPX_allocBuffers(IPXBUFFER* buffers, int16_t count) {
  uint16_t segment = 0, selector = 0;
  uint8_t* base = nullptr;
  if (DPMI_allocDosMemory(uint16_t(count * IPX_BLOCKPARAGRAPHS), &segment, &selector))
    base = DPMI_selectorBase(selector);
  for (int16_t i = 0; i < count; ++i) {
    // Segments count in 16-byte paragraphs, the linear address in bytes: block 3 is at segment +
    // 24 and at base + 384, the same place.
    if (!base) buffers[i] = IPXBUFFER{};
    else describe(&buffers[i], uint16_t(segment + IPX_BLOCKPARAGRAPHS * i), selector, base + IPX_BLOCKSIZE * i);
  }
  return base != nullptr;
}

void IPX_freeBuffers(IPXBUFFER* buffer) { DPMI_freeDosMemory(buffer->selector); }

int16_t IPX_prepareReceive(IPXBUFFER* buffer, uint16_t socket) {
  fillEcb(buffer, socket);
  // fillEcb has just zeroed this byte, and zero means done; a nonzero value keeps IPX_isDone from
  // reporting an empty buffer as an arrived packet.
  buffer->ecb[ECB_INUSE] = ECB_INUSE_BEFOREPOSTING;
  return IPX_listen(buffer);
}

void IPX_prepareSend(IPXBUFFER* buffer, uint16_t socket) {
  fillEcb(buffer, socket);
  // All ones in the immediate address and in the destination node make the packet a broadcast, and
  // the destination network is this station's own.
  std::memset(buffer->ecb + ECB_IMMEDIATE, 0xFF, 6);
  uint8_t* h = buffer->packet;
  put16be(h + IPXH_CHECKSUM, 0xFFFF);
  std::memcpy(h + IPXH_DESTNETWORK, localaddress, 4);
  std::memset(h + IPXH_DESTNODE, 0xFF, 6);
  put16be(h + IPXH_DESTSOCKET, socket);
  std::memcpy(h + IPXH_SOURCENETWORK, localaddress, IPX_ADDRESSSIZE);
  put16be(h + IPXH_SOURCESOCKET, socket);
}

int16_t IPX_listen(IPXBUFFER* buffer) {
  RMREGS rm;
  std::memset(&rm, 0, sizeof rm);
  rm.ebx = IPXF_LISTEN;
  rm.es = buffer->segment;
  rm.esi = buffer->ecboffset;
  DPMI_realModeInterrupt(IPX_INTERRUPT, &rm);
  return (rm.eax & 0xFF) == 0 ? 1 : 0;
}

void IPX_send(IPXBUFFER* buffer) {
  RMREGS rm;
  std::memset(&rm, 0, sizeof rm);
  rm.ebx = IPXF_SEND;
  rm.es = buffer->segment;
  rm.esi = buffer->ecboffset;
  DPMI_realModeInterrupt(IPX_INTERRUPT, &rm);
}

int16_t IPX_isDone(const uint8_t* ecb) {
  // The driver writes the byte behind the program's back.
  return *static_cast<const volatile uint8_t*>(ecb + ECB_INUSE) == 0 ? 1 : 0;
}

int16_t MULTI_init(int16_t total, int16_t local) {
  pc::printf("MULTI_init():");
  pc::flush();
  // With every player at this station there is nobody to reach, so the driver is never looked for
  // and no buffers exist.
  if (total == local) {
    multiinitialised = 1;
    multilocal = 1;
    pc::printf(" local game\n");
    return 0;
  }
  if (!IPX_detect()) {
    pc::printf(" no IPX-driver detected\n");
    return 1;
  }
  IPX_getAddress();
  pc::printf(" local network address: 0x");
  for (int i = 0; i < 4; ++i) pc::printf("%.2x", localaddress[i]);
  pc::printf(", node address: 0x");
  for (int i = 4; i < 10; ++i) pc::printf("%.2x", localaddress[i]);
  pc::printf("\n");

  const int32_t socket = IPX_openSocket(0, MULTI_SOCKET);
  if (socket == -1) {
    pc::printf("              unable to open socket 0x%.4x\n", MULTI_SOCKET);
    return 2;
  }
  // Stored before anything later can fail, because release closes whatever multisocket holds.
  multisocket = uint16_t(socket);
  pc::printf("              communicating through socket 0x%.4x\n", multisocket);

  // The allocations' results are checked here, unlike on the extender, so
  // that no block is written through a selector that was never given.
  const bool sendblock = IPX_allocBuffer(&sendbuffer);
  // Both allocations are tried before either is checked; release tests each block pointer, so it
  // copes with one having failed.
  const bool receiveblocks = IPX_allocBuffers(receivebuffers, MULTI_RECEIVEBUFFERS);
  if (!sendblock || !receiveblocks) {
    pc::printf("              not enough conventional memory for the packet buffers\n");
    release(true);
    return 4;
  }
  IPX_prepareSend(&sendbuffer, multisocket);
  for (int16_t i = 0; i < MULTI_RECEIVEBUFFERS; ++i) {
    if (!IPX_prepareReceive(&receivebuffers[i], multisocket)) {
      pc::printf("              unable to setup receive-packet %d\n", i);
      release(true);
      return 4;
    }
  }

  MULTI_clearNodes();
  multiinitialised = 1;
  multilocal = 0;
  multiconnected = 0;
  statesequence = 0;
  return 0;
}

void MULTI_shutDown() {
  // A local game owns no socket or blocks, and clearing the flag below makes a second call do
  // nothing.
  if (!multiinitialised || multilocal) return;
  release(true);
  multiinitialised = 0;
}

int16_t MULTI_findReceived() {
  if (!multiinitialised || multilocal) return -1;
  // The scan goes by buffer index, not by order of arrival.
  for (int16_t i = 0; i < MULTI_RECEIVEBUFFERS; ++i)
    if (IPX_isDone(receivebuffers[i].ecb)) return i;
  return -1;
}

int16_t MULTI_flushReceived() {
  // Each buffer posted again counts as in use, so the next search moves past it; packets that
  // arrive during the loop are dropped too.
  for (int16_t i = MULTI_findReceived(); i >= 0; i = MULTI_findReceived())
    if (!IPX_prepareReceive(&receivebuffers[i], multisocket)) return 4;
  return 0;
}
