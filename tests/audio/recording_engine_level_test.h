#pragma once
// A sample-level log test whose program runs on the recording audio engine:
// every call the sound core makes is kept for the test to count, and the
// engine the program had is put back afterwards.
#include <string>

#include "app/level/sample_level_log_test.h"
#include "platform/audio/audio_device.h"

class RecordingEngineLevelTest : public SampleLevelLogTest {
 protected:
  void SetUp() override {
    SampleLevelLogTest::SetUp();
    previous_ = platform::SetAudioDevice(&platform::ProgramAudioRecorder());
    Engine().ClearCalls();
  }
  void TearDown() override {
    SampleLevelLogTest::TearDown();
    platform::SetAudioDevice(previous_);
  }
  static platform::RecordingAudioDevice& Engine() { return platform::ProgramAudioRecorder(); }
  // How many recorded calls hold the text.
  static size_t Calls(const std::string& text) {
    size_t n = 0;
    for (const std::string& line : Engine().Calls()) n += line.find(text) != std::string::npos;
    return n;
  }

 private:
  platform::IAudioDevice* previous_ = nullptr;
};
