// The engine's bank block and wave banks: what the builder writes reads back,
// IMA ADPCM decodes close to what was encoded, and every count, offset and
// size of a bad file is refused with the entry named.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "content/bank_builder.h"
#include "platform/audio/bank_format.h"
#include "platform/audio/openal/engine_bank.h"

namespace {

// Overwrites four bytes in place, low byte first; the vector must already reach at + 4, since
// nothing here makes it grow.
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + static_cast<size_t>(i)] = static_cast<uint8_t>(x >> (8 * i));
}

// One plain PCM wave and one looping ADPCM wave. A 36-byte block is a 4-byte header with one
// sample plus 64 nibbles, so 65 samples, and 700 samples need 11 blocks with the last one partly
// used. The refusal cases rely on these numbers.
std::vector<uint8_t> TwoWaveBank() {
  WaveSource pcm;
  pcm.entry.rate = 22050;
  pcm.samples.assign(1000, 1234);
  WaveSource ima;
  ima.entry.format = engine_bank::kImaAdpcm;
  ima.entry.block_size = 36;
  ima.entry.rate = 11025;
  ima.entry.loop_start = 10;
  ima.entry.loop_frames = 100;
  for (int i = 0; i < 700; ++i) ima.samples.push_back(static_cast<int16_t>(8000.0 * std::sin(i * 0.05)));
  return BuildWaveBank({pcm, ima});
}

TEST(EngineBank, TheBuiltWaveBankReadsBackAlignedAndDecodes) {
  const std::vector<uint8_t> bank = TwoWaveBank();
  WaveBankLayout layout;
  std::string error;
  ASSERT_TRUE(ReadWaveBank(bank.data(), static_cast<uint32_t>(bank.size()), &layout, &error)) << error;
  ASSERT_EQ(layout.entries.size(), 2u);
  EXPECT_EQ(layout.entries[0].offset % engine_bank::kWaveAlignment, 0u);
  EXPECT_EQ(layout.entries[1].offset % engine_bank::kWaveAlignment, 0u);
  EXPECT_EQ(layout.entries[0].frames, 1000u);
  // The count is that of the source, not the 715 samples that 11 blocks have room for, so the
  // unused end of the last block must not be played.
  EXPECT_EQ(layout.entries[1].frames, 700u);
  EXPECT_EQ(layout.entries[1].loop_frames, 100u);
  std::vector<int16_t> samples;
  ASSERT_TRUE(DecodeWave(bank.data(), static_cast<uint32_t>(bank.size()), layout.entries[0], &samples, &error));
  // PCM has to come back exactly; only the ADPCM wave below is allowed an error.
  EXPECT_EQ(samples, std::vector<int16_t>(1000, 1234));
  ASSERT_TRUE(DecodeWave(bank.data(), static_cast<uint32_t>(bank.size()), layout.entries[1], &samples, &error));
  ASSERT_EQ(samples.size(), 700u);
  double error_sum = 0.0;
  // The sine is computed again with the same formula as in TwoWaveBank, so the two must be changed
  // together.
  for (int i = 0; i < 700; ++i) error_sum += std::fabs(samples[i] - 8000.0 * std::sin(i * 0.05));
  EXPECT_LT(error_sum / 700.0, 200.0);  // within 2.5% of the peak on average
}

TEST(EngineBank, ImaBlocksFollowTheStandardSteps) {
  // First sample from the header, then nibbles low first: 7 at index 0 adds
  // 7>>3 + 7 + 3 + 1 = 11, then the index rises by 8.
  const uint8_t block[6] = {100, 0, 0, 0, 0x07, 0x00};
  int16_t out[3] = {};
  ASSERT_TRUE(DecodeImaBlock(block, 6, out, 3));
  EXPECT_EQ(out[0], 100);
  EXPECT_EQ(out[1], 111);
  EXPECT_EQ(out[2], 113);  // index 8 (step 16): 16>>3 = 2
  // The standard step table has 89 entries, so 88 is the last valid index and 89 would read past
  // it.
  const uint8_t bad_index[6] = {0, 0, 89, 0, 0, 0};
  EXPECT_FALSE(DecodeImaBlock(bad_index, 6, out, 3));
  // The header's fourth byte is reserved and must be zero.
  const uint8_t bad_reserved[6] = {0, 0, 0, 1, 0, 0};
  EXPECT_FALSE(DecodeImaBlock(bad_reserved, 6, out, 3));
  int16_t many[6] = {};
  // Six bytes hold the header's sample and four nibbles, five samples in all, so a request for six
  // must fail instead of reading on.
  EXPECT_FALSE(DecodeImaBlock(block, 6, many, 6));  // more samples than the block holds
}

