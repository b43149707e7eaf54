/*
 * Runs the sound system against a recording device, so tests judge it by the call lines it leaves.
 * Setup installs the recorder before the system is created and initialised, tests then load cue
 * banks from memory, and teardown resets shared state before the previous device returns.
 */
#pragma once
// A sound system over the call recorder, started as a package mount starts
// it, with banks built in the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/audio/bank_format.h"
#include "audio/level_sound_map.h"
#include "audio/sound_emitters.h"
#include "audio/audio_services.h"
#include "audio/sound_system.h"
#include "core/text/crc_string.h"
#include "platform/audio/audio_device.h"

class SoundSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = platform::SetAudioDevice(&engine_);
    CLevelSoundMap::Get().Clear();
    system_ = CSoundSystem::Create();
    ASSERT_TRUE(system_->Init());
  }
  void TearDown() override {
    DestroySoundEmitters();
    system_->Shutdown();
    CLevelSoundMap::Get().Clear();
    // A fade time of 0 applies the volume at once, so levels and pauses set by one test don't
    // carry into the next.
    for (int c : {0, 1, 2, 3, 4, 255}) {
      system_->SetCategoryVolume(c, 1.0f, 0.0f);
      system_->ResumeCategory(c);
    }
    system_->SetListener(Identity(), Vector3{0.0f, 0.0f, 0.0f});
    // The recorder is a member of the fixture, so the device pointer must stop referring to it
    // before the fixture is destroyed.
    platform::SetAudioDevice(previous_);
  }
  static Matrix44 Identity() { return Matrix44{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}; }
  static Matrix44 At(float x, float y, float z) {
    Matrix44 m = Identity();
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
  }
  // A bank kept by the test (the system does not own images from memory).
  bool LoadBank(const std::string& name, const std::vector<SoundBankCueSource>& cues, bool crc = false,
                uint16_t flags = 0) {
    // Growing the outer vector moves the inner ones without moving their bytes, so pointers given
    // out for earlier banks stay valid.
    images_.push_back(BuildSoundBankImage(name, cues, crc, flags));
    return system_->LoadSoundBankFromMemory(images_.back().data(), static_cast<uint32_t>(images_.back().size()));
  }
  static SoundBankCueSource Cue(const std::string& name, uint32_t length_ms, uint8_t placement = 0) {
    SoundBankCueSource cue;
    cue.name = name;
    cue.entry.category = 2;
    cue.entry.placement = placement;
    cue.entry.length_ms = length_ms;
    return cue;
  }
  static uint32_t Hash(const char* text) { return CrcString(0, text); }
  size_t CallsWith(const std::string& text) const {
    size_t n = 0;
    // Counts matching lines, not matches within a line.
    for (const std::string& line : engine_.Calls()) n += line.find(text) != std::string::npos;
    return n;
  }

  platform::RecordingAudioDevice engine_;
  platform::IAudioDevice* previous_ = nullptr;
  CSoundSystem* system_ = nullptr;
  std::vector<std::vector<uint8_t>> images_;
};
