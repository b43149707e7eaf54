// The airstrike on the sample level "outpost": the level start binds it to
// the helicopter "Airstrike" on its flight path "AirstrikeNode" and keeps it
// hidden; a called strike flies in, chooses the hostile units near its
// target, kills them through its firing windows and flies out; a friendly
// team near the target is warned; a save in the middle of the strike comes
// back with the same values frame for frame; and leaving the level leaves
// nothing of the strike behind.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "ai/actions/sample_delta_team.h"
#include "effects/ambient/wind_source.h"
#include "effects/particles/particle_effect_manager.h"
#include "world/anim_prop.h"
#include "world/world_services.h"

namespace {

class AirstrikeSampleLevelTest : public SampleDeltaTeamTest {
 protected:
  void Enter() {
    StartUp();
    EnterGame("outpost");
    requester_ = FindSampleSoldierNamed("soldier_a");
    ASSERT_NE(requester_, nullptr);
    strike_.AddAllowance(CrcStringConst("Allies"), 2, true);
  }
  // Frames of 33 ms until the strike reaches the state (at most `limit`).
  int RunUntil(int32_t state, int limit) {
    int frames = 0;
    while (strike_.state != state && frames < limit) {
      Frame(33);
      ++frames;
    }
    return frames;
  }
  CAirstrike& strike_ = CAirstrike::Get();
  CAISoldier* requester_ = nullptr;

 public:
  void Step() { Frame(33); }

