#include "script/actions/civ_behaviour.h"

#include <algorithm>
#include <vector>

#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "core/debug/stand_in.h"
#include "script/behaviour_params.h"
#include "script/script_records.h"
#include "script/unit_trigger_refs.h"
#include "world/core.h"

namespace {

constexpr float kAvoidRadius = 0.9f;

}  // namespace

void CCivBehavior::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  if (key == nullptr || value == nullptr) return;
  std::vector<char> line(value, value + std::char_traits<char>::length(value) + 1);
  char* cursor = line.data();
  if (ParamKeyIs(key, "Emotions")) {
    emotions_ = ScriptReadIntToken(cursor) != 0 ? 1 : 0;
  } else if (ParamKeyIs(key, "Reactions")) {
    reactions_ = ScriptReadIntToken(cursor) != 0 ? 1 : 0;
  } else if (ParamKeyIs(key, "Disrupt")) {
    disrupt_ = ScriptReadIntToken(cursor) != 0 ? 1 : 0;
  }
}

void CCivBehavior::SetSettings(bool emotions, bool reactions, bool disrupt) {
  emotions_ = emotions ? 1 : 0;
  reactions_ = reactions ? 1 : 0;
  disrupt_ = disrupt ? 1 : 0;
}

void CCivBehavior::OnUnitJoined(CCore* core) {
  if (core == nullptr || std::find(civilians_.begin(), civilians_.end(), core) != civilians_.end()) return;
  civilians_.push_back(core);
}

void CCivBehavior::OnUnitLeft(CCore* core) { std::erase(civilians_, core); }

CCivIdle::CCivIdle() {
  NoteStandIn("CCivIdle (the civilian idle group's least: settings, members, hiding and flight points)");
}

bool CCivIdle::FindHidingSpot(const CAISoldier* soldier, const CList<Vector3>& avoid, Vector3& point,
                              Vector3& direction) const {
  if (soldier == nullptr) return false;
  const Vector3 at = soldier->GetPosition();
  const CCivPlacePoint* best = nullptr;
  float best_distance = 0.0f;
  for (const CCivPlacePoint& place : hide_points_) {
    bool free = true;
    for (const Vector3& avoided : avoid)
      if (FlatDistanceSquared(avoided, place.point) <= kAvoidRadius * kAvoidRadius) free = false;
    if (!free) continue;
    const float distance = FlatDistanceSquared(at, place.point);
    if (best == nullptr || distance < best_distance) {
      best = &place;
      best_distance = distance;
    }
  }
  if (best == nullptr) return false;
  point = best->point;
  direction = best->direction;
  return true;
}

bool CCivIdle::ChooseFleePoint(const CCore* core, Vector3& point, Vector3& direction) const {
  const CAIActor* actor = core != nullptr ? core->ai_actor : nullptr;
  if (actor == nullptr || flee_points_.empty()) return false;
  const Vector3 at = actor->GetPosition();
  const CCivPlacePoint* best = nullptr;
  float best_distance = 0.0f;
  for (const CCivPlacePoint& place : flee_points_) {
    const float distance = FlatDistanceSquared(at, place.point);
    if (best == nullptr || distance > best_distance) {
      best = &place;
      best_distance = distance;
    }
  }
  point = best->point;
  direction = best->direction;
  return true;
}
