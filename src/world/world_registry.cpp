// The world registry: the maps of the running level's objects, the frame's
// two steps, deferred hits and the level teardown.
#include "app/level/package_contents.h"
#include "characters/human.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "physics/physics_body.h"
#include "physics/physics_manager.h"
#include "physics/vehicle.h"
#include "render/level_render.h"
#include "world/game_object.h"
#include "world/weapon.h"
#include "world/world_services.h"

namespace {

// Inserts with one reference taken when the map stores the object.
template <class T>
bool InsertHeld(CTreeMap<T*>& map, uint32_t key, T* object) {
  if (object == nullptr || map.Insert(key, object) == nullptr) return false;
  object->AddRef();
  return true;
}

// Drops the map's reference on every object and empties the map.
template <class T, class Before>
void ReleaseAll(CTreeMap<T*>& map, Before before) {
  for (auto* node = map.First(); node != nullptr; node = CTreeMap<T*>::Successor(node)) before(node->value);
  // The values are read before the map lets go of its nodes.
  std::vector<T*> held;
  held.reserve(static_cast<size_t>(map.Count()));
  for (auto* node = map.First(); node != nullptr; node = CTreeMap<T*>::Successor(node)) held.push_back(node->value);
  map.ReleaseAll();
  for (T* object : held) object->Release();
}
template <class T>
void ReleaseAll(CTreeMap<T*>& map) {
  ReleaseAll(map, [](T*) {});
}

// Takes a level object or prop out of the level render and lets its body
// go of its collision listener (the body's anchor).
void Unregister(VornObject* object, bool remove_from_render) {
  if (remove_from_render) CLevelRender::Get().RemoveObject(object);
  CGameObject* game_object = CGameObject::FromNode(object);
  if (game_object == nullptr) return;
  CPhysicsBody* body = game_object->GetBody();
  if (body != nullptr && body->IsAnchored()) CPhysicsManager::Get().ReleaseAnchor(body);
}

// The per-frame calls of the updatable maps: vehicles and props.
void StepUpdatable(VornUnknown* object, float step_seconds) {
  if (auto* vehicle = dynamic_cast<CVehicle*>(object)) {
    vehicle->Update(step_seconds, false);
  } else if (auto* prop = dynamic_cast<CProp*>(object)) {
    prop->Update(step_seconds, false);
  } else if (auto* weapon = dynamic_cast<CWeapon*>(object)) {
    weapon->Update(step_seconds);
  }
}
void LateStepUpdatable(VornUnknown* object) {
  if (auto* vehicle = dynamic_cast<CVehicle*>(object)) {
    vehicle->LateUpdate();
  } else if (auto* prop = dynamic_cast<CProp*>(object)) {
    prop->LateUpdate();
  }
}

}  // namespace

CWorldRegistry& CWorldRegistry::Get() {
  static CWorldRegistry registry;
  return registry;
}

CWorldRegistry::~CWorldRegistry() {
  // The level teardown emptied the maps before the program ends; what a
  // level left behind lived in the engine heap, which is gone by now.
  props_.ForgetNodes();
  level_objects_.ForgetNodes();
  anim_props_.ForgetNodes();
  destructibles_.ForgetNodes();
  vehicles_.ForgetNodes();
  updatables_.ForgetNodes();
  late_updatables_.ForgetNodes();
  attached_humans_.ForgetNodes();
  health_.ForgetNodes();
}

CProp* CWorldRegistry::FindObject(uint32_t name_hash) const {
  const auto* node = props_.Find(name_hash);
  return node != nullptr ? node->value : nullptr;
}
CGameObject* CWorldRegistry::FindLevelObject(uint32_t name_hash) const {
  const auto* node = level_objects_.Find(name_hash);
  return node != nullptr ? node->value : nullptr;
}
VornObject* CWorldRegistry::FindAnimProp(uint32_t name_hash) const {
  const auto* node = anim_props_.Find(name_hash);
  return node != nullptr ? node->value : nullptr;
}
CGameObject* CWorldRegistry::FindVehicle(uint32_t name_hash) const {
  const auto* node = vehicles_.Find(name_hash);
  return node != nullptr ? node->value : nullptr;
}
float CWorldRegistry::GetHealth(uint32_t key_hash) const {
  const auto* node = health_.Find(key_hash);
  return node != nullptr ? node->value : kDefaultHealth;
}
const CDestructibleBounds* CWorldRegistry::FindDestructible(uint32_t name_hash) const {
  const auto* node = destructibles_.Find(name_hash);
  return node != nullptr ? &node->value : nullptr;
}

