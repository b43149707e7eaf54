#pragma once
// The fire team "Delta" the sample-level action tests order about: the AI
// manager's team command fills it with the level's start soldiers of the
// player's Alpha (the four placed west of x = -13), in their slots 1 to 4
// (Alpha's squad leader in slot 5 stays out).
// The fixture adds what those tests share: placing soldiers, quietening the
// team's senses, finding running actions and a world snapshot taken and
// read back into a fresh load of the level.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "ai/actions/ai_action.h"
#include "ai/actions/ai_action_manager.h"
#include "ai/actions/soldier_actions.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/threat_list.h"
#include "ai/actor_handle.h"
#include "foundation/class_table.h"
#include "app/level/sample_level_log_test.h"
#include "app/recording.h"
#include "app/world_snapshot.h"
#include "characters/human.h"
#include "characters/soldier.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/world_services.h"

inline constexpr uint32_t kSampleDelta = CrcStringConst("Delta");

inline CAITeam* BuildSampleDeltaTeam() {
  CAIManager& ai = CAIManager::Get();
  CAITeam* start = ai.FindTeamByName(CrcStringConst("Alpha"));
  if (start == nullptr) return nullptr;
  std::vector<CAISoldier*> alpha;
  start->ForEachMemberSoldier([&](CAIActor* member) {
    if (member->GetBodyPosition().x < -13.0f && member->GetBodyPosition().z > -6.0f &&
        static_cast<CAISoldier*>(member)->fire_team_slot <= 4)
      alpha.push_back(static_cast<CAISoldier*>(member));
  });
  for (CAISoldier* soldier : alpha) ai.AddSoldierToTeam(soldier, kSampleDelta, false, false, true);
  return ai.FindTeamByName(kSampleDelta);
}

// The level's guard ("enemy_1", the soldier of side 1 placed at the north
// gate; the garrison in the building is of side 1 too), or null.
inline CAISoldier* FindSampleGuard() {
  CAISoldier* found = nullptr;
  for (int index = 0; index < CTeamTable::kSlots; ++index) {
    CAITeam* team = CAIManager::Get().team_table.TeamAt(index);
    if (team == nullptr) continue;
    team->ForEachMemberSoldier([&](CAIActor* member) {
      if (member->side == 1 && member->name_hash == CrcStringConst("enemy_1") && found == nullptr)
        found = static_cast<CAISoldier*>(member);
    });
  }
  return found;
}

// Alpha's squad leader (fire-team slot 5, who stays in Alpha when Delta is
// made), or null.
inline CAISoldier* FindSampleSquadLeader() {
  CAITeam* alpha = CAIManager::Get().FindTeamByName(CrcStringConst("Alpha"));
  return alpha != nullptr ? alpha->FindMemberBySlot(5, false) : nullptr;
}

// Puts a soldier down at `at` on the ground. The character's own position
// is what its unit follows each frame, so placing the unit alone lasts only
// until the next frame.
inline void PlaceSampleSoldier(CAIActor* soldier, const Vector3& at) {
  auto* human = static_cast<CHuman*>(soldier->GetUnit());
  human->SetPositionAndHeading(at);
  human->SnapToGround(at);
}

// The AI soldier of the level's soldier character of that name, or null.
inline CAISoldier* FindSampleSoldierNamed(const char* name) {
  const uint32_t hash = CrcString(0, name);
  for (CHuman* human : CWorldRegistry::Get().characters)
    if (human->IsType(kTypeCSoldier) && human->NameHash() == hash)
      return static_cast<CSoldier*>(human)->AISoldierOfUnit();
  return nullptr;
}

// Downs the soldier (health state 2) and steps frames of 33 ms through
// `frame` until his body has settled; false when it has not after 400.
template <class StepFrame>
bool DownSampleSoldier(CAISoldier* soldier, StepFrame frame) {
  soldier->SetHealthState(2, nullptr, false, 7);
  for (int i = 0; i < 400 && !soldier->SoldierCharacter()->IsDownState(); ++i) frame();
  return soldier->SoldierCharacter()->IsDownState();
}

// The team stands in the yard south of the west room's wall, whose west
// end is a usable corner; slots 1 to 4 from east to west.
inline void PlaceSampleTeamInYard(CAITeam* team) {
  float x = -5.2f;
  team->ForEachMemberSoldier([&x](CAIActor* member) {
    PlaceSampleSoldier(member, Vector3{x, 0.0f, 2.8f});
    x -= 0.6f;
  });
}

