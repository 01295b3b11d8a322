#include "game/sound/sound.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/sound/soundfile.h"
#include "game/world/item.h"
#include "pc/pc.h"

uint8_t soundpresent = 0;
SOUNDCARD soundcard = {};
VOICE voices[MAXVOICES] = {};

namespace {

// The DSP's ports, from the base address.
constexpr uint16_t DSP_RESET = 0x6, DSP_READ = 0xA, DSP_WRITE = 0xC, DSP_STATUS = 0xE;
constexpr uint16_t FM_INDEX = 0x388, FM_DATA = 0x389;
constexpr uint16_t PIC_COMMAND = 0x20, PIC_MASK = 0x21;
constexpr uint8_t END_OF_INTERRUPT = 0x20;
// DMA controller ports of channels 0..3.
constexpr uint16_t DMA_PAGE[4] = {0x87, 0x83, 0x81, 0x82};
constexpr uint16_t DMA_MASK = 0x0A, DMA_MODE = 0x0B, DMA_FLIPFLOP = 0x0C;
constexpr uint8_t DMA_AUTOREAD = 0x58;  // single transfers, auto-init, memory to the card

SOUNDFILE soundfile;
uint16_t dmaselector = 0;
uint8_t* dmabuffer = nullptr;  // two blocks, inside one 64 KB page
uint32_t dmaphysical = 0;
int16_t fillhalf = 0;          // the block the next interrupt fills
pc::Handler oldsoundhandler = nullptr;
int16_t rainvoice = -1;

struct MUSIC {
  const uint8_t* data;  // null: no tune
  uint32_t length;
  uint32_t position;    // the next triple
  uint32_t tick;        // ticks since the tune began
  uint32_t due;         // the tick of the next triple's write
};
MUSIC music = {};

void dspWrite(uint8_t value) {
  // Bit 7 of the write port says the DSP is busy.
  for (int i = 0; i < 1000 && (pc::inp(soundcard.base + DSP_WRITE) & 0x80); ++i) {
  }
  pc::outp(soundcard.base + DSP_WRITE, value);
}

bool dspRead(uint8_t& value) {
  for (int i = 0; i < 1000; ++i)
    if (pc::inp(soundcard.base + DSP_STATUS) & 0x80) {
      value = pc::inp(soundcard.base + DSP_READ);
      return true;
    }
  return false;
}

bool resetDsp() {
  pc::outp(soundcard.base + DSP_RESET, 1);
  pc::outp(soundcard.base + DSP_RESET, 0);
  uint8_t answer = 0;
  return dspRead(answer) && answer == 0xAA;
}

void fmWrite(uint8_t reg, uint8_t value) {
  // A real chip wants a few microseconds between the writes; the card's
  // emulated chip takes them at once.
  pc::outp(FM_INDEX, reg);
  pc::outp(FM_DATA, value);
}

void soundInterrupt() {
  pc::inp(soundcard.base + DSP_STATUS);  // acknowledges the DSP's interrupt
  SOUND_mixBlock(dmabuffer + fillhalf * SOUND_BLOCK, SOUND_BLOCK);
  fillhalf = int16_t(fillhalf ^ 1);
  pc::outp(PIC_COMMAND, END_OF_INTERRUPT);
}

void programDma() {
  const uint8_t ch = soundcard.dma;
  const uint16_t length = 2 * SOUND_BLOCK - 1;
  pc::outp(DMA_MASK, uint8_t(4 | ch));
  pc::outp(DMA_FLIPFLOP, 0);
  pc::outp(DMA_MODE, uint8_t(DMA_AUTOREAD | ch));
  pc::outp(uint16_t(ch * 2), uint8_t(dmaphysical));
  pc::outp(uint16_t(ch * 2), uint8_t(dmaphysical >> 8));
  pc::outp(DMA_PAGE[ch], uint8_t(dmaphysical >> 16));
  pc::outp(uint16_t(ch * 2 + 1), uint8_t(length));
  pc::outp(uint16_t(ch * 2 + 1), uint8_t(length >> 8));
  pc::outp(DMA_MASK, ch);
}

// A buffer the DMA controller can reach: conventional memory, not across a
// 64 KB page (its address counter wraps inside the page).
bool allocateDmaBuffer() {
  constexpr uint16_t PARAGRAPHS = (4 * SOUND_BLOCK) / 16;  // twice what is needed, to step over a page end
  uint16_t segment = 0;
  if (!pc::dpmiAllocDosMemory(PARAGRAPHS, &segment, &dmaselector)) return false;
  dmaphysical = uint32_t(segment) * 16;
  if ((dmaphysical & 0xFFFF) + 2 * SOUND_BLOCK > 0x10000) dmaphysical += 2 * SOUND_BLOCK;
  dmabuffer = pc::lowmem() + dmaphysical;
  std::memset(dmabuffer, 0x80, 2 * SOUND_BLOCK);
  return true;
}

int16_t pickEffect(int16_t kind) {
  switch (kind) {
    case ITEM_EXTRABOMB: return SFX_PICKBOMB;
    case ITEM_FLAME: return SFX_PICKFLAME;
    case ITEM_MEGAFLAME: return SFX_PICKMEGAFLAME;
    case ITEM_PUSH: return SFX_PICKPUSH;
    case ITEM_REMOTE: return SFX_PICKREMOTE;
    case ITEM_CLOSEUP: return SFX_PICKCLOSEUP;
    default: return SFX_PICKBOMB;
  }
}

}  // namespace

