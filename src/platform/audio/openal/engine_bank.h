#pragma once
// The audio engine's own part of a sound-bank image and its wave banks.
//
// A sound-bank image (platform/audio/bank_format.h) may carry the engine's block; the
// header word at 0x20 gives its offset in the image and the word at 0x24 its
// size (both 0: the bank has none and its cues play nothing). All fields are
// little-endian.
//
//   Sound definitions, "SDEF":
//   0x00  "SDEF"
//   0x04  u16  version (1)
//   0x06  u16  definition count; cue i plays definition i
//   0x08  u32  offset of the bank's wave bank from the block's start
//   0x0C  u32  size of that wave bank
//   0x10  the definitions, 16 bytes each:
//         +0  i16  volume in millibels (-10000 to 0)
//         +2  i16  pitch in cents (-2400 to 2400)
//         +4  u16  pitch variation in cents
//         +6  u16  volume variation in millibels
//         +8  u16  release time in milliseconds
//         +10 u8   loop count (255: until stopped)
//         +11 u8   reserved
//         +12 u16  wave index in the wave bank (0xFFFF: silent)
//         +14 u16  reserved
//   Version 2 adds the curve table right after the definitions:
//         u16 curve count, u16 reserved, then 36 bytes a curve:
//         +0  u16  definition index
//         +2  u8   point count (2 to 4)
//         +3  u8   reserved
//         +4  16 bytes: the cue variable's name, zero-padded; empty for the
//                  engine's global variable 0
//         +20 four points {u16 x, i16 millibels}; x on 0..10000 (a cue
//                  variable's 0..1 times 10000, global variable 0 as it is),
//                  ascending; millibels -10000 to 0
//         A curve adds its millibels, straight between points and held
//         beyond the ends, to the definition's volume.
//   Version 3 keeps the curve table (+3 of a curve becomes the layer it
//   steers: 0 the whole sound, n the definition's n-th layer) and adds the
//   layer table right after it:
//         u16 layer count, u16 reserved, then 12 bytes a layer:
//         +0  u16  definition index (its wave must be 0xFFFF)
//         +2  u16  wave index in the wave bank named next
//         +4  u32  name hash of the wave bank (0: the block's own); a
//                  streamed bank is read in packets while the cue plays
//         +8  i16  volume in millibels (-10000 to 0)
//         +10 u16  reserved
//         The layers of a definition, at most 8, start together on the
//         same sample and play in step.
//
//   Wave bank, "WBND":
//   0x00  "WBND"
//   0x04  u16  version (1)
//   0x06  u16  entry count
//   0x08  u32  entry alignment (2048)
//   0x0C  u32  reserved
//   0x10  the entries, 32 bytes each:
//         +0  u8   format: 1 PCM16, 2 IMA ADPCM, 3 Ogg Vorbis (a whole
//                  logical stream; its channels and rate must match)
//         +1  u8   channels (1 or 2)
//         +2  u16  ADPCM block size in bytes per channel (0 for PCM16)
//         +4  u32  sample rate (4000 to 96000)
//         +8  u32  offset of the data from the bank's start
//         +12 u32  data length in bytes
//         +16 u32  length in frames
//         +20 u32  loop start frame
//         +24 u32  loop length in frames (0: the whole wave)
//         +28 u32  reserved
#include <cstdint>
#include <string>
#include <vector>

namespace engine_bank {
inline constexpr uint32_t kBlockOffsetField = 0x20;
inline constexpr uint32_t kBlockSizeField = 0x24;
inline constexpr uint16_t kVersion = 1;
inline constexpr uint16_t kCurveVersion = 2;
inline constexpr uint16_t kLayerVersion = 3;
inline constexpr uint32_t kLayerSize = 12;
inline constexpr size_t kMaxLayers = 8;
inline constexpr uint32_t kCurveSize = 36;
inline constexpr uint32_t kCurveNameBytes = 16;
inline constexpr int kCurvePoints = 4;
inline constexpr int32_t kCurveRange = 10000;
inline constexpr uint32_t kDefinitionHeader = 0x10;
inline constexpr uint32_t kDefinitionSize = 16;
inline constexpr uint32_t kWaveHeader = 0x10;
inline constexpr uint32_t kWaveEntrySize = 32;
inline constexpr uint32_t kWaveAlignment = 2048;
inline constexpr uint8_t kPcm16 = 1;
inline constexpr uint8_t kImaAdpcm = 2;
inline constexpr uint8_t kVorbis = 3;
inline constexpr uint8_t kLoopForever = 255;
inline constexpr uint16_t kNoWave = 0xFFFF;
// Limits that keep a bad file from asking for absurd memory.
inline constexpr uint32_t kMaxFrames = 48000u * 600u;
}  // namespace engine_bank

