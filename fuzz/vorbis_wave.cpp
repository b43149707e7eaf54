// Reads arbitrary bytes as a wave bank whose entries are streamed while they
// play: the header and entry table checked against the bank, each entry
// decoded a piece at a time (Ogg Vorbis, PCM16, IMA ADPCM) through the
// stream decoder with two plays, so the loop back to the start runs too; and
// the bytes on their own as one Vorbis entry's stream. At most two seconds
// are decoded per entry.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/openal/engine_bank.h"
#include "platform/audio/openal/wave_stream.h"

namespace {
void DecodeSome(const WaveEntry& entry, WaveBytes* bytes) {
  WaveStream stream;
  std::string why;
  if (!stream.Open(entry, bytes, 2, &why)) return;
  std::vector<int16_t> out(4096 * size_t{entry.channels});
  for (int piece = 0; piece < 48 && !stream.Finished(); ++piece)
    if (stream.Decode(out.data(), 2048) == 0) break;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::vector<uint8_t> bytes(data, data + size);
  const auto n = static_cast<uint32_t>(bytes.size());
  MemoryWaveBytes memory(bytes.data(), n);
  std::string why;
  WaveBankLayout layout;
  const uint32_t table = WaveBankTableSize(bytes.data(), n);
  if (table != 0 && table <= n && ReadWaveBankTable(bytes.data(), table, n, &layout, &why))
    for (const WaveEntry& entry : layout.entries) DecodeSome(entry, &memory);
  WaveEntry whole;
  whole.format = engine_bank::kVorbis;
  whole.channels = n > 0 && (bytes[n - 1] & 1) ? 2 : 1;
  whole.rate = 22050;
  whole.offset = 0;
  whole.length = n;
  whole.frames = 48000;
  if (n > 0) DecodeSome(whole, &memory);
  return 0;
}
