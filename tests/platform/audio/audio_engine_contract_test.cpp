// What the call recorder and the OpenAL engine both promise the sound system:
// a bad bank is refused, cues answer their lengths, a cue that ends posts its
// notification once, a paused category holds its cues, a source reports its
// cue playing, cue ids are never 0, and the status counts the free point
// voices.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_device.h"
#include "platform/audio/loopback_test_support.h"
#include "platform/audio/openal/openal_device.h"

namespace {

constexpr uint32_t kTwoD = 1 | 0x20000000u;

// Each engine wrapper offers a `device` and a `Start`, which is all the fixture needs to run the
// same tests on both.
struct RecorderEngine {
  platform::RecordingAudioDevice device;
  bool Start() { return device.Initialise(); }
};

struct LoopbackEngine {
  platform::OpenAlAudioDevice device;
  bool Start() {
    // The test configuration is set before the device opens, and Initialise runs only if Open
    // succeeded.
    loopback_test::ForceTestConfiguration();
    std::string error;
    return device.Open(platform::OpenAlAudioDevice::Output::kLoopback, &error) && device.Initialise();
  }
};

// Each test gets a new fixture, so a fresh engine, bank and source. The base class depends on the
// template parameter, hence the `this->` before inherited members in the tests.
template <typename Engine>
class AudioEngineContract : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine_.Start());
    // The order gives the indexes the tests use: cue 0 is "short", 100 ms in category 2, and cue 1
    // is "hum", which loops a 500 ms tone.
    image_ = loopback_test::BuildBank(
        "contract", {{"short", 2, 1, 100, {"tone", "500", "ms", "100"}},
                     {"hum", 3, 1, sound_bank::kLoops, {"tone", "300", "ms", "500", "loops", "forever"}}});
    bank_ = Device().CreateSoundBank(image_.data(), static_cast<uint32_t>(image_.size()));
    ASSERT_NE(bank_, 0u);
    source_ = Device().CreateSource(kTwoD);
    ASSERT_NE(source_, 0u);
  }
  // Runs even when SetUp fails. The tests leave their remaining cues and sources to this shutdown.
  void TearDown() override { Device().Shutdown(); }
  platform::IAudioDevice& Device() { return engine_.device; }
  // Each frame is a thirtieth of a second, so 3 frames cover the short cue's 100 ms and 15 cover
  // one pass of the hum.
  void Run(int frames) {
    for (int i = 0; i < frames; ++i) {
      Device().DoWork(1.0f / 30.0f);
      Device().Commit();
    }
  }
  // Returns a value, so it can only use EXPECT: gtest's ASSERT macros need a void function.
  uint32_t PlayNotified(int index) {
    const uint32_t cue = Device().PrepareCue(bank_, index);
    EXPECT_NE(cue, 0u);
    // In the sound system's order: play, then ask for the notification.
    EXPECT_TRUE(Device().PlayCue(bank_, cue, source_));
    Device().NotifyWhenStopped(bank_, cue);
    return cue;
  }

  Engine engine_;
  std::vector<uint8_t> image_;
  uint32_t bank_ = 0;
  uint32_t source_ = 0;
};

using Engines = ::testing::Types<RecorderEngine, LoopbackEngine>;
TYPED_TEST_SUITE(AudioEngineContract, Engines);

TYPED_TEST(AudioEngineContract, BadBanksAreRefused) {
  std::vector<uint8_t> bad = this->image_;
  // Read low byte first, the two bytes make 0x7FFF, or 32767 cues, in an image that holds two.
  bad[0x1E] = 0xFF;  // a cue count past the end
  bad[0x1F] = 0x7F;
  EXPECT_EQ(this->Device().CreateSoundBank(bad.data(), static_cast<uint32_t>(bad.size())), 0u);
  // The image itself is good here, but a size of 16 ends before the cue count at 0x1E.
  EXPECT_EQ(this->Device().CreateSoundBank(this->image_.data(), 16), 0u);
  // The bank's valid indexes are 0 and 1, so 2 is the first one past the end.
  EXPECT_EQ(this->Device().PrepareCue(this->bank_, 2), 0u);
  EXPECT_EQ(this->Device().PrepareCue(this->bank_ + 1000, 0), 0u);
}

TYPED_TEST(AudioEngineContract, CuesAnswerTheirLengths) {
  int32_t value = 0;
  uint32_t length = 0;
  ASSERT_TRUE(this->Device().CueProperties(this->bank_, 0, &value, &length));
  EXPECT_EQ(length, 100u);
  ASSERT_TRUE(this->Device().CueProperties(this->bank_, 1, &value, &length));
  // A looping cue has no finite length and answers the kLoops marker instead.
  EXPECT_EQ(length, sound_bank::kLoops);
  EXPECT_FALSE(this->Device().CueProperties(this->bank_, 5, &value, &length));
}