TEST(EngineBank, BadWaveBanksAreRefusedNamingTheEntry) {
  const std::vector<uint8_t> good = TwoWaveBank();
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
    int bytes;
    const char* error;
  };
  // Most cases damage the second entry, so the reason must name entry 1 and the check cannot stop
  // at the first.
  const size_t e1 = engine_bank::kWaveHeader + engine_bank::kWaveEntrySize;
  // The offset and length values are close to 2^32, so a bounds check adding them in 32 bits would
  // wrap to a small sum and accept them. 900 frames would need 14 blocks where the data has 11,
  // and a loop of 100 frames starting at 650 ends at 750, past the 700 frames.
  const Case cases[] = {
      {"magic", 0, 0x444E4258, 4, "not a wave bank"},
      {"version", 4, 2, 2, "version 2"},
      {"count past the end", 6, 0xFFFF, 2, "entry table runs past"},
      {"format", e1 + 0, 7, 1, "entry 1: unknown format"},
      {"channels", e1 + 1, 3, 1, "entry 1: channels"},
      {"rate", e1 + 4, 200000, 4, "entry 1: sample rate"},
      {"offset", e1 + 8, 0xFFFFF000u, 4, "entry 1: data outside"},
      {"length", e1 + 12, 0xFFFFFFF0u, 4, "entry 1: data outside"},
      {"frames", e1 + 16, 0, 4, "entry 1: frame count"},
      {"frames against length", e1 + 16, 900, 4, "entry 1: length does not match"},
      {"loop", e1 + 20, 650, 4, "entry 1: loop outside"},
      {"block size", e1 + 2, 3, 2, "entry 1: ADPCM block size"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    // Writes only as many bytes as the field has, so the neighbouring fields keep their good
    // values.
    for (int i = 0; i < c.bytes; ++i) bad[c.at + static_cast<size_t>(i)] = static_cast<uint8_t>(c.value >> (8 * i));
    WaveBankLayout layout;
    std::string error;
    EXPECT_FALSE(ReadWaveBank(bad.data(), static_cast<uint32_t>(bad.size()), &layout, &error)) << c.what;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
  }
  WaveBankLayout layout;
  std::string error;
  // Twelve bytes still hold the mark, version and count, but no complete entry.
  EXPECT_FALSE(ReadWaveBank(good.data(), 12, &layout, &error));
  // A malformed ADPCM block in a bank that reads: its wave does not decode.
  std::vector<uint8_t> bad = good;
  // Reading checks the tables and bounds, not the blocks themselves, so this damage is only found
  // on decoding. The layout is read first because it tells where the second wave starts.
  ASSERT_TRUE(ReadWaveBank(bad.data(), static_cast<uint32_t>(bad.size()), &layout, &error));
  // Byte 2 of a block is its step index, and 200 is past the last valid one, 88.
  bad[layout.entries[1].offset + 2] = 200;
  std::vector<int16_t> samples;
  EXPECT_FALSE(DecodeWave(bad.data(), static_cast<uint32_t>(bad.size()), layout.entries[1], &samples, &error));
  EXPECT_NE(error.find("malformed ADPCM block"), std::string::npos) << error;
}

std::vector<uint8_t> BankWithSounds() {
  SoundBankCueSource a;
  a.name = "beep";
  a.entry.length_ms = 100;
  SoundBankCueSource b;
  b.name = "hum";
  b.entry.length_ms = sound_bank::kLoops;
  std::vector<uint8_t> image = BuildSoundBankImage("test", {a, b}, false);
  SoundDescription beep;
  std::string error;
  EXPECT_TRUE(ParseSoundDescription("beep", {"tone", "880", "ms", "100", "volume", "-300", "release", "50"}, &beep,
                                    &error))
      << error;
  // One sound for each cue, in the order of the cues; the tests below find beep as definition 0
  // and hum as definition 1.
  AddSoundDefinitions(&image, {beep, DefaultSoundDescription("hum", sound_bank::kLoops)});
  return image;
}

TEST(EngineBank, TheBuilderWritesDefinitionsTheEngineReads) {
  const std::vector<uint8_t> image = BankWithSounds();
  SoundBankLayout program;
  std::string error;
  // The added block must not disturb the program's part of the image, so the plain layout reader
  // has to accept it as well.
  ASSERT_TRUE(ReadSoundBankLayout(image.data(), static_cast<uint32_t>(image.size()), true, &program, &error))
      << error;
  EXPECT_EQ(program.entries.size(), 2u);
  EngineBankBlock block;
  ASSERT_TRUE(ReadEngineBankBlock(image.data(), static_cast<uint32_t>(image.size()), &block, &error)) << error;
  ASSERT_EQ(block.definitions.size(), 2u);
  EXPECT_EQ(block.definitions[0].volume_mb, -300);
  EXPECT_EQ(block.definitions[0].release_ms, 50);
  EXPECT_EQ(block.definitions[0].wave, 0);
  // The description made from kLoops becomes a wave that repeats without end, though no loop count
  // was given.
  EXPECT_EQ(block.definitions[1].loop_count, engine_bank::kLoopForever);
  ASSERT_EQ(block.waves.entries.size(), 2u);
  // 100 ms at 22050 frames a second are 2205 frames.
  EXPECT_EQ(block.waves.entries[0].frames, 22050u / 10u);
}

