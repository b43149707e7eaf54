/*
 * Reads, checks and builds the engine's own part of a sound bank: sound definitions with curves
 * and layers, and a wave bank of PCM, IMA ADPCM or Vorbis entries. ReadEngineBankBlock finds the
 * block through two fields of the image, then reads the definitions, the curves and layers that
 * attach to them, and last the wave bank their wave numbers refer to. DecodeWave turns one entry
 * of that bank into 16-bit samples. The builders write the same layout, and the ADPCM encoder runs
 * the decoder's own step to stay in line with it.
 */
#include "platform/audio/openal/engine_bank.h"

#include <algorithm>
#include <cstring>

namespace {
uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Read32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
// Writes in place, so the vector must already reach past `at` + 1.
void Write16(std::vector<uint8_t>& v, size_t at, uint16_t x) {
  v[at] = static_cast<uint8_t>(x);
  v[at + 1] = static_cast<uint8_t>(x >> 8);
}
void Write32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + static_cast<size_t>(i)] = static_cast<uint8_t>(x >> (8 * i));
}

// Step sizes of IMA ADPCM. The valid indices are 0 to 88, which is why the index is clamped in
// Step and checked in each block header.
constexpr int kStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// How far a nibble moves the step index. The two halves are equal because bit 3 is only the sign:
// small differences lower the index by one, large ones raise it by 2 to 8.
constexpr int kIndexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

// One nibble through the decoder's state; the encoder uses the same step.
int16_t Step(int nibble, int* predictor, int* index) {
  // Taken before the index moves: a nibble is measured in the step left by the sample before it.
  const int step = kStepTable[*index];
  // The three low bits add a whole, a half and a quarter step to a base of an eighth. At index 16
  // the step is 34, so nibble 5 gives 4 + 34 + 8 = 46 and moves the index to 20.
  int diff = step >> 3;
  if (nibble & 4) diff += step;
  if (nibble & 2) diff += step >> 1;
  if (nibble & 1) diff += step >> 2;
  *predictor += (nibble & 8) ? -diff : diff;
  *predictor = std::clamp(*predictor, -32768, 32767);
  *index = std::clamp(*index + kIndexTable[nibble], 0, 88);
  return static_cast<int16_t>(*predictor);
}
}  // namespace

// The 4-byte header carries the first sample and each later byte two more, so a 36-byte block
// holds 32 * 2 + 1 = 65. A size with no room for data gives 0, which callers treat as unusable.
uint32_t ImaSamplesPerBlock(uint32_t block_size) { return block_size < 5 ? 0 : (block_size - 4) * 2 + 1; }

// A block carries its own starting sample and step index, so it decodes without the blocks before
// it. `samples` may be less than the block holds, as for the end of a wave.
bool DecodeImaBlock(const uint8_t* block, uint32_t block_size, int16_t* out, uint32_t samples) {
  if (block_size < 5 || samples == 0 || samples > ImaSamplesPerBlock(block_size)) return false;
  // The cast to a signed 16-bit value restores the sign: bytes FF FF start the block at -1, not at
  // 65535.
  int predictor = static_cast<int16_t>(Read16(block));
  int index = block[2];
  // An index above 88 would read past the step table.
  if (index > 88 || block[3] != 0) return false;
  out[0] = static_cast<int16_t>(predictor);
  for (uint32_t i = 1; i < samples; ++i) {
    // The low nibble comes first: sample 1 is the low half of byte 4, sample 2 its high half, and
    // sample 3 the low half of byte 5.
    const uint8_t byte = block[4 + (i - 1) / 2];
    const int nibble = ((i - 1) & 1) ? (byte >> 4) : (byte & 0x0F);
    out[i] = Step(nibble, &predictor, &index);
  }
  return true;
}

