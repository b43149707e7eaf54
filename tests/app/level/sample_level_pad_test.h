#pragma once
// A sample-level log test that plays with a headless pad on port 0: the
// program reads the test's controller devices while it runs, and the
// devices it had are put back afterwards.
#include <gtest/gtest.h>

#include "app/level/sample_level_log_test.h"
#include "platform/controller/controller_devices.h"
#include "platform/controller/pad_inputs.h"

class SampleLevelPadTest : public SampleLevelLogTest {
 protected:
  void SetUp() override {
    SampleLevelLogTest::SetUp();
    previous_pads_ = platform::SetControllerDevices(&pads_);
  }
  void TearDown() override {
    SampleLevelLogTest::TearDown();
    platform::SetControllerDevices(previous_pads_);
  }
  // The pad's state for a few frames (the input runs with the game's
  // ticks, which a frame may skip).
  void Hold(const platform::GamepadState& state, int frames) {
    pads_.SetState(0, state);
    for (int frame = 0; frame < frames; ++frame) Frame(33);
  }
  // One named input held, or everything let go, for four frames.
  void Hold(const char* input, bool down) {
    platform::GamepadState state;
    platform::PadInput pad;
    ASSERT_TRUE(platform::FindPadInput(input, &pad)) << input;
    if (down) platform::HoldPadInput(pad, &state);
    Hold(state, 4);
  }
  // Let go, held, let go: one press of the named input.
  void Press(const char* input) {
    Hold(input, false);
    Hold(input, true);
    Hold(input, false);
  }

  platform::HeadlessControllerDevices pads_;

 private:
  platform::IControllerDevices* previous_pads_ = nullptr;
};
