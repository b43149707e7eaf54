// The rumble manager's two channels (fades, the pulse, the motor speeds of
// the active controller) and the active controller port.
#include "input/controller_rumble.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/game_status.h"
#include "core/text/crc_string.h"
#include "effects/impacts/impact_manager.h"
#include "effects/particles/particle_effect_manager.h"
#include "foundation/profile/profile_record.h"
#include "input/active_controller_port.h"
#include "input/controller_input.h"
#include "input/controller_polling.h"
#include "input/input_map_table.h"
#include "platform/controller/controller_devices.h"
#include "shell/option_screens.h"
#include "shell/shell_services.h"
#include "ui/button_latches.h"

namespace {

// The manager over a headless pad in port 0, the active controller.
class RumbleTest : public ::testing::Test {
 protected:
  // The headless pads replace the platform's devices before StartControllerInput runs, and the old
  // devices are kept so that TearDown can put them back. The pad is plugged and polled before port
  // 0 is made active. The rumble manager and input system outlive each test, so their state is
  // cleared here as well as in TearDown.
  void SetUp() override {
    previous_ = platform::SetControllerDevices(&pads_);
    StopControllerInput();
    CloseControllerPorts();
    ResetDeviceMasks();
    ASSERT_TRUE(StartControllerInput());
    input_.Init();
    input_.ClearState();
    pads_.Plug(0, true);
    Poll();
    ClearActiveControllerPort();
    SetActiveControllerPort(0);
    rumble_.ResetForTests();
    rumble_.SetVibrationEnabled(true);
  }
  void TearDown() override {
    rumble_.ResetForTests();
    ClearActiveControllerPort();
    StopControllerInput();
    CloseControllerPorts();
    input_.ClearState();
    platform::SetControllerDevices(previous_);
  }
  void Poll() { PollControllers(input_.DeviceTable()); }
  // The speed waiting in the port record, which changes as soon as a channel writes the motors.
  // The pad itself gets it at the next Poll, so tests read Left and Right for the request and
  // pads_.MotorLeft or MotorRight for what was sent.
  uint16_t Left() const { return ControllerPort(0).requested_left; }
  uint16_t Right() const { return ControllerPort(0).requested_right; }

