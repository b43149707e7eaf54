#pragma once
// The fire team "Delta" the sample-level action tests order about: the AI
// manager's team command fills it with the level's start soldiers of the
// player's Alpha (the four placed west of x = -13), in their slots 1 to 4.
#include <vector>

#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "characters/human.h"
#include "core/text/crc_string.h"
#include "world/game_object.h"

inline constexpr uint32_t kSampleDelta = CrcStringConst("Delta");

inline CAITeam* BuildSampleDeltaTeam() {
  CAIManager& ai = CAIManager::Get();
  CAITeam* start = ai.FindTeamByName(CrcStringConst("Alpha"));
  if (start == nullptr) return nullptr;
  std::vector<CAISoldier*> alpha;
  start->ForEachMemberSoldier([&](CAIActor* member) {
    if (member->GetBodyPosition().x < -13.0f && member->GetBodyPosition().z > -6.0f)
      alpha.push_back(static_cast<CAISoldier*>(member));
  });
  for (CAISoldier* soldier : alpha) ai.AddSoldierToTeam(soldier, kSampleDelta, false, false, true);
  return ai.FindTeamByName(kSampleDelta);
}

// Puts a soldier down at `at` on the ground. The character's own position
// is what its unit follows each frame, so placing the unit alone lasts only
// until the next frame.
inline void PlaceSampleSoldier(CAIActor* soldier, const Vector3& at) {
  auto* human = static_cast<CHuman*>(soldier->GetUnit());
  human->SetPositionAndHeading(at);
  human->SnapToGround(at);
}
