#pragma once
// A fire team re-forms along a wall into a new formation: its
// initialisation takes the direction along the wall toward the facing
// point's side, orders the members front to back by their slots in the
// team's present shape, and gives each member whose slot the new shape
// keeps a team shuffle to his new place, each waiting for the one queued
// before it. The shuffles run on their soldiers as this action's children;
// it sorts them into a clear and a flagged list (by the shuffle's wall-hug
// mode), which they reach through this action's handle, and marks those
// whose way no earlier shuffle's way crosses. It ends once they all have.
#include <cstdint>

#include "ai/actions/ai_action_class.h"
#include "ai/actions/team_action_requests.h"
#include "core/containers/list.h"

class CAISoldier;
class CAITeam;

class CAITeamReformAction final : public TAIAction<CAITeamReformAction, CAITeamReformActionRequest, 97> {
 public:
  static constexpr const char* kClassName = "CAITeamReformAction";
  static constexpr int kMembers = 5;
  // How much less than the line spacing a way must keep from a place.
  static constexpr float kClearWayMargin = 0.1f;

  ~CAITeamReformAction() override;

  // The direction, the order, the shuffles and the lists; false (refused)
  // without a team with a leader, without a wall, or when no shuffle could
  // be queued.
  bool Setup();
  bool Start() override { return CAIAction::Start(); }
  // The lists (as the base saves child lists); passes 2 / 3 the five
  // members as references; passes 4 / 5 the direction.
  bool SerializeOwn(CBitStream& stream, int pass);

  // The members in front-to-back order: five passes below a falling bound
  // over the present shape's slots by their offset along `direction` (the
  // first of equal values wins; an equal value is not taken again), each
  // the team's member in that slot or null.
  void SortMembers(CAITeam* team);
  // Whether the way from `from` to `to` keeps at least the line spacing less
  // the margin from `place`.
  static bool IsWayClear(const Vector3& from, const Vector3& to, const Vector3& place);

  Vector3 direction{0.0f, 0.0f, 0.0f};
  // The members' soldiers by object id (0: none), so that a soldier gone
  // since leaves no pointer behind.
  uint32_t member_ids[kMembers] = {};
  CAISoldier* Member(int k) const;
  CList<CAIActionHandle> clear_list;
  CList<CAIActionHandle> flagged_list;
  // The shuffles queued, in member order (not saved: the children are).
  int shuffles_queued = 0;

 protected:
  void OnFinish(int interrupted) override;
};
