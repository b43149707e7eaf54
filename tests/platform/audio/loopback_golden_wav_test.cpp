// Fixed scenes rendered by the OpenAL engine through the loopback device
// under the fixed test configuration, compared with golden WAV files block
// by block: every 10 ms block's level on each channel within 0.5 dB of the
// golden's (blocks quieter than -70 dBFS in both count as equal). A
// mismatch writes the actual, golden and difference files beside the
// build and names them. The goldens belong to one OpenAL Soft version (the
// file "openal_version.txt" beside them); on another the test says so and
// skips. They are rewritten only on purpose:
// `cmake --build build/test --target update_audio_goldens`.
#include <AL/al.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/sound_system.h"
#include "audio/sound_voice.h"
#include "game_test_paths.h"
#include "platform/audio/loopback_test_support.h"
#include "platform/audio/openal/openal_device.h"

namespace {

using loopback_test::BuildBank;

constexpr uint32_t kLoopbackGoldenWavTwoD = 1 | 0x20000000u;
constexpr uint32_t kPoint = 2 | 0x20000000u;
// Counted in stereo frames at 48 kHz, so one block spans 960 interleaved 16-bit values.
constexpr size_t kBlock = 480;  // 10 ms
// BlockDb never returns less than this, so a block at -90 dB and one at -75 dB both read -70 and
// match, while -69.7 against silence differs by 0.3 dB and still passes.
constexpr double kFloorDb = -70.0;

const std::filesystem::path kGoldens = GAME_TEST_SOURCE_DIR "/tests/platform/audio/goldens";

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The samples of one of our 16-bit stereo WAV files (44-byte header);
// empty when the file is missing or not one.
std::vector<int16_t> ReadWavSamples(const std::filesystem::path& path) {
  const std::string bytes = ReadFile(path);
  std::vector<int16_t> samples;
  // The eight characters at offset 8 cover both the form type and the first chunk's id. An empty
  // result is what lets Compare tell a missing or foreign golden from a real one.
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 8, "WAVEfmt ") != 0)
    return samples;
  // Samples are little-endian: bytes 00 80 make 0x8000, which is -32768. The uint8_t casts keep a
  // byte of 0x80 or more from being sign-extended over the other half, and the bound drops an odd
  // last byte.
  for (size_t i = 44; i + 1 < bytes.size(); i += 2)
    samples.push_back(
        static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8));
  return samples;
}

