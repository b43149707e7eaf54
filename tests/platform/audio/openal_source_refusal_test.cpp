// OpenAL refusing sources: the engine answers 0 for a source OpenAL will
// not make (and keeps nothing of it), and the sound system started over an
// engine with only a few sources left keeps the voices it got, each kind
// stopping at its first refusal, and plays on them.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "audio/audio_services.h"
#include "audio/sound_system.h"
#include "core/text/crc_string.h"
#include "platform/audio/loopback_test_support.h"
#include "platform/audio/openal/openal_device.h"

namespace {

constexpr uint32_t kOpenalSourceRefusalPoint = 2 | 0x20000000u;

class OpenAlSourceRefusalTest : public loopback_test::LoopbackEngineTest {
 protected:
  void TearDown() override {
    CSoundSystem* system = CSoundSystem::Get();
    if (system != nullptr && previous_ != nullptr) system->Shutdown();
    if (previous_ != nullptr) platform::SetAudioDevice(previous_);
    LoopbackEngineTest::TearDown();
  }
  // Takes every source OpenAL gives; their ids.
  std::vector<uint32_t> TakeEverySource() {
    std::vector<uint32_t> held;
    for (uint32_t id = device_.CreateSource(kOpenalSourceRefusalPoint); id != 0 && held.size() < 4096;
         id = device_.CreateSource(kOpenalSourceRefusalPoint))
      held.push_back(id);
    return held;
  }
  platform::IAudioDevice* previous_ = nullptr;
};

TEST_F(OpenAlSourceRefusalTest, ARefusedSourceIsZeroAndLeavesNothingBehind) {
  const int before = device_.LiveObjects();
  std::vector<uint32_t> held = TakeEverySource();
  // OpenAL Soft has a limit per context; past it the engine answers 0.
  ASSERT_GT(held.size(), 37u);
  ASSERT_LT(held.size(), 4096u);
  const int full = device_.LiveObjects();
  EXPECT_EQ(device_.CreateSource(kOpenalSourceRefusalPoint), 0u);
  EXPECT_EQ(device_.LiveObjects(), full) << "a refused source keeps no filter";
  for (uint32_t id : held) device_.ReleaseSource(id);
  EXPECT_EQ(device_.LiveObjects(), before);
  EXPECT_NE(device_.CreateSource(kOpenalSourceRefusalPoint), 0u) << "released sources are given again";
}

TEST_F(OpenAlSourceRefusalTest, TheSoundSystemKeepsTheVoicesItGotAndPlaysOnThem) {
  std::vector<uint32_t> held = TakeEverySource();
  ASSERT_GT(held.size(), 10u);
  // Leave eight OpenAL sources: the four 2-D voices and four point voices
  // of the 32.
  for (int i = 0; i < 8; ++i) {
    device_.ReleaseSource(held.back());
    held.pop_back();
  }
  previous_ = platform::SetAudioDevice(&device_);
  CSoundSystem* system = CSoundSystem::Create();
  ASSERT_TRUE(system->Init());
  // The direct voice plays on a cue's own source; the 2-D kind got its four
  // and the point kind stopped after its fourth.
  EXPECT_EQ(system->FreeVoices().size(), 1u + 4u + 4u);
  // The system runs on: a bank loads and a 2-D cue is heard.
  std::vector<uint8_t> image = loopback_test::BuildBank(
      "refusal", {{"beep", 2, 1, 300, {"tone", "660", "ms", "300", "attack", "0", "decay", "0"}}});
  ASSERT_TRUE(system->LoadSoundBankFromMemory(image.data(), static_cast<uint32_t>(image.size())));
  ASSERT_NE(PlaySoundCue(system, CrcString(0, "refusal::beep")), 0u);
  const size_t first = device_.Captured().size() / 2;
  for (int i = 0; i < 6; ++i) system->Update(1.0f / 30.0f);
  EXPECT_GT(loopback_test::Rms(device_.Captured(), 0, first + 1600, first + 9600), 0.01);
}

}  // namespace