// Encodes one channel into whole blocks; a short last block keeps its zero padding, so the result
// is a multiple of `block_size`. No samples, or a block size too small for data, give an empty
// result.
std::vector<uint8_t> EncodeIma(const std::vector<int16_t>& samples, uint32_t block_size) {
  std::vector<uint8_t> out;
  const uint32_t per_block = ImaSamplesPerBlock(block_size);
  if (per_block == 0) return out;
  // Carried from block to block, so a new block starts with a step already fitted to the signal.
  // It is stored in the block header, so the decoder need not carry it.
  int index = 0;
  for (size_t first = 0; first < samples.size(); first += per_block) {
    const size_t at = out.size();
    out.resize(at + block_size, 0);
    // The first sample is stored exactly, which ends the rounding error of the block before.
    int predictor = samples[first];
    out[at] = static_cast<uint8_t>(predictor & 0xFF);
    out[at + 1] = static_cast<uint8_t>((predictor >> 8) & 0xFF);
    out[at + 2] = static_cast<uint8_t>(index);
    for (uint32_t i = 1; i < per_block && first + i < samples.size(); ++i) {
      const int step = kStepTable[index];
      // Measured from the value the decoder will have reached, not from the previous source
      // sample, so rounding errors do not add up.
      int diff = samples[first + i] - predictor;
      int nibble = 0;
      if (diff < 0) {
        nibble = 8;
        diff = -diff;
      }
      // Takes off the step, its half and its quarter in turn. With step 34 and a difference of 50,
      // 34 fits and leaves 16, 17 does not fit, 8 does: nibble 5, which Step decodes as 46.
      if (diff >= step) {
        nibble |= 4;
        diff -= step;
      }
      if (diff >= step >> 1) {
        nibble |= 2;
        diff -= step >> 1;
      }
      if (diff >= step >> 2) nibble |= 1;
      // Called for its effect on the predictor and index; the sample it returns is not needed
      // here.
      Step(nibble, &predictor, &index);
      out[at + 4 + (i - 1) / 2] |= static_cast<uint8_t>(((i - 1) & 1) ? nibble << 4 : nibble);
    }
  }
  return out;
}

// Gives the bytes from the bank's start to the end of its entry table, from the header alone. 0
// means that the header is too short or lacks the mark; the version is left to the table read.
uint32_t WaveBankTableSize(const uint8_t* header, uint32_t size) {
  if (size < engine_bank::kWaveHeader || std::memcmp(header, "WBND", 4) != 0) return 0;
  return engine_bank::kWaveHeader + engine_bank::kWaveEntrySize * Read16(header + 6);
}

bool ReadWaveBank(const uint8_t* data, uint32_t size, WaveBankLayout* out, std::string* error) {
  return ReadWaveBankTable(data, size, size, out, error);
}

// `size` is what `data` holds and bounds the table; `bank_size` is the length of the whole bank
// and bounds the wave data. This lets the table be checked without the waves in memory. On failure
// `out` may hold the entries before the bad one.
bool ReadWaveBankTable(const uint8_t* data, uint32_t size, uint64_t bank_size, WaveBankLayout* out,
                       std::string* error) {
  out->entries.clear();
  if (size < engine_bank::kWaveHeader || std::memcmp(data, "WBND", 4) != 0) {
    *error = "not a wave bank";
    return false;
  }
  if (Read16(data + 4) != engine_bank::kVersion) {
    *error = "wave bank version " + std::to_string(Read16(data + 4)) + " is not 1";
    return false;
  }
  const uint32_t count = Read16(data + 6);
  if (uint64_t{engine_bank::kWaveHeader} + uint64_t{engine_bank::kWaveEntrySize} * count > size) {
    *error = "the entry table runs past the end";
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* p = data + engine_bank::kWaveHeader + engine_bank::kWaveEntrySize * i;
    WaveEntry e;
    e.format = p[0];
    e.channels = p[1];
    e.block_size = Read16(p + 2);
    e.rate = Read32(p + 4);
    e.offset = Read32(p + 8);
    e.length = Read32(p + 12);
    e.frames = Read32(p + 16);
    e.loop_start = Read32(p + 20);
    e.loop_frames = Read32(p + 24);
    auto fail = [&](const char* why) {
      *error = "entry " + std::to_string(i) + ": " + why;
      return false;
    };
    if (e.format != engine_bank::kPcm16 && e.format != engine_bank::kImaAdpcm && e.format != engine_bank::kVorbis)
      return fail("unknown format");
    if (e.channels < 1 || e.channels > 2) return fail("channels not 1 or 2");
    if (e.rate < 4000 || e.rate > 96000) return fail("sample rate out of range");
    if (e.frames == 0 || e.frames > engine_bank::kMaxFrames) return fail("frame count out of range");
    // The sum is made in 64 bits, so an offset near the 32-bit limit cannot wrap back into the
    // bank.
    if (uint64_t{e.offset} + e.length > bank_size || e.offset < engine_bank::kWaveHeader)
      return fail("data outside the bank");
    // A loop may end exactly at the last frame.
    if (uint64_t{e.loop_start} + e.loop_frames > e.frames) return fail("loop outside the wave");
    if (e.format == engine_bank::kPcm16) {
      // The match must be exact: 1000 stereo frames take 4000 bytes.
      if (uint64_t{e.frames} * e.channels * 2 != e.length) return fail("length does not match the frames");
    } else if (e.format == engine_bank::kVorbis) {
      // The stream's own headers give its layout; they are checked as it
      // is opened.
      if (e.length == 0 || e.block_size != 0) return fail("Vorbis entry without data or with a block size");
    } else {
      if (e.channels != 1) return fail("ADPCM waves are mono");
      const uint32_t per_block = ImaSamplesPerBlock(e.block_size);
      if (per_block == 0 || e.block_size > 8192) return fail("ADPCM block size out of range");
      // Rounds up, as the last block is stored whole. With 36-byte blocks of 65 samples, 100
      // frames need 2 blocks, so the length must be 72.
      const uint64_t blocks = (uint64_t{e.frames} + per_block - 1) / per_block;
      if (blocks * e.block_size != e.length) return fail("length does not match the frames");
    }
    out->entries.push_back(e);
  }
  return true;
}

