// The voice device over the sound output: decoded speech plays through the
// audio engine's stream voices into OpenAL's loopback rendering; without a
// microphone the scripted one captures, and its communicators stand.
#include "platform/voice/audio_voice.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/audio/loopback_test_support.h"
#include "platform/audio/openal/openal_device.h"
#include "platform/voice/tone_fixture.h"
#include "platform/voice/voice_codec.h"

namespace {

class AudioVoiceDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    loopback_test::ForceTestConfiguration();
    std::string error;
    ASSERT_TRUE(output_.Open(platform::OpenAlAudioDevice::Output::kLoopback, &error)) << error;
    output_.SetCapture(true);
    previous_ = platform::SetAudioDevice(&output_);
    ASSERT_TRUE(output_.Initialise());
    ASSERT_TRUE(device_.Open(false, &error)) << error;
  }
  void TearDown() override {
    device_.Close();
    output_.Shutdown();
    platform::SetAudioDevice(previous_);
    output_.Close();
  }
  // Plays `frames` decoded 20 ms frames of the tone on `output`, rendering
  // as they come.
  void PlayTone(uint32_t output, uint32_t frames) {
    platform::VoiceCodec encoder;
    platform::VoiceCodec decoder;
    ASSERT_TRUE(encoder.Ok() && decoder.Ok());
    for (uint32_t f = 0; f < frames; ++f) {
      int16_t samples[platform::kVoiceFrameSamples];
      uint8_t bytes[platform::kVoiceCodecBytes];
      platform::FillToneFixture(uint64_t{f} * platform::kVoiceFrameSamples, samples, platform::kVoiceFrameSamples);
      ASSERT_TRUE(encoder.Encode(samples, bytes));
      ASSERT_TRUE(decoder.Decode(bytes, samples));
      device_.PlayFrame(output, samples);
      output_.Render(960);  // 20 ms at 48 kHz
    }
  }
  double Level(size_t from) const {
    const size_t to = output_.Captured().size() / 2;
    return loopback_test::Rms(output_.Captured(), 0, from, to) + loopback_test::Rms(output_.Captured(), 1, from, to);
  }

  platform::OpenAlAudioDevice output_;
  platform::IAudioDevice* previous_ = nullptr;
  platform::HeadlessVoiceDevice script_;
  platform::AudioVoiceDevice device_{script_};
};

TEST_F(AudioVoiceDeviceTest, DecodedSpeechIsRenderedIntoTheSoundOutput) {
  output_.Render(4800);
  const double silence = Level(0);
  const size_t start = output_.Captured().size() / 2;
  PlayTone(platform::kVoiceSpeakersOutput, 50);
  output_.Render(4800);
  EXPECT_EQ(device_.FramesPlayed(platform::kVoiceSpeakersOutput), 50u);
  EXPECT_EQ(device_.FramesRefused(), 0u);
  EXPECT_LT(silence, 1e-4);
  EXPECT_GT(Level(start), 0.05) << "silence " << silence;
  // A headset's output is a voice of its own, heard as well.
  PlayTone(2, 10);
  EXPECT_EQ(device_.FramesPlayed(2), 10u);
}

TEST_F(AudioVoiceDeviceTest, AnOutputRestartedUnderItIsTakenAgainAfterOneRefusedFrame) {
  PlayTone(platform::kVoiceSpeakersOutput, 5);
  // The sound output shuts down and starts again (a change of state): the
  // old stream voice is gone.
  output_.Shutdown();
  ASSERT_TRUE(output_.Initialise());
  PlayTone(platform::kVoiceSpeakersOutput, 5);
  EXPECT_EQ(device_.FramesRefused(), 1u);
  EXPECT_EQ(device_.FramesPlayed(platform::kVoiceSpeakersOutput), 9u);
}

TEST_F(AudioVoiceDeviceTest, WithoutAMicrophoneTheScriptedOneCapturesAndItsHeadsetsStand) {
  EXPECT_FALSE(device_.UsesMicrophone());
  EXPECT_FALSE(device_.CommunicatorPresent(0));
  script_.SetCommunicator(1, true);
  EXPECT_TRUE(device_.CommunicatorPresent(1));
  int16_t samples[platform::kVoiceFrameSamples];
  EXPECT_FALSE(device_.CaptureFrame(1, samples)) << "the microphone is closed";
  device_.SetCapturing(1, true);
  EXPECT_TRUE(script_.MicrophoneOpen(1));
  script_.Talk(1, 1);
  ASSERT_TRUE(device_.CaptureFrame(1, samples));
  EXPECT_GT(platform::FrameEnergy(samples, platform::kVoiceFrameSamples), 0.01f);
}

}  // namespace
