// The controller poll, the threshold rules and the key events' auto-repeat.
#include "input/controller_polling.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/controller_input.h"
#include "input/input_context.h"
#include "input/input_context_steps.h"
#include "platform/controller/controller_devices.h"

namespace {

// The program's input system over a headless controller library of its own.
class PollingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = platform::SetControllerDevices(&pads_);
    StopControllerInput();
    CloseControllerPorts();
    ResetDeviceMasks();
    ASSERT_TRUE(StartControllerInput());
    input_.Init();
    input_.ClearState();
  }
  void TearDown() override {
    StopControllerInput();
    CloseControllerPorts();
    input_.ClearState();
    platform::SetControllerDevices(previous_);
  }
  uint32_t Poll() { return PollControllers(input_.DeviceTable()); }

  platform::HeadlessControllerDevices pads_;
  platform::IControllerDevices* previous_ = nullptr;
  CInputSystem& input_ = CInputSystem::Get();
};

TEST_F(PollingTest, APadPluggedInOpensItsPortAndItsStateReachesTheRecord) {
  pads_.Plug(1, true);
  platform::GamepadState state;
  state.buttons = 0x11;  // up and start
  state.analog_buttons[0] = 255;
  state.axes[0] = -20000;
  pads_.SetState(1, state);
  EXPECT_EQ(Poll(), 0x2u);
  EXPECT_EQ(ConnectedControllersMask(), 0x2u);
  const InputDeviceRecord& record = input_.Record(1);
  EXPECT_EQ(record.digital.data[0], kDigitalDown);
  EXPECT_EQ(record.digital.data[1], 0);
  EXPECT_EQ(record.digital.data[4], kDigitalDown);
  EXPECT_EQ(record.analog.data[0], 255);
  EXPECT_EQ(record.analog.data[8], -20000);
}

TEST_F(PollingTest, AReplugBetweenPollsKeepsTheMaskBitAndARemovalClearsIt) {
  pads_.Plug(0, true);
  Poll();
  ASSERT_EQ(ConnectedControllersMask(), 0x1u);
  pads_.Plug(0, false);
  pads_.Plug(0, true);
  Poll();
  EXPECT_EQ(ConnectedControllersMask(), 0x1u);
  EXPECT_TRUE(pads_.IsOpen(0));
  pads_.Plug(0, false);
  Poll();
  EXPECT_EQ(ConnectedControllersMask(), 0x0u);
  EXPECT_FALSE(pads_.IsOpen(0));
}

TEST_F(PollingTest, RumbleIsSentAtTheNextPollUnlessTheLastRequestIsPending) {
  pads_.Plug(0, true);
  Poll();  // the port opens with its motors stopped
  const size_t opened = pads_.SentFeedback().size();
  pads_.SetFeedbackPendingPolls(0, 2);
  const uint16_t speeds[2] = {1000, 2000};
  SetControllerRumble(0, 2, speeds);
  Poll();
  ASSERT_EQ(pads_.SentFeedback().size(), opened + 1);
  EXPECT_EQ(pads_.MotorLeft(0), 1000);
  EXPECT_EQ(pads_.MotorRight(0), 2000);
  const uint16_t next[1] = {3000};
  SetControllerRumble(0, 1, next);  // the right motor becomes 0
  Poll();
  EXPECT_EQ(pads_.SentFeedback().size(), opened + 1);  // still pending
  Poll();
  Poll();
  ASSERT_EQ(pads_.SentFeedback().size(), opened + 2);
  EXPECT_EQ(pads_.MotorLeft(0), 3000);
  EXPECT_EQ(pads_.MotorRight(0), 0);
}

// A rule of press 16000 and release 8000 on analog 0 into digital 0.
TEST(ThresholdRules, PressAboveReleaseBelowEqualChangesNothingAndBadSlotsAreSkipped) {
  uint8_t digital[2] = {};
  int32_t analog[1] = {};
  ThresholdRule rules[2] = {{0, 0, 16000, 8000, 0}, {0, 5, 16000, 8000, 0}};  // the second names no button
  InputDeviceRecord record;
  record.digital = {digital, 2, 2};
  record.analog = {analog, 1, 1};
  record.thresholds = {rules, 2, 2};
  std::vector<bool> downs;
  for (int32_t value : {16001, 12000, 7999, 16000, 8000}) {
    analog[0] = value;
    UpdateDeviceRules(record);
    downs.push_back(digital[0] & kDigitalDown);
  }
  EXPECT_EQ(downs, (std::vector<bool>{true, true, false, false, false}));
  EXPECT_EQ(digital[1], 0);
  // Reversed: down below -16000, up above -8000.
  rules[0] = ThresholdRule{0, 0, -16000, -8000, kThresholdBelow};
  downs.clear();
  for (int32_t value : {-16001, -12000, -7999}) {
    analog[0] = value;
    UpdateDeviceRules(record);
    downs.push_back(digital[0] & kDigitalDown);
  }
  EXPECT_EQ(downs, (std::vector<bool>{true, true, false}));
}