bool SOUND_parseBlaster(const char* text, SOUNDCARD& card) {
  card = SOUNDCARD{};
  bool address = false, irq = false, dma = false;
  for (const char* p = text; *p;) {
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) break;
    const char what = char(*p >= 'a' && *p <= 'z' ? *p - 32 : *p);
    char* end = nullptr;
    const long value = std::strtol(p + 1, &end, what == 'A' ? 16 : 10);
    if (end == p + 1) return false;
    switch (what) {
      case 'A': card.base = uint16_t(value), address = value > 0 && value < 0x1000; break;
      case 'I': card.irq = uint8_t(value), irq = value >= 2 && value <= 7; break;
      case 'D': card.dma = uint8_t(value), dma = value >= 0 && value <= 3; break;
      case 'T': card.type = uint8_t(value); break;
      default: break;  // H, M, P: the 16-bit channel, the mixer, MIDI: not used
    }
    p = end;
    while (*p && *p != ' ' && *p != '\t') ++p;
  }
  return address && irq && dma;
}

void SOUND_init() {
  if (soundpresent) return;
  const char* blaster = pc::getenv("BLASTER");
  if (!blaster || !SOUND_parseBlaster(blaster, soundcard)) return;
  if (!resetDsp()) return;
  // Auto-init playback wants a DSP 2.00 or later.
  uint8_t major = 0, minor = 0;
  dspWrite(0xE1);
  if (!dspRead(major) || !dspRead(minor) || major < 2) return;
  std::string error;
  if (!SOUND_loadFile("fusebrat.snd", soundfile, error)) {
    std::fprintf(stderr, "fusebrat: fusebrat.snd: %s; the game plays without sound\n", error.c_str());
    return;
  }
  if (!allocateDmaBuffer()) return;
  std::memset(voices, 0, sizeof voices);
  rainvoice = -1;
  fillhalf = 0;
  music = MUSIC{};

  const int vector = 8 + soundcard.irq;
  oldsoundhandler = pc::getVector(vector);
  pc::setVector(vector, soundInterrupt);
  pc::outp(PIC_MASK, uint8_t(pc::inp(PIC_MASK) & ~(1u << soundcard.irq)));
  programDma();
  dspWrite(0xD1);  // speaker on
  dspWrite(0x40);
  dspWrite(SOUND_TIMECONSTANT);
  dspWrite(0x48);
  dspWrite(uint8_t(SOUND_BLOCK - 1));
  dspWrite(uint8_t((SOUND_BLOCK - 1) >> 8));
  dspWrite(0x1C);  // auto-init: an interrupt at the end of each block, on and on
  happenlistener = SOUND_hear;
  soundpresent = 1;
}

