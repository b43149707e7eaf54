// The placed prop: building from its record, drawing with its tint, hiding,
// knocking loose and the damage effect.
#include "world/prop.h"

#include <cmath>

#include "ai/ai_manager.h"
#include "ai/nav/nav_outlines.h"
#include "ai/nav/nav_region.h"
#include "ai/nav/nav_world.h"
#include "app/level/package_contents.h"
#include "audio/positional_sound.h"
#include "audio/sound_handle.h"
#include "core/debug/log.h"
#include "core/math/matrix_ops.h"
#include "core/math/vector3_arith.h"
#include "core/serial/serializable.h"
#include "core/time/game_random.h"
#include "effects/particles/particle_effect.h"
#include "effects/particles/particle_effect_manager.h"
#include "physics/physics_body.h"
#include "physics/physics_manager.h"
#include "render/level_render.h"
#include "render/renderer.h"
#include "world/mounted_weapon.h"
#include "world/prop_record.h"
#include "world/world_services.h"

uint8_t PropNavigationChanged = 0;

namespace {

// Display flag bit 1 of the record sets this one on the whole subtree, and bit 2 sets the next.
constexpr uint32_t kRenderFlagA = 0x80000u;
constexpr uint32_t kRenderFlagB = 0x100000u;
constexpr uint32_t kRegionFlag200 = 0x200u;

// The row is three consecutive floats of a matrix, so the result is the component of the vector
// along that axis.
float Dot(const Vector3& a, const float* row) { return a.x * row[0] + a.y * row[1] + a.z * row[2]; }

// The hash of "_lite" continued from a hash: the same name with "_lite".
uint32_t LiteEffectId(uint32_t id) { return CrcString(id, "_lite"); }

}  // namespace

CProp::CProp() = default;

CProp::~CProp() {
  // The AI manager lists the prop by plain pointer, so it must be taken off before the object goes
  // away. The effect, the sound and the mounted weapon each hold a reference that is given back
  // below.
  if (obstacle_listed_ != 0) CAIManager::Get().RemoveObstacleProp(this);
  CGameObject::ReleaseBody(this, true);
  swings_.Clear();
  DropEffect();
  StopEffectSound();
  if (mounted_weapon_ != nullptr) {
    mounted_weapon_->Release();
    mounted_weapon_ = nullptr;
  }
}

