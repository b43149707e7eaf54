/*
 * Sets off a series of blasts or rockets at a named place, and starts a particle effect at a
 * locator or on a prop. For explosions, ReadParam picks the kind, Activate resolves the names, and
 * OnExplode asks ChoosePoint for a point, fires once and schedules itself again until the count is
 * reached or no point is left. blast_count_ drives both the limit and the walk along a path, so it
 * is saved; the resolved targets are looked up again after a load. The particle behaviour keeps
 * one counted reference to its effect.
 */
#include "script/actions/explosion_behaviours.h"

#include <strings.h>

#include <cmath>
#include <cstdio>

#include "ai/ai_actor.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "core/time/game_random.h"
#include "effects/effects_services.h"
#include "effects/particles/particle_effect.h"
#include "effects/particles/particle_effect_manager.h"
#include "script/actions/behaviour_lookups.h"
#include "script/behaviour_params.h"
#include "script/manual_trigger.h"
#include "script/npc/entity_script.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script/script_records.h"
#include "script/waypoint_path.h"
#include "world/core.h"
#include "world/prop.h"
#include "world/projectile.h"
#include "world/world_services.h"

REGISTER_SCRIPT_DESCRIPTOR(CActivateExplosion, "[CActivateExplosionDescriptor]")
SCRIPT_MEMBER_CALLBACK(CActivateExplosion, OnExplode);
SCRIPT_MEMBER_CALLBACK(CActivateExplosion, OnKill);
REGISTER_SCRIPT_DESCRIPTOR(CActivateParticleEffect, "[CActivateParticleEffectDescriptor]")
SCRIPT_MEMBER_CALLBACK(CActivateParticleEffect, OnStart);

namespace {

// The Type hashes that choose an explosion kind. A record may also name a
// type by our own name for it, which reads as that type's hash.
struct ExplosionType {
  const char* name;
  uint32_t hash;
  int32_t kind;
};
constexpr ExplosionType kExplosionTypes[] = {
    {"Grenade", 0x13346D8Fu, 0},     {"GrenadeAir", 0x34AA3671u, 2}, {"Building", 0xEDC58AE7u, 4},
    {"Mortar", 0x0879EBBAu, 6},      {"MortarHeavy", 0x6E8439DBu, 7}, {"Rocket", 0xB9E462C8u, 8},
    {"Demolition", 0xCFDFFD94u, 11},
};

constexpr Vector3 kStraightDown{0.0f, -1.0f, 0.0f};

}  // namespace

int32_t CActivateExplosion::KindOfType(uint32_t type_hash) {
  // An unknown hash gives -1, which ReadParam takes as "keep the present kind".
  for (const ExplosionType& type : kExplosionTypes)
    if (type.hash == type_hash) return type.kind;
  return -1;
}

void CActivateExplosion::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CActivateExplosion> kKeys[] = {
      {"Position", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateExplosion, position_)},
      {"Type", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateExplosion, type_)},
      {"StartPosition", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateExplosion, start_position_)},
      {"NumExplosions", ParamKind::kInt, BEHAVIOUR_PARAM(CActivateExplosion, num_explosions_)},
      {"TimeBetweenExplosions", ParamKind::kFloat, BEHAVIOUR_PARAM(CActivateExplosion, time_between_)},
      {"Randomize", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivateExplosion, randomize_)},
      {"KillTrigger", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateExplosion, kill_trigger_)},
  };
  if (!ReadParamTable(*this, kKeys, key, value) || strcasecmp(key, "Type") != 0) return;
  // The stored value is the hash of the text in the record. If the text was "Rocket", it equals
  // the CRC of that name and is replaced by 0xB9E462C8, which KindOfType turns into kind 8.
  for (const ExplosionType& type : kExplosionTypes)
    if (CrcString(0, type.name) == type_) type_ = type.hash;
  // A name of none of the seven types keeps the kind.
  const int32_t kind = KindOfType(type_);
  if (kind >= 0) kind_ = kind;
}

bool CActivateExplosion::OnActivate() {
  CScriptManager& scripts = CScriptManager::Get();
  // The name is tried as a locator, then a path, then a unit, and the first match wins, so at most
  // one target is set.
  target_locator_ = scripts.FindNamedRecord(position_);
  target_path_ = target_locator_ == nullptr ? scripts.FindPath(position_) : nullptr;
  // The unit's name is kept instead of a pointer, because the unit may be gone by a later blast;
  // ChoosePoint finds it anew.
  target_core_ = target_locator_ == nullptr && target_path_ == nullptr && CSpawnManager::Get().FindCore(position_)
                     ? position_
                     : 0;
  start_locator_ = scripts.FindNamedRecord(start_position_);
  // Set even when nothing was found: it records that the lookup has run, which is what
  // Activate(false) tests.
  has_targets_ = true;
  if (target_locator_ == nullptr && target_path_ == nullptr && target_core_ == 0)
    LogUnresolvedName(*this, "Position", position_, "locator, path or unit");
  return true;
}

