#pragma once
// Turns a fire order of a team into a team fire action: by the order's mode
// it picks the members that shoot (a sector with the team's fire group, a
// target soldier or its team, the member nearest a probe, or explicit
// entries), fills a fire slot for each, queues the team fire on the team
// and ends.
#include "ai/actions/ai_action_class.h"
#include "ai/actions/team_action_requests.h"

class CAISoldier;

// The request's entries: position (values 0 to 2), direction (3 to 5) and
// the slot parameter (6).
inline constexpr int kAutoFireEntryDirection = 3;
inline constexpr int kAutoFireEntryParameter = 6;
// Modes of the request (its value 2).
enum AIAutoFireMode : uint32_t {
  kAutoFireSectorWide = 0,
  kAutoFireSectorPair = 1,
  kAutoFireSectorOne = 2,
  kAutoFireTargetTeam = 3,
  kAutoFireTargetBuddies = 4,
  kAutoFireTargetSoldier = 5,
  kAutoFireNearestMember = 6,
  kAutoFireExplicit = 7,
};

class CAITeamAutoFireAction final
    : public TAIAction<CAITeamAutoFireAction, CAITeamAutoFireActionRequest, 97> {
 public:
  static constexpr const char* kClassName = "CAITeamAutoFireAction";

  // The team-fire mark on the team's soldiers and its buddy teams'.
  bool Setup();
  // Fills the slots, queues the team fire and ends.
  bool Start() override;
  // The member of the team without an active action (or in self
  // preservation) nearest to where a probe from the start along the
  // direction ends; null when the probe is blocked or nobody qualifies.
  CAISoldier* FindMemberNearProbe(const Vector3& start, const Vector3& direction);
  // The team fire action it queued, for the log and the tests.
  CAIActionHandle queued_fire;

 protected:
  void OnFinish(int interrupted) override;
};