// The bounding move the team's move order gives toward a point 6 ahead of
// its leader along `along` (the move order's bounding mode, the whole team).
inline CAITarget SampleBoundingMoveAhead(CAITeam* team, const Vector3& along) {
  const Vector3 from = team->GetLeaderSoldier()->GetBodyPosition();
  CAITarget target;
  target.Reset();
  target.word_a = 1;
  target.word_b = 1;
  target.index = -1;
  target.point = Vector3{from.x + 6.0f * along.x, 0.0f, from.z + 6.0f * along.z};
  target.flags &= ~uint32_t{kTargetLocal};
  return target;
}

// Puts Alpha's squad leader down at `at` (out of a test's lines of fire).
inline void PlaceSampleSquadLeader(const Vector3& at) {
  CAISoldier* leader = FindSampleSquadLeader();
  ASSERT_NE(leader, nullptr);
  PlaceSampleSoldier(leader, at);
}

class SampleDeltaTeamTest : public SampleLevelLogTest {
 protected:
  CAITeam* BuildTeam() { return BuildSampleDeltaTeam(); }

  // The program started into the outpost with Delta built and standing in
  // the yard (see PlaceInYard); null when the team cannot be built.
  CAITeam* EnterOutpostWithTeamInYard() {
    StartUp();
    EnterGame("outpost");
    CAITeam* team = BuildTeam();
    if (team != nullptr) PlaceInYard(team);
    return team;
  }

  static void PlaceInYard(CAITeam* team) { PlaceSampleTeamInYard(team); }

  // Every member forgets its threats, shares its list with the team and
  // senses nobody.
  static void QuietenSenses(CAITeam* team) {
    const uint32_t handle = CActorHandle::FromActor(team);
    team->ForEachMemberSoldier([handle](CAIActor* member) {
      member->threat_list.Clear();
      member->threat_list.SetSharedTeam(handle);
      member->threat_list.sensing_flags &= ~uint32_t{kSensePeople | kSenseVehicles};
    });
  }

  // The level's "enemy_1" south of the field, beyond its own reach of the
  // yard's low wall at z = -8, and the team in the yard north of the wall,
  // each member remembering the threat it lost sight of (hidden: none of
  // them has a target of its own). False when the level has no such enemy.
  static bool PlaceTeamBeforeAHiddenThreat(CAITeam* team) {
    CAIActor* enemy = nullptr;
    for (CHuman* human : CWorldRegistry::Get().characters) {
      if (human->IsType(kTypeCSoldier) && human->NameHash() == CrcString(0, "enemy_1")) enemy = human->GetAIActor();
    }
    if (enemy == nullptr) return false;
    PlaceSampleSoldier(enemy, Vector3{-6.0f, 0.0f, -27.0f});
    enemy->threat_list.sensing_flags = 0;
    QuietenSenses(team);
    float x = -5.0f;
    team->ForEachMemberSoldier([&](CAIActor* member) {
      PlaceSampleSoldier(member, Vector3{x, 0.0f, -3.0f});
      x -= 1.0f;
      CAIThreatEntry entry;
      entry.Init(member->core, enemy->core);
      entry.lost_timer = 5.0f;
      entry.flags = kThreatHidden;
      member->threat_list.Add(entry);
    });
    return true;
  }

  // The level's other soldiers keep from looking after themselves, so none
  // of them engages the team on his own while a test walks it in their
  // sight.
  static void HoldOthersFromSelfPreservation(const CAITeam* team) {
    for (CHuman* human : CWorldRegistry::Get().characters) {
      CAIActor* actor = human->GetAIActor();
      CAIActor* soldier = actor != nullptr ? actor->AsSoldier() : nullptr;
      CAITeam* own = soldier != nullptr ? static_cast<CAISoldier*>(soldier)->GetTeam() : nullptr;
      if (own != nullptr && own != team) own->SetMembersNoSelfPreservation(true);
    }
  }