// Interpolates linearly in millibels and stays flat beyond both ends; a curve without points gives
// 0. Between (0, -1000) and (100, 0), an `x` of 25 gives -750.
float EvaluateCurve(const SoundCurve& curve, float x) {
  if (curve.points == 0) return 0.0f;
  // Held to the array size as well, since a curve made by hand may claim more points than it can
  // store.
  const int last = std::min<int>(curve.points, engine_bank::kCurvePoints) - 1;
  // Written as a negated comparison so that a NaN also ends here, at the first point's value.
  if (!(x > static_cast<float>(curve.x[0]))) return static_cast<float>(curve.millibels[0]);
  for (int i = 0; i < last; ++i) {
    const auto x0 = static_cast<float>(curve.x[i]), x1 = static_cast<float>(curve.x[i + 1]);
    // Two points may share an x, which makes a jump: exactly there the earlier point's value
    // holds, and just above it the curve goes on from the later one.
    if (x <= x1) {
      const auto m0 = static_cast<float>(curve.millibels[i]), m1 = static_cast<float>(curve.millibels[i + 1]);
      return x1 > x0 ? m0 + (m1 - m0) * ((x - x0) / (x1 - x0)) : m1;
    }
  }
  return static_cast<float>(curve.millibels[last]);
}

namespace {
// A table of a block at `at`: a u16 count, a u16 reserved, then `count`
// entries of `entry_size` bytes, all within `length`. Moves `at` to the
// first entry.
bool TableFits(const uint8_t* block, uint32_t length, uint32_t* at, uint32_t entry_size, const char* what,
               uint32_t* count, std::string* error) {
  // The order matters: the count is read only once its own four bytes are known to lie inside the
  // block.
  if (uint64_t{*at} + 4 > length ||
      uint64_t{*at} + 4 + uint64_t{entry_size} * Read16(block + *at) > length) {
    *error = std::string("the ") + what + " table runs past its block";
    return false;
  }
  *count = Read16(block + *at);
  *at += 4;
  return true;
}

// The curve table of a version 2 block at `at`: every curve inside the
// block, its definition known, its points ascending and in range.
bool ReadCurves(const uint8_t* block, uint32_t length, uint32_t at, bool layered,
                std::vector<SoundDefinition>* definitions, std::string* error, uint32_t* end) {
  uint32_t count = 0;
  if (!TableFits(block, length, &at, engine_bank::kCurveSize, "curve", &count, error)) return false;
  // `at` moves on with each curve and ends just past the table. The caller gets it in `end`, as
  // the layer table begins there.
  for (uint32_t i = 0; i < count; ++i, at += engine_bank::kCurveSize) {
    const uint8_t* p = block + at;
    auto fail = [&](const char* why) {
      *error = "curve " + std::to_string(i) + ": " + why;
      return false;
    };
    const uint16_t definition = Read16(p);
    if (size_t{definition} >= definitions->size()) return fail("its definition is not in the bank");
    SoundCurve curve;
    curve.points = p[2];
    // Only version 3 blocks name a layer here; for version 2 the byte is ignored.
    curve.layer = layered ? p[3] : 0;
    if (curve.points < 2 || curve.points > engine_bank::kCurvePoints) return fail("point count not 2 to 4");
    const auto* name = reinterpret_cast<const char*>(p + 4);
    const size_t name_length = strnlen(name, engine_bank::kCurveNameBytes);
    // A name that fills the whole field has no terminator, so the longest one is a byte shorter
    // than the field.
    if (name_length == engine_bank::kCurveNameBytes) return fail("variable name without an end");
    curve.variable.assign(name, name_length);
    for (int k = 0; k < curve.points; ++k) {
      curve.x[k] = Read16(p + 20 + 4 * k);
      curve.millibels[k] = static_cast<int16_t>(Read16(p + 22 + 4 * k));
      if (curve.x[k] > engine_bank::kCurveRange || curve.millibels[k] < -10000 || curve.millibels[k] > 0)
        return fail("point out of range");
      // Equal x values pass, since EvaluateCurve treats them as a jump.
      if (k > 0 && curve.x[k] < curve.x[k - 1]) return fail("points not ascending");
    }
    (*definitions)[definition].curves.push_back(curve);
  }
  *end = at;
  return true;
}

// The layer table of a version 3 block at `at`.
bool ReadLayers(const uint8_t* block, uint32_t length, uint32_t at, std::vector<SoundDefinition>* definitions,
                std::string* error) {
  uint32_t count = 0;
  if (!TableFits(block, length, &at, engine_bank::kLayerSize, "layer", &count, error)) return false;
  for (uint32_t i = 0; i < count; ++i, at += engine_bank::kLayerSize) {
    const uint8_t* p = block + at;
    auto fail = [&](const char* why) {
      *error = "layer " + std::to_string(i) + ": " + why;
      return false;
    };
    const uint16_t definition = Read16(p);
    if (size_t{definition} >= definitions->size()) return fail("its definition is not in the bank");
    SoundDefinition& d = (*definitions)[definition];
    // A definition plays either its own wave or its layers, so one with layers must carry kNoWave.
    if (d.wave != engine_bank::kNoWave) return fail("its definition has a wave of its own");
    if (d.layers.size() >= engine_bank::kMaxLayers) return fail("more than 8 layers in one definition");
    SoundLayer layer;
    layer.wave = Read16(p + 2);
    // A hash of 0 stands for this bank: such a layer's wave number is checked against the bank's
    // own waves later on.
    layer.bank_hash = Read32(p + 4);
    layer.volume_mb = static_cast<int16_t>(Read16(p + 8));
    if (layer.volume_mb < -10000 || layer.volume_mb > 0) return fail("volume out of range");
    d.layers.push_back(layer);
  }
  // Has to wait until the layers are read, as curves come first in the block. With two layers a
  // curve may name 0, 1 or 2; 0 passes even in a definition without layers.
  for (size_t i = 0; i < definitions->size(); ++i)
    for (const SoundCurve& curve : (*definitions)[i].curves)
      if (curve.layer > (*definitions)[i].layers.size()) {
        *error = "definition " + std::to_string(i) + ": a curve steers a layer it does not have";
        return false;
      }
  return true;
}
}  // namespace

