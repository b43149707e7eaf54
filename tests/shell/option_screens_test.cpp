// The options screens: slider steps, the brightness series, the toggles and
// the application of the option records.
#include "shell/option_screens.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/sound_system.h"
#include "input/input_map_table.h"
#include "input/controller_rumble.h"
#include "render/renderer.h"
#include "shell/shell_services.h"
#include "ui/button_latches.h"
#include "core/locale/language.h"
#include "world/world_services.h"

namespace {

// The tests feed button presses or whole option records to the options-screen functions and read
// the outcome from return values and from process-wide state such as the gamma state, the rumble
// controller and the sound categories. Because that state outlives a test, the fixture copies the
// current video, audio and controller settings before each test and writes them back afterwards.
// Press clears the latches before recording its code, so an update call sees exactly one pending
// press, and every further step needs another Press.
class OptionScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    latches_ = CButtonLatches::Create();
    latches_->SetLocked(false);
    latches_->Reset();
    saved_video_ = CurrentVideoOptions();
    saved_audio_ = CurrentAudioOptions();
    saved_controller_ = CurrentControllerSettings();
  }
  void TearDown() override {
    latches_->Reset();
    // The accessors return references to the shared records, so assigning through them puts the
    // saved values back.
    CurrentVideoOptions() = saved_video_;
    CurrentAudioOptions() = saved_audio_;
    CurrentControllerSettings() = saved_controller_;
    CControllerRumble::Get().ResetForTests();
  }
  void Press(uint32_t code) {
    latches_->Reset();
    latches_->RecordPress(code);
  }
  CButtonLatches* latches_ = nullptr;
  VideoOptions saved_video_;
  AudioOptions saved_audio_;
  uint32_t saved_controller_ = 0;
};

TEST_F(OptionScreensTest, VolumeStepsStopAtBothEnds) {
  struct Case {
    float value;
    uint32_t code;
    float expected;
  } cases[] = {
      {0.95f, kMenuRight, 1.0f}, {0.05f, kMenuLeft, 0.0f}, {0.5f, kMenuLeft, 0.4f}, {1.0f, kMenuRight, 1.0f},
  };
  for (const Case& c : cases) {
    Press(c.code);
    // A press moves the slider by 0.1 and the result is held within 0 to 1: 0.5 with left gives
    // 0.4, while 0.95 with right would give 1.05 and stops at 1.0.
    EXPECT_FLOAT_EQ(UpdateSliderInput(0.0f, 128.0f, c.value), c.expected) << c.value;
  }
  // Without a press the value stays.
  latches_->Reset();
  EXPECT_FLOAT_EQ(UpdateSliderInput(0.0f, 128.0f, 0.3f), 0.3f);
}

TEST_F(OptionScreensTest, BrightnessStepsFromTwoHundredFiftyToOneHundredTwentyFiveAndBack) {
  VideoOptions video;
  std::vector<uint32_t> seen;
  for (int i = 0; i < 11; ++i) {
    Press(kMenuRight);
    const float moved = UpdateSliderInput(0.0f, 128.0f, BrightnessToSlider(video.brightness));
    // The slider runs against the brightness: position 0 gives the factor 1.0 (250) and position 1
    // gives 0.5 (125). The first press moves to 0.1, so the factor is 0.95 and 237.5 is stored as
    // 237. Dropping the fraction each time makes the downward steps 13 instead of 12.5. From 133
    // the slider would pass 1, so the tenth press lands on 125 and the eleventh stays there.
    SetBrightness(video, (1.0f - moved) * 0.5f + 0.5f);
    seen.push_back(video.brightness);
  }
  EXPECT_EQ(seen, (std::vector<uint32_t>{237, 224, 211, 198, 185, 172, 159, 146, 133, 125, 125}));
  EXPECT_EQ(GetGammaState().high, 125);
  // Upward the lost fraction shortens each step to 12: ten presses lead from 125 to 245, the
  // eleventh reaches 250 and the twelfth shows that it stops there.
  for (int i = 0; i < 12; ++i) {
    Press(kMenuLeft);
    const float moved = UpdateSliderInput(0.0f, 128.0f, BrightnessToSlider(video.brightness));
    SetBrightness(video, (1.0f - moved) * 0.5f + 0.5f);
  }
  EXPECT_EQ(video.brightness, 250u);
  EXPECT_EQ(GetGammaState().high, 250);
}

