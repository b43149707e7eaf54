// Recorded sounds in the bank builder: "file NAME.wav" names a 16-bit PCM
// WAV beside the description; its samples (stereo mixed to mono), rate and
// length become the sound's, and they reach the bank's wave unchanged. A
// name leaving the folder and every malformed file are refused, naming the
// file and the reason.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "content/bank_builder.h"
#include "game_test_paths.h"
#include "platform/audio/bank_format.h"
#include "platform/audio/openal/engine_bank.h"

namespace {

// Appends the low byte first, since RIFF numbers are little-endian: 22050 is 0x5622 and goes out
// as 22 56 00 00.
void Put32(std::string* b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Put16(std::string* b, uint16_t v) {
  b->push_back(static_cast<char>(v & 0xFF));
  b->push_back(static_cast<char>(v >> 8));
}

// The defaults describe a file that loads, so a refusal case changes one field and any refusal
// comes from that field alone.
struct WavShape {
  // Goes into the fmt chunk's format tag, where 1 is PCM and 3 is IEEE float.
  uint16_t format = 1;
  uint16_t channels = 1;
  uint32_t rate = 22050;
  uint16_t bits = 16;
  // Interleaved when channels is 2, so a stereo shape needs an even number of samples.
  std::vector<int16_t> samples{1000, -2000, 3000, -4000};
  int32_t data_size_change = 0;  // added to the data chunk's size field
  bool data = true;
};

// Lays out the 12-byte RIFF header, a 16-byte fmt chunk and, if wanted, the data chunk, with no
// checks of its own so that it can also write bad files.
std::string MakeWav(const WavShape& w) {
  std::string b = "RIFF";
  // The RIFF size stays zero in every file, the accepted ones too, so these tests also require
  // that the loader does not insist on it.
  Put32(&b, 0);
  b += "WAVEfmt ";
  Put32(&b, 16);
  Put16(&b, w.format);
  Put16(&b, w.channels);
  Put32(&b, w.rate);
  // The byte rate and the frame size below assume two bytes a sample whatever w.bits says; the
  // 8-bit case thus differs from a good file in the bits field only.
  Put32(&b, w.rate * w.channels * 2);
  Put16(&b, static_cast<uint16_t>(w.channels * 2));
  Put16(&b, w.bits);
  if (w.data) {
    b += "data";
    // The sum is signed so that the change could also shrink the size. With four samples and a
    // change of 1000 the field claims 1008 bytes while 8 follow.
    Put32(&b, static_cast<uint32_t>(static_cast<int32_t>(w.samples.size() * 2) + w.data_size_change));
    for (int16_t s : w.samples) Put16(&b, static_cast<uint16_t>(s));
  }
  return b;
}

class BankBuilderFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random suffix keeps test processes running at the same time out of each other's folder.
    folder_ =
        std::filesystem::temp_directory_path() / ("bank_file_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    std::error_code ec;
    // The overload with an error code does not throw on a failed removal, so leftover files cannot
    // fail a test that passed.
    std::filesystem::remove_all(folder_, ec);
  }
  void Write(const std::string& name, const std::string& bytes) {
    // Binary mode stops Windows from expanding 0x0A bytes inside samples. The temporary stream
    // closes at the end of the statement, so the file is complete before Load opens it.
    std::ofstream(folder_ / name, std::ios::binary) << bytes;
  }
  // Parsing comes first because loading takes the file's name from the parsed sound. The && stops
  // at the first refusal, so error holds the reason of the step that failed.
  bool Load(const std::vector<std::string>& words, SoundDescription* sound, std::string* error) {
    return ParseSoundDescription("tick", words, sound, error) && LoadSoundFile(folder_, sound, error);
  }
  std::filesystem::path folder_;
};

TEST_F(BankBuilderFileTest, AMonoFileIsTheSoundsWaveAtItsOwnRate) {
  WavShape shape;
  shape.rate = 16000;
  shape.samples.assign(1600, 0);
  // A ramp from -5000 to 6193 in steps of 7 makes every sample different, so a lost or shifted one
  // shows. Below i = 715 the size_t sum wraps, and the cast brings back the negative value.
  for (size_t i = 0; i < shape.samples.size(); ++i) shape.samples[i] = static_cast<int16_t>(i * 7 - 5000);
  Write("tick.wav", MakeWav(shape));
  SoundDescription sound;
  std::string error;
  ASSERT_TRUE(Load({"file", "tick.wav", "volume", "-600"}, &sound, &error)) << error;
  EXPECT_EQ(sound.kind, SoundDescription::Kind::kFile);
  EXPECT_EQ(sound.rate, 16000u);
  // The length follows from the file: 1600 frames at 16000 a second are 100 ms.
  EXPECT_EQ(sound.ms, 100u);
  EXPECT_EQ(sound.volume_mb, -600);
  EXPECT_EQ(SynthesiseSound(sound), shape.samples) << "no envelope unless asked";

  // Through the bank image: the wave decodes to the file's samples.
  SoundBankCueSource cue;
  cue.name = "tick";
  cue.entry.length_ms = 100;
  std::vector<uint8_t> image = BuildSoundBankImage("files", {cue}, false);
  // The image must exist before this call, which adds the sound to it.
  AddSoundDefinitions(&image, {sound});
  EngineBankBlock block;
  ASSERT_TRUE(ReadEngineBankBlock(image.data(), static_cast<uint32_t>(image.size()), &block, &error))
      << error;
  ASSERT_EQ(block.waves.entries.size(), 1u);
  EXPECT_EQ(block.waves.entries[0].rate, 16000u);
  std::vector<int16_t> decoded;
  ASSERT_TRUE(DecodeWave(block.wave_bank, block.wave_bank_size, block.waves.entries[0], &decoded, &error))
      << error;
  EXPECT_EQ(decoded, shape.samples);
}

TEST_F(BankBuilderFileTest, StereoIsMixedToMonoAndAnEnvelopeAppliesWhenAsked) {
  WavShape shape;
  shape.channels = 2;
  // The pairs average to 2000, -2000.5, 20000 and 0. The expected -2000 for the second pins
  // rounding toward zero.
  shape.samples = {1000, 3000, -1000, -3001, 20000, 20000, 0, 0};
  Write("pair.wav", MakeWav(shape));
  SoundDescription sound;
  std::string error;
  ASSERT_TRUE(Load({"file", "pair.wav"}, &sound, &error)) << error;
  EXPECT_EQ(sound.recorded, (std::vector<int16_t>{2000, -2000, 20000, 0}));
  ASSERT_TRUE(Load({"file", "pair.wav", "attack", "0", "decay", "1"}, &sound, &error)) << error;
  // 22.05 frames of decay at the end: every frame is scaled by its distance from the end.
  const std::vector<int16_t> faded = SynthesiseSound(sound);
  // The decay is longer than the four-frame sound, so frame 2 already lies inside it. Only bounds
  // are checked, which leaves the exact rounding of the fade open.
  EXPECT_LT(faded[2], 20000);
  EXPECT_GT(faded[2], 0);
}

TEST_F(BankBuilderFileTest, BadNamesAndMalformedFilesAreRefusedNamingTheReason) {
  const struct {
    const char* name;
    std::vector<std::string> words;
    const char* why;
  } names[] = {
      {"leaves the folder", {"file", "../tick.wav"}, "not a plain"},
      {"absolute", {"file", "/etc/tick.wav"}, "not a plain"},
      {"hidden", {"file", ".tick.wav"}, "not a plain"},
      {"not a WAV name", {"file", "tick.raw"}, "not a plain"},
      {"no name", {"file"}, "without a name"},
      {"a rate of its own", {"file", "tick.wav", "rate", "8000"}, "bad field"},
  };
  // These are refused by the parser alone, which is given no folder, so no file has to exist for
  // them.
  for (const auto& c : names) {
    SoundDescription sound;
    std::string error;
    EXPECT_FALSE(ParseSoundDescription("tick", c.words, &sound, &error)) << c.name;
    EXPECT_NE(error.find(c.why), std::string::npos) << c.name << ": " << error;
  }

  WavShape eight_bit;
  eight_bit.bits = 8;
  WavShape float_format;
  float_format.format = 3;
  WavShape three;
  three.channels = 3;
  WavShape fast;
  fast.rate = 96000;
  WavShape long_data;
  long_data.data_size_change = 1000;
  WavShape no_data;
  no_data.data = false;
  WavShape empty;
  // Leaves a data chunk of size zero, which has its own message apart from a file with no data
  // chunk.
  empty.samples.clear();
  const struct {
    const char* name;
    std::string bytes;
    const char* why;
  } files[] = {
      {"not RIFF", "RIFX1234WAVEfmt ", "not a WAV file"},
      {"short", "RIFF", "not a WAV file"},
      {"8-bit", MakeWav(eight_bit), "not 16-bit PCM"},
      {"float", MakeWav(float_format), "not 16-bit PCM"},
      {"three channels", MakeWav(three), "not one or two channels"},
      {"96 kHz", MakeWav(fast), "outside 8000 to 48000"},
      {"data past the end", MakeWav(long_data), "runs past the end"},
      {"no data", MakeWav(no_data), "no data chunk"},
      {"no samples", MakeWav(empty), "no samples"},
  };
  for (const auto& c : files) {
    // Each case replaces the same file; opening the stream truncates it, so a short case keeps no
    // bytes of a longer one before it.
    Write("bad.wav", c.bytes);
    SoundDescription sound;
    std::string error;
    EXPECT_FALSE(Load({"file", "bad.wav"}, &sound, &error)) << c.name;
    EXPECT_NE(error.find(c.why), std::string::npos) << c.name << ": " << error;
    EXPECT_NE(error.find("bad.wav"), std::string::npos) << c.name << ": " << error;
  }
  SoundDescription sound;
  std::string error;
  // Nothing writes this name into the fixture's folder, so parsing succeeds and the refusal comes
  // from opening the file.
  EXPECT_FALSE(Load({"file", "missing.wav"}, &sound, &error));
  EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
}

TEST_F(BankBuilderFileTest, TheFrontEndsMenuBankCarriesTheRecordedTick) {
  // The sample description names the file beside it; the data tool's build
  // loads it, so the front end's menu bank is built from it.
  std::ifstream in(GAME_TEST_SOURCE_DIR "/data/shell/sounds.txt");
  // The extra parentheses keep this from being read as a function declaration. If the file did not
  // open, the text is empty and the next check fails.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Ties the words parsed below to the shipped description: if its line changes, this fails
  // instead of the test going on with an outdated name.
  ASSERT_NE(text.find("sound poc_selectbeep_movies file select_tick.wav"), std::string::npos);
  SoundDescription sound;
  std::string error;
  ASSERT_TRUE(ParseSoundDescription("poc_selectbeep_movies", {"file", "select_tick.wav"}, &sound, &error))
      << error;
  ASSERT_TRUE(LoadSoundFile(GAME_TEST_SOURCE_DIR "/data/shell", &sound, &error)) << error;
  EXPECT_EQ(sound.rate, 22050u);
  // 2646 frames at 22050 a second are 120 ms. Replacing the recording means updating this count.
  EXPECT_EQ(sound.recorded.size(), 2646u);
}

}  // namespace