// An image without a block is valid and gives true with an empty `out`; false is kept for a block
// that is present but malformed.
bool ReadEngineBankBlock(const uint8_t* image, uint32_t size, EngineBankBlock* out, std::string* error) {
  *out = EngineBankBlock{};
  if (size < engine_bank::kBlockSizeField + 4) return true;
  const uint32_t at = Read32(image + engine_bank::kBlockOffsetField);
  const uint32_t length = Read32(image + engine_bank::kBlockSizeField);
  if (at == 0 && length == 0) return true;
  // Besides fitting in the image, the block must start behind the two fields that locate it and be
  // long enough for the header read below.
  if (uint64_t{at} + length > size || length < engine_bank::kDefinitionHeader || at < engine_bank::kBlockSizeField + 4) {
    *error = "the sound definitions lie outside the image";
    return false;
  }
  const uint8_t* block = image + at;
  const uint16_t version = Read16(block + 4);
  if (std::memcmp(block, "SDEF", 4) != 0 ||
      (version != engine_bank::kVersion && version != engine_bank::kCurveVersion &&
       version != engine_bank::kLayerVersion)) {
    *error = "the sound definitions are not version 1, 2 or 3";
    return false;
  }
  const uint32_t count = Read16(block + 6);
  if (uint64_t{engine_bank::kDefinitionHeader} + uint64_t{engine_bank::kDefinitionSize} * count > length) {
    *error = "the definition table runs past its block";
    return false;
  }
  // Counted from the start of the block, not of the image.
  const uint32_t wave_at = Read32(block + 8);
  const uint32_t wave_size = Read32(block + 12);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* p = block + engine_bank::kDefinitionHeader + engine_bank::kDefinitionSize * i;
    SoundDefinition d;
    d.volume_mb = static_cast<int16_t>(Read16(p));
    d.pitch_cents = static_cast<int16_t>(Read16(p + 2));
    d.pitch_variation = Read16(p + 4);
    d.volume_variation = Read16(p + 6);
    d.release_ms = Read16(p + 8);
    d.loop_count = p[10];
    d.wave = Read16(p + 12);
    if (d.volume_mb < -10000 || d.volume_mb > 0 || d.pitch_cents < -2400 || d.pitch_cents > 2400 ||
        d.pitch_variation > 2400 || d.volume_variation > 10000) {
      *error = "definition " + std::to_string(i) + ": volume or pitch out of range";
      return false;
    }
    out->definitions.push_back(d);
  }
  // The curve table ends before the wave bank begins.
  const uint32_t curves_end = wave_size != 0 && wave_at < length ? wave_at : length;
  if (version >= engine_bank::kCurveVersion) {
    uint32_t end = 0;
    if (!ReadCurves(block, curves_end, engine_bank::kDefinitionHeader + engine_bank::kDefinitionSize * count,
                    version == engine_bank::kLayerVersion, &out->definitions, error, &end))
      return false;
    // The layer table starts where the curve table ended, so version 3 needs a curve table even
    // when it holds no curves.
    if (version == engine_bank::kLayerVersion && !ReadLayers(block, curves_end, end, &out->definitions, error))
      return false;
  }
  if (wave_size == 0) return true;
  if (uint64_t{wave_at} + wave_size > length) {
    *error = "the wave bank lies outside its block";
    return false;
  }
  std::string why;
  if (!ReadWaveBank(block + wave_at, wave_size, &out->waves, &why)) {
    *error = "wave bank: " + why;
    return false;
  }
  // Wave numbers can be checked only now that the bank's entries are known. A layer with a nonzero
  // bank hash refers to another bank, so its number is not checked here.
  for (size_t i = 0; i < out->definitions.size(); ++i) {
    const uint16_t wave = out->definitions[i].wave;
    if (wave != engine_bank::kNoWave && wave >= out->waves.entries.size()) {
      *error = "definition " + std::to_string(i) + ": wave " + std::to_string(wave) + " is not in the bank";
      return false;
    }
    for (const SoundLayer& layer : out->definitions[i].layers)
      if (layer.bank_hash == 0 && layer.wave >= out->waves.entries.size()) {
        *error = "definition " + std::to_string(i) + ": layer wave " + std::to_string(layer.wave) +
                 " is not in the bank";
        return false;
      }
  }
  // This points into `image` and copies nothing, so the image must outlive any use of `wave_bank`.
  out->wave_bank = block + wave_at;
  out->wave_bank_size = wave_size;
  return true;
}

