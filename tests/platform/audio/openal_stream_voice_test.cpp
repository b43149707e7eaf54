// Stream voices through the OpenAL engine: frames queued as a movie decodes
// them are heard at the movie category's volume, pause with the category or
// their owner, start again after running dry, refuse a queue past their room
// and leave no OpenAL object behind.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "platform/audio/loopback_test_support.h"
#include "platform/audio/openal/openal_device.h"

namespace {

constexpr uint32_t kOpenalStreamVoiceRate = 22050;

// Interleaved stereo with the same 440 Hz sine on both sides, starting at phase 0. A tenth of a
// second, 2205 frames, holds exactly 44 cycles, so pieces queued one after another join without a
// jump.
std::vector<int16_t> Tone(uint32_t frames) {
  std::vector<int16_t> stereo;
  for (uint32_t i = 0; i < frames; ++i) {
    const auto v = static_cast<int16_t>(std::lround(8000.0 * std::sin(2.0 * std::numbers::pi * 440.0 * i / kOpenalStreamVoiceRate)));
    stereo.push_back(v);
    stereo.push_back(v);
  }
  return stereo;
}

class OpenAlStreamVoiceTest : public loopback_test::LoopbackEngineTest {
 protected:
  // The left channel's level over `frames` game frames, the first left out.
  double Level(int frames = 6) { return LevelOver(frames, 1); }
};

TEST_F(OpenAlStreamVoiceTest, QueuedFramesAreHeardAtTheMovieVolume) {
  const int before = device_.LiveObjects();
  const uint32_t voice = device_.CreateStreamVoice(kOpenalStreamVoiceRate, 4);
  ASSERT_NE(voice, 0u);
  const std::vector<int16_t> second = Tone(kOpenalStreamVoiceRate);
  ASSERT_TRUE(device_.QueueStreamVoice(voice, second.data(), kOpenalStreamVoiceRate));
  const double full = Level();
  // A sine's root mean square is its peak over the square root of 2: 8000 / 32768 / 1.414 is about
  // 0.173.
  EXPECT_NEAR(full, 8000.0 / 32768.0 / std::sqrt(2.0), 0.02);
  ASSERT_TRUE(device_.SetCategoryVolume(4, -602));
  EXPECT_NEAR(Level() / full, 0.5, 0.02);
  // Another category's volume leaves it.
  ASSERT_TRUE(device_.SetCategoryVolume(2, -10000));
  EXPECT_NEAR(Level() / full, 0.5, 0.02);
  device_.ReleaseStreamVoice(voice);
  // The three measures above used 18 of the 30 game frames queued, so the silence comes from the
  // release and not from the sound running out.
  EXPECT_LT(Level(), 0.001);
  EXPECT_EQ(device_.LiveObjects(), before);
}

TEST_F(OpenAlStreamVoiceTest, PausesHoldItAndItStartsAgainAfterRunningDry) {
  const uint32_t voice = device_.CreateStreamVoice(kOpenalStreamVoiceRate, 4);
  ASSERT_NE(voice, 0u);
  const std::vector<int16_t> tenth = Tone(kOpenalStreamVoiceRate / 10);
  ASSERT_TRUE(device_.QueueStreamVoice(voice, tenth.data(), kOpenalStreamVoiceRate / 10));
  // The queue holds three game frames and the pause lasts six. Hearing the tone afterwards shows
  // that the pause kept the frames and did not let them run out.
  ASSERT_TRUE(device_.PauseCategory(4, true));
  EXPECT_LT(Level(), 0.001) << "the movie category is paused";
  ASSERT_TRUE(device_.PauseCategory(4, false));
  // A level of 0.1 against the full 0.173 needs the tone in only about a third of the window,
  // which leaves room for a late start.
  EXPECT_GT(Level(3), 0.1);
  EXPECT_LT(Level(), 0.001) << "a tenth of a second ran out";
  ASSERT_TRUE(device_.QueueStreamVoice(voice, tenth.data(), kOpenalStreamVoiceRate / 10));
  EXPECT_GT(Level(3), 0.1) << "new frames start the voice again";
  ASSERT_TRUE(device_.QueueStreamVoice(voice, tenth.data(), kOpenalStreamVoiceRate / 10));
  device_.PauseStreamVoice(voice, true);
  EXPECT_LT(Level(), 0.001);
  device_.PauseStreamVoice(voice, false);
  EXPECT_GT(Level(3), 0.1);
}

TEST_F(OpenAlStreamVoiceTest, BadVoicesAndQueuesPastTheRoomAreRefused) {
  EXPECT_EQ(device_.CreateStreamVoice(0, 4), 0u);
  EXPECT_EQ(device_.CreateStreamVoice(kOpenalStreamVoiceRate, 9), 0u);
  const std::vector<int16_t> second = Tone(kOpenalStreamVoiceRate);
  // No voice was created yet in this test, so the id belongs to none.
  EXPECT_FALSE(device_.QueueStreamVoice(12345, second.data(), kOpenalStreamVoiceRate));
  const uint32_t voice = device_.CreateStreamVoice(kOpenalStreamVoiceRate, 4);
  ASSERT_NE(voice, 0u);
  EXPECT_FALSE(device_.QueueStreamVoice(voice, nullptr, kOpenalStreamVoiceRate));
  // The limit of 20 ends the loop even if no queue is refused. Nothing is rendered meanwhile, so
  // no room is freed.
  int queued = 0;
  while (queued < 20 && device_.QueueStreamVoice(voice, second.data(), kOpenalStreamVoiceRate)) ++queued;
  // The division rounds down because a queue is taken whole or refused: a last second that fits
  // only in part does not count.
  EXPECT_EQ(queued, static_cast<int>(platform::IAudioDevice::kStreamQueueFrames / kOpenalStreamVoiceRate));
}

}  // namespace
