#pragma once
// A soldier of a fire team covering a window or a like opening from its slot
// of the team's formation: a path action walks it there, then a use-cover
// action keeps it firing outwards. Actions of this class come only from a
// saved action table read back (there is no queue operation).
#include <cstdint>

#include "ai/actions/ai_action_class.h"
#include "ai/actions/soldier_action_requests.h"
#include "ai/formation.h"

class CAISoldier;
class CGameObject;
class CNavCell;

class CAISoldierCoverWindowAction final
    : public TAIAction<CAISoldierCoverWindowAction, CAISoldierCoverWindowActionRequest, 97> {
 public:
  static constexpr const char* kClassName = "CAISoldierCoverWindowAction";
  // Window bits: not started yet (cleared by Start).
  static constexpr uint32_t kNotStarted = 0x1;
  // The point watched from the window: this far out from the window cell.
  static constexpr float kWatchDistance = 20.0f;
  // The kneeling sight the soldier arrives in.
  static constexpr int32_t kArrivalPose = 3;
  // The use-cover child: low cover only.
  static constexpr uint32_t kUseCoverKind = 2;

  // A fresh action from the factory has not started.
  CAISoldierCoverWindowAction() { window_bits = kNotStarted; }
  // Queues the walk to the soldier's slot and the use of cover behind it.
  // A soldier without a current cell, or a target without a window cell,
  // gets nothing queued and the action ends.
  bool Start() override;
  // A saved NO_CANCEL is released once the walk is over.
  bool Update(float dt) override;
  // Before its first start the action cannot end: it answers true and stays.
  bool Finish(int interrupted) override;
  CAIAction* AsSoldierCoverWindow() override { return this; }
  CAIFormation* GetFormation() override { return &formation; }
  // The formation, the path handle, the exchange unit (passes 2 / 3), the
  // window point, the window cell's id and the window bits.
  bool SerializeOwn(CBitStream& stream, int pass);

  // The soldier has no unfinished path action and is not moving.
  bool IsSettled() const;
  // The standing point at the soldier's current cover cell and the cell it
  // belongs to; false (nothing written) without a current cell.
  static bool ComputeWindowPoint(const CAISoldier* soldier, Vector3& point, CNavCell*& cell);
  CAISoldier* Soldier() const;

  CAIFormation formation;
  Vector3 window_point{0.0f, 0.0f, 0.0f};
  CNavCell* window_cell = nullptr;
  CGameObject* exchange_unit = nullptr;
  CAIActionHandle path;
  uint32_t window_bits = kNotStarted;
};