TYPED_TEST(AudioEngineContract, AnEndedCueNotifiesOnce) {
  const uint32_t cue = this->PlayNotified(0);
  EXPECT_TRUE(this->Device().SourcePlaying(this->source_));
  uint32_t stopped = 0;
  // One frame is about 33 ms of the 100, too early for a notification; the five after it bring the
  // total to 200 ms.
  this->Run(1);
  EXPECT_FALSE(this->Device().NextStopNotification(&stopped));
  this->Run(5);
  ASSERT_TRUE(this->Device().NextStopNotification(&stopped));
  EXPECT_EQ(stopped, cue);
  // Reading a notification takes it off the queue, so a second read finds nothing.
  EXPECT_FALSE(this->Device().NextStopNotification(&stopped));
  EXPECT_FALSE(this->Device().SourcePlaying(this->source_));
}

TYPED_TEST(AudioEngineContract, ALoopPlaysUntilStoppedAndTheStopNotifies) {
  const uint32_t cue = this->PlayNotified(1);
  // 40 frames are about 1.33 s, over two passes of the 500 ms tone, so the end of a pass must not
  // count as a stop.
  this->Run(40);
  EXPECT_TRUE(this->Device().SourcePlaying(this->source_));
  uint32_t stopped = 0;
  EXPECT_FALSE(this->Device().NextStopNotification(&stopped));
  this->Device().StopCue(this->bank_, cue, true);
  this->Run(1);
  ASSERT_TRUE(this->Device().NextStopNotification(&stopped));
  EXPECT_EQ(stopped, cue);
}

TYPED_TEST(AudioEngineContract, APausedCategoryHoldsItsCues) {
  // The category is paused before the cue is played, so a cue started during a pause must be held
  // too. Ten frames are 333 ms, over three times its length.
  ASSERT_TRUE(this->Device().PauseCategory(2, true));
  const uint32_t cue = this->PlayNotified(0);
  this->Run(10);
  uint32_t stopped = 0;
  EXPECT_FALSE(this->Device().NextStopNotification(&stopped));
  ASSERT_TRUE(this->Device().PauseCategory(2, false));
  this->Run(6);
  ASSERT_TRUE(this->Device().NextStopNotification(&stopped));
  EXPECT_EQ(stopped, cue);
  // "All" pauses every category.
  ASSERT_TRUE(this->Device().PauseCategory(255, true));
  this->PlayNotified(0);
  this->Run(10);
  EXPECT_FALSE(this->Device().NextStopNotification(&stopped));
  ASSERT_TRUE(this->Device().PauseCategory(255, false));
  // An unknown category is refused.
  EXPECT_FALSE(this->Device().PauseCategory(9, true));
}

TYPED_TEST(AudioEngineContract, ReleasingTheBankEndsItsCues) {
  const uint32_t cue = this->PlayNotified(1);
  this->Run(2);
  // No frame runs between the release and the check, so the release itself must post the
  // notification.
  this->Device().ReleaseSoundBank(this->bank_);
  uint32_t stopped = 0;
  ASSERT_TRUE(this->Device().NextStopNotification(&stopped));
  EXPECT_EQ(stopped, cue);
  EXPECT_FALSE(this->Device().SourcePlaying(this->source_));
}

TYPED_TEST(AudioEngineContract, TheStatusCountsFreePointVoicesUpTo32) {
  constexpr uint32_t kPoint = 2 | 0x20000000u;
  // The 2-D source of the fixture is no point voice.
  EXPECT_EQ(this->Device().StatusVoiceCount(), 0);
  std::vector<uint32_t> points;
  // All 34 sources must be created: the limit of 32 applies to the count reported, not to how many
  // can exist.
  for (int i = 0; i < 34; ++i) {
    points.push_back(this->Device().CreateSource(kPoint));
    ASSERT_NE(points.back(), 0u);
  }
  EXPECT_EQ(this->Device().StatusVoiceCount(), 32) << "at most 32";
  for (int i = 0; i < 4; ++i) this->Device().ReleaseSource(points[static_cast<size_t>(i)]);
  // 34 less 4 is 30, not 28, so the count is capped only after the real number is taken.
  EXPECT_EQ(this->Device().StatusVoiceCount(), 30);
  // A point voice with a cue playing is busy until the cue ends.
  const uint32_t cue = this->Device().PrepareCue(this->bank_, 0);
  // Sources 0 to 3 are released, so 4 is the first still alive. Playing on it takes the count from
  // 30 to 29, and six frames, 200 ms, outlast the cue.
  ASSERT_TRUE(this->Device().PlayCue(this->bank_, cue, points[4]));
  EXPECT_EQ(this->Device().StatusVoiceCount(), 29);
  this->Run(6);
  EXPECT_EQ(this->Device().StatusVoiceCount(), 30);
}

}  // namespace