TEST(EngineBank, BadDefinitionBlocksAreRefused) {
  const std::vector<uint8_t> good = BankWithSounds();
  uint32_t at = 0;
  // Copies the stored offset in the host's byte order, which fits the file's on little-endian
  // machines; memcpy also avoids an unaligned read.
  std::memcpy(&at, good.data() + engine_bank::kBlockOffsetField, 4);
  struct Case {
    const char* what;
    size_t offset;
    uint32_t value;
    int bytes;
    const char* error;
  };
  const size_t d0 = at + engine_bank::kDefinitionHeader;
  // In a definition the volume is at 0, the pitch at 2 and the wave index at 12. The bank has two
  // waves, so index 9 points at none.
  const Case cases[] = {
      {"block offset", engine_bank::kBlockOffsetField, 0xFFFFFF00u, 4, "outside the image"},
      {"block size", engine_bank::kBlockSizeField, 0x7FFFFFFFu, 4, "outside the image"},
      {"magic", at, 0x46454459, 4, "not version 1"},
      {"count", at + 6, 0x4000, 2, "definition table runs past"},
      {"wave bank", at + 12, 0x7FFFFFFF, 4, "wave bank lies outside"},
      {"volume", d0, 500, 2, "definition 0: volume or pitch"},
      {"pitch", d0 + 2, 3000, 2, "definition 0: volume or pitch"},
      {"wave index", d0 + 12, 9, 2, "definition 0: wave 9"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    for (int i = 0; i < c.bytes; ++i)
      bad[c.offset + static_cast<size_t>(i)] = static_cast<uint8_t>(c.value >> (8 * i));
    EngineBankBlock block;
    std::string error;
    EXPECT_FALSE(ReadEngineBankBlock(bad.data(), static_cast<uint32_t>(bad.size()), &block, &error)) << c.what;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
  }
  // An image without the block has no definitions, and that is no error.
  std::vector<uint8_t> plain = good;
  // Zero in both fields is how an image says that it has no block; the old block's bytes are still
  // there but nothing points to them.
  Put32(plain, engine_bank::kBlockOffsetField, 0);
  Put32(plain, engine_bank::kBlockSizeField, 0);
  EngineBankBlock block;
  std::string error;
  EXPECT_TRUE(ReadEngineBankBlock(plain.data(), static_cast<uint32_t>(plain.size()), &block, &error));
  EXPECT_TRUE(block.definitions.empty());
}

TEST(EngineBank, SoundDescriptionsAreCheckedAndSynthesisRepeats) {
  SoundDescription s;
  std::string error;
  // In order: no words, an unknown kind, a tone without its frequency, a sweep with one frequency,
  // a volume above 0, a key without its value, a loop count too large, and an unknown key.
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"buzz"},
      {"tone"},
      {"sweep", "100"},
      {"tone", "440", "volume", "100"},
      {"tone", "440", "ms"},
      {"noise", "loops", "300"},
      {"tone", "440", "colour", "red"},
  };
  for (const auto& words : bad) EXPECT_FALSE(ParseSoundDescription("c", words, &s, &error)) << words.size();
  // Reuses the description the refused lines were parsed into, so whatever they left behind must
  // not spoil a good line.
  ASSERT_TRUE(ParseSoundDescription("c", {"noise", "ms", "50", "adpcm", "loops", "forever"}, &s, &error)) << error;
  EXPECT_TRUE(s.adpcm);
  EXPECT_EQ(s.loops, engine_bank::kLoopForever);
  const std::vector<int16_t> first = SynthesiseSound(s);
  // 22050 * 50 / 1000 is 1102.5, and the integer division drops the half frame, giving 1102.
  EXPECT_EQ(first.size(), 22050u * 50u / 1000u);
  // Even noise must come out the same on each call, so its generator cannot carry state from one
  // sound to the next.
  EXPECT_EQ(first, SynthesiseSound(s));
  // Two silent results would also be equal, so at least one sample has to be loud.
  bool loud = false;
  for (int16_t v : first) loud = loud || std::abs(v) > 10000;
  EXPECT_TRUE(loud);
}

}  // namespace
