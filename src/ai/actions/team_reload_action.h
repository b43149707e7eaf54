#pragma once
// A fire team's reload order: the members are taken one after the other,
// each one stagger delay after the one before, and each soldier that can
// reload starts a reload of the weapon in its hands. A member whose
// character is busy holds the rest back until it is idle. Members are kept
// by object id: one that is gone by its turn is passed over.
#include <cstdint>

#include "ai/actions/ai_action_class.h"
#include "ai/actions/team_action_requests.h"
#include "core/containers/list.h"

class CAISoldier;

class CAITeamReloadAction final : public TAIAction<CAITeamReloadAction, CAITeamReloadActionRequest, 97> {
 public:
  static constexpr const char* kClassName = "CAITeamReloadAction";
  // A team has no more members than this; a saved list longer than it is
  // refused.
  static constexpr uint32_t kMaxMembers = 64;

  // Stagger timer 0, spare word 0.
  bool Setup();
  // The first start copies the fire team's members and takes the first
  // member's stagger delay; a team that is gone or empty finishes the action
  // (false). A start after a resume keeps the members not yet handled.
  bool Start() override;
  // One member per stagger delay; done at the first update with none left.
  bool Update(float dt) override;
  // Passes 2 / 3 the members as object references (a 16-bit count); passes
  // 4 / 5 the stagger timer and the spare word. A read is refused when it
  // runs short, a count is above kMaxMembers, the timer is not finite or the
  // spare word is not 0.
  bool SerializeOwn(CBitStream& stream, int pass);

  // Whether the soldier reloads now: a weapon in hand whose current
  // magazine's ammunition kind (0 to 17) the team's pool still holds (a
  // soldier without a team skips the pool), not a launcher with rounds still
  // loaded, and no shot running.
  static bool CanStartReload(const CAISoldier* soldier);

  float stagger_timer = 0.0f;
  // The members still to be handled, by object id, in team order.
  CList<uint32_t> members;
  uint32_t spare = 0;

 private:
  // Handles the first member; false when it is busy and stays first.
  bool HandleFirstMember();
};
