/*
 * Compiles tune text into timed register writes for the FM chip. compileTune first reads all lines
 * into instruments, voices, parts and a play order, then walks that order step by step and emits
 * triples through Writer. Each false return comes before the first write, so a failed compile
 * leaves `out` untouched; otherwise the triples are appended to it.
 */
#include "tools/soundgen/tune.h"

#include <cmath>
#include <map>
#include <sstream>

namespace {

// Register offset of each channel's modulator; its carrier sits 3 higher. Channel 3 thus uses
// offsets 8 and 11.
constexpr int OPERATOR[9] = {0, 1, 2, 8, 9, 10, 16, 17, 18};
constexpr int CHANNELS = 9;

struct INSTRUMENT {
  // Indexes 0 to 4 are the modulator's values, 5 to 9 the carrier's in the same register order,
  // and 10 the channel's own.
  uint8_t regs[11];
};

struct PART {
  std::map<int, std::vector<std::string>> lines;  // channel -> steps
};

// "C4" -> 60, "F#3", "Bb2"; -1 when it is no note.
int parseNote(const std::string& text) {
  static const std::map<char, int> names = {{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5}, {'G', 7}, {'A', 9}, {'B', 11}};
  if (text.size() < 2 || !names.count(text[0])) return -1;
  int n = names.at(text[0]);
  size_t i = 1;
  if (text[i] == '#') ++n, ++i;
  else if (text[i] == 'b') --n, ++i;
  // Exactly one octave digit must remain, so "C#" and "C44" are refused. The lowest result is 11,
  // for Cb0, so no note collides with -1.
  if (i + 1 != text.size() || text[i] < '0' || text[i] > '7') return -1;
  return n + 12 * (text[i] - '0' + 1);
}

// Collects ticks in `wait` and attaches them to the next write, as the delay before it. A wait of
// 320 becomes (255, 0, 0) followed by a write with wait 65.
struct Writer {
  std::vector<uint8_t>& out;
  int wait = 0;
  void write(int reg, int value) {
    while (wait > 255) {  // register 0 is no register: a wait alone
      out.insert(out.end(), {255, 0, 0});
      wait -= 255;
    }
    out.insert(out.end(), {uint8_t(wait), uint8_t(reg), uint8_t(value)});
    wait = 0;
  }
};

}  // namespace

// Takes the lowest block whose F-number fits in 10 bits, as that gives the finest pitch steps. A4
// (69) gives 9280, 4640, 2320 and 1160 for blocks 0 to 3, then 580 in block 4. Pitches too high
// even for block 7 get the largest value.
void noteRegisters(int note, int& fnumber, int& block) {
  const double f = 440.0 * std::pow(2.0, (note - 69) / 12.0);
  for (block = 0; block < 8; ++block) {
    fnumber = int(std::lround(f * double(1 << (20 - block)) / 49716.0));
    if (fnumber < 1024) return;
  }
  block = 7;
  fnumber = 1023;
}

