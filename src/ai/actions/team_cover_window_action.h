#pragma once
// A team (or one of its buddy teams) covers a window or an opening: it
// moves into formation at the opening, the soldier the order names takes
// the team's point slot (3), and once the move has ended that soldier gets
// a fire action aimed through the opening, which lives on after this action
// ends.
#include <cstdint>

#include "ai/actions/ai_action_class.h"
#include "ai/actions/team_action_requests.h"
#include "ai/formation.h"

class CAISoldier;
class CAITeam;

class CAITeamCoverWindowAction final
    : public TAIAction<CAITeamCoverWindowAction, CAITeamCoverWindowActionRequest, 97> {
 public:
  static constexpr const char* kClassName = "CAITeamCoverWindowAction";
  CAIAction* AsTeamCoverWindow() override { return this; }
  CAIFormation* GetFormation() override { return &formation; }

  // Request flags: aim 20 beyond the middle of the opening; let the fire
  // shoot (no hold-fire option).
  static constexpr uint32_t kAimBeyondOpening = CAITeamCoverWindowActionRequest::kOptionB;
  static constexpr uint32_t kOpenFire = CAITeamCoverWindowActionRequest::kOptionA;
  // State bit: the fire was issued.
  static constexpr uint32_t kFireIssued = 0x1;
  // The team's point slot (a member's order word).
  static constexpr uint16_t kPointSlot = 3;
  // The formation kind at the opening.
  static constexpr uint32_t kFormationKind = 3;
  // How far beyond the opening the aim lies with kAimBeyondOpening, and the
  // length of the probe along the fire slot's direction otherwise.
  static constexpr float kAimBeyond = 20.0f;
  static constexpr float kProbeLength = 100.0f;

  // The formation at the opening (a plan probe of the move); a local order
  // ends here, keeping the slot numbering. False when no formation can be
  // planned.
  bool Setup();
  bool Start() override;
  bool Update(float dt) override;
  // The formation; passes 4 / 5 the move's handle and the state word.
  bool SerializeOwn(CBitStream& stream, int pass);

  // The team that moves: the owner team, or its fire team's buddy team with
  // the target's index (null for an index other than -1, 0 or 1).
  CAITeam* MovingTeam() const;
  // Where the point man aims: 20 beyond the middle of the opening, or the
  // end of a probe from his eye along the fire slot's direction.
  Vector3 AimPoint(const CAISoldier* member) const;
  // The cover is taken up: the fire was issued, or the action is over.
  bool IsSettled() const { return IsFinished() || (state & kFireIssued) != 0; }

  CAIFormation formation;
  CAIActionHandle move_action;
  uint32_t state = 0;
  // The aim point of the fire issued, for the log and the tests.
  Vector3 aim_point{0.0f, 0.0f, 0.0f};

 protected:
  // The team's members take back the order words of their fire-team slots.
  void OnFinish(int interrupted) override;
};
