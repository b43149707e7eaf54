// What every human does at the events its clips mark: the door rows of the
// get-in and get-out clips (opening, closing, the "else" doors, the seat
// dummies), the ride with the vehicle, the footstep cues by surface and
// step kind with their dust, the sound cue at the character (not in slow
// motion), the prop a clip puts in the left hand, the events-off flag, and
// the jump to a vehicle clip's end.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/level/sample_level_log_test.h"
#include "audio/positional_sound.h"
#include "characters/animation/anim_command.h"
#include "characters/human.h"
#include "characters/soldier.h"
#include "core/math/matrix_ops.h"
#include "core/text/crc_string.h"
#include "core/time/clock.h"
#include "physics/character_mover.h"
#include "sample_soldier_named.h"
#include "world/prop.h"
#include "world/world_services.h"

namespace {

// ---------------------------------------------------------------- tables

struct OpenCase {
  const char* clip;
  int index;
  const char* door;
  float angle;
  float speed;
};

TEST(HumanDoorRowsTest, TheOpeningRowsNameTheDoorsAngleAndSpeedOfEachClip) {
  const OpenCase cases[] = {
      {"sld1_exit_soldier_RF", 0, "humvee_detailed_FL_door_sel2", 1.57f, 3.75f},
      {"sld1_enter_soldier_RF", 0, "humvee_detailed_FL_door_sel2", 1.57f, 2.25f},
      {"sld1_m923_Driver_getIn", 0, "LF_Door_Locator", 1.5f, -4.5f},
      {"civ_m923_Driver_GetOut", 0, "LF_Door_Locator", 1.5f, -4.5f},
      {"sld1_m923_pass_getOut", 0, "RF_Door_Locator", 1.5f, 4.5f},
      {"sld1_humvee_restock_R", 0, "humvee_detailed_RL_door_sel2", 1.3194689f, 4.0f},
      // "else" rows: the second door at its own angle.
      {"sld1_carryStd_into_humvee", 0, "humvee_detailed_RL_door_sel2", 1.57f, 1.875f},
      {"sld1_carryStd_into_humvee", 1, "door1", 1.727876f, 1.875f},
      {"sld1_casevac_restock", 1, "p_back_door0_dmg", 2.79f, 3.4615386f},
      // The bus: four doors, each its own direction.
      {"civ_bus_enter1", 0, "F0_door_locator", 1.5f, -4.5f},
      {"civ_bus_enter1", 3, "B1_door_locator", 1.5f, 4.5f},
      {"body_guard01_get_in", 0, "RB_Door_Locator", 1.57f, 4.5f},
  };
  for (const OpenCase& c : cases) {
    float angle = 0.0f;
    float speed = 0.0f;
    const char* door = VehicleDoorsOpenedBy(CrcString(0, c.clip), c.index, &angle, &speed);
    ASSERT_NE(door, nullptr) << c.clip;
    EXPECT_STREQ(door, c.door) << c.clip;
    EXPECT_FLOAT_EQ(angle, c.angle) << c.clip;
    EXPECT_FLOAT_EQ(speed, c.speed) << c.clip;
  }
  // Rows known only by their hash, and the clip case does not matter.
  EXPECT_STREQ(VehicleDoorsOpenedBy(0x4E0006EFu, 0, nullptr, nullptr), "LF_Door_Locator");
  EXPECT_STREQ(VehicleDoorsOpenedBy(CrcStringConst("SLD1_EXIT_SOLDIER_RF"), 0, nullptr, nullptr),
               "humvee_detailed_FL_door_sel2");
  // Past a row's doors, and a clip no row names.
  EXPECT_EQ(VehicleDoorsOpenedBy(CrcStringConst("sld1_exit_soldier_RF"), 1, nullptr, nullptr), nullptr);
  EXPECT_EQ(VehicleDoorsOpenedBy(CrcStringConst("sld1_std_idle0"), 0, nullptr, nullptr), nullptr);
  EXPECT_EQ(VehicleDoorsOpenedBy(0, 0, nullptr, nullptr), nullptr);
}

TEST(HumanDoorRowsTest, TheClosingRowsGiveTheClosingSpeedOrZeroForTheOpeningReversed) {
  struct CloseCase {
    const char* clip;
    int index;
    const char* door;
    float speed;
  };
  const CloseCase cases[] = {
      {"sld1_m923_Driver_getIn", 0, "LF_Door_Locator", 4.5f},
      {"sld1_tech_getout_passenger_panic", 0, "RF_Door_Locator", -4.5f},
      {"sld1_exit_soldier_RF", 0, "humvee_detailed_FL_door_sel2", 0.0f},
      {"sld1_carryStd_into_humvee", 0, "door1", -3.75f},
      {"sld1_carryStd_into_humvee", 1, "humvee_detailed_RL_door_sel2", -3.75f},
      {"body_guard02_get_in", 0, "RB_Door_Locator", 0.0f},
      {"civ_bus_enter2", 1, "F1_door_locator", -4.5f},
  };
  for (const CloseCase& c : cases) {
    float speed = 99.0f;
    const char* door = VehicleDoorsClosedBy(CrcString(0, c.clip), c.index, &speed);
    ASSERT_NE(door, nullptr) << c.clip;
    EXPECT_STREQ(door, c.door) << c.clip;
    EXPECT_FLOAT_EQ(speed, c.speed) << c.clip;
  }
  EXPECT_STREQ(VehicleDoorsClosedBy(0xDD880BABu, 2, nullptr), "B0_door_locator");
  // The opening-only clip closes nothing.
  EXPECT_EQ(VehicleDoorsClosedBy(CrcStringConst("sld1_enter_soldier_LB"), 0, nullptr), nullptr);
}

TEST(HumanDoorRowsTest, TheSeatDummiesFollowTheirClips) {
  EXPECT_STREQ(SeatDummyOf(CrcStringConst("sld1_exit_soldier_RF")), "dummy2");
  EXPECT_STREQ(SeatDummyOf(0x773F7C04u), "dummy3");
  EXPECT_STREQ(SeatDummyOf(CrcStringConst("LB_EXIT_GUN")), "dummy4");
  EXPECT_STREQ(SeatDummyOf(CrcStringConst("sld1_exit_soldier_LB")), "dummy4");
  EXPECT_EQ(SeatDummyOf(CrcStringConst("sld1_enter_soldier_LB")), nullptr);
  EXPECT_EQ(SeatDummyOf(0x5153D591u), nullptr);
}

TEST(HumanFootstepCueTest, TheCueComesFromThePrefixTheSurfaceAndTheStepKind) {
  struct Case {
    const char* prefix;
    int32_t material;
    uint32_t kind;
    const char* cue;
  };
  const Case cases[] = {
      {"Animation::anm", 0, 0, "Animation::anm_fs_concrete"},
      {"Animation::anm", 11, 0, "Animation::anm_fs_concrete"},
      {"Animation::anm", 14, 0, "Animation::anm_fs_concrete"},
      {"Animation::anm", 1, 0x4D16A3BBu, "Animation::anm_fs_metal_scuff_lite"},
      {"Animation::anm", 2, 0x86E24D02u, "Animation::anm_fs_metal_slide"},
      {"Animation::anm", 10, 0xDA168DE1u, "Animation::anm_fs_tile_scuff"},
      {"Animation::anm", 12, 0x14E99BF8u, "Animation::anm_fs_dirt_double"},
      {"Animation::anm_civ", 13, 0xEABF0022u, "Animation::anm_civ_fs_dirt_lite"},
      // The dust kind and unknown kinds add nothing.
      {"Animation::anm", 12, kFootstepDust, "Animation::anm_fs_dirt"},
      {"Animation::anm", 1, kFootstepDust, "Animation::anm_fs_metal"},
      {"Animation::anm", 12, 0x12345678u, "Animation::anm_fs_dirt"},
  };
  for (const Case& c : cases) {
    char name[128];
    const uint32_t cue = FootstepCue(c.prefix, c.material, c.kind, name, sizeof(name));
    EXPECT_STREQ(name, c.cue);
    EXPECT_EQ(cue, CrcString(0, c.cue));
  }
  char name[128];
  EXPECT_EQ(FootstepCue("Animation::anm", 10, 0xDA168DE1u, name, sizeof(name)), 0xAE7E4B8Bu);
}

// ---------------------------------------------------------------- in the level

class HumanAnimationEventsTest : public SampleLevelLogTest {
 protected:
  void SetUp() override {
    SampleLevelLogTest::SetUp();
    StartUp();
    EnterGame("outpost");
    soldier_ = SampleSoldierNamed("soldier_b");
    ASSERT_NE(soldier_, nullptr);
    shed_ = CWorldRegistry::Get().FindObject(CrcStringConst("shed"));
    ASSERT_NE(shed_, nullptr);
  }
  void TearDown() override {
    if (soldier_ != nullptr && front_ != nullptr) {
      soldier_->ClearAnimationQueue();
      soldier_->SetIdlePose();
    }
    CClock::GetGameClock().SetScale(1.0f);
    SampleLevelLogTest::TearDown();
  }
  // Puts a clip of that name at the front of the soldier's queue (only its
  // name is read by the door events; no frame runs while it is there).
  void Front(const char* clip) {
    track_ = TrackRt{};
    track_.id = CrcString(0, clip);
    track_.length = 1.0f;
    soldier_->ClearAnimationQueue();
    soldier_->QueueAnimation(anim_kind::kAction, 0, 0.0f, 0.0f, ClipHandle(&track_), 0.0f, 1.0f, 1.0f, ClipHandle{});
    front_ = soldier_->QueueHead();
  }
  const CPartSwing* SwingOf(const char* node) {
    VornObject* part = shed_->FindPart(CrcString(0, node));
    for (const CPartSwing& swing : shed_->Swings())
      if (swing.node == part) return &swing;
    return nullptr;
  }
  static bool CuePlayed(uint32_t cue) {
    for (const CSoundSource::Cue& c : CSoundSource::CuesPlayed())
      if (c.cue == cue) return true;
    return false;
  }