// Here `size` must cover the wave's data and not just the entry table. `out` receives frames times
// channels samples, interleaved for stereo.
bool DecodeWave(const uint8_t* bank, uint32_t size, const WaveEntry& e, std::vector<int16_t>* out,
                std::string* error) {
  if (uint64_t{e.offset} + e.length > size) {
    *error = "data outside the bank";
    return false;
  }
  const uint8_t* data = bank + e.offset;
  if (e.format == engine_bank::kVorbis) return DecodeVorbis(data, e.length, e, out, error);
  out->assign(static_cast<size_t>(e.frames) * e.channels, 0);
  if (e.format == engine_bank::kPcm16) {
    if (uint64_t{e.frames} * e.channels * 2 > e.length) {
      *error = "short PCM data";
      return false;
    }
    for (size_t i = 0; i < out->size(); ++i) (*out)[i] = static_cast<int16_t>(Read16(data + 2 * i));
    return true;
  }
  const uint32_t per_block = ImaSamplesPerBlock(e.block_size);
  // Zero samples per block would keep the loop below from ever getting further.
  if (per_block == 0 || e.channels != 1) {
    *error = "bad ADPCM layout";
    return false;
  }
  uint32_t done = 0;
  for (uint32_t at = 0; done < e.frames; at += e.block_size) {
    if (uint64_t{at} + e.block_size > e.length) {
      *error = "short ADPCM data";
      return false;
    }
    // The last block is present in full but only partly decoded: 100 frames in blocks of 65 are
    // read as 65 and then 35.
    const uint32_t n = std::min(per_block, e.frames - done);
    if (!DecodeImaBlock(data + at, e.block_size, out->data() + done, n)) {
      *error = "malformed ADPCM block at byte " + std::to_string(at);
      return false;
    }
    done += n;
  }
  return true;
}

