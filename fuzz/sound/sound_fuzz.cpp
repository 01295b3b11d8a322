// Any bytes as "fusebrat.snd": refused whole, or every clip inside the bytes
// and every effect mixed to its end and every tune's triples walked, as the
// game would use them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/sound/sound.h"
#include "game/sound/soundfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SOUNDFILE file;
  std::string error;
  if (!SOUND_readFile(std::vector<uint8_t>(data, data + size), file, error)) {
    if (error.empty()) std::abort();  // a refusal says why
    return 0;
  }
  const uint8_t* begin = file.bytes.data();
  const uint8_t* end = begin + file.bytes.size();
  for (const SOUNDCLIP& c : file.effects) {
    if (c.data < begin || c.data + c.length > end) std::abort();
    VOICE v{reinterpret_cast<const int8_t*>(c.data), c.length, 0, SOUND_FULL, 0, 0};
    voices[0] = v;
    uint8_t out[SOUND_BLOCK];
    while (voices[0].data) SOUND_mixBlock(out, SOUND_BLOCK);
  }
  for (const SOUNDCLIP& c : file.tunes) {
    if (c.data < begin || c.data + c.length > end || c.length % 3 != 0) std::abort();
    unsigned sum = 0;
    for (uint32_t i = 0; i < c.length; i += 3) sum += c.data[i] + c.data[i + 1] + c.data[i + 2];
    if (sum == 0xFFFFFFFFu) std::abort();
  }
  return 0;
}