void CActivateExplosion::Activate(bool on) {
  SetActivated(on);
  if (on) {
    OnActivate();
  } else if (!has_targets_) {
    // Without an earlier lookup, false does nothing. After one, it starts the series over with the
    // targets already found.
    return;
  }
  // Starting from 0 also sends an ordered path back to its first waypoint.
  blast_count_ = 0;
  const CTrigger kill = CScriptManager::Get().GetTrigger(kill_trigger_);
  if (!kill.IsEmpty()) ScheduleCallback(kOnKillCallback, kill, 0.0f);
  // The first blast is a direct call and needs no trigger; the later ones come through the
  // callback.
  OnExplode();
}

bool CActivateExplosion::ChoosePoint(Vector3& point) const {
  if (target_locator_ != nullptr) {
    point = target_locator_->position;
    return true;
  }
  if (target_core_ != 0) {
    const CCore* core = CSpawnManager::Get().FindCore(target_core_);
    // A unit that is not spawned or has no AI actor yields no point, and that ends the series.
    const CAIActor* actor = core != nullptr && core->GetSpawnState() == CCore::kSpawned ? core->GetAIActor() : nullptr;
    if (actor == nullptr) return false;
    point = actor->GetPosition();
    return true;
  }
  if (target_path_ == nullptr || target_path_->WaypointCount() == 0) return false;
  const int count = target_path_->WaypointCount();
  // The count is raised after the point is chosen, so blast 1 takes waypoint 0. On a path of 3
  // points with NumExplosions 5, the fourth call finds index 3 and stops after three blasts.
  int index = blast_count_;
  if (randomize_ != 0) {
    // The count was checked to be above zero. Random draws may repeat a waypoint and do not run
    // out, so the path's length does not limit the series here.
    index = static_cast<int>(CGameRandom::Get().Generator(CGameRandom::kScripts).NextBelow(static_cast<uint32_t>(count)));
  } else if (index >= count) {
    // The path ran out of points: the series is over.
    return false;
  }
  point = target_path_->waypoints[static_cast<size_t>(index)].position;
  return true;
}

bool CActivateExplosion::OnExplode() {
  Vector3 point{0.0f, 0.0f, 0.0f};
  if (!ChoosePoint(point)) {
    LOG_INFO(logcat::kScript, "explosion behaviour 0x%08X: no point for blast %d, the series ends", NameHash(),
             blast_count_ + 1);
    return false;
  }
  Vector3 start = point;
  Vector3 direction = kStraightDown;
  float length = 1.0f;
  if (start_locator_ != nullptr) {
    start = start_locator_->position;
    // Not yet of unit length: a start 10 above the point gives (0, -10, 0) and a length of 10.
    direction = Vector3{point.x - start.x, point.y - start.y, point.z - start.z};
    length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // A start on the target point gives no direction: straight down then.
    if (!(length > 1e-6f)) {
      // The negated comparison is also true for a length that is not a number, so that case falls
      // back to straight down too.
      direction = kStraightDown;
      length = 1.0f;
    }
  }
  // Counted once a point is certain, so a call that finds none does not add to the total.
  ++blast_count_;
  if (kind_ == kRocketKind) {
    // The length is above 1e-6 or exactly 1, so the division is sound. With direction (0, -10, 0)
    // and length 10, the velocity is kRocketSpeed straight down.
    const float scale = kRocketSpeed / length;
    const Vector3 velocity{direction.x * scale, direction.y * scale, direction.z * scale};
    CProjectileManager::Get().Launch(kRocketModel, start, velocity, point, kProjectileRocket);
    LOG_INFO(logcat::kScript, "explosion behaviour 0x%08X: rocket %d from (%.2f, %.2f, %.2f) to (%.2f, %.2f, %.2f)",
             NameHash(), blast_count_, static_cast<double>(start.x), static_cast<double>(start.y),
             static_cast<double>(start.z), static_cast<double>(point.x), static_cast<double>(point.y),
             static_cast<double>(point.z));
  } else {
    CEffectsManager::Get().SpawnExplosion(0xFFFFFFFFu, point, kind_, nullptr, direction.x, direction.y, direction.z, 0,
                                          0);
    LOG_INFO(logcat::kScript, "explosion behaviour 0x%08X: blast %d of kind %d at (%.2f, %.2f, %.2f)", NameHash(),
             blast_count_, kind_, static_cast<double>(point.x), static_cast<double>(point.y),
             static_cast<double>(point.z));
  }
  // The test follows the blast, so NumExplosions of 0 or 1 both give one. With 3, blasts 1 and 2
  // schedule a successor and blast 3 does not. The trigger is always true, which leaves the delay
  // as the wait.
  if (blast_count_ < num_explosions_)
    ScheduleCallback(kOnExplodeCallback, CManualTrigger::GetAlwaysTrue(), time_between_);
  return false;
}