void CProp::Build(const PropRecord& record, bool templateFlag) {
  // 1. The model, its nodes without object ids.
  {
    // The guard covers only the model's instantiation; the scope ends before the rest of the
    // build.
    CSerializableIdsOff ids_off;
    AttachNamedTemplate(this, record.model_hash, templateFlag);
  }
  // 2.-4. Model hash, object flag, tint, name, fade distance.
  SetModelHash(record.model_hash);
  uint16_t word = FlagWord();
  // Clears the object bit before setting it from the record, so the other bits of the word survive
  // and a stale object bit does not.
  word = static_cast<uint16_t>((word & ~kFlagObject) | ((record.object_flag & 1) != 0 ? kFlagObject : 0));
  SetFlagWord(word);
  // A record tint of 0 means none and keeps the default. Any other value gets full alpha:
  // 0x00336699 becomes 0xFF336699.
  if (record.tint != 0) tint_ = record.tint | 0xFF000000u;
  SetNameHash(record.name_hash);
  SetFadeDistance(PropFadeDistance(record.fade_distance));
  // 5. Hit points.
  const int16_t h = record.destructible != 0 ? MaxHitPoints() : static_cast<int16_t>(-1);
  // -1 marks a prop that cannot be destroyed, and later steps test for hit_points >= 0. For a
  // destructible prop this is a first value, replaced from the health table at the end of the
  // build.
  hit_points = h;
  SetSpawnHitPoints(h);
  // 6. Transform.
  if (VornBaseNode* child = FirstChild(); child != nullptr && child->IsType(kTypeVornObject))
    static_cast<VornObject*>(child)->Local() = *Mat4Identity();
  // The world matrix must be refreshed from the record's transform before the steps below, which
  // read the world position and axes for the effect point and the footprint.
  Local() = record.transform;
  UpdateWorldMatrix(true);
  UpdateBounds(true, true);
  // 7. Render flags.
  if ((record.display_flags & 1) != 0) SetFlagsRecursive(0, kRenderFlagA);
  if ((record.display_flags & 2) != 0) SetFlagsRecursive(0, kRenderFlagB);
  // 8. The effect point in the prop's own axes.
  if (VornObject* point = FindInSubtree(kPropEffectPointNode); point != nullptr && point != this) {
    // Projects the world offset onto the prop's own axes. With the prop at (10, 0, 0), x axis (0,
    // 0, -1) and z axis (1, 0, 0), a node at (12, 1, 0) has the offset (2, 1, 0) and is stored as
    // (0, 1, 2). StartDamageEffect uses this as a local translation.
    const Vector3 d = vec3::Sub(Vector3{point->world.m[12], point->world.m[13], point->world.m[14]}, WorldPosition());
    effect_point_ = Vector3{Dot(d, &world.m[0]), Dot(d, &world.m[4]), Dot(d, &world.m[8])};
    has_effect_point_ = 1;
  }
  // 9.-10. Registry and level render.
  CWorldRegistry::Get().AddProp(this, record.region_index >= 0, false);
  // With gore turned off, a prop with display bit 4 is not given to the level render, but it still
  // gets its registry entry, footprint and bodies.
  if (!((record.display_flags & 4) != 0 && WorldGoreEnabled == 0)) CLevelRender::Get().AddObject(this, 6);
  // 11.-13. The navigation footprint; an index outside the outline table is
  //         none.
  int32_t region_index = record.region_index;
  // -1 is the record's normal way to ask for no region and passes without a warning. In a table of
  // 12, index 11 is accepted, while 12 and -2 are logged and turned into -1.
  if (region_index >= NavOutlineCount() || region_index < -1) {
    LOG_WARN("world", "prop %08X: navigation outline %d is outside the table of %d; no region", record.name_hash,
             region_index, NavOutlineCount());
    region_index = -1;
  }
  // A vehicle's footprint starts at the bottom of its bounding box: a centre height of 1.0 and a
  // half height of 1.5 give -0.5. Other props use 0.
  const float base = IsType(CrcStringConst("CVehicle")) ? box.centreOffset.y - box.halfExtents.y : 0.0f;
  region_ = region_index >= 0 ? CNavWorld::AddObjectRegion(CNavWorld::Get(), NavOutlineAt(region_index),
                                                           &record.transform, record.name_hash, base)
                              : nullptr;
  last_position_ = footprint_position_ = WorldPosition();
  // The heading is the prop's x axis with the height removed, so tilt adds no vertical part.
  footprint_heading_ = Vector3{world.m[0], 0.0f, world.m[2]};
  // Only a destructible prop is entered as the region's owner, and by object id instead of
  // pointer.
  if (region_ != nullptr && hit_points >= 0) region_->SetOwner(CSerializable::GetId(this));
  // 14. A flagged prop's region carries 0x200.
  if (region_ != nullptr && (FlagWord() & kFlagObject) != 0) region_->SetFlags(region_->Flags() | kRegionFlag200);
  // 15. Bodies.
  CPhysicsManager& physics = CPhysicsManager::Get();
  physics.CreateBodiesForObject(this, record.model_hash, record.body_flag != 0 ? -1 : 0);
  if (CPhysicsBody* body = GetBody(); body != nullptr) {
    // Fixed bodies are not put on the active list. A listener record also gets its body anchored,
    // unless it already is.
    if (!body->IsFixed()) physics.AddActiveBody(body);
    if (record.listener != 0 && !body->IsAnchored()) physics.AnchorBody(body);
  }
  // 16. Hit points from the health table.
  if (hit_points >= 0) {
    const float health = CWorldRegistry::Get().GetHealth(record.model_hash);
    const float fraction = record.health_percent * 0.01f;
    // The record gives a percentage of the model's table health: 50 percent of 200 gives 100
    // current points out of 200. Both numbers are cut to the 16-bit range, and only the low three
    // vulnerability bits are passed on.
    const float points = fraction * health;
    SetHitPoints(TruncateToInt16Range(points), TruncateToInt16Range(health), record.vulnerability & 7u);
    CWorldRegistry::Get().AddDestructible(this);
  }
}

