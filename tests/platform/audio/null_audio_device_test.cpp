// The silent engine under the sound system: banks, voices and cues get ids,
// so the system starts with every voice, loads banks and plays cues, and a
// cue that asked for its notification is let go at once.
#include <gtest/gtest.h>

#include "audio/sound_test_fixture.h"

namespace {

class NullAudioDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = platform::SetAudioDevice(&engine_);
    system_ = CSoundSystem::Create();
    ASSERT_TRUE(system_->Init());
  }
  void TearDown() override {
    system_->Shutdown();
    platform::SetAudioDevice(previous_);
  }
  platform::NullAudioDevice engine_;
  platform::IAudioDevice* previous_ = nullptr;
  CSoundSystem* system_ = nullptr;
};

TEST_F(NullAudioDeviceTest, TheSoundSystemRunsWithEveryVoiceBanksAndCues) {
  EXPECT_EQ(system_->FreeVoices().size(), 37u) << "1 direct, 4 two-dimensional and 32 point voices";
  SoundBankCueSource cue;
  cue.name = "beep";
  cue.entry.category = 2;
  cue.entry.placement = 1;
  cue.entry.length_ms = 100;
  const std::vector<uint8_t> image = BuildSoundBankImage("quiet", {cue}, false);
  ASSERT_TRUE(system_->LoadSoundBankFromMemory(image.data(), static_cast<uint32_t>(image.size())));
  EXPECT_TRUE(system_->PlayUICue(CrcString(0, "quiet::beep")));
  for (int i = 0; i < 3; ++i) system_->Update(1.0f / 30.0f);
  EXPECT_TRUE(system_->ActiveCues().empty());
  const std::vector<uint8_t> bad(20, 0);
  EXPECT_FALSE(system_->LoadSoundBankFromMemory(bad.data(), static_cast<uint32_t>(bad.size())));
}

}  // namespace