bool CActivateExplosion::OnKill() {
  // Cancels what is scheduled for this object, the pending next blast included. The count is left
  // as it stands.
  CScriptManager::Get().CancelEntriesFor(this);
  LOG_INFO(logcat::kScript, "explosion behaviour 0x%08X: series stopped after %d blast(s)", NameHash(), blast_count_);
  return false;
}

void CActivateExplosion::Serialize(CBitStream& stream, int pass) {
  CBehavior::Serialize(stream, pass);
  if (pass == 4) {
    stream.WriteBits(static_cast<uint32_t>(blast_count_), 32);
  } else if (pass == 5) {
    if (uint64_t{stream.GetPosition()} + 32 > stream.GetSize()) return NoteScriptLoadFault("an explosion series");
    blast_count_ = static_cast<int32_t>(stream.ReadBits(32));
    // The count serves as a waypoint index, and a negative one would turn into a huge value in the
    // cast to size_t.
    if (blast_count_ < 0) blast_count_ = 0;
  }
}

void CActivateExplosion::OnAfterLoad() {
  CBehavior::OnAfterLoad();
  // OnActivate is called and not Activate: the names are resolved again, but the loaded count is
  // kept and no extra blast is fired.
  if (IsActivated()) OnActivate();
}

std::string CActivateExplosion::DescribeState() const {
  char line[160];
  // The total is shown as at least 1, matching the single blast that a count of 0 gives.
  std::snprintf(line, sizeof line, "kind %d at 0x%08X, %d of %d blast(s)%s", kind_, position_, blast_count_,
                num_explosions_ > 1 ? num_explosions_ : 1, randomize_ ? ", random points" : "");
  return line;
}

// --- CActivateParticleEffect -----------------------------------------------------------

CActivateParticleEffect::~CActivateParticleEffect() { Hold(nullptr); }

void CActivateParticleEffect::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CActivateParticleEffect> kKeys[] = {
      {"ParticleType", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateParticleEffect, particle_type_)},
      {"Locator", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateParticleEffect, locator_)},
      {"Prop", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateParticleEffect, prop_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

void CActivateParticleEffect::Activate(bool on) {
  // False does nothing here: an effect already held stays held until it is replaced, the level
  // ends or the behaviour goes.
  if (on) OnStart();
}

void CActivateParticleEffect::ReleaseAtLevelEnd() {
  // The reference is given back here, and effect_ becomes null, so the destructor's own
  // Hold(nullptr) does not release it twice.
  Hold(nullptr);
  CBehavior::ReleaseAtLevelEnd();
}

// While effect_ is not null this behaviour owns one reference to it. Passing null gives that
// reference back and holds nothing.
void CActivateParticleEffect::Hold(CParticleEffect* effect) {
  // The old use goes back before a new one is held.
  if (effect_ != nullptr) effect_->Release();
  effect_ = effect;
  if (effect_ != nullptr) effect_->AddRef();
}

bool CActivateParticleEffect::OnStart() {
  const CNamedPoint* locator = CScriptManager::Get().FindNamedRecord(locator_);
  CProp* prop = CWorldRegistry::Get().FindObject(prop_);
  CParticleEffectManager& effects = CParticleEffectManager::Get();
  CParticleEffect* started = nullptr;
  if (locator != nullptr) started = effects.SpawnEffectAt(particle_type_, locator->position);
  // When both names resolve, both effects are started, and the one on the prop is the one held.
  if (prop != nullptr) started = effects.SpawnEffectAtWithOwner(particle_type_, prop, Vector3{0.0f, 0.0f, 0.0f});
  // If nothing was started, the effect from an earlier start stays held.
  if (started != nullptr) Hold(started);
  LOG_INFO(logcat::kScript, "particle behaviour 0x%08X: effect 0x%08X started%s%s", NameHash(), particle_type_,
           locator != nullptr ? " at its locator" : "", prop != nullptr ? " on its prop" : "");
  if (locator == nullptr && prop == nullptr) LogUnresolvedName(*this, "Locator", locator_, "locator or prop");
  return false;
}

std::string CActivateParticleEffect::DescribeState() const {
  char line[96];
  std::snprintf(line, sizeof line, "effect 0x%08X%s", particle_type_, effect_ != nullptr ? ", held" : "");
  return line;
}
