#pragma once
// CMoveAlongPath ("[CMoveAlongPathDescriptor]"): walks its unit along a
// waypoint path, point by point with a pause at each point ("TimeDelay"
// above 0) or the whole path in one move, optionally in a loop, watching
// for threats on the way or at the points, and starts its finishing script
// at the end.
//
// Saved: CNPCBehavior's fields and the point index in 8 bits. The path is
// found again by name on activation.
#include <cstdint>

#include "script/npc/behaviour/npc_combat_behavior.h"

struct CWaypointPath;

class CMoveAlongPath final : public CNPCCombatBehavior {
 public:
  static const uint32_t kOnNextPointCallback;
  static const uint32_t kOnArrivedCallback;
  static const uint32_t kOnFinishedCallback;
  static const uint32_t kOnSeeThreatCallback;
  static const uint32_t kOnChangeCallback;
  static constexpr size_t kAnimationCapacity = 32;

  CMoveAlongPath();
  const char* GetClassName() const override { return "CMoveAlongPath"; }
  // CNPCBehavior's, then in the value passes the point index in 8 bits.
  void Serialize(CBitStream& stream, int pass) override;
  void ReadParam(const char* key, const char* value) override;
  void Activate(bool on) override;
  bool OnActivate() override;

  // Member callbacks.
  bool OnNextPoint();
  bool OnArrived();
  bool OnFinished();
  bool OnSeeThreat();
  bool OnChange();

  int32_t PointIndex() const { return point_index_; }
  int32_t PointCount() const { return point_count_; }
  int32_t RunType() const { return run_type_; }
  int32_t GetFireMode() const { return fire_mode_; }
  float TimeDelay() const { return time_delay_; }
  bool Loops() const { return loop_ != 0; }
  bool Reacts() const { return reaction_ != 0; }
  bool WaitsAndSees() const { return wait_and_see_ != 0; }
  const char* Animation() const { return animation_; }
  bool Finished() const { return finished_ != 0; }
  // The points moved to, in order, since the level started.
  uint32_t MovesQueued() const { return moves_; }
  uint32_t ShotsQueued() const { return fire_queued_; }

 private:
  int32_t NextIndex() const;
  CEntityScript* UnitScript() const;

  int32_t point_index_ = 0;
  int32_t point_count_ = 0;
  const CWaypointPath* path_ = nullptr;
  uint32_t path_name_ = 0;
  uint32_t new_script_ = 0;
  uint32_t finished_script_ = 0;
  int32_t finished_id_ = -1;
  int32_t new_id_ = -1;
  uint8_t wait_and_see_ = 0;
  uint8_t loop_ = 0;
  uint8_t reaction_ = 0;
  float time_delay_ = 0.0f;
  int32_t fire_mode_ = 0;
  int32_t run_type_ = 0;
  char animation_[kAnimationCapacity];
  uint8_t animated_ = 0;
  uint8_t finished_ = 0;
  uint32_t moves_ = 0;
  uint32_t fire_queued_ = 0;
};