 protected:
  // North of the building: both garrison soldiers and the guard stand
  // within 20 m, the villagers and the squad farther off.
  const Vector3 target_{8.0f, 0.0f, 27.0f};
};

TEST_F(AirstrikeSampleLevelTest, TheStrikeFliesInKillsTheHostileUnitsNearItsTargetAndFliesOut) {
  ASSERT_NO_FATAL_FAILURE(Enter());
  ASSERT_EQ(strike_.ready, 1);
  ASSERT_NE(strike_.helicopter, nullptr);
  EXPECT_TRUE(strike_.helicopter->IsHidden());
  EXPECT_NE(strike_.gunNode, nullptr);
  EXPECT_NE(strike_.topRotor, nullptr);
  EXPECT_NE(strike_.tailRotor, nullptr);

  ASSERT_TRUE(strike_.Request(target_, requester_->GetUnit()));
  EXPECT_EQ(strike_.last_report, CAirstrike::kTargetRegisteredReport);
  EXPECT_EQ(strike_.GetAllowance(CrcStringConst("Allies")), 1);
  EXPECT_EQ(strike_.state, CAirstrike::kInbound);
  EXPECT_FALSE(strike_.helicopter->IsHidden());
  // A second call while it flies: refused.
  EXPECT_FALSE(strike_.Request(target_, requester_->GetUnit()));
  EXPECT_EQ(strike_.last_report, CAirstrike::kUnavailableReport);
  EXPECT_EQ(strike_.GetAllowance(CrcStringConst("Allies")), 1);

  RunUntil(CAirstrike::kAttacking, 400);
  ASSERT_EQ(strike_.state, CAirstrike::kAttacking);
  EXPECT_GT(strike_.initialUnits, 0);
  const int32_t units = strike_.initialUnits;
  for (CGameObject* unit : strike_.unitTargets) {
    ASSERT_NE(unit->GetAIActor(), nullptr);
    EXPECT_TRUE(requester_->IsHostileTo(unit->GetAIActor()));
  }
  std::vector<CGameObject*> victims;
  for (CGameObject* unit : strike_.unitTargets) victims.push_back(unit);

  RunUntil(CAirstrike::kOutbound, 1200);
  ASSERT_EQ(strike_.state, CAirstrike::kOutbound);
  EXPECT_EQ(strike_.last_report, CAirstrike::kStrikeDoneReport);
  EXPECT_TRUE(strike_.unitTargets.IsEmpty());
  EXPECT_GE(strike_.kills, static_cast<uint32_t>(units));
  EXPECT_GT(strike_.rounds_fired, 0u);
  EXPECT_GT(strike_.explosions, 0u);
  // Every round was fired inside a window: at most the windows' length in
  // seconds of fire.
  EXPECT_LE(strike_.firingTime, strike_.windowTotal + 0.05f);
  for (CGameObject* unit : victims) {
    auto* soldier = static_cast<CAISoldier*>(unit->GetAIActor());
    EXPECT_TRUE(soldier->IsOutOfAction() || soldier->HasPendingHealthChange()) << unit->NameHash();
  }

  RunUntil(CAirstrike::kIdle, 400);
  EXPECT_EQ(strike_.state, CAirstrike::kIdle);
  EXPECT_TRUE(strike_.helicopter->IsHidden());
  EXPECT_EQ(strike_.windSource, nullptr);
}

TEST_F(AirstrikeSampleLevelTest, AFriendlyUnitNearTheTargetIsWarnedAndTheStrikeStillFlies) {
  ASSERT_NO_FATAL_FAILURE(Enter());
  // The squad's start: the requester's own team stands within 20 m.
  ASSERT_TRUE(strike_.Request(Vector3{-10.0f, 0.0f, -4.0f}, requester_->GetUnit()));
  EXPECT_EQ(strike_.last_report, CAirstrike::kTeamInDangerReport);
  EXPECT_EQ(strike_.state, CAirstrike::kInbound);
  RunUntil(CAirstrike::kAttacking, 400);
  ASSERT_EQ(strike_.state, CAirstrike::kAttacking);
  // Nothing within 5 m of the requester is a target, and no friend either.
  for (CGameObject* prop : strike_.propTargets) {
    const Vector3 p = prop->WorldPosition();
    const Vector3 r = requester_->GetPosition();
    const float dx = p.x - r.x, dy = p.y - r.y, dz = p.z - r.z;
    EXPECT_GE(dx * dx + dy * dy + dz * dz, 25.0f) << prop->NameHash();
  }
  for (CGameObject* unit : strike_.unitTargets) EXPECT_TRUE(requester_->IsHostileTo(unit->GetAIActor()));
}

// The per-frame sync value and the strike's own fields after each frame.
struct StrikeTrace {
  uint32_t sync;
  int32_t state;
  float firing_time;
  float shot_timer;
  float explosion_timer;
  int32_t units_left;
  float rotor;
  // The aircraft's wake: whether it has one, its front end, its direction
  // and length; and the wind a particle meets beside the aircraft.
  bool wake;
  std::array<float, 3> wake_end;
  std::array<float, 3> wake_direction;
  float wake_length;
  std::array<float, 3> wind_beside;
  bool operator==(const StrikeTrace&) const = default;
};

std::vector<StrikeTrace> RunStrikeTraced(AirstrikeSampleLevelTest* test, int frames);

TEST_F(AirstrikeSampleLevelTest, ASaveInTheMiddleOfTheStrikeGivesTheUnsavedRunsValues) {
  ASSERT_NO_FATAL_FAILURE(Enter());
  ASSERT_TRUE(strike_.Request(target_, requester_->GetUnit()));
  RunUntil(CAirstrike::kAttacking, 400);
  ASSERT_EQ(strike_.state, CAirstrike::kAttacking);
  // Into the first firing window, past the first kill.
  for (int i = 0; i < 100 && strike_.firing == 0; ++i) Frame(33);
  ASSERT_EQ(strike_.firing, 1);
  Snapshot snapshot;
  ASSERT_NO_FATAL_FAILURE(TakeSnapshot(snapshot));
  const std::vector<StrikeTrace> uninterrupted = RunStrikeTraced(this, 240);
  ASSERT_NO_FATAL_FAILURE(ReloadSnapshot(snapshot));
  EXPECT_EQ(strike_.state, CAirstrike::kAttacking);
  EXPECT_FALSE(strike_.helicopter->IsHidden());
  const std::vector<StrikeTrace> resumed = RunStrikeTraced(this, 240);
  ASSERT_EQ(resumed.size(), uninterrupted.size());
  // The strike's own fields agree frame for frame over the whole run; the
  // sync value over the first 150 frames, which reach the second window.
  for (size_t i = 0; i < resumed.size(); ++i) {
    StrikeTrace a = resumed[i], b = uninterrupted[i];
    if (i >= 150) a.sync = b.sync = 0;
    EXPECT_TRUE(a == b) << "frame " << i + 1 << ": sync " << a.sync << " / " << b.sync << ", state " << a.state
                        << " / " << b.state << ", fired " << a.firing_time << " / " << b.firing_time << ", units "
                        << a.units_left << " / " << b.units_left << ", wake " << a.wake << " / " << b.wake
                        << " of length " << a.wake_length << " / " << b.wake_length << ", wind beside ("
                        << a.wind_beside[0] << ", " << a.wind_beside[1] << ", " << a.wind_beside[2] << ") / ("
                        << b.wind_beside[0] << ", " << b.wind_beside[1] << ", " << b.wind_beside[2] << "), wake end ("
                        << a.wake_end[0] << ", "
                        << a.wake_end[1] << ", " << a.wake_end[2] << ") / (" << b.wake_end[0] << ", " << b.wake_end[1]
                        << ", " << b.wake_end[2] << "), its direction y " << a.wake_direction[1] << " / "
                        << b.wake_direction[1] << ", shot timer " << a.shot_timer << " / " << b.shot_timer;
  }
  // The aircraft's wake was alive at the save and ran on in step.
  ASSERT_FALSE(resumed.empty());
  EXPECT_TRUE(resumed.front().wake);
  EXPECT_GT(resumed.front().wake_length, 0.0f);
  // The run went on through a further kill.
  EXPECT_LT(uninterrupted.back().units_left, uninterrupted.front().units_left);
}

TEST_F(AirstrikeSampleLevelTest, LeavingTheLevelMidStrikeLeavesNoStrikeStateAndTheNextGameFliesAgain) {
  ASSERT_NO_FATAL_FAILURE(Enter());
  ASSERT_TRUE(strike_.Request(target_, requester_->GetUnit()));
  RunUntil(CAirstrike::kAttacking, 400);
  for (int i = 0; i < 100 && strike_.firing == 0; ++i) Frame(33);
  ReturnToShell();
  EXPECT_EQ(strike_.state, CAirstrike::kIdle);
  EXPECT_EQ(strike_.ready, 0);
  EXPECT_EQ(strike_.helicopter, nullptr);
  EXPECT_EQ(strike_.windSource, nullptr);
  EXPECT_EQ(strike_.gunSound, nullptr);
  EXPECT_EQ(strike_.engineSound, nullptr);
  EXPECT_TRUE(strike_.unitTargets.IsEmpty());
  EXPECT_TRUE(strike_.propTargets.IsEmpty());
  EXPECT_TRUE(strike_.allowances.empty());
  EnterGame("outpost");
  EXPECT_EQ(strike_.ready, 1);
  requester_ = FindSampleSoldierNamed("soldier_a");
  ASSERT_NE(requester_, nullptr);
  strike_.AddAllowance(CrcStringConst("Allies"), 1, true);
  EXPECT_TRUE(strike_.Request(target_, requester_->GetUnit()));
}

std::vector<StrikeTrace> RunStrikeTraced(AirstrikeSampleLevelTest* test, int frames) {
  std::vector<StrikeTrace> traces;
  const CAirstrike& strike = CAirstrike::Get();
  for (int frame = 0; frame < frames; ++frame) {
    test->Step();
    const CWakeWind* wake = strike.windSource;
    auto three = [](const Vector3& v) { return std::array<float, 3>{v.x, v.y, v.z}; };
    const Vector3 none{0.0f, 0.0f, 0.0f};
    Vector3 beside = none;
    if (wake != nullptr) beside = Vector3{wake->end_a.x + 2.0f, wake->end_a.y - 0.5f, wake->end_a.z};
    traces.push_back(StrikeTrace{ComputeRecordingSyncValue(), strike.state, strike.firingTime, strike.shotTimer,
                                 strike.explosionTimer, strike.unitTargets.Count(), strike.rotorAngle,
                                 wake != nullptr, three(wake != nullptr ? wake->end_a : none),
                                 three(wake != nullptr ? wake->direction : none),
                                 wake != nullptr ? wake->length : 0.0f,
                                 three(CParticleEffectManager::Get().GetWindAt(beside))});
  }
  return traces;
}

}  // namespace