void CProp::BuildStationaryWeapon(const PropRecord& record) {
  Build(record, true);
  // A weapon hash of 0 mounts nothing. If no weapon comes back, the prop still stands, but it is
  // not registered for frame updates here.
  if (record.weapon_hash != 0) mounted_weapon_ = CMountedWeapon::Create(record.weapon_hash);
  if (mounted_weapon_ != nullptr) {
    VornObject* gun = FindInSubtree(kGunPositionNode);
    // The search may return the prop itself, which does not count as a gun node; the weapon is
    // then left unattached.
    if (gun != nullptr && gun != this) mounted_weapon_->AttachTo(gun);
    // Stepped every frame: the weapon's burst and its gunner.
    CWorldRegistry::Get().AddUpdatable(this);
  }
  // Refreshes the matrices again because the weapon may have been hung on a node after Build did
  // so.
  UpdateWorldMatrix(true);
}

void CProp::Render(uint32_t mode) {
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) {
    CLODObject::Render(mode);
    return;
  }
  // The tint is renderer state shared by all objects, so the old value is put back after drawing;
  // otherwise the next object would take on this prop's colour.
  const uint32_t saved = renderer->ObjectTint();
  renderer->SetObjectTint(tint_);
  CLODObject::Render(mode);
  renderer->SetObjectTint(saved);
}

void CProp::SetHidden(bool hidden) {
  if (region_ != nullptr) region_->SetMode(!hidden);
  // The old state is read before the base class changes it. The body is added or removed only on a
  // real change, so hiding a hidden prop twice does not touch physics again, while the region's
  // mode is set on every call.
  const bool was_hidden = IsHidden();
  if (was_hidden && !hidden) {
    AddBodyToWorld(false);
  } else if (!was_hidden && hidden) {
    RemoveBodyFromWorld();
  }
  VornObject::SetHidden(hidden);
}

bool CProp::AddBodyToWorld(bool force) {
  CPhysicsBody* body = GetBody();
  if (body == nullptr) return false;
  CPhysicsManager::Get().AddBodyToWorld(body, force);
  return true;
}

bool CProp::RemoveBodyFromWorld() {
  CPhysicsBody* body = GetBody();
  if (body == nullptr || !body->IsInWorld()) return false;
  // The anchor is released while the body is still in the world, before the body is taken out.
  if (body->IsAnchored()) CPhysicsManager::Get().ReleaseAnchor(body);
  CPhysicsManager::Get().RemoveBodyFromWorld(body);
  return true;
}

void CProp::ForgetRegion() {
  if (region_ == nullptr) return;
  // The region is switched off before the pointer is cleared, since the prop cannot reach it
  // afterwards. The region itself is not deleted here.
  region_->SetMode(false);
  region_ = nullptr;
}

bool CProp::ActivateBody() {
  // The flag makes this a one-time change: a second call returns false and starts no second
  // effect.
  if ((FlagWord() & kFlagBodyActivated) != 0) return false;
  if (CPhysicsBody* body = GetBody()) body->Wake();
  SetFlagWord(static_cast<uint16_t>(FlagWord() | kFlagBodyActivated));
  // Only a prop with the object flag gives up its region here; others keep theirs although the
  // body leaves the world.
  if (region_ != nullptr && (FlagWord() & kFlagObject) != 0) ForgetRegion();
  RemoveBodyFromWorld();
  if (IsDamaged()) StartDamageEffect(false);
  return true;
}

void CProp::StopEffectSound() {
  if (effect_sound_ == nullptr) return;
  effect_sound_->Stop(true);
  effect_sound_->Release();
  // Clearing the pointer makes a repeated call harmless, which matters because the destructor, the
  // effect clock and a new effect all call this.
  effect_sound_ = nullptr;
}

void CProp::DropEffect() {
  if (effect_ == nullptr) return;
  effect_->StopEmitting();
  effect_->Release();
  effect_ = nullptr;
}