std::vector<uint8_t> BuildWaveBank(const std::vector<WaveSource>& waves) {
  const uint32_t align = engine_bank::kWaveAlignment;
  // Reserves the whole entry table first, so each wave's data lands behind it and the table is
  // filled in by index as the bank grows.
  std::vector<uint8_t> bank(engine_bank::kWaveHeader + engine_bank::kWaveEntrySize * waves.size(), 0);
  std::memcpy(bank.data(), "WBND", 4);
  Write16(bank, 4, engine_bank::kVersion);
  Write16(bank, 6, static_cast<uint16_t>(waves.size()));
  Write32(bank, 8, align);
  for (size_t i = 0; i < waves.size(); ++i) {
    const WaveSource& w = waves[i];
    std::vector<uint8_t> data;
    if (w.entry.format == engine_bank::kVorbis) {
      // Vorbis data is stored as given, but the frame count below still comes from `samples`, so a
      // Vorbis source has to fill both.
      data = w.encoded;
    } else if (w.entry.format == engine_bank::kImaAdpcm) {
      data = EncodeIma(w.samples, w.entry.block_size);
    } else {
      data.resize(w.samples.size() * 2);
      for (size_t s = 0; s < w.samples.size(); ++s) Write16(data, 2 * s, static_cast<uint16_t>(w.samples[s]));
    }
    // Pads to the alignment before the offset is taken; an alignment of 16, for example, would
    // move 100 to 112.
    bank.resize((bank.size() + align - 1) / align * align, 0);
    const uint32_t offset = static_cast<uint32_t>(bank.size());
    bank.insert(bank.end(), data.begin(), data.end());
    const size_t p = engine_bank::kWaveHeader + engine_bank::kWaveEntrySize * i;
    bank[p] = w.entry.format;
    bank[p + 1] = w.entry.channels;
    // Only ADPCM has a block size; the reader refuses a Vorbis entry with any value but 0.
    Write16(bank, p + 2, w.entry.format == engine_bank::kImaAdpcm ? w.entry.block_size : 0);
    Write32(bank, p + 4, w.entry.rate);
    Write32(bank, p + 8, offset);
    Write32(bank, p + 12, static_cast<uint32_t>(data.size()));
    // Frames count samples per channel: 2000 stereo samples are 1000 frames. The lower bound of 1
    // avoids a division by zero.
    Write32(bank, p + 16, static_cast<uint32_t>(w.samples.size() / std::max<uint8_t>(w.entry.channels, 1)));
    Write32(bank, p + 20, w.entry.loop_start);
    Write32(bank, p + 24, w.entry.loop_frames);
  }
  return bank;
}