TEST_F(OptionScreensTest, VibrateTogglesTheRumbleAndShakesWhenTurnedOn) {
  CControllerRumble& rumble = CControllerRumble::Get();
  rumble.ResetForTests();
  // Starting enabled makes the first press the one that turns vibration off, which must play
  // nothing; only the second press may add a play.
  rumble.SetVibrationEnabled(true);
  // The options menu forbids rumble; the test rumble plays through it.
  rumble.SetRumbleAllowed(false);
  Press(kMenuAction);
  VibrateUpdate(0, nullptr, true, 1);
  EXPECT_EQ(rumble.vibration_enabled, 0);
  EXPECT_EQ(rumble.plays, 0u);
  Press(kMenuAction);
  VibrateUpdate(0, nullptr, true, 2);
  EXPECT_EQ(rumble.vibration_enabled, 1);
  EXPECT_EQ(rumble.plays, 1u);
  for (float strength : {rumble.channels[0].left_strength, rumble.channels[0].right_strength})
    EXPECT_FLOAT_EQ(strength, 0.6f);
  for (float seconds : {rumble.channels[0].left_duration, rumble.channels[0].right_duration})
    EXPECT_FLOAT_EQ(seconds, 0.75f);
  EXPECT_EQ(rumble.rumble_allowed, 0) << "the menu's ban holds again after the test rumble";
  // Unfocused, the press is left alone.
  Press(kMenuAction);
  VibrateUpdate(0, nullptr, false, 3);
  EXPECT_EQ(rumble.vibration_enabled, 1);
  EXPECT_TRUE(latches_->HasRawPress(kMenuAction));
}

TEST_F(OptionScreensTest, ApplyingTheAudioOptionsSetsEachCategory) {
  CSoundSystem* sound = CSoundSystem::Create();
  ASSERT_NE(sound, nullptr);
  AudioOptions audio;
  // Three distinct volumes expose a mixed-up category. The effects volume is expected in two of
  // them, 2 and 3.
  audio.effectsVolume = 0.25f;
  audio.musicVolume = 0.5f;
  audio.voiceVolume = 0.75f;
  audio.movieVolume = std::nanf("");
  ApplyAudioOptions(audio);
  EXPECT_FLOAT_EQ(sound->CategoryVolume(1), 0.5f);
  EXPECT_FLOAT_EQ(sound->CategoryVolume(2), 0.25f);
  EXPECT_FLOAT_EQ(sound->CategoryVolume(3), 0.25f);
  EXPECT_FLOAT_EQ(sound->CategoryVolume(0), 0.75f);
  EXPECT_FLOAT_EQ(sound->CategoryVolume(4), 1.0f);  // not a number: the default
  EXPECT_FLOAT_EQ(CAudioSettings::Get().level, 1.0f);
  EXPECT_FLOAT_EQ(CurrentAudioOptions().musicVolume, 0.5f);
}

TEST_F(OptionScreensTest, TheGoreFlagIsTheOptionAndTheLanguagesPermission) {
  VideoOptions video;
  video.gore = 0;
  // Starts at 1 so that the 0 expected below can only come from the apply call.
  WorldGoreEnabled = 1;
  ApplyVideoOptions(video);
  EXPECT_EQ(WorldGoreEnabled, 0);
  video.gore = 1;
  ApplyVideoOptions(video);
  EXPECT_EQ(WorldGoreEnabled, IsGoreAllowed() ? 1 : 0);
}

}  // namespace
