// The danger an actor runs moving to a point, which the group members weigh
// against their courage, and the reach of a cover search their courage gives.
#include <algorithm>
#include <cmath>

#include "ai/ai_actor.h"
#include "ai/ai_tuning.h"
#include "ai/threat_list.h"
#include "core/debug/stand_in.h"

float CAIActor::GetMoveRisk(const Vector3& to) const {
  // Without a target there is nothing to weigh the move against: it counts
  // as the highest risk, beyond any soldier's courage. The primary-target
  // query only drops entries of threats that are down, as every later query
  // of the list would.
  if (const_cast<CAIThreatList&>(threat_list).GetPrimaryTargetAny() == nullptr) return kMoveRiskWithoutTarget;
  // The danger map the risk with a target is read from is not built: no
  // such move is known to be dangerous.
  (void)to;
  NoteStandIn("CAIActor::GetMoveRisk");
  return 0.0f;
}

float CAIActor::CoverSearchRadius(float guts) const {
  // A braver soldier accepts a longer move into cover, a more timid one
  // keeps close to where he is.
  const float regular = CAITuning::Get().Float(kAITuningGrpRegularGuts);
  if (!std::isfinite(guts) || !std::isfinite(regular) || !(regular > 0.0f)) return kCoverSearchRadius;
  const float radius = kCoverSearchRadius * (guts / regular);
  return std::clamp(radius, kCoverSearchLeast, kCoverSearchMost);
}
