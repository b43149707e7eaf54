#pragma once
// A fire order for a whole team (a fire team or a buddy team): each member
// gets a soldier fire action aimed at the fire point of its team slot; the
// corner pair (slots 2 and 3) goes to a wall corner when the order allows
// it; members that cannot fire yet go to a line-of-sight child; the team's
// friendly-fire lanes are kept while it runs.
#include "ai/actions/ai_action_class.h"
#include "ai/actions/segment_probe.h"
#include "ai/actions/team_action_requests.h"
#include "ai/ai_move_sequencer.h"
#include "ai/formation.h"
#include "ai/team_los_state.h"

class CAISoldier;
class CAITeam;
class CNavCell;

// Options of the team fire request.
enum AITeamFireOption : uint32_t {
  kTeamFireModeTwo = 0x1,
  kTeamFireCorner = 0x4,
  kTeamFireExplicitPoint = 0x8,
  kTeamFireCornerDistance = 0x10,
  kTeamFireFormation = 0x20,
  kTeamFirePlainOption = 0x100,
  kTeamFireSecondKindOption = 0x400,
  kTeamFireSecondVector = 0x800,
  kTeamFireStopWhenClear = 0x2000,
  kTeamFireSelfPreservation = 0x8000,
  kTeamFireLeaveIdle = 0x10000,
  kTeamFireNoParent = 0x20000,
  kTeamFireNoLOS = 0x40000,
  kTeamFireEndWhenDone = 0x80000,
  kTeamFireExposedCheck = 0x100000,
};

// Fire slot flags.
inline constexpr uint32_t kFireSlotData = 0x1;
inline constexpr uint32_t kFireSlotCorner = 0x4;
inline constexpr uint32_t kFireSlotFires = 0x8;

// What the corner search found for a member.
struct AICornerFire {
  AICornerEdge edge;
  Vector3 side{0.0f, 0.0f, 0.0f};  // S: across the wall
  Vector3 along{0.0f, 0.0f, 0.0f};  // D: along the wall, towards the end meant
  Vector3 peek{0.0f, 0.0f, 0.0f};
  bool slot2 = false;
};

class CAITeamFireAction final : public TAIAction<CAITeamFireAction, CAITeamFireActionRequest, 98> {
 public:
  static constexpr const char* kClassName = "CAITeamFireAction";
  static constexpr int kSlots = CAITeamFireActionRequest::kRecords;
  // State word.
  static constexpr uint32_t kInitialised = 0x2;
  static constexpr uint32_t kLOSQueued = 0x4;
  static constexpr uint32_t kCornerGiven = 0x8;

  CAIAction* AsTeamFire() override { return this; }
  // The team-fire mark on every soldier of the team.
  bool Setup();
  bool Start() override;
  bool Update(float dt) override;
  // The lane test: false while a corner fire's lanes are not worked out, or
  // when a soldier of the team stands in the unit's line of fire.
  bool AcceptsMember(CGameObject* unit) override;
  // The action that the member's soldier fire child holds as its team
  // action, or null.
  CAIAction* GetMemberAction(CAIActor* actor) override;
  bool SerializeOwn(CBitStream& stream, int pass);

  // The fire point of every slot with fire data, and the nearest unit.
  void ComputeFirePoints(CAITeam* team);
  // The corner search for a member of the corner pair; false leaves the
  // action unchanged.
  bool FindCornerFirePosition(CAISoldier* member, const CAIPositionRecord& slot, bool explicit_point,
                              AICornerFire& out);

  Vector3 fire_points[kSlots] = {};
  CGameObject* nearest_unit = nullptr;
  float saved_float = 0.0f;
  CAITeamLOSState los;
  // The order in which the corner members step off, built with the lanes.
  CAIMoveSequencer sequencer;
  CAIActionHandle los_child;
  CNavCell* cell = nullptr;
  CAIFormation formations[2];
  Vector3 corner_point{0.0f, 0.0f, 0.0f};
  uint32_t state = 0;

 protected:
  void OnFinish(int interrupted) override;

 private:
  // Sends the member to the corner with a corner-fire soldier action (and,
  // with an explicit point and the target's flag 1, a second one).
  void PlaceCornerFire(CAITeam* team, CAISoldier* member, int slot, bool gunner, const AICornerFire& corner,
                       const CAIFormation& fresh);
  void QueueMemberAction(CAISoldier* member, CAIActionHandle handle, bool parented);
};
