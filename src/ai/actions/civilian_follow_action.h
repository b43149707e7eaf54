#pragma once
// A civilian keeps close to the soldier it follows: it picks a spot near
// where the soldier stands or is heading, in cover away from the way the
// soldier faces when there is some, walks there, watches a little, and
// moves again when the soldier drifts away or the soldier's enemy changes.
// The followed soldier and the tracked threat are kept as object ids and
// looked up on each use, so neither can dangle.
#include <cstdint>

#include "ai/actions/ai_action_class.h"
#include "ai/actions/soldier_action_requests.h"

class CAISoldier;

class CAICivilianFollowAction final
    : public TAIAction<CAICivilianFollowAction, CAICivilianFollowActionRequest, 96> {
 public:
  static constexpr const char* kClassName = "CAICivilianFollowAction";

  enum State : int32_t { kWaiting = 0, kSettling = 1, kWatching = 2, kMoving = 3 };
  static constexpr float kDriftMargin = 0.1f;
  static constexpr float kThreatReach = 15.0f;
  static constexpr float kFallbackSpread = 3.0f;
  static constexpr float kFirstMoveSpread = 1.25f;
  static constexpr float kWatchBase = 1.0f;
  static constexpr float kWatchSpread = 1.25f;
  static constexpr float kThreatInterval = 4.0f;
  static constexpr float kLookSpread = 8.0f;
  static constexpr int32_t kLookMoveState = 3;

  // State 0, no threat, no hold point, look timer -1, the first move after
  // up to 1.25 seconds (generator 2).
  bool Setup();
  bool Start() override { return CAIAction::Start(); }
  bool Update(float dt) override;
  // Passes 4 / 5: state, the timers, last destination, leader facing, the
  // tracked threat (presence bit and id), threat timer, hold flag and point.
  bool SerializeOwn(CBitStream& stream, int pass);

  CAISoldier* Civilian() const;
  CAISoldier* Leader() const;
  // The tracked threat's unit, or null when none is tracked or its id no
  // longer names a live object.
  CGameObject* TrackedThreat() const;
  // The point the civilian keeps near, and the way the leader faces.
  void GetFollowPoint(CAISoldier* leader, Vector3& point, Vector3& facing) const;
  // Chooses the destination near the point and sends the civilian there;
  // state 3.
  void SendTo(CAISoldier* civilian, CAISoldier* leader, const Vector3& point, const Vector3& facing);
  // The civilian's script pins (or, with null, frees) the follow point.
  void SetHoldPoint(const Vector3* point);

  int32_t state = kWaiting;
  float state_timer = 0.0f;
  float look_timer = -1.0f;
  Vector3 last_destination{0.0f, 0.0f, 0.0f};
  Vector3 leader_facing{0.0f, 0.0f, 0.0f};
  uint32_t tracked_threat = 0;  // object id, 0 for none
  float threat_timer = 0.0f;
  bool hold = false;
  Vector3 hold_point{0.0f, 0.0f, 0.0f};
  // The cover reaction levels: EvaluateUnitCover answers 1 and 2 mean the
  // civilian stands exposed.
  static bool CoverCallsForMove(int32_t level) { return level == 1 || level == 2; }

 private:
  void CancelOthers(CAISoldier* civilian);
};