  CSoldier* soldier_ = nullptr;
  CProp* shed_ = nullptr;
  TrackRt track_;
  CAnimCommand* front_ = nullptr;
};

TEST_F(HumanAnimationEventsTest, TheDoorEventsOpenAndCloseTheDoorsOfTheFrontClipOnce) {
  // Without a vehicle nothing moves.
  Front("body_guard01_get_in");
  soldier_->OnAnimationEvent(kHumanEventOpenDoors, 0);
  EXPECT_EQ(shed_->Swings().Count(), 0);
  soldier_->SetVehicleNameHash(CrcStringConst("shed"));
  // The events-off flag blocks the event.
  soldier_->SetEventsOff(true);
  soldier_->OnAnimationEvent(kHumanEventOpenDoors, 0);
  EXPECT_EQ(shed_->Swings().Count(), 0);
  soldier_->SetEventsOff(false);
  soldier_->OnAnimationEvent(kHumanEventOpenDoors, 0);
  const CPartSwing* swing = SwingOf("RB_Door_Locator");
  ASSERT_NE(swing, nullptr);
  EXPECT_FLOAT_EQ(swing->angle, 1.57f);
  EXPECT_FLOAT_EQ(swing->rate, 4.5f);
  // A second opening while it still swings starts nothing new.
  soldier_->OnAnimationEvent(kHumanEventOpenDoors, 0);
  EXPECT_EQ(shed_->Swings().Count(), 1);
  // Closing at speed 0 reverses the opening speed.
  Front("body_guard02_get_in");
  soldier_->OnAnimationEvent(kHumanEventCloseDoors, 0);
  swing = SwingOf("RB_Door_Locator");
  ASSERT_NE(swing, nullptr);
  EXPECT_FLOAT_EQ(swing->rate, -4.5f);
  EXPECT_EQ(swing->closing, 1);
  // A clip no row names turns nothing.
  Front("sld1_std_idle0");
  soldier_->OnAnimationEvent(kHumanEventOpenDoors, 0);
  EXPECT_EQ(shed_->Swings().Count(), 1);
  EXPECT_GE(Logged("opens door"), 1u);
  EXPECT_GE(Logged("closes door RB_Door_Locator"), 1u);
}

TEST_F(HumanAnimationEventsTest, AnElseRowTriesTheSecondDoorOnlyWhenTheFirstCannotStart) {
  soldier_->SetVehicleNameHash(CrcStringConst("shed"));
  // The shed has neither "door_back" nor "p_back_door0_dmg": nothing.
  Front("sld1_carry_load_M923");
  soldier_->OnAnimationEvent(kHumanEventOpenDoors, 0);
  EXPECT_EQ(shed_->Swings().Count(), 0);
  // A door the vehicle lacks fails; the rebinding row moves the soldier to
  // another vehicle first (not in the level: nothing).
  Front("sld1_exit_soldier_RF");
  soldier_->OnAnimationEvent(kHumanEventOpenDoors, 0);
  EXPECT_EQ(shed_->Swings().Count(), 0);
  track_.id = 0x4E0006EFu;
  soldier_->OnAnimationEvent(kHumanEventOpenDoors, 0);
  EXPECT_EQ(soldier_->VehicleNameHash(), CrcStringConst("VEH_PSRV2"));
  EXPECT_EQ(soldier_->GetVehicle(), nullptr);
}

TEST_F(HumanAnimationEventsTest, TheRideEventKeepsTheCharacterInItsPlaceOnTheMovingVehicle) {
  soldier_->SetVehicleNameHash(CrcStringConst("shed"));
  soldier_->SetStateFlag1(true);
  const int32_t riders = CWorldRegistry::Get().AttachedHumanCount();
  soldier_->OnAnimationEvent(kHumanEventRideWithVehicle, 0);
  EXPECT_TRUE(soldier_->IsAttachedToVehicle());
  EXPECT_FALSE(soldier_->GetStateFlag1());
  EXPECT_EQ(CWorldRegistry::Get().AttachedHumanCount(), riders + 1);
  // Attaching again keeps one entry.
  soldier_->SetAttachedToVehicle(true);
  EXPECT_EQ(CWorldRegistry::Get().AttachedHumanCount(), riders + 1);
  const Vector3 before = soldier_->Position();
  const Vector3 shedBefore{shed_->world.m[12], shed_->world.m[13], shed_->world.m[14]};
  // The shed moves 3 along x and turns a quarter about y.
  Matrix44 turned;
  Mat4FromYaw(&turned, 1.5707964f);
  turned.m[12] = shedBefore.x + 3.0f;
  turned.m[13] = shedBefore.y;
  turned.m[14] = shedBefore.z;
  shed_->Local() = turned;
  shed_->UpdateWorldMatrix(true);
  CWorldRegistry::Get().LateUpdate();
  // The offset from the shed turned with it.
  const float ox = before.x - shedBefore.x;
  const float oz = before.z - shedBefore.z;
  Vector4 offset{ox, before.y - shedBefore.y, oz, 0.0f};
  Vector4 expected;
  Mat4RotateVector(&expected, &turned, &offset);
  EXPECT_NEAR(soldier_->Position().x, expected.x, 1e-3f);
  EXPECT_NEAR(soldier_->Position().z, expected.z, 1e-3f);
  EXPECT_NEAR(soldier_->Position().y, expected.y, 1e-3f);
  EXPECT_NEAR(soldier_->world.m[12], soldier_->Position().x, 1e-5f);
  soldier_->SetAttachedToVehicle(false);
  EXPECT_EQ(CWorldRegistry::Get().AttachedHumanCount(), riders);
}

TEST_F(HumanAnimationEventsTest, FootstepsSoundByTheGroundAndNotInSlowMotion) {
  CSoundSource::ClearCuesPlayed();
  const uint32_t dirt = CrcStringConst("Animation::anm_fs_dirt_scuff");
  soldier_->OnAnimationEvent(kHumanEventFootstepRight, 0xDA168DE1u);
  EXPECT_TRUE(CuePlayed(dirt));
  EXPECT_GE(Logged("footstep Animation::anm_fs_dirt_scuff (material 12)"), 1u);
  // Slow motion: nothing.
  CSoundSource::ClearCuesPlayed();
  CClock::GetGameClock().SetScale(0.5f);
  soldier_->OnAnimationEvent(kHumanEventFootstepLeft, 0xDA168DE1u);
  EXPECT_FALSE(CuePlayed(dirt));
  CClock::GetGameClock().SetScale(1.0f);
  // Events off: nothing either.
  soldier_->SetEventsOff(true);
  soldier_->OnAnimationEvent(kHumanEventFootstepRight, 0xDA168DE1u);
  EXPECT_FALSE(CuePlayed(dirt));
  soldier_->SetEventsOff(false);
  // Nothing below within 1.0: no sound.
  const uint32_t played = soldier_->FootstepsPlayed();
  soldier_->PlayFootstep(Vector3{0.0f, 50.0f, 0.0f}, 0);
  EXPECT_EQ(soldier_->FootstepsPlayed(), played);
}

TEST_F(HumanAnimationEventsTest, SoundEventsPlayAtTheCharacterExceptInSlowMotion) {
  const uint32_t cue = CrcStringConst("Animation::anm_fs_dirt");
  CSoundSource::ClearCuesPlayed();
  CClock::GetGameClock().SetScale(0.25f);
  soldier_->OnAnimationEvent(kHumanEventSound, cue);
  EXPECT_FALSE(CuePlayed(cue));
  EXPECT_EQ(soldier_->OwnSoundSource(), nullptr);
  CClock::GetGameClock().SetScale(1.0f);
  soldier_->OnAnimationEvent(kHumanEventSound, cue);
  EXPECT_TRUE(CuePlayed(cue));
  ASSERT_NE(soldier_->OwnSoundSource(), nullptr);
  // The same source serves the next sound; silent for five seconds it is
  // given back.
  CSoundSource* source = soldier_->OwnSoundSource();
  EXPECT_EQ(soldier_->GetSoundSource(), source);
  for (int i = 0; i < 6 && soldier_->OwnSoundSource() != nullptr; ++i) soldier_->UpdateSoundSource(1.0f);
  EXPECT_EQ(soldier_->OwnSoundSource(), nullptr);
}

TEST_F(HumanAnimationEventsTest, TheMoverAndHealthEventsSwitchTheirState) {
  ASSERT_NE(soldier_->Mover(), nullptr);
  soldier_->OnAnimationEvent(0xBEC0F08Du, 0);
  EXPECT_FALSE(soldier_->Mover()->Enabled());
  soldier_->OnAnimationEvent(0xC6B3BFF4u, 0);
  EXPECT_TRUE(soldier_->Mover()->Enabled());
}

TEST_F(HumanAnimationEventsTest, TheHandPropEventsPutOnePropInTheLeftHandAndTakeItOut) {
  const uint32_t prop = CrcStringConst("shell_case");
  VornObject* hand = soldier_->LeftGripNode();
  ASSERT_NE(hand, nullptr);
  // Events off, or a template the level does not have: no prop.
  soldier_->SetEventsOff(true);
  soldier_->OnAnimationEvent(kHumanEventTakeClipProp, prop);
  EXPECT_EQ(soldier_->ClipProp(), nullptr);
  soldier_->SetEventsOff(false);
  soldier_->OnAnimationEvent(kHumanEventTakeClipProp, CrcStringConst("no_such_template"));
  EXPECT_EQ(soldier_->ClipProp(), nullptr);
  soldier_->OnAnimationEvent(kHumanEventTakeClipProp, prop);
  VornObject* held = soldier_->ClipProp();
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->Parent(), hand);
  EXPECT_NEAR(held->world.m[12], hand->world.m[12], 1e-5f);
  EXPECT_NEAR(held->world.m[14], hand->world.m[14], 1e-5f);
  // A second take while the hand holds one changes nothing.
  soldier_->OnAnimationEvent(kHumanEventTakeClipProp, prop);
  EXPECT_EQ(soldier_->ClipProp(), held);
  int children = 0;
  for (VornBaseNode* n = hand->FirstChild(); n != nullptr; n = n->NextSibling()) children += n == held ? 1 : 0;
  EXPECT_EQ(children, 1);
  soldier_->OnAnimationEvent(kHumanEventDropClipProp, 0);
  EXPECT_EQ(soldier_->ClipProp(), nullptr);
  for (VornBaseNode* n = hand->FirstChild(); n != nullptr; n = n->NextSibling()) EXPECT_NE(n, held);
  // Dropping an empty hand is harmless; a prop still held when the level
  // ends goes with the character (the address sanitizer sees no leak).
  soldier_->OnAnimationEvent(kHumanEventDropClipProp, 0);
  soldier_->OnAnimationEvent(kHumanEventTakeClipProp, prop);
  EXPECT_NE(soldier_->ClipProp(), nullptr);
}