void SOUND_shutDown() {
  if (!soundpresent) return;
  happenlistener = nullptr;
  SOUND_stopMusic();
  dspWrite(0xD0);  // DMA halted
  dspWrite(0xD3);  // speaker off
  resetDsp();
  pc::outp(DMA_MASK, uint8_t(4 | soundcard.dma));
  pc::outp(PIC_MASK, uint8_t(pc::inp(PIC_MASK) | (1u << soundcard.irq)));
  pc::setVector(8 + soundcard.irq, oldsoundhandler);
  pc::dpmiFreeDosMemory(dmaselector);
  dmabuffer = nullptr;
  soundpresent = 0;
}

void SOUND_play(int16_t effect, int16_t volume) {
  if (!soundpresent || effect < 0 || effect >= NROFSOUNDEFFECTS || volume <= 0) return;
  int v = 0;
  uint32_t fewest = UINT32_MAX;
  for (int i = 0; i < MAXVOICES; ++i) {
    if (!voices[i].data) {
      v = i;
      break;
    }
    const uint32_t left = voices[i].length - voices[i].position;
    if (!voices[i].loop && left < fewest) fewest = left, v = i;
  }
  if (voices[v].loop) return;  // every voice is a loop: nothing to give up
  const SOUNDCLIP& clip = soundfile.effects[effect];
  voices[v] = VOICE{reinterpret_cast<const int8_t*>(clip.data), clip.length, 0,
                    std::min<int16_t>(volume, SOUND_FULL), effect, 0};
}

void SOUND_loop(int16_t effect, int16_t volume) {
  if (!soundpresent) return;
  if (volume <= 0) {
    if (rainvoice >= 0) voices[rainvoice].data = nullptr;
    rainvoice = -1;
    return;
  }
  if (rainvoice >= 0) {
    voices[rainvoice].volume = std::min<int16_t>(volume, SOUND_FULL);
    return;
  }
  for (int i = 0; i < MAXVOICES; ++i)
    if (!voices[i].data) {
      const SOUNDCLIP& clip = soundfile.effects[effect];
      voices[i] = VOICE{reinterpret_cast<const int8_t*>(clip.data), clip.length, 0,
                        std::min<int16_t>(volume, SOUND_FULL), effect, 1};
      rainvoice = int16_t(i);
      return;
    }
}

namespace {
// One voice's run into the mix, in runs of 16 that the compiler turns into
// vector code.
void addVoice(int32_t* __restrict mix, const int8_t* __restrict from, int n, int32_t volume) {
  int k = 0;
  for (; k + 16 <= n; k += 16)
    for (int j = 0; j < 16; ++j) mix[k + j] += from[k + j] * volume;
  for (; k < n; ++k) mix[k] += from[k] * volume;
}

// Saturating: many loud effects at once clip rather than wrap round.
uint8_t saturated(int32_t mix) { return uint8_t(std::min(std::max(mix / SOUND_FULL, -128), 127) + 128); }
}  // namespace

void SOUND_mixBlock(uint8_t* out, int count) {
  int32_t mix[SOUND_BLOCK] = {};
  count = std::min(count, SOUND_BLOCK);
  for (int v = 0; v < MAXVOICES; ++v) {
    VOICE& voice = voices[v];
    // In runs up to the voice's end (or a loop's turn), so that the loop is plain.
    for (int i = 0; i < count && voice.data;) {
      const int n = int(std::min<uint32_t>(uint32_t(count - i), voice.length - voice.position));
      addVoice(mix + i, voice.data + voice.position, n, voice.volume);
      i += n;
      voice.position += uint32_t(n);
      if (voice.position < voice.length) continue;
      if (voice.loop) {
        voice.position = 0;
      } else {
        voice.data = nullptr;
      }
    }
  }
  int i = 0;
  for (; i + 16 <= count; i += 16)
    for (int j = 0; j < 16; ++j) out[i + j] = saturated(mix[i + j]);
  for (; i < count; ++i) out[i] = saturated(mix[i]);
}