void CProp::StartDamageEffect(bool lite) {
  // Does nothing without an effect point or while an effect is held, so a change from full to lite
  // has to drop the old effect first.
  if (has_effect_point_ == 0 || effect_ != nullptr) return;
  const uint32_t id = lite ? LiteEffectId(kPropDamageEffect) : kPropDamageEffect;
  // The yaw comes from the AI random generator, so each start uses up one number and shifts what
  // later users of that generator draw.
  const float angle = CGameRandom::Get().Generator(CGameRandom::kAI).NextFloat() * 3.14159265f;
  Matrix44 at;
  Mat4FromYaw(&at, angle);
  at.m[12] = effect_point_.x;
  at.m[13] = effect_point_.y;
  at.m[14] = effect_point_.z;
  effect_ = CParticleEffectManager::Get().SpawnEffect(id, at.m);
  effect_->AttachTo(this);
  // This is the prop's own reference to the effect; DropEffect gives it back.
  effect_->AddRef();
  effect_->rate = 0.5f;
  effect_lite_ = lite;
  if (!lite) {
    Matrix44 placed;
    // The effect is attached to the prop and takes a local matrix, but the sound source is placed
    // in the world, so the local matrix is combined with the prop's world matrix.
    MatrixMultiply(&placed, &at, &world);
    CSoundSource* source = CSoundSource::Take(CSoundSource::kKindPoint, placed);
    // Any earlier handle is stopped and released before the pointer is overwritten, or its loop
    // could no longer be stopped from here.
    StopEffectSound();
    effect_sound_ = source->PlayCueTracked(kPropDamageCue);
    source->Release();
  } else {
    StopEffectSound();
  }
  CWorldRegistry::Get().AddUpdatable(this);
}

void CProp::UpdateDamageEffect(float dt) {
  if (effect_ == nullptr) return;
  // The clock runs through both stages without a reset. At 29.9 s a step of 0.2 gives 30.1, so the
  // sound and the full effect end and the lite one starts, which lasts until the clock reaches 60.
  // The return keeps the same step from being counted twice.
  if (effect_timer_ < kPropEffectFullSeconds) {
    effect_timer_ += dt;
    if (effect_timer_ >= kPropEffectFullSeconds) {
      StopEffectSound();
      DropEffect();
      // Must follow DropEffect, because StartDamageEffect refuses to run while effect_ is set.
      StartDamageEffect(true);
    }
    return;
  }
  if (effect_timer_ < kPropEffectEndSeconds) {
    effect_timer_ += dt;
    if (effect_timer_ >= kPropEffectEndSeconds) DropEffect();
  }
}

namespace {

CProp* NewProp() {
  auto* prop = new CProp;
  return prop;
}

}  // namespace

CProp* BuildPropFromRecord(const uint8_t* body, uint32_t length) {
  PropRecord record;
  // A record that cannot be decoded gives null before any prop is allocated, so nothing has to be
  // undone.
  if (!DecodePropRecord(body, length, &record)) return nullptr;
  CProp* prop = NewProp();
  prop->Build(record, true);
  LOG_INFO("world", "prop %08X built: model %08X, hit points %d of %d, tint %08X, %s, %s", record.name_hash,
           record.model_hash, prop->HitPoints(), prop->MaxHitPoints(), prop->Tint(),
           prop->Region() != nullptr ? "region" : "no region", prop->GetBody() != nullptr ? "body" : "no body");
  return prop;
}

CProp* BuildStationaryWeaponFromRecord(const uint8_t* body, uint32_t length) {
  PropRecord record;
  if (!DecodeWeaponPropRecord(body, length, &record)) return nullptr;
  CProp* prop = NewProp();
  prop->BuildStationaryWeapon(record);
  // A weapon that could not be created is only reported in the log; the prop is returned all the
  // same, so callers must check GetMountedWeapon.
  LOG_INFO("world", "stationary weapon %08X built: weapon %08X %s", record.name_hash, record.weapon_hash,
           prop->GetMountedWeapon() != nullptr ? "mounted" : "missing");
  return prop;
}