bool compileTune(const std::string& source, std::vector<uint8_t>& out, std::string& error) {
  std::map<std::string, INSTRUMENT> instruments;
  std::map<int, std::string> voices;
  std::map<std::string, PART> parts;
  std::vector<std::string> order;
  int tempo = 8;
  // Set while inside a part, where only channel lines and `end` are accepted. Map elements don't
  // move, so the pointer stays valid.
  PART* current = nullptr;
  std::istringstream in(source);
  std::string line;
  for (int lineno = 1; std::getline(in, line); ++lineno) {
    auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(lineno) + ": " + why;
      return false;
    };
    // A comment's '#' starts a word; in a note (F#3) it is a sharp.
    for (size_t i = 0; i < line.size(); ++i)
      if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
        line.erase(i);
        break;
      }
    std::istringstream words(line);
    std::string word;
    if (!(words >> word)) continue;
    if (current) {
      if (word == "end") {
        current = nullptr;
        continue;
      }
      if (word.size() != 2 || word[1] != ':' || word[0] < '0' || word[0] > '8') return fail("expected CHANNEL: steps or end");
      // A channel repeated within a part continues its earlier steps, so long lines can be split.
      std::vector<std::string>& steps = current->lines[word[0] - '0'];
      for (std::string step; words >> step;) {
        if (step != "-" && step != "." && parseNote(step) < 0) return fail("not a note: " + step);
        steps.push_back(step);
      }
    } else if (word == "tempo") {
      // One tempo holds for the whole tune: it is used only after parsing, so the last one given
      // wins.
      if (!(words >> tempo) || tempo < 1 || tempo > 255) return fail("tempo takes 1 to 255 ticks");
    } else if (word == "instrument") {
      std::string name;
      words >> name;
      INSTRUMENT ins{};
      for (uint8_t& r : ins.regs) {
        std::string hex;
        if (!(words >> hex)) return fail("an instrument has 11 register values");
        r = uint8_t(std::stoul(hex, nullptr, 16));
      }
      instruments[name] = ins;
    } else if (word == "voice") {
      int channel;
      std::string name;
      if (!(words >> channel >> name) || channel < 0 || channel >= CHANNELS) return fail("voice CHANNEL NAME");
      if (!instruments.count(name)) return fail("no instrument " + name);
      voices[channel] = name;
    } else if (word == "part") {
      std::string name;
      if (!(words >> name)) return fail("part NAME");
      current = &parts[name];
    } else if (word == "play") {
      for (std::string name; words >> name;) {
        if (!parts.count(name)) return fail("no part " + name);
        order.push_back(name);
      }
    } else {
      return fail("unknown statement " + word);
    }
  }
  if (current) {
    error = "a part has no end";
    return false;
  }
  if (order.empty()) {
    error = "nothing to play";
    return false;
  }

  Writer w{out};
  w.write(0x01, 0x20);  // waveform select
  w.write(0xBD, 0x00);  // melodic mode
  for (const auto& [channel, name] : voices) {
    const INSTRUMENT& ins = instruments[name];
    const int op = OPERATOR[channel];
    const int bases[5] = {0x20, 0x40, 0x60, 0x80, 0xE0};
    // The bases follow the order of the values in regs, so for channel 4 the first pair goes to
    // 0x29 and 0x2C.
    for (int i = 0; i < 5; ++i) {
      w.write(bases[i] + op, ins.regs[i]);
      w.write(bases[i] + op + 3, ins.regs[5 + i]);
    }
    w.write(0xC0 + channel, ins.regs[10]);
  }
  int keyed[CHANNELS] = {};  // the B0 value of a sounding note, 0 when none
  for (const std::string& name : order) {
    const PART& part = parts[name];
    size_t steps = 0;
    for (const auto& [channel, list] : part.lines) steps = std::max(steps, list.size());
    for (size_t s = 0; s < steps; ++s) {
      for (const auto& [channel, list] : part.lines) {
        // A hold writes nothing, and a channel with fewer steps than the longest holds too. Notes
        // can even ring on into the next part, as `keyed` outlives it.
        if (s >= list.size() || list[s] == "-") continue;
        // Clearing the key-on bit, 0x20, first lets the next note strike anew; the block and high
        // F-number bits stay, so the release keeps its pitch.
        if (keyed[channel]) w.write(0xB0 + channel, keyed[channel] & ~0x20);
        keyed[channel] = 0;
        if (list[s] == ".") continue;
        int fnumber, block;
        noteRegisters(parseNote(list[s]), fnumber, block);
        w.write(0xA0 + channel, fnumber & 0xFF);
        // For A4, F-number 580 in block 4, A0 gets 0x44 and this is 0x32.
        keyed[channel] = 0x20 | block << 2 | fnumber >> 8;
        w.write(0xB0 + channel, keyed[channel]);
      }
      // Added even when the step wrote nothing, so holds and rests still take time.
      w.wait += tempo;
    }
  }
  for (int c = 0; c < CHANNELS; ++c)
    if (keyed[c]) w.write(0xB0 + c, keyed[c] & ~0x20);
  w.write(0x00, 0x00);  // the last step's wait, before the tune starts again
  return true;
}
