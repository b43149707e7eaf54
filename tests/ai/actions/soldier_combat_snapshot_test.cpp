// A world snapshot of the sample level "outpost" taken while Alpha's
// soldiers fight: one ducks in its cover pose (its self-preservation action
// in the cover cycle, waiting while the grenade it was "fired upon" with is
// live), one has just been set to work from cover, one holds a grenade in
// hand mid-throw.
// Read into a fresh load of the level it gives back the same AI checksum,
// and the run goes on frame for frame as the uninterrupted one did: the
// same synchronisation value and AI checksum each frame.
#include <gtest/gtest.h>

#include <vector>

#include "ai/actions/sample_delta_team.h"
#include "ai/actions/soldier_actions.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "core/text/crc_string.h"

namespace {

constexpr int kCombatFramesAfterSnapshot = 90;

class SoldierCombatActionsSnapshotTest : public SampleDeltaTeamTest {
 protected:
  std::vector<SyncTrace> Run() { return RunTraced(kCombatFramesAfterSnapshot); }
  static CAISoldier* Member(int slot) { return AlphaMember(slot); }
};

TEST_F(SoldierCombatActionsSnapshotTest, MidDuckMidUseCoverAndAGrenadeInHandLoadAndRunOnInStep) {
  StartUp();
  EnterGame("outpost");
  // Slot 1 carries frag grenades.
  CAISoldier* throwing = Member(1);
  CAISoldier* covering = Member(2);
  CAISoldier* ducking = Member(3);
  ASSERT_NE(ducking, nullptr);
  ASSERT_NE(covering, nullptr);
  ASSERT_NE(throwing, nullptr);
  // A frag thrown towards the yard.
  CAISoldierGrenadeActionRequest grenade(throwing, 0, Vector3{4, 0, 8}, nullptr, nullptr, 0, 2);
  const CAIActionHandle toss = CAISoldierGrenadeAction::Queue(grenade);
  throwing->AddAction(toss, kChannelKindCode, nullptr, false);
  auto* grenade_action = dynamic_cast<CAISoldierGrenadeAction*>(CAIActionManager::Get().Find(toss));
  ASSERT_NE(grenade_action, nullptr);
  for (int frame = 0; frame < 30 && (grenade_action->throw_bits & CAISoldierGrenadeAction::kThrown) == 0; ++frame)
    Frame(33);
  ASSERT_NE(grenade_action->throw_bits & CAISoldierGrenadeAction::kThrown, 0u) << LogText();
  ASSERT_TRUE(grenade_action->throw_accepted) << LogText();
  // The grenade comes to the hand early in the toss.
  for (int frame = 0; frame < 5; ++frame) Frame(33);
  // Working from cover, watching a point across the yard.
  const Vector3 watch{0, 0, 10};
  CAISoldierUseCoverActionRequest cover(covering, &watch, 0, 0, 0, 1, 1, 0, 0, -1);
  covering->AddAction(CAISoldierUseCoverAction::Queue(cover), kChannelKindCode, nullptr, false);
  // Fired upon by the thrower: the duck waits while its grenade is live.
  ducking->recorded_attacker_id = CSerializable::GetId(throwing->GetUnit());
  CAISoldierSelfPreservationActionRequest self(ducking, 0, 1, 0, 0, nullptr);
  const CAIActionHandle duck = CAISoldierSelfPreservationAction::Queue(self);
  ducking->AddAction(duck, kChannelKindCode, nullptr, false);
  auto* self_action = dynamic_cast<CAISoldierSelfPreservationAction*>(CAIActionManager::Get().Find(duck));
  ASSERT_NE(self_action, nullptr);
  for (int frame = 0; frame < 10 && self_action->state != CAISoldierSelfPreservationAction::kInCover; ++frame)
    Frame(33);
  ASSERT_EQ(self_action->state, CAISoldierSelfPreservationAction::kInCover) << LogText();

  const CAIAction* held = CAIActionManager::Get().Find(toss);
  const bool throwing_now = held != nullptr && !held->IsFinished();
  Snapshot snapshot;
  ASSERT_NO_FATAL_FAILURE(TakeSnapshot(snapshot));
  const std::vector<SyncTrace> uninterrupted = Run();
  log_.clear();
  ASSERT_NO_FATAL_FAILURE(ReloadSnapshot(snapshot));
  EXPECT_FALSE(Logged("saved action table refused")) << LogText();
  auto* read_duck = dynamic_cast<CAISoldierSelfPreservationAction*>(CAIActionManager::Get().Find(duck));
  ASSERT_NE(read_duck, nullptr);
  EXPECT_EQ(read_duck->state, CAISoldierSelfPreservationAction::kInCover);
  EXPECT_EQ(dynamic_cast<CAISoldierGrenadeAction*>(CAIActionManager::Get().Find(toss)) != nullptr, throwing_now);
  ExpectSameTraces(Run(), uninterrupted);
  ReturnToShell();
  EXPECT_EQ(CAIActionManager::Get().UsedSlotCount(), 0);
  Quit();
}

}  // namespace