TEST_F(HumanAnimationEventsTest, FinishingAVehicleClipWithoutTheClipLeavesTheCharacterWhereItIs) {
  soldier_->SetVehicleNameHash(CrcStringConst("shed"));
  const int32_t riders = CWorldRegistry::Get().AttachedHumanCount();
  // No clip of that name in the set: the queue stays empty and the
  // character does not ride.
  soldier_->FinishVehicleClip("sld1_no_such_clip", 0);
  EXPECT_EQ(soldier_->QueueHead(), nullptr);
  EXPECT_FALSE(soldier_->IsAttachedToVehicle());
  EXPECT_EQ(CWorldRegistry::Get().AttachedHumanCount(), riders);
  soldier_->FinishVehicleClip(nullptr, 0);
  EXPECT_FALSE(soldier_->IsAttachedToVehicle());
  soldier_->SetIdlePose();
}

TEST_F(HumanAnimationEventsTest, FinishingAVehicleClipJumpsToItsEndSilentlyAndStartsTheRide) {
  soldier_->SetVehicleNameHash(CrcStringConst("shed"));
  soldier_->SetStateFlag1(true);
  soldier_->FinishVehicleClip("body_guard01_get_in", 0);
  // The clip's door and ride events did not fire on the way; the ride
  // starts all the same, and the events are on again.
  EXPECT_EQ(shed_->Swings().Count(), 0);
  EXPECT_TRUE(soldier_->IsAttachedToVehicle());
  EXPECT_FALSE(soldier_->GetStateFlag1());
  ASSERT_NE(soldier_->QueueHead(), nullptr);
  Front("body_guard01_get_in");
  soldier_->OnAnimationEvent(kHumanEventOpenDoors, 0);
  EXPECT_EQ(shed_->Swings().Count(), 1);
  soldier_->SetAttachedToVehicle(false);
}

}  // namespace
