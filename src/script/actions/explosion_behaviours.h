#pragma once
// Scripted blasts and effects:
//   CActivateExplosion ("[CActivateExplosionDescriptor]") sets off a series
//     of explosions (or fires rockets) at a locator, along a waypoint path
//     or at a unit, one blast with the activation and the next ones after
//     a delay each, until the series is done or its kill trigger holds;
//   CActivateParticleEffect ("[CActivateParticleEffectDescriptor]") starts
//     a particle effect at a locator and on a placed object, holding one use
//     of the last one started.
#include <cstdint>
#include <string>

#include "core/math/math_types.h"
#include "script/npc/behaviour/behavior.h"

class CParticleEffect;
struct CNamedPoint;
struct CWaypointPath;

class CActivateExplosion final : public CBehavior {
 public:
  static const uint32_t kOnExplodeCallback;
  static const uint32_t kOnKillCallback;
  // The explosion kind that launches a rocket instead.
  static constexpr int32_t kRocketKind = 8;
  static constexpr uint32_t kRocketModel = CrcStringConst("GB_wpn_RPG7_rocket_01");
  static constexpr float kRocketSpeed = 25.0f;

  // The explosion kind a Type hash selects; -1 for a hash of none.
  static int32_t KindOfType(uint32_t type_hash);

  const char* GetClassName() const override { return "CActivateExplosion"; }
  void ReadParam(const char* key, const char* value) override;
  // Stores the flag, finds the targets, starts a series with its first
  // blast now; a false activation without targets does nothing.
  void Activate(bool on) override;
  // Finds the targets: the locator, else the path, else the unit named
  // "Position"; the start locator. True.
  bool OnActivate() override;
  // The behaviour part, then the blasts done in the series (32 bits).
  void Serialize(CBitStream& stream, int pass) override;
  // An activated behaviour finds its targets again.
  void OnAfterLoad() override;
  bool OnExplode();
  bool OnKill();
  std::string DescribeState() const override;

  int32_t Kind() const { return kind_; }
  int32_t BlastCount() const { return blast_count_; }

 private:
  // The blast point of the next blast; false when there is none.
  bool ChoosePoint(Vector3& point) const;

  uint32_t position_ = 0;
  uint32_t start_position_ = 0;
  uint32_t type_ = 0;
  int32_t kind_ = 0;
  uint32_t kill_trigger_ = 0;
  uint8_t randomize_ = 0;
  int32_t num_explosions_ = 0;
  int32_t blast_count_ = 0;
  float time_between_ = 0.0f;
  // Found at activation (and again after a load): the unit by its entity
  // id, the two locators and the path.
  uint32_t target_core_ = 0;
  const CNamedPoint* target_locator_ = nullptr;
  const CNamedPoint* start_locator_ = nullptr;
  const CWaypointPath* target_path_ = nullptr;
  bool has_targets_ = false;
};

class CActivateParticleEffect final : public CBehavior {
 public:
  static const uint32_t kOnStartCallback;
  // The held use goes back.
  ~CActivateParticleEffect() override;
  const char* GetClassName() const override { return "CActivateParticleEffect"; }
  void ReadParam(const char* key, const char* value) override;
  // On: the effect starts at once; off does nothing.
  void Activate(bool on) override;
  // The level's end gives the held use back before the script goes.
  void ReleaseAtLevelEnd() override;
  bool OnStart();
  std::string DescribeState() const override;

  const CParticleEffect* HeldEffect() const { return effect_; }

 private:
  void Hold(CParticleEffect* effect);

  uint32_t particle_type_ = 0;
  uint32_t prop_ = 0;
  uint32_t locator_ = 0;
  CParticleEffect* effect_ = nullptr;
};