void SOUND_startMusic(int16_t tune) {
  if (!soundpresent || tune < 0 || tune >= NROFSOUNDTUNES) return;
  SOUND_stopMusic();
  const SOUNDCLIP& clip = soundfile.tunes[tune];
  music = MUSIC{clip.data, clip.length, 0, 0, clip.data[0]};
}

void SOUND_stopMusic() {
  if (!soundpresent) return;
  music = MUSIC{};
  // Every note off, and quickly: the fastest release on every operator.
  constexpr uint8_t OPERATORS[9] = {0, 1, 2, 8, 9, 10, 16, 17, 18};
  for (uint8_t c = 0; c < 9; ++c) {
    fmWrite(uint8_t(0x80 + OPERATORS[c]), 0xFF);
    fmWrite(uint8_t(0x83 + OPERATORS[c]), 0xFF);
    fmWrite(uint8_t(0xB0 + c), 0);
  }
  fmWrite(0xBD, 0);
}

void SOUND_musicTick() {
  if (!music.data) return;
  // A tune with no wait at all would never let the tick go: a bound.
  for (int writes = 0; music.due <= music.tick && writes < 1000; ++writes) {
    const uint8_t* t = music.data + music.position;
    if (t[1] != 0) fmWrite(t[1], t[2]);  // register 0 is a wait alone
    music.position += 3;
    if (music.position >= music.length) music.position = 0;
    music.due += music.data[music.position];
  }
  ++music.tick;
}

void SOUND_hear(HAPPENING what, int16_t value) {
  switch (what) {
    case HAPPEN_BOMBLAID: SOUND_play(SFX_BOMBLAID, 40); break;
    case HAPPEN_EXPLOSION: {
      // A chain is louder and, from three bombs on, longer.
      const int16_t chain = std::max<int16_t>(value, 1);
      SOUND_play(chain >= 3 ? SFX_BIGEXPLOSION : SFX_EXPLOSION, int16_t(std::min(64, 44 + 6 * (chain - 1))));
      break;
    }
    case HAPPEN_CRUMBLE: SOUND_play(SFX_CRUMBLE, 36); break;
    case HAPPEN_BLOCKCRACK: SOUND_play(SFX_BLOCKCRACK, 40); break;
    case HAPPEN_BLOCKBREAK: SOUND_play(SFX_BLOCKBREAK, 48); break;
    case HAPPEN_ITEMAPPEAR: SOUND_play(SFX_ITEMAPPEAR, 36); break;
    case HAPPEN_ITEMPICKED: SOUND_play(pickEffect(value), 48); break;
    case HAPPEN_BOMBPUSHED: SOUND_play(SFX_BOMBPUSHED, 36); break;
    case HAPPEN_BOMBSTOPPED: SOUND_play(SFX_BOMBSTOPPED, 40); break;
    case HAPPEN_TEXT: SOUND_play(SFX_TEXT, 32); break;
    case HAPPEN_PRAISE: if (value >= 2) SOUND_play(SFX_PRAISE, 48); break;
    case HAPPEN_RAIN: SOUND_loop(SFX_RAIN, value ? 24 : 0); break;
    case HAPPEN_THUNDER: SOUND_play(SFX_THUNDER, value); break;
    case HAPPEN_CAUGHT: SOUND_play(SFX_CAUGHT, 56); break;
    case HAPPEN_SUDDENDEATH: SOUND_play(SFX_SUDDENDEATH, 56); break;
    case HAPPEN_ROUNDWON: SOUND_play(SFX_ROUNDWON, 56); break;
    case HAPPEN_MENUMOVE: SOUND_play(SFX_MENUMOVE, 32); break;
    case HAPPEN_MENUCHOICE: SOUND_play(SFX_MENUCHOICE, 40); break;
  }
}
