#include "ai/ai_soldier.h"

#include <cmath>

#include "ai/actor_handle.h"
#include "ai/ai_stream.h"
#include "ai/ai_team.h"
#include "ai/near_shot_notice.h"
#include "app/class_table.h"
#include "core/debug/stand_in.h"
#include "core/math/near_shot_list.h"
#include "core/serial/bit_stream.h"
#include "physics/physics_manager.h"
#include "world/game_object.h"
#include "world/weapon.h"

namespace {
int g_ai_soldier_index = -1;
const CClassRegistrar g_ai_soldier_registrar("CAISoldier", &CAISoldier::Create, g_ai_soldier_index);

}  // namespace

CSerializable* CAISoldier::Create() { return CreateClassTableObject<CAISoldier>(); }
int CAISoldier::ClassIndex() { return g_ai_soldier_index; }

CAISoldier::CAISoldier() : CAIActor(0u) { CNearShotList::Get().Add(this); }

CAISoldier::~CAISoldier() {
  CNearShotList::Get().Remove(this);
  if (CAITeam* team = CActorHandle::Resolve(team_handle)) {
    if (GetUnit() != nullptr) team->RemoveMember(GetUnit());
  }
}

void CAISoldier::ForgetUnit(const CGameObject* unit) {
  if (unit != nullptr && unit == GetUnit()) {
    if (CAITeam* team = CActorHandle::Resolve(team_handle)) team->RemoveMember(unit);
  }
  CAIActor::ForgetUnit(unit);
}

void CAISoldier::Update(float dt) {
  CAIActor::Update(dt);
  NoteStandIn("CAISoldier::Update");
}

Vector3 CAISoldier::GetPosition() const {
  return GetUnit() != nullptr ? GetUnit()->GetPosition() : Vector3{0.0f, 0.0f, 0.0f};
}

Vector3 CAISoldier::GetEyePosition() const {
  if ((actor_flags & kActorFacingOverride) != 0) return view_position;
  Vector3 eye = GetPosition();
  eye.y += 1.9f;
  return eye;
}

Vector3 CAISoldier::GetEyePoint(bool with_offset) const {
  Vector3 eye = GetEyePosition();
  if (with_offset) {
    eye.x += eye_offset.x;
    eye.y += eye_offset.y;
    eye.z += eye_offset.z;
  }
  return eye;
}

Vector3 CAISoldier::GetFacing() const {
  if ((actor_flags & kActorFacingOverride) != 0) return view_direction;
  return Vector3{std::sin(body_yaw), 0.0f, std::cos(body_yaw)};
}

bool CAISoldier::IsWeaponTimerRunning() const {
  const CWeapon* weapon = GetCurrentWeapon();
  return weapon != nullptr && weapon->IsFiringBurst();
}

bool CAISoldier::HasLineOfFire(const Vector3& point) const {
  const Vector3 eye = GetEyePoint(false);
  const Vector4 from{eye.x, eye.y, eye.z, 1.0f};
  const Vector4 to{point.x, point.y, point.z, 1.0f};
  RayHit hit;
  return !CPhysicsManager::Get().CastRay(&from, &to, &hit, kRayLayerSight, 0);
}

void CAISoldier::SetHealthState(int32_t state, CGameObject* cause, int flag_a, int flag_b) {
  (void)cause;
  (void)flag_a;
  (void)flag_b;
  // The notifications, statistics and reports of a change of health come
  // with the soldier's own update.
  NoteStandIn("CAISoldier::SetHealthState");
  health_state = state;
  dead = state == 4;
  down = state == 2 || state == 3;
}

CAIActor* CAISoldier::GetTeamActor() const { return CActorHandle::Resolve(team_handle); }

void CAISoldier::SetFacingOverride(bool on, const Vector3* point, const Vector3* direction) {
  const bool was_on = (actor_flags & kActorFacingOverride) != 0;
  CAIActor::SetFacingOverride(on, point, direction);
  if (was_on == on) return;
  if (point != nullptr) view_position = *point;
  if (direction != nullptr) view_direction = *direction;
}

void CAISoldier::OnNearShot(const NearShotNotice& notice) {
  // The suppression that a near shot raises comes with the soldier's combat
  // reactions; until then the soldier keeps count of what it heard.
  NoteStandIn("CAISoldier::OnNearShot");
  ++near_shots;
  near_shot_suppression += notice.value2;
}

bool CAISoldier::SerializeActor(CBitStream& stream, int pass) {
  if (!CAIActor::SerializeActor(stream, pass)) return false;
  if (pass == 2) {
    CActorHandle::Write(stream, team_handle);
  } else if (pass == 3) {
    team_handle = 0;
    CActorHandle::Read(stream, team_handle);
  } else if (pass == 4) {
    stream.WriteBits(static_cast<uint32_t>(fire_team_slot), 32);
    stream.WriteBool(dead);
    stream.WriteBool(down);
    stream.WriteBits(near_shots, 32);
    stream.WriteFloat(near_shot_suppression);
  } else if (pass == 5) {
    if (StreamBitsLeft(stream) < 98) return false;
    const uint32_t slot = stream.ReadBits(32);
    if (slot > 5) return false;
    fire_team_slot = static_cast<int32_t>(slot);
    dead = stream.ReadBool();
    down = stream.ReadBool();
    near_shots = stream.ReadBits(32);
    near_shot_suppression = stream.ReadFloat();
  }
  return true;
}

CAISoldier* GetUnitAISoldier(const CSerializable* unit) {
  const auto* object = dynamic_cast<const CGameObject*>(unit);
  return object != nullptr ? dynamic_cast<CAISoldier*>(object->GetAIActor()) : nullptr;
}

CSerializable* GetAISoldierUnit(const CAISoldier* soldier) {
  return soldier != nullptr ? soldier->GetUnit() : nullptr;
}
