// Layered cues over the OpenAL engine: waves streamed from a wave bank file
// in packets through the drive layer, PCM16 and Ogg Vorbis, heard without a
// gap across packets and loops; layers start on the same sample and follow
// global variable 0 along their curves; a stream that fails stops its cue
// and posts its notification.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "content/bank_builder.h"
#include "core/text/crc_string.h"
#include "platform/audio/loopback_test_support.h"
#include "platform/fs/drives.h"
#include "platform/fs/file_system.h"

namespace {

constexpr uint32_t kDirect = 3 | 0x20000000u;
constexpr uint32_t kSmallPacket = 32;  // 2048 bytes a packet
const char* const kBankPath = "T:\\Audio\\stream-DVD.xwb";

class OpenAlStreamingTest : public loopback_test::LoopbackEngineTest {
 protected:
  void SetUp() override {
    LoopbackEngineTest::SetUp();
    if (HasFatalFailure()) return;
    had_root_ = platform::Drives().HasRoot('T');
    old_root_ = platform::Drives().Root('T');
    folder_ = std::filesystem::temp_directory_path() /
              ("openal_streaming_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_ / "Audio");
    platform::Drives().SetRoot('T', folder_.string());
  }
  void TearDown() override {
    platform::Files().Faults() = platform::FaultPlan{};
    LoopbackEngineTest::TearDown();
    if (had_root_)
      platform::Drives().SetRoot('T', old_root_);
    else
      platform::Drives().ClearRoot('T');
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  static SoundDescription Wave(const std::vector<std::string>& words) {
    SoundDescription sound;
    std::string error;
    EXPECT_TRUE(ParseSoundDescription("wave", words, &sound, &error)) << error;
    return sound;
  }
  // Writes the streamed wave bank and registers it in small packets.
  void StreamBank(const std::vector<SoundDescription>& waves) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(BuildDescribedWaveBank(waves, &bytes, &error)) << error;
    WriteBank(bytes);
  }
  void WriteBank(const std::vector<uint8_t>& bytes) {
    std::ofstream out(folder_ / "Audio" / "stream-DVD.xwb", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (stream_bank_ != 0) device_.UnregisterWaveBank(stream_bank_);
    stream_bank_ = device_.RegisterStreamedWaveBank(kBankPath, 0, kSmallPacket, 16);
    ASSERT_NE(stream_bank_, 0u);
  }
  // A bank of one looping cue made of `layers` (wave numbers of the
  // streamed bank) with the curve lines given.
  void LayeredBank(const std::vector<uint16_t>& layers, const std::vector<std::vector<std::string>>& curves = {},
                   uint8_t loops = engine_bank::kLoopForever) {
    SoundBankCueSource cue;
    cue.name = "music";
    cue.entry.category = 1;
    cue.entry.placement = 2;
    cue.entry.length_ms = loops == engine_bank::kLoopForever ? sound_bank::kLoops : 1000;
    SoundDescription sound;
    sound.cue = "music";
    sound.loops = loops;
    sound.volume_mb = -1200;  // three layers in step stay clear of clipping
    for (uint16_t wave : layers) sound.layers.push_back(SoundLayer{wave, CrcString(0, "stream-DVD"), 0});
    for (const auto& words : curves) {
      SoundCurve curve;
      std::string error;
      ASSERT_TRUE(ParseSoundCurve("music", words, &curve, &error)) << error;
      sound.curves.push_back(curve);
    }
    image_ = BuildSoundBankImage("layered", {cue}, false);
    AddSoundDefinitions(&image_, {sound});
    bank_ = device_.CreateSoundBank(image_.data(), static_cast<uint32_t>(image_.size()));
    ASSERT_NE(bank_, 0u);
  }
  uint32_t Play() {
    const uint32_t cue = device_.PrepareCue(bank_, 0);
    EXPECT_TRUE(device_.PlayCue(bank_, cue, device_.CreateSource(kDirect)));
    return cue;
  }

  std::filesystem::path folder_;
  bool had_root_ = false;
  std::string old_root_;
  std::vector<uint8_t> image_;
  uint32_t bank_ = 0;
  uint32_t stream_bank_ = 0;
};

TEST_F(OpenAlStreamingTest, StreamedMusicHasNoGapAcrossPacketsAndLoops) {
  // Whole cycles of 375 Hz fit the 0.4 s wave, so the loop joins smoothly.
  for (const char* format : {"pcm", "vorbis"}) {
    SCOPED_TRACE(format);
    std::vector<std::string> words = {"tone", "375", "ms", "400", "attack", "0", "decay", "0", "rate", "24000"};
    if (std::string(format) == "vorbis") words.push_back("vorbis");
    StreamBank({Wave(words)});
    LayeredBank({0});
    device_.ClearCaptured();
    const uint32_t packets_before = device_.PacketsRead();
    const uint32_t cue = Play();
    const size_t first = RunFrames(45);  // 1.5 s: three loops of the wave
    EXPECT_GT(device_.PacketsRead() - packets_before, 8u);
    const std::vector<float>& heard = device_.Captured();
    const size_t from = first + 2400, to = heard.size() / 2;
    const double level = loopback_test::Rms(heard, 0, from, to);
    ASSERT_GT(level, 0.05);
    // Every 10 ms is as loud as the whole: no packet or loop leaves a gap.
    for (size_t at = from; at + 480 <= to; at += 480)
      ASSERT_NEAR(loopback_test::Rms(heard, 0, at, at + 480) / level, 1.0, 0.15) << "at frame " << at;
    if (std::string(format) == "pcm") {
      // The wave itself runs on without a jump: no step is larger than the
      // sine's own steepest.
      float steepest = 0.0f;
      for (size_t i = from + 1; i < to; ++i) steepest = std::max(steepest, std::abs(heard[2 * i] - heard[2 * i - 2]));
      EXPECT_LT(steepest, 0.08f * static_cast<float>(level) * 1.4142f * 1.5f);
    }
    device_.StopCue(bank_, cue, true);
    device_.ReleaseSoundBank(bank_);
  }
}

TEST_F(OpenAlStreamingTest, LayersStartTogetherAndFollowGlobalVariableZero) {
  const std::vector<std::string> tone = {"tone", "1500", "ms", "400", "attack", "0", "decay", "0", "rate", "48000"};
  const std::vector<std::string> other = {"tone", "600", "ms", "400", "attack", "0", "decay", "0", "rate", "48000"};
  StreamBank({Wave(tone), Wave(other)});
  // Layer 1 alone; layer 2 the same wave, so in step the two sum to twice
  // the level; layer 3 another tone that comes in between a quarter and a
  // half of the variable's range.
  LayeredBank({0, 0, 1}, {{"layer", "3", "global", "0", "-10000", "0.25", "-10000", "0.5", "0"}});
  ASSERT_TRUE(device_.SetGlobalVariable(0, 0));
  Play();
  const double together = LevelOver(8, 2);
  ASSERT_GT(together, 0.05);
  const struct {
    int32_t value;
    double ratio;  // against layers 1 and 2 alone
  } cases[] = {{2500, 1.0}, {10000, 1.1180}, {5000, 1.1180}, {3750, 1.0}, {0, 1.0}};
  for (const auto& c : cases) {
    ASSERT_TRUE(device_.SetGlobalVariable(0, c.value));
    EXPECT_NEAR(LevelOver(8, 2) / together, c.ratio, 0.03) << "global variable 0 at " << c.value;
  }
  // Layers 1 and 2 in step are twice one alone: measured against a cue of
  // layer 1 only.
  device_.ReleaseSoundBank(bank_);
  LayeredBank({0});
  Play();
  EXPECT_NEAR(together / LevelOver(8, 2), 2.0, 0.04);
}

TEST_F(OpenAlStreamingTest, AStreamThatFailsStopsItsCueAndPostsItsNotification) {
  const std::vector<std::string> long_wave = {"tone", "300", "ms", "3000", "attack", "0", "decay", "0", "rate", "24000"};
  StreamBank({Wave(long_wave)});
  LayeredBank({0});
  const uint32_t cue = Play();
  device_.NotifyWhenStopped(bank_, cue);
  RunFrames(5);
  EXPECT_EQ(device_.PlayingCues(), 1);
  platform::Files().Faults().failBlockingReads = 1;
  RunFrames(30);
  EXPECT_EQ(device_.PlayingCues(), 0);
  uint32_t stopped = 0;
  ASSERT_TRUE(device_.NextStopNotification(&stopped));
  EXPECT_EQ(stopped, cue);
}

TEST_F(OpenAlStreamingTest, BadVorbisDataIsSilenceNeverACrash) {
  std::vector<uint8_t> bank;
  std::string error;
  ASSERT_TRUE(BuildDescribedWaveBank({Wave({"tone", "300", "ms", "500", "rate", "24000", "vorbis"})}, &bank, &error))
      << error;
  WaveBankLayout layout;
  ASSERT_TRUE(ReadWaveBank(bank.data(), static_cast<uint32_t>(bank.size()), &layout, &error)) << error;
  const WaveEntry entry = layout.entries[0];
  const struct {
    const char* what;
    uint32_t at;       // from the entry's start
    uint32_t length;   // bytes overwritten
  } cases[] = {{"headers", 0, 64}, {"codebooks", 200, 400}, {"audio packets", entry.length / 2, 300}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bad = bank;
    for (uint32_t i = 0; i < c.length && c.at + i < entry.length; ++i)
      bad[entry.offset + c.at + i] = static_cast<uint8_t>(0xA5 ^ (i * 37));
    // Decoded whole, a bad stream is refused or heard with the damaged part
    // left out.
    std::vector<int16_t> samples;
    const bool decoded = DecodeWave(bad.data(), static_cast<uint32_t>(bad.size()), entry, &samples, &error);
    if (decoded) {
      EXPECT_EQ(samples.size(), entry.frames);
    }
    // Streamed, its cue ends (at once or when the stream fails) and posts
    // its notification.
    WriteBank(bad);
    LayeredBank({0}, {}, 0);
    const uint32_t cue = Play();
    device_.NotifyWhenStopped(bank_, cue);
    RunFrames(30);
    EXPECT_EQ(device_.PlayingCues(), 0);
    uint32_t stopped = 0;
    EXPECT_TRUE(device_.NextStopNotification(&stopped));
    device_.ReleaseSoundBank(bank_);
  }
}

}  // namespace
