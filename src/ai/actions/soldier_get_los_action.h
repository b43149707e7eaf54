#pragma once
// A soldier's line-of-sight action: the soldier tests whether he sees the
// target point from where he stands (and with which stance), else searches
// the nearest spot round the target that sees it, walks there and takes the
// stance and facing chosen. Each decision is reported to the team's
// line-of-sight action, so that the members keep apart and out of each
// other's line of fire.
//
// The request's fields under their roles: `position` the target point,
// `point_a` the from point and `point_b` the anchor point (given with
// kFromGiven), `handle1` the team action, `object` the anchor and
// `object_float` its radius, `point_c` a given position, `point_d` a given
// facing, `value` the path value, `parameter` the threat threshold, `handle2`
// a partner action whose decision this one waits for.
#include <cstdint>

#include "ai/actions/ai_action_class.h"
#include "ai/actions/soldier_action_requests.h"

class CAISoldier;
class CNavCell;
class CAITeamGetLOSAction;

class CAISoldierGetLOSAction final
    : public TAIAction<CAISoldierGetLOSAction, CAISoldierGetLOSActionRequest, 96> {
 public:
  static constexpr const char* kClassName = "CAISoldierGetLOSAction";
  // Request option bits the action reads.
  static constexpr uint32_t kAssessCover = 0x2;
  static constexpr uint32_t kFromGiven = 0x4;
  static constexpr uint32_t kPositionGiven = 0x10;
  static constexpr uint32_t kFacingGiven = 0x20;
  static constexpr uint32_t kMayMove = 0x80;
  static constexpr uint32_t kLowTestOption = 0x100;
  static constexpr uint32_t kNoTestOption = 0x400;
  static constexpr uint32_t kKeepGivenFacing = 0x800;
  static constexpr uint32_t kNoLineTests = 0x1000;
  static constexpr uint32_t kKeepMovementState = 0x2000;
  static constexpr uint32_t kSupportingFire = 0x4000;
  // State bits: a position was chosen; the decision is made (also set when
  // the action ends).
  static constexpr uint32_t kPositionChosen = 0x1;
  static constexpr uint32_t kDecided = 0x2;
  // Phases: waiting to decide; decided.
  static constexpr uint32_t kWaiting = 0;
  static constexpr uint32_t kDecidedPhase = 1;
  // Stance codes: the upper eye (1.5 above the spot) and the lower (1.1).
  static constexpr uint32_t kStanceUpper = 1;
  static constexpr uint32_t kStanceLower = 3;
  static constexpr float kUpperEye = 1.5f;
  static constexpr float kLowerEye = 1.1f;
  // A target this far below the upper eye counts as seen.
  static constexpr float kSeenBelow = 2.0f;
  // How far from the anchor point a spot may lie; the radius of the walk
  // near the anchor without one.
  static constexpr float kAnchorReach = 6.0f;
  // The circle search's reach round the target.
  static constexpr float kCircleReach = 7.0f;
  static constexpr float kCircleMinRadius = 1.0f;
  // The most candidates one search adds to the watched unit's list.
  static constexpr int kMaxWatchedPoints = 60;

  // The soldier's stagger delay, stance code 3, nothing decided.
  bool Setup();
  bool Start() override { return CAIAction::Start(); }
  bool Update(float dt) override;
  bool IsReported() const { return (state & kDecided) != 0; }
  // Passes 4 / 5: the walk and move handles, the stance code, the facing,
  // the delay, the phase and the state.
  bool SerializeOwn(CBitStream& stream, int pass);

  // The decision: where the soldier fires from, his stance and facing, or
  // the walk near the anchor. Stops as soon as the action has ended.
  void Decide();
  // The test of one spot (see the .cpp). `stance` receives the stance code;
  // a rejection answers `rejected`; spots off the navigation data answer
  // false.
  bool Evaluate(const Vector3& spot, bool facing_test, bool rejected, uint32_t& stance);
  // The search round the target: the first candidate that passes; false
  // when none does (or the circle is under 1.0 across).
  bool CircleSearch(Vector3& out, uint32_t& stance);
  // The angular step and the largest angle of the circle search at radius
  // r; false when r is below 1.0 or the spacing gives no step.
  static bool CircleAngles(float r, float spacing, float& step, float& largest);
  // The cover assessment: whether the soldier keeps the cover he is in and
  // fires from it (full cover, or cover toward the target with an opening
  // that the line to the target passes through).
  bool HoldsCover(CAISoldier* soldier) const;

  CAIActionHandle walk_action;
  CAIActionHandle move_action;
  uint32_t stance_code = kStanceLower;
  Vector3 facing{0.0f, 0.0f, 0.0f};
  float delay = 0.0f;
  uint32_t phase = kWaiting;
  uint32_t state = 0;
  // Where the decision put the soldier (for the log and the tests).
  Vector3 chosen{0.0f, 0.0f, 0.0f};

 protected:
  void OnFinish(int interrupted) override;

 private:
  CAISoldier* Soldier() const;
  void Report(CAISoldier* soldier, const Vector3& at, const Vector3& face, uint32_t stance);
  void WalkNearAnchor(CAISoldier* soldier);
  // Fire toward the target while the decision's walk goes on (flag bit 14
  // with a given from point), in front of the fire the soldier is at.
  void QueueSupportingFire(CAISoldier* soldier);
};

// A window for the line of sight: a low wall cell whose height lies between
// the floor and tall-cover marks (1.0 and 9.9, both exclusive); with
// `with_low_sills` any low wall (CNavCell::IsLowWall), sills below the lower
// eye included.
bool AIIsSightWindow(const CNavCell* region, bool with_low_sills);

// The stance class a member reports: 2 for the upper eye, 1 for the lower,
// 0 for any other stance code.
uint32_t AIStanceClassOf(uint32_t stance_code);
