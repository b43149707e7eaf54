#pragma once
// OpenAL rendered headless for measuring: a fixed configuration (stereo
// pan-pot, no HRTF, no dither, linear resampling) handed to the library
// before its first use, banks built from sound descriptions, and level and
// pitch measures over what was rendered.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "content/bank_builder.h"
#include "platform/audio/bank_format.h"
#include "platform/audio/openal/openal_device.h"

namespace loopback_test {

// Before OpenAL first reads its configuration: later calls change nothing.
inline void ForceTestConfiguration() {
  static const bool done = [] {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "game_tests_alsoft.conf";
    std::ofstream conf(path);
    conf << "[general]\nchannels = stereo\nstereo-mode = speakers\nstereo-encoding = panpot\n"
            "hrtf = false\ndither = false\nresampler = linear\n";
    conf.close();
    setenv("ALSOFT_CONF", path.string().c_str(), 1);
    setenv("ALSOFT_LOGLEVEL", "0", 1);
    return true;
  }();
  (void)done;
}

struct TestCue {
  std::string name;
  uint8_t category = 2;
  uint8_t placement = 1;
  uint32_t length_ms = 0;
  std::vector<std::string> sound;  // the description's words
};

// A volume curve of a cue: its name and the curve line's words.
struct TestCurve {
  std::string cue;
  std::vector<std::string> words;
};

inline std::vector<uint8_t> BuildBank(const std::string& name, const std::vector<TestCue>& cues,
                                      const std::vector<TestCurve>& curves = {}) {
  std::vector<SoundBankCueSource> sources;
  std::vector<SoundDescription> sounds;
  for (const TestCue& cue : cues) {
    SoundBankCueSource source;
    source.name = cue.name;
    source.entry.category = cue.category;
    source.entry.placement = cue.placement;
    source.entry.length_ms = cue.length_ms;
    sources.push_back(source);
    SoundDescription sound;
    std::string error;
    if (!ParseSoundDescription(cue.name, cue.sound, &sound, &error)) std::abort();
    for (const TestCurve& curve : curves) {
      if (curve.cue != cue.name) continue;
      sound.curves.emplace_back();
      if (!ParseSoundCurve(cue.name, curve.words, &sound.curves.back(), &error)) std::abort();
    }
    sounds.push_back(sound);
  }
  std::vector<uint8_t> image = BuildSoundBankImage(name, sources, false);
  AddSoundDefinitions(&image, sounds);
  return image;
}

// Root mean square of one channel (0 left, 1 right) over frames [from, to).
// The mean square (of full scale) of the frames [first, first + count) of a
// 16-bit stereo WAV file's bytes (a 44-byte header), or -1 when the file
// does not hold them.
inline double WavEnergy(const std::string& wav, uint64_t first, uint64_t count) {
  constexpr size_t kHeader = 44;
  if (count == 0 || wav.size() < kHeader || (first + count) * 4 + kHeader > wav.size()) return -1.0;
  double sum = 0.0;
  for (uint64_t f = first; f < first + count; ++f)
    for (size_t side = 0; side < 2; ++side) {
      const size_t at = kHeader + f * 4 + side * 2;
      const int16_t v = static_cast<int16_t>(static_cast<uint8_t>(wav[at]) | (static_cast<uint8_t>(wav[at + 1]) << 8));
      sum += (v / 32768.0) * (v / 32768.0);
    }
  return sum / static_cast<double>(2 * count);
}

inline double Rms(const std::vector<float>& frames, int channel, size_t from, size_t to) {
  double sum = 0.0;
  to = std::min(to, frames.size() / 2);
  if (to <= from) return 0.0;
  for (size_t i = from; i < to; ++i) sum += double{frames[2 * i + static_cast<size_t>(channel)]} *
                                             frames[2 * i + static_cast<size_t>(channel)];
  return std::sqrt(sum / static_cast<double>(to - from));
}

// Upward zero crossings a second of the left channel over [from, to).
inline double Frequency(const std::vector<float>& frames, size_t from, size_t to) {
  int crossings = 0;
  for (size_t i = from + 1; i < to; ++i) crossings += frames[2 * (i - 1)] < 0.0f && frames[2 * i] >= 0.0f;
  return crossings * double{platform::OpenAlAudioDevice::kRate} / static_cast<double>(to - from);
}

// The engine opened on the loopback output, started and capturing.
class LoopbackEngineTest : public ::testing::Test {
 protected:
  static constexpr size_t kPerFrame = 1600;
  void SetUp() override {
    ForceTestConfiguration();
    std::string error;
    ASSERT_TRUE(device_.Open(platform::OpenAlAudioDevice::Output::kLoopback, &error)) << error;
    ASSERT_TRUE(device_.Initialise());
    device_.SetCapture(true);
  }
  void TearDown() override { device_.Close(); }
  // Renders `frames` game frames; the first frame rendered.
  size_t RunFrames(int frames) {
    const size_t first = device_.Captured().size() / 2;
    for (int i = 0; i < frames; ++i) {
      device_.DoWork(1.0f / 30.0f);
      device_.Commit();
    }
    return first;
  }
  // One channel's level over `frames` game frames, the first `settle` left
  // out.
  double LevelOver(int frames, int settle, int channel = 0) {
    const size_t first = RunFrames(frames);
    return Rms(device_.Captured(), channel, first + kPerFrame * static_cast<size_t>(settle),
               first + kPerFrame * static_cast<size_t>(frames));
  }
  platform::OpenAlAudioDevice device_;
};

}  // namespace loopback_test
