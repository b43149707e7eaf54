#pragma once
// CStatic ("[CStaticDescriptor]"): keeps one soldier at a post and makes it
// fight from there. Each cycle picks an aim point (a named level point, a
// point of a waypoint path, in order or at random, or the unit's current
// threat) and queues one AI action: use cover, fire round a corner, over
// low cover, suppress, fire at the point, take cover, or nothing. Cycles
// come again only from re-arming (a rocket post with a repeat delay, or
// used-up finite shots), the don't-fire trigger turning false, or the next
// threat after a lurk.
//
// Saved: CNPCBehavior's fields and the point cursor in 8 bits. The path,
// the point and the target unit are found again by name on activation.
#include <cstdint>

#include "core/math/math_types.h"
#include "script/npc/behaviour/npc_combat_behavior.h"
#include "script/trigger.h"

struct CNamedPoint;
struct CWaypointPath;

class CStatic final : public CNPCCombatBehavior {
 public:
  static const uint32_t kOnStaticCallback;
  static const uint32_t kOnLurkCallback;
  static const uint32_t kOnOutOfAmmoCallback;
  static const uint32_t kOnDontFireCallback;

  enum TargetMode : int32_t { kTargetPoint = 0, kTargetPath = 1, kTargetNone = 2, kTargetUnit = 3 };
  enum FireMode : int32_t {
    kFindCover = 0,
    kCornerFire = 1,
    kLowCover = 2,
    kSuppress = 3,
    kPointFire = 4,
    kNoFire = 5,
    kNoFireTakeCover = 6,
    kUnknownFireMode = -1,
  };

  const char* GetClassName() const override { return "CStatic"; }
  uint32_t GetVersion() const override { return 5; }
  // CNPCBehavior's, then in the value passes the point cursor in 8 bits.
  void Serialize(CBitStream& stream, int pass) override;
  void ReadParam(const char* key, const char* value) override;
  void Activate(bool on) override;
  bool OnActivate() override;

  // Member callbacks.
  bool OnStatic();
  bool OnLurk();
  bool OnOutOfAmmo();
  bool OnDontFire();

  // The fire mode of a keyword (case ignored); -1 for any other word.
  static int32_t FireModeOf(uint32_t keyword_hash);

  int32_t GetTargetMode() const { return target_mode_; }
  int32_t GetFireMode() const { return fire_mode_; }
  int32_t PointCursor() const { return point_cursor_; }
  int32_t PointCount() const { return point_count_; }
  int32_t PathStep() const { return path_step_; }
  bool InOrder() const { return in_order_ != 0; }
  bool UsesRPG() const { return use_rpg_ != 0; }
  bool FiniteShots() const { return finite_shots_ != 0; }
  bool DontFire() const { return dont_fire_ != 0; }
  int32_t ShotCount() const { return shot_count_; }
  int32_t ShotsLeft() const { return shots_left_; }
  float RepeatDelay() const { return repeat_delay_; }
  float PostDelay() const { return post_delay_; }
  // Cycles run, and the aim point and shot limit of the last one that aimed.
  uint32_t Cycles() const { return cycles_; }
  const Vector3& LastAim() const { return last_aim_; }
  int32_t LastShotLimit() const { return last_shot_limit_; }

 private:
  void ResolveTargetMode();
  void ApplyThreatOverride(CAIActor* soldier);
  // The aim point of this cycle; false to lurk or when the cycle ended.
  bool PickAimPoint(CAIActor* soldier, Vector3& aim);
  void FireFromLowCover(const Vector3& aim, int32_t shots, bool point_given);
  void TakeCover(CAIActor* soldier);
  CTrigger NotBusy() const;
  void Lurk();
  void StopPost(CAIActor* soldier);

  const CWaypointPath* path_ = nullptr;
  const CNamedPoint* named_point_ = nullptr;
  int32_t point_cursor_ = 0;
  int32_t point_count_ = 0;
  int32_t target_mode_ = kTargetPoint;
  int32_t fire_mode_ = kFindCover;
  float repeat_delay_ = 0.0f;
  float post_delay_ = 0.0f;
  uint8_t use_rpg_ = 0;
  uint8_t finite_shots_ = 0;
  int32_t shot_count_ = 0;
  int32_t shots_left_ = 0;
  uint8_t dont_fire_ = 0;
  uint32_t dont_fire_name_ = 0;
  CTrigger dont_fire_trigger_;
  uint32_t locator_ = 0;
  uint32_t out_of_ammo_script_ = 0;
  int32_t path_step_ = 0;
  uint8_t in_order_ = 0;
  uint32_t cycles_ = 0;
  Vector3 last_aim_{0.0f, 0.0f, 0.0f};
  int32_t last_shot_limit_ = -1;
};