// Value rules: a button sets its analog value to the rule's down or up
// value; a rule naming a slot the record lacks, and every rule of a record
// without analog values, changes nothing.
TEST(ValueRules, ButtonsSetTheirValuesAndRulesWithoutTheirSlotsChangeNothing) {
  uint8_t digital[2] = {0, kDigitalDown};
  int32_t analog[2] = {7, 7};
  ValueRule values[3] = {{0, 0, 100, -100}, {1, 1, 50, -50}, {4, 0, 1, 2}};  // the third names no button
  ThresholdRule thresholds[1] = {{0, 0, 16000, 8000, 0}};
  InputDeviceRecord record;
  record.digital = {digital, 2, 2};
  record.analog = {analog, 2, 2};
  record.values = {values, 3, 3};
  UpdateDeviceRules(record);
  EXPECT_EQ(analog[0], -100);
  EXPECT_EQ(analog[1], 50);
  digital[0] = kDigitalDown;
  digital[1] = 0;
  UpdateDeviceRules(record);
  EXPECT_EQ(analog[0], 100);
  EXPECT_EQ(analog[1], -50);
  // The same rules on a record whose analog array is empty or missing.
  for (const DeviceArray<int32_t> none : {DeviceArray<int32_t>{analog, 2, 0}, DeviceArray<int32_t>{}}) {
    analog[0] = analog[1] = 20000;
    digital[0] = 0;
    digital[1] = kDigitalDown;
    record.analog = none;
    record.thresholds = {thresholds, 1, 1};
    UpdateDeviceRules(record);
    EXPECT_EQ(analog[0], 20000);
    EXPECT_EQ(analog[1], 20000);
    EXPECT_EQ(digital[0], 0);
    EXPECT_EQ(digital[1], kDigitalDown);
  }
}

struct Event {
  uint32_t flags;
  uint32_t repeats;
};
std::vector<std::pair<int, Event>> g_events;
int g_frame = 0;
void Record(CInputContext*, const InputDigitalEvent& event) {
  g_events.push_back({g_frame, Event{event.flags, event.repeat_count}});
}

// Frames of `ms` with a key held for `held` frames after its press frame,
// then released: the frames (counted from the press) of the repeats.
std::vector<int> RepeatFrames(uint32_t ms, int held) {
  ResetRepeatTiming();
  CInputContext context;
  DigitalTagState key;
  context.SetDigitalStates(&key, 1);
  context.SetHandlers(&Record, nullptr, nullptr);
  context.SetActivationCallback([](bool, CInputContext*) {});
  context.SetActive(true);
  g_events.clear();
  for (g_frame = 0; g_frame <= held + 1; ++g_frame) {
    const bool down = g_frame <= held;
    key.flags = static_cast<uint8_t>((key.flags & kTagDown ? kTagWasDown : 0) | (down ? kTagDown : 0));
    FireKeyEvent(&context, key, 0, 0, 0, ms);
  }
  std::vector<int> repeats;
  for (const auto& [frame, event] : g_events)
    if (event.flags == kInputEventHold) repeats.push_back(frame);
  EXPECT_EQ(g_events.front().second.flags, kInputEventPress | kInputEventHold);
  EXPECT_EQ(g_events.front().first, 0);
  EXPECT_EQ(g_events.back().second.flags, kInputEventRelease);
  EXPECT_EQ(g_events.back().second.repeats, repeats.size());
  return repeats;
}

TEST(KeyRepeat, TheFirstRepeatAfterMoreThanTheDelayThenEveryInterval) {
  // 33 ms: the 8th held frame (264 ms), then every 4th (132 ms).
  EXPECT_EQ(RepeatFrames(33, 17), (std::vector<int>{8, 12, 16}));
  // 50 ms: at 300, 450 and 600 ms.
  EXPECT_EQ(RepeatFrames(50, 12), (std::vector<int>{6, 9, 12}));
}

TEST(KeyRepeat, TheTimingIsSetAndResetByIndex) {
  SetRepeatTiming(kRepeatDelay, 100);
  SetRepeatTiming(kRepeatInterval, 40);
  EXPECT_EQ(GetRepeatTiming(kRepeatDelay), 100u);
  EXPECT_EQ(GetRepeatTiming(kRepeatInterval), 40u);
  ResetRepeatTiming();
  EXPECT_EQ(GetRepeatTiming(kRepeatDelay), 250u);
  EXPECT_EQ(GetRepeatTiming(kRepeatInterval), 125u);
}

}  // namespace