void CWorldRegistry::AddProp(CProp* prop, bool add_to_updatables, bool add_to_late_updatables) {
  if (prop == nullptr) return;
  InsertHeld(props_, prop->NameHash(), prop);
  if (add_to_updatables) InsertHeld<VornUnknown>(updatables_, prop->NameHash(), prop);
  if (add_to_late_updatables) InsertHeld<VornUnknown>(late_updatables_, prop->NameHash(), prop);
}
VornUnknown* CWorldRegistry::FindUpdatable(uint32_t name_hash) const {
  const auto* node = updatables_.Find(name_hash);
  return node != nullptr ? node->value : nullptr;
}
void CWorldRegistry::AddUpdatable(VornUnknown* object) {
  if (object != nullptr) InsertHeld(updatables_, object->NameHash(), object);
}
void CWorldRegistry::AddVehicle(CGameObject* vehicle) {
  if (vehicle == nullptr) return;
  InsertHeld(vehicles_, vehicle->NameHash(), vehicle);
  InsertHeld<VornUnknown>(updatables_, vehicle->NameHash(), vehicle);
  InsertHeld<VornUnknown>(late_updatables_, vehicle->NameHash(), vehicle);
}
void CWorldRegistry::AddAnimProp(VornObject* prop) {
  if (prop != nullptr) InsertHeld(anim_props_, prop->NameHash(), prop);
}
void CWorldRegistry::AddLevelObject(CGameObject* object) {
  if (object != nullptr) InsertHeld(level_objects_, object->NameHash(), object);
}
void CWorldRegistry::AddAttachedHuman(CHuman* human) {
  if (human != nullptr) InsertHeld(attached_humans_, human->NameHash(), human);
}
void CWorldRegistry::RemoveAttachedHuman(CHuman* human) {
  if (human == nullptr) return;
  auto* node = attached_humans_.Find(human->NameHash());
  if (node == nullptr) return;
  CHuman* held = node->value;
  attached_humans_.EraseNode(node);
  held->Release();
}
void CWorldRegistry::AddDestructible(CGameObject* object) {
  if (object == nullptr) return;
  CDestructibleBounds bounds;
  bounds.object = object;
  bounds.centre = object->box.centreOffset;
  bounds.half_extents = object->box.halfExtents;
  bounds.radius = object->box.radius;
  if (destructibles_.Insert(object->NameHash(), bounds) != nullptr) object->AddRef();
}
void CWorldRegistry::AddCharacter(CHuman* character) {
  if (character == nullptr) return;
  character->AddRef();
  characters.push_back(character);
}

bool CWorldRegistry::QueueDamage(uint32_t type_mask, int32_t amount, int32_t weapon_kind, CGameObject* object,
                                 const Vector3& point, CGameObject* attacker) {
  if (object == nullptr) return false;
  // The probe with amount 0 asks whether the object would take the hit now.
  if (!object->DamageAt(type_mask, 0, point, weapon_kind, attacker)) return false;
  object->AddRef();
  pending_.push_back(CPendingDamage{object, type_mask, amount, point, weapon_kind, attacker});
  return true;
}

void CWorldRegistry::InitLevel() {
  TraceCall("CWorldRegistry::InitLevel");
  LoadHealthTable();
  for (VornObject*& model : grenade_models_) {
    if (model != nullptr) model->Release();
    model = AttachNamedTemplate(nullptr, kHandGrenadeTemplate, true);
  }
  LOG_INFO("world", "world registry: %d health classes, grenade models %s", health_.Count(),
           grenade_models_[0] != nullptr ? "made" : "missing");
}

void CWorldRegistry::Update(float step_seconds) {
  TraceCall("CWorldRegistry::Update");
  // 1. Animated props; ambient ones rest while hidden or culled.
  for (auto* node = anim_props_.First(); node != nullptr; node = CTreeMap<VornObject*>::Successor(node)) {
    auto* prop = dynamic_cast<CAnimProp*>(node->value);
    if (prop == nullptr) continue;
    if ((prop->AnimFlags() & CAnimProp::kAmbient) != 0 && (prop->flags & (VornObject::kFlagHidden | 0x8u)) != 0)
      continue;
    prop->Update(step_seconds);
  }
  // 2. Updatables (vehicles, props with regions or running effects).
  for (auto* node = updatables_.First(); node != nullptr; node = CTreeMap<VornUnknown*>::Successor(node))
    StepUpdatable(node->value, step_seconds);
  // A character with a mover is updated by the world pass's mover step.
  for (CHuman* character : characters) {
    if (character->IsActive() && character->Mover() == nullptr) character->Update(step_seconds);
  }
  // 3. The airstrike.
  CAirstrike::Get().Update(step_seconds);
  // 4. The hits queued during the last frame, in queue order.
  std::vector<CPendingDamage> hits;
  hits.swap(pending_);
  for (CPendingDamage& hit : hits) {
    hit.object->DamageAt(hit.type_mask, hit.amount, hit.point, hit.weapon_kind, hit.attacker);
    hit.object->Release();
  }
}

void CWorldRegistry::LateUpdate() {
  TraceCall("CWorldRegistry::LateUpdate");
  for (auto* node = late_updatables_.First(); node != nullptr; node = CTreeMap<VornUnknown*>::Successor(node))
    LateStepUpdatable(node->value);
  for (auto* node = attached_humans_.First(); node != nullptr; node = CTreeMap<CHuman*>::Successor(node))
    node->value->FollowAttachedProp();
}

void CWorldRegistry::Clear() {
  TraceCall("CWorldRegistry::Clear");
  ReleaseAll(props_);
  ReleaseAll(level_objects_, [](CGameObject* object) {
    // An object under a parent kept out of the level render was never added.
    const VornBaseNode* parent = object->Parent();
    const bool added =
        parent == nullptr || !parent->IsType(kTypeVornObject) || (static_cast<const VornObject*>(parent)->flags & 0x200) == 0;
    Unregister(object, added);
  });
  ReleaseAll(anim_props_, [](VornObject* prop) { CLevelRender::Get().RemoveObject(prop); });
  ReleaseAll(vehicles_, [](CGameObject* vehicle) { CLevelRender::Get().RemoveObject(vehicle); });
  {
    std::vector<CGameObject*> held;
    for (auto* node = destructibles_.First(); node != nullptr; node = CTreeMap<CDestructibleBounds>::Successor(node))
      held.push_back(node->value.object);
    destructibles_.ReleaseAll();
    for (CGameObject* object : held) object->Release();
  }
  ReleaseAll(updatables_);
  ReleaseAll(late_updatables_);
  ReleaseAll(attached_humans_);
  health_.ReleaseAll();
  for (CPendingDamage& hit : pending_) hit.object->Release();
  pending_.clear();
  for (VornObject*& model : grenade_models_) {
    if (model != nullptr) model->Release();
    model = nullptr;
  }
  for (CHuman* character : characters) character->Release();
  characters.clear();
}