  platform::HeadlessControllerDevices pads_;
  platform::IControllerDevices* previous_ = nullptr;
  CInputSystem& input_ = CInputSystem::Get();
  CControllerRumble& rumble_ = CControllerRumble::Get();
};

// The strength is clamped to 0..1 before the conversion: 0.6 x 65535 = 39321, 1.5 gives 65535 and
// -0.2 gives 0. NaN has to be turned into 0 explicitly, because converting it to an integer is
// undefined in C++.
TEST_F(RumbleTest, MotorSpeedsAreTheStrengthTimes65535TruncatedAndClamped) {
  struct Case {
    float strength;
    uint16_t speed;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (const Case c : {Case{0.6f, 39321}, Case{1.0f, 65535}, Case{1.5f, 65535}, Case{-0.2f, 0}, Case{0.0f, 0},
                       Case{nan, 0}, Case{inf, 65535}, Case{-inf, 0}}) {
    SCOPED_TRACE(c.strength);
    EXPECT_EQ(RumbleMotorSpeed(c.strength), c.speed);
    SetRumbleMotors(c.strength, c.strength);
    EXPECT_EQ(Left(), c.speed);
    EXPECT_EQ(Right(), c.speed);
  }
  // Vibration off: every write is (0, 0).
  rumble_.SetVibrationEnabled(false);
  SetRumbleMotors(0.6f, 0.6f);
  EXPECT_EQ(Left(), 0);
  EXPECT_EQ(Right(), 0);
}

TEST_F(RumbleTest, APlayFadesLinearlyAndTheNextPollSendsTheSpeeds) {
  // The arguments are left strength, left duration, right strength, right duration. The fade rate
  // is 0.6 / 0.75 = 0.8 a second, so a 0.1 s step leaves 0.52, and 0.52 x 65535 = 34078.2 is
  // truncated to 34078.
  rumble_.Play(0.6f, 0.75f, 0.6f, 0.75f);
  EXPECT_EQ(Left(), 39321);
  rumble_.UpdateChannel(0, 0.1f);
  EXPECT_FLOAT_EQ(rumble_.channels[0].left_strength, 0.52f);
  EXPECT_EQ(Left(), 34078);
  EXPECT_EQ(Right(), 34078);
  Poll();
  EXPECT_EQ(pads_.MotorLeft(0), 34078);
  EXPECT_EQ(pads_.MotorRight(0), 34078);
  // The fade ends: the motors stop.
  for (int i = 0; i < 8; ++i) rumble_.UpdateChannel(0, 0.1f);
  EXPECT_EQ(rumble_.channels[0].left_duration, 0.0f);
  EXPECT_EQ(Left(), 0);
  EXPECT_EQ(Right(), 0);
}

TEST_F(RumbleTest, PlayClampsItsArgumentsAndAZeroDurationComputesNoRate) {
  struct Case {
    float strength, duration;
    float expected_strength, expected_rate;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The rate is strength over duration after clamping: 2.0 for 1 s becomes strength 1 and rate 1.
  // A zero, negative or NaN duration also zeroes the strength, so no division by zero can leave an
  // infinite or NaN rate in the channel.
  for (const Case c : {Case{0.5f, 0.0f, 0.0f, 0.0f}, Case{2.0f, 1.0f, 1.0f, 1.0f}, Case{-1.0f, 1.0f, 0.0f, 0.0f},
                       Case{nan, 1.0f, 0.0f, 0.0f}, Case{0.5f, nan, 0.0f, 0.0f}, Case{0.5f, -2.0f, 0.0f, 0.0f}}) {
    SCOPED_TRACE(testing::Message() << c.strength << " for " << c.duration);
    rumble_.Play(c.strength, c.duration, c.strength, c.duration);
    const RumbleChannel& channel = rumble_.channels[0];
    EXPECT_EQ(channel.left_strength, c.expected_strength);
    EXPECT_EQ(channel.left_rate, c.expected_rate);
    EXPECT_TRUE(std::isfinite(channel.right_rate));
    EXPECT_TRUE(std::isfinite(channel.right_duration));
  }
}

TEST_F(RumbleTest, ThePulseAlternatesOnceTheFadesEndAndAFadeSuppressesIt) {
  // The arguments are the left strength, the right strength and the period in seconds. The two
  // motors take turns, the right one first, and a swap comes once 0.5 s have passed.
  rumble_.SetPulse(0.25f, 0.5f, 0.5f);
  rumble_.UpdateChannel(0, 0.1f);
  EXPECT_EQ(Left(), 0);
  EXPECT_EQ(Right(), RumbleMotorSpeed(0.5f));
  rumble_.UpdateChannel(0, 0.25f);  // inside the period: unchanged
  EXPECT_EQ(Right(), RumbleMotorSpeed(0.5f));
  rumble_.UpdateChannel(0, 0.25f);
  EXPECT_EQ(Left(), RumbleMotorSpeed(0.25f));
  EXPECT_EQ(Right(), 0);
  // A fade runs: it drives the motors and the pulse waits.
  rumble_.Play(1.0f, 1.0f, 0.0f, 1.0f);
  // The 0.6 s step below is longer than the 0.5 s period, so an unchanged phase proves that the
  // pulse did not advance during the fade.
  const uint8_t phase = rumble_.channels[0].pulse_phase;
  rumble_.UpdateChannel(0, 0.6f);
  EXPECT_EQ(rumble_.channels[0].pulse_phase, phase);
  // Written as the same float steps as the fade, strength minus rate times time, so that
  // truncation gives the same integer; the strength left is about 0.4.
  EXPECT_EQ(Left(), RumbleMotorSpeed(1.0f - 1.0f * 0.6f));
  EXPECT_EQ(Right(), 0);
  rumble_.StopPulse();
  // The first step uses up the 0.4 s left of the fade. The second would let the pulse drive the
  // motors again had StopPulse not ended it.
  rumble_.UpdateChannel(0, 0.6f);
  rumble_.UpdateChannel(0, 0.6f);
  EXPECT_EQ(Left(), 0);
}

TEST_F(RumbleTest, OnlyTheActiveChannelDrivesTheMotorsAndStopAllKeepsIt) {
  // Play and SetPulse write to the edit channel, while the motors follow the active channel; the
  // two are chosen separately.
  rumble_.SetEditChannel(1);
  rumble_.Play(0.6f, 1.0f, 0.6f, 1.0f);
  EXPECT_EQ(Left(), 0) << "the edit channel is not the active one";
  // An inactive channel still fades when it is stepped, it just leaves the motors alone. That is
  // why the speed after activation shows two steps, 0.6 - 0.06 - 0.06 = 0.48, and not one.
  rumble_.UpdateChannel(1, 0.1f);
  EXPECT_EQ(Left(), 0);
  rumble_.SetActiveChannel(1);
  rumble_.UpdateChannel(1, 0.1f);
  EXPECT_EQ(Left(), RumbleMotorSpeed((0.6f - 0.6f * 0.1f) - 0.6f * 0.1f)) << "two steps of the fade";
  rumble_.SetPulse(0.3f, 0.3f, 1.0f);
  rumble_.StopAll();
  EXPECT_EQ(Left(), 0);
  EXPECT_EQ(rumble_.active_channel, 1u);
  for (uint32_t n = 0; n < CControllerRumble::kChannels; ++n) {
    EXPECT_EQ(rumble_.channels[n].id, n);
    EXPECT_EQ(rumble_.channels[n].pulse_phase, 1);
    EXPECT_EQ(rumble_.channels[n].pulse_on, 0);
    EXPECT_EQ(rumble_.channels[n].left_strength, 0.0f);
  }
  // The state change after a match over gives the motors back to channel 0.
  input_.Shutdown();
  EXPECT_EQ(rumble_.active_channel, 0u);
  EXPECT_EQ(rumble_.edit_channel, 0u);
}

TEST_F(RumbleTest, RequestsAreRefusedWhileTheMenusForbidRumble) {
  rumble_.SetRumbleAllowed(false);
  rumble_.Play(0.6f, 1.0f, 0.6f, 1.0f);
  EXPECT_EQ(rumble_.channels[0].left_strength, 0.0f);
  // A refused Play is counted and dropped, not queued: once rumble is allowed again, a new Play is
  // needed to move the motors.
  EXPECT_EQ(rumble_.refused, 1u);
  EXPECT_EQ(Left(), 0);
  rumble_.SetRumbleAllowed(true);
  rumble_.Play(0.6f, 1.0f, 0.6f, 1.0f);
  EXPECT_EQ(Left(), 39321);
}

TEST_F(RumbleTest, TheInputUpdateStepsTheChannelsAndThePollSendsThem) {
  rumble_.Play(0.6f, 0.75f, 0.6f, 0.75f);
  // The argument is in milliseconds, so 100 is the 0.1 s step that takes 0.6 to 0.52. The channels
  // are stepped before the poll within this one call; in the other order the pad would get 39321.
  UpdateControllerInput(100);
  EXPECT_EQ(pads_.MotorLeft(0), 34078);
  EXPECT_EQ(pads_.MotorRight(0), 34078);
}

TEST_F(RumbleTest, ChoosingAPortMakesItTheActiveSlotAndTheOnlyPortInUse) {
  ControllerPortSelection& selection = ActiveControllerSelection();
  SetActiveControllerPort(selection, 0u);
  EXPECT_EQ(UsedPortsMask(), 0b1u);
  SetActiveControllerPort(selection, 2u);
  EXPECT_EQ(UsedPortsMask(), 0b100u);
  EXPECT_EQ(selection.port, 2u);
  EXPECT_EQ(input_.ActiveControllerPort(), 2);
  // The active slot of the device table points at the chosen port's own record, so code reading
  // that slot follows the port without knowing its number.
  EXPECT_EQ(input_.DeviceTable()[CInputSystem::kActiveControllerSlot], &input_.Record(2));
  EXPECT_TRUE(IsActiveControllerMissing(selection)) << "no pad in port 2";
  // A port of 4 or more changes nothing.
  for (uint32_t port : {4u, 5u, 0xFFFFFFFFu}) {
    SetActiveControllerPort(selection, port);
    EXPECT_EQ(selection.port, 2u);
    EXPECT_EQ(UsedPortsMask(), 0b100u);
  }
  SetActiveControllerPort(selection, 0u);
  EXPECT_FALSE(IsActiveControllerMissing(selection));
  ClearActiveControllerPort(selection);
  EXPECT_EQ(UsedPortsMask(), 0u);
  EXPECT_EQ(ChosenControllerPort(), -1);
  // With no port chosen there is no controller to miss, so the answer is false, unlike a chosen
  // port without a pad.
  EXPECT_FALSE(IsActiveControllerMissing(selection));
}

// What the pad itself is sent: the options' vibration switch turned on
// plays the test rumble (0.6 on both motors for 0.75 s), which the next poll
// sends as 39321 and, 0.1 s on, 34078; turned off, the motors are still.
// A heavy body striking hard 10 m from the viewer (the camera at the
// origin) plays 0.1 k on the left and k = 0.5 - 0.01 x 10 on the right.
TEST_F(RumbleTest, TheVibrationSwitchAndAnImpactNearTheViewerReachThePadsFeedback) {
  using Record = platform::HeadlessControllerDevices::FeedbackRecord;
  // Port 99 marks that nothing has been sent, so an empty list fails the port check instead of
  // calling back() on an empty vector.
  auto last = [this]() -> Record {
    const std::vector<Record>& sent = pads_.SentFeedback();
    return sent.empty() ? Record{99, 0, 0} : sent.back();
  };
  CButtonLatches* latches = CButtonLatches::Create();
  latches->SetLocked(false);
  // The settings word is shared by the whole process, so it is kept here and restored once the
  // switch has been tried.
  const uint32_t kept_settings = CurrentControllerSettings();
  ControllerOptions options;
  options.SetWord(kept_settings);
  options.vibration = 0;
  CurrentControllerSettings() = options.Word();
  rumble_.SetVibrationEnabled(false);
  // Rumble is forbidden at this point, yet the test rumble must still reach the pad when the
  // option is turned on.
  rumble_.SetRumbleAllowed(false);  // inside the options menu
  // Clearing the latches first leaves exactly one press for VibrateUpdate to act on, so the switch
  // flips once.
  latches->Reset();
  latches->RecordPress(kMenuAction);
  VibrateUpdate(0, nullptr, true, 1);
  EXPECT_EQ(rumble_.vibration_enabled, 1);
  Poll();
  EXPECT_EQ(last().port, 0u);
  EXPECT_EQ(last().left, 39321);
  EXPECT_EQ(last().right, 39321);
  rumble_.UpdateChannel(0, 0.1f);
  Poll();
  EXPECT_EQ(last().left, 34078);
  EXPECT_EQ(last().right, 34078);
  // Off again: the next step of the channels (the input update's) stops
  // the motors, though the fade goes on.
  latches->Reset();
  latches->RecordPress(kMenuAction);
  VibrateUpdate(0, nullptr, true, 2);
  EXPECT_EQ(rumble_.vibration_enabled, 0);
  rumble_.UpdateChannel(0, 0.1f);
  EXPECT_GT(rumble_.channels[0].left_strength, 0.0f);
  Poll();
  EXPECT_EQ(last().left, 0);
  EXPECT_EQ(last().right, 0);
  latches->Reset();
  CurrentControllerSettings() = kept_settings;

  // The impact, vibration on and rumble allowed (in play).
  rumble_.ResetForTests();
  rumble_.SetVibrationEnabled(true);
  CImpactManager& impacts = CImpactManager::Get();
  impacts.BuildImpactTable();
  impacts.SpawnCollisionImpact(CrcString(0, "thump"), Vector3{10.0f, 0.0f, 0.0f}, 5.0f, 300.0f);
  Poll();
  // At 10 m k is 0.5 - 0.1 = 0.4, so the left gets 0.04 x 65535 = 2621.4, truncated to 2621, and
  // the right 0.4 x 65535 = 26214. No channel step runs before the poll, so nothing has faded yet.
  EXPECT_EQ(last().left, 2621);
  EXPECT_EQ(last().right, 26214);
  // A light body, or one 50 m away, rumbles nothing.
  rumble_.ResetForTests();
  rumble_.SetVibrationEnabled(true);
  // Counting plays shows that no request is made at all, where a speed of 0 could also come from a
  // request of zero strength. At 50 m k is 0.5 - 0.01 x 50 = 0.
  const uint32_t plays = rumble_.plays;
  impacts.SpawnCollisionImpact(CrcString(0, "thump"), Vector3{10.0f, 0.0f, 0.0f}, 5.0f, 90.0f);
  impacts.SpawnCollisionImpact(CrcString(0, "thump"), Vector3{50.0f, 0.0f, 0.0f}, 5.0f, 300.0f);
  EXPECT_EQ(rumble_.plays, plays);
  // The impact and particle managers outlive the test, so what the impacts set up is released
  // here.
  impacts.Teardown();
  CParticleEffectManager::Get().ReleaseLevelEffects();
}

}  // namespace