// The same header our engine writes, for the difference file.
void WriteWavSamples(const std::filesystem::path& path, const std::vector<int16_t>& samples) {
  std::ofstream out(path, std::ios::binary);
  // Writes the bytes lowest first by shifting, so the file comes out the same whatever the host's
  // byte order.
  const auto put32 = [&out](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  const auto put16 = [&out](uint16_t v) {
    out.put(static_cast<char>(v & 0xFF));
    out.put(static_cast<char>(v >> 8));
  };
  const auto bytes = static_cast<uint32_t>(samples.size() * 2);
  out.write("RIFF", 4);
  // The RIFF size leaves out its own tag and size field: the 44-byte header less 8 is 36, plus the
  // samples.
  put32(36 + bytes);
  out.write("WAVEfmt ", 8);
  put32(16);
  put16(1);
  put16(2);
  put32(48000);
  // Bytes a second: each stereo frame takes 4 bytes, two channels of 2 bytes, which is also the
  // block alignment written next.
  put32(48000 * 4);
  put16(4);
  put16(16);
  out.write("data", 4);
  put32(bytes);
  for (int16_t v : samples) put16(static_cast<uint16_t>(v));
}

double BlockDb(const std::vector<int16_t>& samples, size_t block, int channel) {
  double sum = 0.0;
  for (size_t i = block * kBlock; i < (block + 1) * kBlock; ++i) {
    const double v = samples[2 * i + static_cast<size_t>(channel)] / 32768.0;
    sum += v * v;
  }
  const double rms = std::sqrt(sum / kBlock);
  return rms > 0.0 ? std::max(kFloorDb, 20.0 * std::log10(rms)) : kFloorDb;
}

class LoopbackGoldenWavTest : public loopback_test::LoopbackEngineTest {
 protected:
  void SetUp() override {
    LoopbackEngineTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be checked
    // here before the device is used.
    if (HasFatalFailure()) return;
    const char* version = alGetString(AL_VERSION);
    version_ = version != nullptr ? version : "";
    std::string golden_version = ReadFile(kGoldens / "openal_version.txt");
    // The version file is written with a line end, which the string from OpenAL does not carry.
    while (!golden_version.empty() && (golden_version.back() == '\n' || golden_version.back() == '\r'))
      golden_version.pop_back();
    // Only the variable's presence counts, not its value. When updating, a version mismatch must
    // not skip, because Compare then records the new version beside the new goldens.
    updating_ = std::getenv("GAME_UPDATE_GOLDENS") != nullptr;
    if (!updating_ && golden_version != version_)
      GTEST_SKIP() << "the golden WAVs were rendered by OpenAL \"" << golden_version << "\", this is \""
                   << version_ << "\"";
    device_.SetListenerPosition(Vector3{0.0f, 0.0f, 0.0f});
    device_.SetListenerOrientation(Vector3{0.0f, 0.0f, 1.0f}, Vector3{0.0f, 1.0f, 0.0f});
    Reverb("Preset NoReverb");
    // The order of the entries gives the indices the scenes pass to Play: 0 chord, 1 burst, 2
    // high, 3 sweep.
    bank_image_ = BuildBank(
        "golden",
        {{"chord",
          2,
          1,
          sound_bank::kLoops,
          {"chord", "220", "277", "330", "ms", "1000", "attack", "0", "decay", "0"}},
         {"burst", 2, 0, 120, {"noise", "ms", "120", "attack", "2", "decay", "40"}},
         {"high", 2, 0, sound_bank::kLoops, {"tone", "6000", "ms", "1000", "attack", "0", "decay", "0"}},
         {"sweep", 2, 0, 300, {"sweep", "300", "1200", "ms", "300", "attack", "5", "decay", "60"}}});
    bank_ = device_.CreateSoundBank(bank_image_.data(), static_cast<uint32_t>(bank_image_.size()));
    ASSERT_NE(bank_, 0u);
    out_ = std::filesystem::path(GAME_TEST_BINARY_DIR) / "audio_goldens_actual";
    std::filesystem::create_directories(out_);
  }
  // Looks the preset up by its exact name; a name that matches no entry leaves the current reverb
  // in place.
  void Reverb(const char* name) {
    for (int i = 0; i < CSoundSystem::kEnvironmentCount; ++i)
      if (std::string(ReverbEnvironmentAt(i).name) == name)
        device_.SetListenerReverb(ReverbEnvironmentAt(i).parameters);
  }
  // Uses EXPECT because gtest's ASSERT macros need a function returning void; a failure is
  // recorded and the scene goes on with the source it got.
  uint32_t Play(int index, uint32_t flags) {
    const uint32_t source = device_.CreateSource(flags);
    EXPECT_NE(source, 0u);
    const uint32_t cue = device_.PrepareCue(bank_, index);
    EXPECT_TRUE(device_.PlayCue(bank_, cue, source));
    return source;
  }
  void StartRecording(const std::string& name) {
    std::string error;
    ASSERT_TRUE(device_.SetOutputFile((out_ / (name + ".wav")).string(), &error)) << error;
  }
  // Ends the scene's file and compares it with its golden (or rewrites it).
  void Compare(const std::string& name) {
    std::string error;
    // The recording has to be finished before the file is copied or read back below.
    ASSERT_TRUE(device_.FinishOutputFile(&error)) << error;
    const std::filesystem::path actual = out_ / (name + ".wav");
    const std::filesystem::path golden = kGoldens / (name + ".wav");
    if (updating_) {
      std::filesystem::create_directories(kGoldens);
      std::filesystem::copy_file(actual, golden, std::filesystem::copy_options::overwrite_existing);
      std::ofstream(kGoldens / "openal_version.txt") << version_ << "\n";
      return;
    }
    const std::vector<int16_t> got = ReadWavSamples(actual);
    const std::vector<int16_t> want = ReadWavSamples(golden);
    ASSERT_FALSE(want.empty()) << "no golden " << golden;
    // Files of different length fail at once: the block loop is skipped and `where` stays empty in
    // the message. Equal lengths also let the loop's bound on `got` hold for `want`.
    bool same = got.size() == want.size();
    std::string where;
    for (size_t block = 0; same && (block + 1) * kBlock * 2 <= got.size(); ++block) {
      for (int channel = 0; channel < 2 && same; ++channel) {
        const double a = BlockDb(got, block, channel);
        const double b = BlockDb(want, block, channel);
        // Half a dB is a change of about 6% in amplitude.
        if (std::fabs(a - b) > 0.5) {
          same = false;
          where = "block " + std::to_string(block) + " channel " + std::to_string(channel) + ": " +
                  std::to_string(a) + " dB against " + std::to_string(b) + " dB";
        }
      }
    }
    if (same) return;
    // Sized to the longer file, with the shorter one read as silence past its end, so surplus
    // samples show up unchanged or negated.
    std::vector<int16_t> difference(std::max(got.size(), want.size()), 0);
    for (size_t i = 0; i < difference.size(); ++i) {
      // Subtracted as int, since 30000 against -30000 gives 60000, which is then clamped to 32767
      // instead of wrapping.
      const int v = (i < got.size() ? got[i] : 0) - (i < want.size() ? want[i] : 0);
      difference[i] = static_cast<int16_t>(std::clamp(v, -32768, 32767));
    }
    // Without the overwrite option, a copy left by an earlier failing run would make this call
    // throw.
    std::filesystem::copy_file(golden, out_ / (name + ".golden.wav"),
                               std::filesystem::copy_options::overwrite_existing);
    WriteWavSamples(out_ / (name + ".difference.wav"), difference);
    ADD_FAILURE() << name << " differs from its golden (" << got.size() << " against " << want.size()
                  << " samples; " << where << "); see " << actual << ", " << (out_ / (name + ".golden.wav"))
                  << " and " << (out_ / (name + ".difference.wav"));
  }

  std::vector<uint8_t> bank_image_;
  uint32_t bank_ = 0;
  std::filesystem::path out_;
  std::string version_;
  bool updating_ = false;
};

TEST_F(LoopbackGoldenWavTest, AChordPannedAcrossTheListener) {
  StartRecording("chord_panned");
  const uint32_t source = Play(0, kPoint);
  // The source crosses from one side to the other in four steps at a constant depth; comparing
  // each channel by itself is what catches a change in panning.
  const float xs[] = {-4.0f, -1.0f, 1.0f, 4.0f};
  for (float x : xs) {
    ASSERT_TRUE(device_.SetSourcePosition(source, Vector3{x, 0.0f, 2.0f}, false));
    RunFrames(6);
  }
  Compare("chord_panned");
}

TEST_F(LoopbackGoldenWavTest, ABurstInTheCaveAndItsTail) {
  // Replaces the dry preset from SetUp before recording starts, so the whole file is rendered with
  // the cave's reverb.
  Reverb("Cave");
  StartRecording("cave_burst");
  const uint32_t source = Play(1, kPoint);
  ASSERT_TRUE(device_.SetSourcePosition(source, Vector3{1.0f, 0.0f, 3.0f}, false));
  RunFrames(24);
  Compare("cave_burst");
}

TEST_F(LoopbackGoldenWavTest, AHighToneObstructedThenOnTheRadio) {
  StartRecording("obstructed_radio");
  const uint32_t source = Play(2, kPoint);
  ASSERT_TRUE(device_.SetSourcePosition(source, Vector3{0.0f, 0.0f, 1.0f}, false));
  RunFrames(6);
  platform::SourceParameters p;
  p.obstruction_hf = -2400;
  p.obstruction_lf_ratio = 0.25f;
  ASSERT_TRUE(device_.SetSourceParameters(source, p, false));
  RunFrames(6);
  const int bin = 11;
  const int32_t volume = -600;
  // The obstruction set above is not reset, so the last six frames carry both changes.
  ASSERT_TRUE(device_.SetSourceMixBins(source, &bin, &volume, 1));
  RunFrames(6);
  Compare("obstructed_radio");
}

TEST_F(LoopbackGoldenWavTest, ASweepAtHalfPitchOnTheTwoDimensionalMix) {
  StartRecording("sweep_half_pitch");
  const uint32_t source = Play(3, kLoopbackGoldenWavTwoD);
  // Set before the first RunFrames. At half pitch the 300 ms sweep lasts 600 ms and runs from 150
  // to 600 Hz.
  ASSERT_TRUE(device_.SetSourcePitch(source, PitchCode(0.5f)));
  RunFrames(21);
  Compare("sweep_half_pitch");
}

}  // namespace
