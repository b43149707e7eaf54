#pragma once
// A soldier's move into cover against a threat. The place is chosen once,
// when the action is queued: the wall cells round the soldier (or a given
// point) are scored by distance, tried nearest first, and along each a row
// of spots (a second row further out for a soldier with company) is tested
// against the threat until one passes. The action then walks the soldier
// there through a child path action and ends with it.
#include "ai/actions/ai_action_class.h"
#include "ai/actions/take_cover_request.h"

class CAISoldier;
class CGroupMemberScript;
class CNavCell;
struct CAIThreatEntry;

class CAISoldierTakeCoverAction final
    : public TAIAction<CAISoldierTakeCoverAction, CAISoldierTakeCoverActionRequest, 96> {
 public:
  static constexpr const char* kClassName = "CAISoldierTakeCoverAction";
  // State bits.
  static constexpr uint32_t kMustMove = 0x4;
  static constexpr uint32_t kCoverFound = 0x8;
  static constexpr uint32_t kPathQueued = 0x10;
  static constexpr uint32_t kTallCell = 0x20;
  static constexpr uint32_t kAllState = 0x3C;
  // A cell the search cannot use.
  static constexpr float kUnusable = -1.0f;
  // Arrival poses.
  static constexpr int32_t kPoseKneel = 2;
  static constexpr int32_t kPoseStandSight = 1;
  static constexpr int32_t kPoseKneelSight = 3;

  // The choice: stay, a place found, a fallback, or a refusal (false).
  bool Setup();
  // The base start: the choice was made when the action was queued.
  bool Start() override { return CAIAction::Start(); }
  bool Update(float dt) override;
  // Passes 4 / 5: facing, cover position, cover cell id, countdown, state.
  bool SerializeOwn(CBitStream& stream, int pass);

  bool FindCover(const Vector3* from, const CList<Vector3>* spacing, bool refresh, bool fire,
                 const Vector3* threat);
  // The cell's distance score from the base point, or kUnusable.
  float ScoreCell(const CNavCell* cell, const Vector3& p, const Vector3& tp, uint32_t cover_kind, uint32_t mode,
                  const Vector3* base) const;
  bool FindSpotOnCell(const CNavCell* cell, const CAIThreatEntry* t, const CList<Vector3>* spacing,
                      const Vector3& b, bool fire, const Vector3* threat, Vector3& tp);
  bool CanFireFromCover(const CNavCell* cell, const Vector3& c, const Vector3& th) const;
  bool IsEnemyNear(const Vector3& point, float radius) const;
  bool IsHiddenFromEnemies(const Vector3& c) const;
  bool IsPointClearOfList(const CList<Vector3>* list, const Vector3& c) const;

  Vector3 facing{0.0f, 0.0f, 0.0f};
  Vector3 cover_point{0.0f, 0.0f, 0.0f};
  CNavCell* cover_cell = nullptr;
  float countdown = 0.0f;
  uint32_t state = 0;

 private:
  CAISoldier* Soldier() const;
  // The owner unit's group-member script, or null.
  const CGroupMemberScript* MemberScript() const;
  void OnFinish(int interrupted) override;
  bool PassesSpot(const CNavCell* cell, const Vector3& c, const Vector3& b, const Vector3& sp, bool fire,
                  const Vector3& th, const CList<Vector3>* spacing) const;
};

// The low-cover test of a cell: a wall lower than 1.1, or between 1.0 and
// 9.9, or a window.
bool AIIsUsableCover(const CNavCell* cell);
// A soldier on its way to cover gives up when a wall stands between it and
// the place and it is not yet within 5.0 of it.
bool AITakeCoverGivesUp(bool wall_between, const Vector3& at, const Vector3& cover);