// The image must already reach past the offset and size fields, as they are overwritten in place
// at the end. Definitions are stored as given; the range checks belong to the reader.
void AppendEngineBankBlock(std::vector<uint8_t>* image, const std::vector<SoundDefinition>& definitions,
                           const std::vector<uint8_t>& wave_bank) {
  // Rounds the start up to a multiple of 16, so an image of 100 bytes gets its block at 112.
  image->resize((image->size() + 15) / 16 * 16, 0);
  const uint32_t at = static_cast<uint32_t>(image->size());
  std::vector<uint8_t> block(engine_bank::kDefinitionHeader + engine_bank::kDefinitionSize * definitions.size(), 0);
  std::memcpy(block.data(), "SDEF", 4);
  Write16(block, 4, engine_bank::kVersion);
  Write16(block, 6, static_cast<uint16_t>(definitions.size()));
  for (size_t i = 0; i < definitions.size(); ++i) {
    const SoundDefinition& d = definitions[i];
    const size_t p = engine_bank::kDefinitionHeader + engine_bank::kDefinitionSize * i;
    Write16(block, p, static_cast<uint16_t>(d.volume_mb));
    Write16(block, p + 2, static_cast<uint16_t>(d.pitch_cents));
    Write16(block, p + 4, d.pitch_variation);
    Write16(block, p + 6, d.volume_variation);
    Write16(block, p + 8, d.release_ms);
    block[p + 10] = d.loop_count;
    Write16(block, p + 12, d.wave);
  }
  // Both totals are needed before writing, as they decide the version and the size of each table.
  size_t curves = 0, layers = 0;
  for (const SoundDefinition& d : definitions) {
    curves += d.curves.size();
    layers += d.layers.size();
  }
  if (curves > 0 || layers > 0) {
    // Only banks with curves take the second version and only banks with
    // layers the third, so the others stay as they were.
    Write16(block, 4, layers > 0 ? engine_bank::kLayerVersion : engine_bank::kCurveVersion);
    size_t p = block.size();
    block.resize(p + 4 + engine_bank::kCurveSize * curves, 0);
    // Written even when it is 0, since the reader expects a curve table ahead of the layers.
    Write16(block, p, static_cast<uint16_t>(curves));
    p += 4;
    for (size_t i = 0; i < definitions.size(); ++i) {
      for (const SoundCurve& curve : definitions[i].curves) {
        // The tables are flat, so each row names its owner by the definition's position.
        Write16(block, p, static_cast<uint16_t>(i));
        block[p + 2] = curve.points;
        block[p + 3] = curve.layer;
        // Cut one byte short of the field, so the zero fill ends the name as the reader demands.
        std::memcpy(block.data() + p + 4, curve.variable.data(),
                    std::min<size_t>(curve.variable.size(), engine_bank::kCurveNameBytes - 1));
        for (int k = 0; k < curve.points && k < engine_bank::kCurvePoints; ++k) {
          Write16(block, p + 20 + 4 * static_cast<size_t>(k), curve.x[k]);
          Write16(block, p + 22 + 4 * static_cast<size_t>(k), static_cast<uint16_t>(curve.millibels[k]));
        }
        p += engine_bank::kCurveSize;
      }
    }
    if (layers > 0) {
      block.resize(p + 4 + engine_bank::kLayerSize * layers, 0);
      Write16(block, p, static_cast<uint16_t>(layers));
      p += 4;
      for (size_t i = 0; i < definitions.size(); ++i) {
        for (const SoundLayer& layer : definitions[i].layers) {
          Write16(block, p, static_cast<uint16_t>(i));
          Write16(block, p + 2, layer.wave);
          Write32(block, p + 4, layer.bank_hash);
          Write16(block, p + 8, static_cast<uint16_t>(layer.volume_mb));
          p += engine_bank::kLayerSize;
        }
      }
    }
  }
  // The block starts at a multiple of 16 in the image, so this padding puts the wave bank on one
  // as well.
  block.resize((block.size() + 15) / 16 * 16, 0);
  // Taken before the bank is inserted, while the block's size is still the bank's offset.
  Write32(block, 8, wave_bank.empty() ? 0 : static_cast<uint32_t>(block.size()));
  Write32(block, 12, static_cast<uint32_t>(wave_bank.size()));
  block.insert(block.end(), wave_bank.begin(), wave_bank.end());
  image->insert(image->end(), block.begin(), block.end());
  // Stored last, as the size now includes the wave bank; these two fields are how
  // ReadEngineBankBlock finds the block.
  Write32(*image, engine_bank::kBlockOffsetField, at);
  Write32(*image, engine_bank::kBlockSizeField, static_cast<uint32_t>(block.size()));
}
