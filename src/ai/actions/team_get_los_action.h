#pragma once
// A team's line-of-sight action: each member of a fire team (or buddy team)
// gets a soldier line-of-sight action of its own that finds and walks to a
// spot with sight of the target. The members report back where they ended
// up into the team action's table, later members reading what earlier ones
// chose; once every member has reported, the team's line-of-sight plan is
// worked out once, and from then on it says which member may go ahead.
#include <cstdint>

#include "ai/actions/ai_action_class.h"
#include "ai/actions/team_action_requests.h"
#include "ai/ai_move_sequencer.h"
#include "ai/team_los_state.h"

class CAIActor;
class CAISoldier;
class CAITeam;

// What one member reported: where it stands, a second point (its facing),
// its stance class (0, 1 or 2) and whether its slot is fixed. The member is
// kept by pointer for look-ups and by object id for every use that reaches
// into it, so a member that is gone is never touched.
struct CAITeamGetLOSReport {
  CAIActor* soldier = nullptr;
  uint32_t soldier_id = 0;
  Vector3 position{0.0f, 0.0f, 0.0f};
  Vector3 second_point{0.0f, 0.0f, 0.0f};
  uint32_t stance = 0;
  uint8_t fixed = 0;
  uint8_t reported = 0;
  // The member while it still lives under its id, else null.
  CAIActor* Resolve() const;
};

class CAITeamGetLOSAction final : public TAIAction<CAITeamGetLOSAction, CAITeamGetLOSActionRequest, 97> {
 public:
  static constexpr const char* kClassName = "CAITeamGetLOSAction";
  static constexpr int kSlots = CAITeamGetLOSActionRequest::kSlots;
  // The team's actor flag while a line-of-sight action marks it busy.
  static constexpr uint32_t kTeamBusy = 0x4;
  // State bits.
  static constexpr uint32_t kPlanRun = 0x1;
  // Soldier flag word B bits the action sets and clears on its members.
  static constexpr uint32_t kMemberMark = 0x10;
  static constexpr uint32_t kMemberFree = 0x8000;
  static constexpr uint32_t kMemberTeamFire = 0x10000;
  // The stance value a member's request carries when its soldier has none.
  static constexpr float kDefaultStanceValue = -1.5f;

  CAIAction* AsTeamGetLOS() override { return this; }
  // Empty reports, no first member; without a look point the plan is not
  // run; the team is marked busy when asked.
  bool Setup();
  // The first start orders the members and queues one soldier line-of-sight
  // action for each that is not excluded; with none queued the action
  // finishes at once. A start after a resume queues nothing again.
  bool Start() override;
  // Waits until every live member action has reported, runs the plan once
  // (when asked for and not ready), and keeps the plan's clock.
  bool Update(float dt) override;
  // True without a plan; false while the plan is not ready; then the plan's
  // answer for the unit.
  bool AcceptsMember(CGameObject* unit) override;
  // The sub-action of the member's line-of-sight action, or null.
  CAIAction* GetMemberAction(CAIActor* actor) override;
  bool SerializeOwn(CBitStream& stream, int pass);

  // The report operations of the members' actions, keyed by the member's
  // soldier actor. A soldier without an entry changes nothing and reads the
  // defaults (zero vectors, 0, not fixed, not reported).
  void SetReport(const CAIActor* soldier, const Vector3& position, const Vector3& second_point, uint32_t stance,
                 bool fixed);
  bool HasReport(const CAIActor* soldier) const { return FindReport(soldier) != nullptr; }
  Vector3 GetReportPosition(const CAIActor* soldier) const;
  Vector3 GetReportSecondPoint(const CAIActor* soldier) const;
  uint32_t GetReportStance(const CAIActor* soldier) const;
  bool GetReportFixed(const CAIActor* soldier) const;
  bool IsReported(const CAIActor* soldier) const;
  // Every reported position, in entry order, each put at the front of the
  // list (so the list ends up in reverse entry order).
  void CollectReportedPositions(CList<Vector3>& list) const;

  CAITeamGetLOSReport reports[kSlots];
  // The member whose action was queued first, by object id (0 for none).
  uint32_t first_member_id = 0;
  CAITeamLOSState plan;
  // The order in which the members step off, built with the plan.
  CAIMoveSequencer sequencer;
  float reserved_value = 0.0f;
  // The member actions in the order they were queued.
  CList<CAIActionHandle> member_actions;
  uint32_t state = 0;

 protected:
  // Lets the team go of the busy mark.
  void OnFinish(int interrupted) override;

 private:
  const CAITeamGetLOSReport* FindReport(const CAIActor* soldier) const;
  void QueueMembers(CAITeam* team);
};
