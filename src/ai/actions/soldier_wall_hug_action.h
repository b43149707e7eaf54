#pragma once
// A soldier goes along a wall to a destination, keeping to the wall: at its
// start it settles the way along the wall (the side), takes the movement
// kind from the angle between the soldier's facing and the wall when asked,
// and queues a soldier path action as its child; it lives until that walk
// is over. The team shuffle queues it for soldiers that move along walls.
//
// The request's fields under this class's names: element A is the wall
// (null: the soldier's current cover), element B the route region, the
// float a spare value, the locomotion the movement kind, the arrival pose
// the path value, the byte the side (option 0x8), option 0x2 the path's
// team-obstacle option and option 0x10 "take the kind from the wall".
#include <cstdint>

#include "ai/actions/ai_action_class.h"
#include "ai/actions/soldier_action_requests.h"

class CAISoldier;
class CNavCell;

class CAISoldierWallHugAction final
    : public TAIAction<CAISoldierWallHugAction, CAISoldierWallHugActionRequest, 97> {
 public:
  static constexpr const char* kClassName = "CAISoldierWallHugAction";
  // The wall-side test's limit and flags.
  static constexpr float kSideLimit = 1.0e36f;

  // Settles the side and queues the walk. No wall at all finishes with 1;
  // no way along the wall finishes with 0 and queues nothing.
  bool Start() override;
  // The kind of going along the wall (from its start to its end, or back
  // when `side` is false) while facing `facing`.
  static int32_t ComputeWallMoveKind(const Vector3& facing, const CNavCell* wall, bool side);

  // The wall followed and the side kept, once started (for the log and the
  // tests; not saved: a restored action has queued its walk already).
  const CNavCell* wall = nullptr;
  bool side = false;
  int32_t move_kind = 0;

 protected:
  // Says where the soldier ended up.
  void OnFinish(int interrupted) override;

 private:
  CAISoldier* Soldier() const;
};