  // The actor's first unfinished action of the class, or null.
  template <class Action>
  static Action* FirstAction(const CAIActor* actor) {
    for (int list = 0; list < CAIActor::kListCount; ++list) {
      for (const CAIActionHandle& handle : actor->List(list)) {
        CAIAction* action = CAIActionManager::Get().Find(handle);
        if (action != nullptr && !action->IsFinished() && std::string(action->GetClassName()) == Action::kClassName)
          return static_cast<Action*>(action);
      }
    }
    return nullptr;
  }
  // Frames until the actor runs no action of the class (at most `limit`).
  template <class Action>
  int RunWhile(const CAIActor* actor, int limit) {
    int frames = 0;
    while (FirstAction<Action>(actor) != nullptr && frames < limit) {
      Frame(33);
      ++frames;
    }
    return frames;
  }
  static float Flat(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

  // The synchronisation value and the AI checksum after one frame.
  struct SyncTrace {
    uint32_t sync = 0;
    uint32_t ai = 0;
  };
  // Runs frames of 33 ms, noting each one's values.
  std::vector<SyncTrace> RunTraced(int frames) {
    std::vector<SyncTrace> traces;
    for (int frame = 0; frame < frames; ++frame) {
      Frame(33);
      traces.push_back(SyncTrace{ComputeRecordingSyncValue(), CAIManager::Get().ComputeChecksum()});
    }
    return traces;
  }
  // The resumed run gives the uninterrupted run's values frame for frame.
  static void ExpectSameTraces(const std::vector<SyncTrace>& resumed, const std::vector<SyncTrace>& uninterrupted) {
    ASSERT_EQ(resumed.size(), uninterrupted.size());
    for (size_t i = 0; i < resumed.size(); ++i) {
      EXPECT_EQ(resumed[i].sync, uninterrupted[i].sync) << "frame " << i + 1;
      EXPECT_EQ(resumed[i].ai, uninterrupted[i].ai) << "frame " << i + 1;
    }
  }
  // Alpha's member in the fire-team slot, or null.
  static CAISoldier* AlphaMember(int slot) {
    CAITeam* alpha = CAIManager::Get().FindTeamByName(CrcStringConst("Alpha"));
    return alpha != nullptr ? alpha->FindMemberBySlot(slot, false) : nullptr;
  }

  // The player's smart fire order on "range" from just north of the low
  // wall (x -4 to 4 at z = 0, 0.9 high) at a point in the south of the
  // yard: the wall lies within the order's cover search and farther from the
  // point than the cover search lets a place lie to its threat (1.1 times
  // the leader's range), so the order takes cover behind it before it
  // fires. The order is queued on the shooter; its handle.
  CAIActionHandle QueueSmartFireBehindTheLowWall(CAISoldier* shooter) {
    PlaceSampleSoldier(shooter, Vector3{-2.0f, 0.0f, 3.0f});
    Frame(33);
    CAISoldierSmartFireActionRequest order(
        shooter, Vector3{0.0f, 1.5f, -18.5f}, 0, nullptr, 0.0f, 0, 0, nullptr,
        CAISoldierSmartFireAction::kOptTakeCover | CAISoldierSmartFireAction::kOptNoLOSChild |
            CAISoldierSmartFireAction::kOptGetLOS | CAISoldierSmartFireAction::kOptAimAtPoint);
    const CAIActionHandle smart = CAISoldierSmartFireAction::Queue(order);
    if (!smart.IsNone()) shooter->AddAction(smart, kChannelKindCode, nullptr, false);
    return smart;
  }

  // A world snapshot and the AI checksum when it was taken. Its bytes are
  // the test's own: engine memory goes with the level.
  struct Snapshot {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(256 * 1024);
    CBitBuffer buffer{bytes.data(), bytes.size(), false};
    uint32_t checksum = 0;
  };
  static void TakeSnapshot(Snapshot& snapshot) {
    snapshot.checksum = CAIManager::Get().ComputeChecksum();
    ASSERT_TRUE(SaveWorldSnapshot(snapshot.buffer, CClassTable::Get()));
  }
  // Back to the front end, which leaves no action behind, into a fresh
  // load of the level, and the snapshot read back to the same AI checksum.
  void ReloadSnapshot(Snapshot& snapshot, const char* level = "outpost") {
    ReturnToShell();
    EXPECT_EQ(CAIActionManager::Get().UsedSlotCount(), 0);
    EnterGame(level);
    ASSERT_TRUE(snapshot.buffer.SetPosition(0));
    ASSERT_TRUE(LoadWorldSnapshot(snapshot.buffer, CClassTable::Get())) << LogText();
    EXPECT_EQ(CAIManager::Get().ComputeChecksum(), snapshot.checksum);
  }
};