// A volume curve against a cue variable (by name) or global variable 0.
struct SoundCurve {
  std::string variable;  // empty: global variable 0
  uint8_t layer = 0;     // 0: the whole sound; n: the n-th layer
  uint8_t points = 0;
  uint16_t x[engine_bank::kCurvePoints] = {};
  int16_t millibels[engine_bank::kCurvePoints] = {};
};
// The curve's millibels at `x` (0 to 10000).
float EvaluateCurve(const SoundCurve& curve, float x);

// One layer of a layered sound: a wave of the block's own wave bank or of a
// wave bank registered under `bank_hash`.
struct SoundLayer {
  uint16_t wave = 0;
  uint32_t bank_hash = 0;
  int16_t volume_mb = 0;
};

struct SoundDefinition {
  int16_t volume_mb = 0;
  int16_t pitch_cents = 0;
  uint16_t pitch_variation = 0;
  uint16_t volume_variation = 0;
  uint16_t release_ms = 0;
  uint8_t loop_count = 0;
  uint16_t wave = engine_bank::kNoWave;
  std::vector<SoundCurve> curves;
  std::vector<SoundLayer> layers;
};

struct WaveEntry {
  uint8_t format = engine_bank::kPcm16;
  uint8_t channels = 1;
  uint16_t block_size = 0;
  uint32_t rate = 0;
  uint32_t offset = 0;
  uint32_t length = 0;
  uint32_t frames = 0;
  uint32_t loop_start = 0;
  uint32_t loop_frames = 0;
};

// A wave bank checked against its bytes: every entry's data lies inside,
// its format, rate, channels and sizes are sane and agree with each other.
struct WaveBankLayout {
  std::vector<WaveEntry> entries;
};

// Reads and checks a wave bank. False with the entry named in `error`.
bool ReadWaveBank(const uint8_t* data, uint32_t size, WaveBankLayout* out, std::string* error);
// The same from the bank's first `table_size` bytes (its header and entry
// table) for a bank of `bank_size` bytes read in parts: entries are checked
// against the whole bank.
bool ReadWaveBankTable(const uint8_t* table, uint32_t table_size, uint64_t bank_size, WaveBankLayout* out,
                       std::string* error);
// Bytes of a wave bank's header and entry table, from its first 16 bytes
// (0 when they are not a wave bank's).
uint32_t WaveBankTableSize(const uint8_t* header, uint32_t size);

// Reads the engine block of a sound-bank image: the definitions and the wave
// bank it holds (checked as ReadWaveBank does). A bank without a block gives
// no definitions and no wave bank. `wave_bank`/`wave_bank_size` point into
// `image`.
struct EngineBankBlock {
  std::vector<SoundDefinition> definitions;
  const uint8_t* wave_bank = nullptr;
  uint32_t wave_bank_size = 0;
  WaveBankLayout waves;
};
bool ReadEngineBankBlock(const uint8_t* image, uint32_t size, EngineBankBlock* out, std::string* error);

// Decodes entry `entry` of a checked wave bank into interleaved 16-bit
// samples. False for a malformed ADPCM block or Vorbis stream.
bool DecodeWave(const uint8_t* bank, uint32_t size, const WaveEntry& entry, std::vector<int16_t>* out,
                std::string* error);

// The frames of a Vorbis entry's stream `data` (checked against the entry's
// channels and rate), at most the entry's frame count.
bool DecodeVorbis(const uint8_t* data, uint32_t length, const WaveEntry& entry, std::vector<int16_t>* out,
                  std::string* error);

// IMA ADPCM: one mono block of `block_size` bytes holds a 4-byte header
// (i16 first sample, u8 step index 0 to 88, u8 0) and two samples a byte,
// low nibble first, so (block_size - 4) * 2 + 1 samples.
uint32_t ImaSamplesPerBlock(uint32_t block_size);
bool DecodeImaBlock(const uint8_t* block, uint32_t block_size, int16_t* out, uint32_t samples);
std::vector<uint8_t> EncodeIma(const std::vector<int16_t>& samples, uint32_t block_size);

// Writers (the bank builder and tests).
struct WaveSource {
  WaveEntry entry;  // format, channels, block size, rate, loop points
  std::vector<int16_t> samples;  // interleaved; encoded to the entry's format
  // A Vorbis entry's stream, already encoded (samples give its frames).
  std::vector<uint8_t> encoded;
};
std::vector<uint8_t> BuildWaveBank(const std::vector<WaveSource>& waves);
// Appends the engine block to a sound-bank image and points the header at it.
void AppendEngineBankBlock(std::vector<uint8_t>* image, const std::vector<SoundDefinition>& definitions,
                           const std::vector<uint8_t>& wave_bank);
