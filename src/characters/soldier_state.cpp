// The soldier's saved record, after the human's: pass 2 the weapon's record
// index (pass 3 gives the soldier that weapon again), pass 4 the values of
// the hands, the wounded behaviour, the carry and the death watch, then the
// weapon's own values. Every value read is checked: a weapon index outside
// the records refuses the load, a value out of range takes its default.
#include <cmath>

#include "characters/soldier.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "world/mounted_weapon.h"
#include "world/projectile.h"
#include "world/weapon.h"
#include "world/weapon_record.h"

namespace {

bool g_load_fault = false;

void StateWriteF(CBitStream& s, float v) { s.WriteFloat(v); }
void StateWriteV(CBitStream& s, const Vector3& v) {
  s.WriteFloat(v.x);
  s.WriteFloat(v.y);
  s.WriteFloat(v.z);
}
// A float read that is not finite, or outside the bounds, reads as `fallback`.
float ReadF(CBitStream& s, float fallback, float lo = -1.0e6f, float hi = 1.0e6f) {
  const float v = s.ReadFloat();
  return std::isfinite(v) && v >= lo && v <= hi ? v : fallback;
}
Vector3 StateReadV(CBitStream& s) {
  Vector3 v;
  v.x = ReadF(s, 0.0f);
  v.y = ReadF(s, 0.0f);
  v.z = ReadF(s, 0.0f);
  return v;
}
int32_t ReadRange(CBitStream& s, int32_t lo, int32_t hi, int32_t fallback) {
  const auto v = static_cast<int32_t>(s.ReadBits(32));
  return v >= lo && v <= hi ? v : fallback;
}
uint8_t ReadFlag(CBitStream& s) { return s.ReadBool() ? 1 : 0; }

}  // namespace

bool TakeSoldierLoadFault() {
  const bool fault = g_load_fault;
  g_load_fault = false;
  return fault;
}

void CSoldier::Serialize(CBitStream& stream, int pass) {
  if (pass == 4) PackMotionState();
  CHuman::Serialize(stream, pass);
  if (pass == 5) UnpackMotionState();
  if (pass == 2) {
    stream.WriteBits(weapon != nullptr ? static_cast<uint32_t>(weapon->weaponId) : 0u, 32);
  } else if (pass == 3) {
    const uint32_t index = stream.ReadBits(32);
    DropAllHeld();
    // The weapon is made again; its loaded round, if any, is the saved one
    // that its own values name (pass 5), not a new one.
    if (index > static_cast<uint32_t>(kWeaponCount) || !GiveWeaponById(static_cast<int32_t>(index), false)) {
      LOG_ERROR("anim", "saved soldier 0x%08X: weapon index %u is not a weapon record (1 to %d); the load fails",
                NameHash(), index, kWeaponCount);
      g_load_fault = true;
    }
  } else if (pass == 4) {
    WriteSoldierState(stream);
  } else if (pass == 5 && !ReadSoldierState(stream)) {
    LOG_ERROR("anim", "saved soldier 0x%08X: its weapon's record does not match the soldier's; the load fails",
              NameHash());
    g_load_fault = true;
  }
}

void CSoldier::WriteSoldierState(CBitStream& s) {
  s.WriteBool(fire_ready_ != 0);
  s.WriteBits(weapon_clip_argument_, 32);
  StateWriteF(s, wound_timer_);
  s.WriteBits(static_cast<uint32_t>(wound_stage_), 32);
  s.WriteBits(last_wounded_clip_.IsNull() ? 0u : last_wounded_clip_.track->id, 32);
  s.WriteBits(static_cast<uint32_t>(wounded_phase_), 32);
  StateWriteF(s, phase_time_);
  StateWriteF(s, phase_wait_);
  s.WriteBits(static_cast<uint32_t>(lying_posture_), 32);
  s.WriteBool(has_throw_target_ != 0);
  StateWriteV(s, throw_target_);
  StateWriteV(s, launch_vector_);
  s.WriteBool(has_aim_point_ != 0);
  StateWriteV(s, aim_point_);
  s.WriteBits(static_cast<uint32_t>(projectile_kind_), 32);
  s.WriteBool(carrying_ != 0);
  s.WriteBool(being_carried_ != 0);
  StateWriteF(s, value_n_);
  s.WriteBool(released_ != 0);
  s.WriteBool(update_ran_ != 0);
  s.WriteBool(left_grab_follows_weapon_ != 0);
  s.WriteBool(locomotion_flag_ != 0);
  StateWriteF(s, in_vehicle_time_);
  s.WriteBool(weapon != nullptr);
  if (weapon != nullptr) weapon->Serialize(s, 4);
  s.WriteBool(being_aided_ != 0);
  s.WriteBool(detected_ != 0);
  // The settle and death-watch state the next frames read.
  StateWriteV(s, shot_target_);
  StateWriteV(s, last_body_position_);
  StateWriteF(s, settle_window_time_);
  StateWriteF(s, settle_window_distance_);
  for (const Vector3& at : tracked_last_) StateWriteV(s, at);
  WriteHeldState(s);
}

void CSoldier::WriteHeldState(CBitStream& s) {
  // The carry: the soldier carrying this one and the one it carries.
  WriteObjectRef(s, aider_);
  WriteObjectRef(s, carried_);
  // Where the weapon is, and the gun manned.
  s.WriteBits(static_cast<uint32_t>(weapon_carry_mode_), 32);
  s.WriteBool(weapon_free_ != 0);
  WriteObjectRef(s, MannedGun());
  // The weapon parts in the hands, left then right: the part's name and
  // the matrix it has under the hand.
  for (int hand : {kLeftHand, kRightHand}) {
    const HandProp& grip = hand_props_[hand];
    const uint32_t part = grip.node != nullptr ? grip.node->NameHash() : 0u;
    s.WriteBits(part, 32);
    if (part == 0) continue;
    for (float v : grip.node->Local().m) StateWriteF(s, v);
  }
  WriteObjectRef(s, projectile_in_hand_);
  s.WriteBool(projectile_in_hand_left_ != 0);
  WriteObjectRef(s, projectile_in_grip_);
  s.WriteBool(head_hidden_ != 0);
}

bool CSoldier::ReadSoldierState(CBitStream& s) {
  fire_ready_ = ReadFlag(s);
  weapon_clip_argument_ = s.ReadBits(32);
  wound_timer_ = ReadF(s, -1.0f);
  wound_stage_ = ReadRange(s, 0, 4, 0);
  const uint32_t last_clip = s.ReadBits(32);
  // A clip this set lacks is forgotten.
  last_wounded_clip_ = last_clip != 0 ? FindClip(last_clip) : ClipHandle{};
  wounded_phase_ = ReadRange(s, 0, 6, 0);
  phase_time_ = ReadF(s, 0.0f);
  phase_wait_ = ReadF(s, 0.0f);
  lying_posture_ = ReadRange(s, 0, 3, 0);
  has_throw_target_ = ReadFlag(s);
  throw_target_ = StateReadV(s);
  launch_vector_ = StateReadV(s);
  has_aim_point_ = ReadFlag(s);
  aim_point_ = StateReadV(s);
  projectile_kind_ = ReadRange(s, -1, 17, 2);
  carrying_ = ReadFlag(s);
  being_carried_ = ReadFlag(s);
  value_n_ = ReadF(s, 0.0f);
  released_ = ReadFlag(s);
  update_ran_ = ReadFlag(s);
  left_grab_follows_weapon_ = ReadFlag(s);
  locomotion_flag_ = ReadFlag(s);
  in_vehicle_time_ = ReadF(s, 0.0f, 0.0f);
  const bool had_weapon = s.ReadBool();
  // The weapon was given again by pass 3: a record that says otherwise
  // does not belong to this soldier.
  if (had_weapon != (weapon != nullptr)) return false;
  if (weapon != nullptr) weapon->Serialize(s, 5);
  being_aided_ = ReadFlag(s);
  detected_ = ReadFlag(s);
  shot_target_ = StateReadV(s);
  last_body_position_ = StateReadV(s);
  settle_window_time_ = ReadF(s, 0.0f, 0.0f);
  settle_window_distance_ = ReadF(s, 0.0f, 0.0f);
  for (Vector3& at : tracked_last_) at = StateReadV(s);
  ReadHeldState(s);
  return true;
}

void CSoldier::ReadHeldState(CBitStream& s) {
  // The carry: each side is joined to the other, so neither keeps a
  // pointer the other does not know of; the link is made again.
  auto* aider = ReadObjectRefAs<CSoldier>(s);
  auto* carried = ReadObjectRefAs<CSoldier>(s);
  ReleaseCarryLink();
  SetCarryPartners(aider != this ? aider : nullptr, carried != this ? carried : nullptr);
  if (wounded_phase_ == kPhaseCarried && aider_ != nullptr) MakeCarryLink();
  const int32_t carry = ReadRange(s, 0, 2, 0);
  const bool free = s.ReadBool();
  auto* gun = ReadObjectRefAs<CMountedWeapon>(s);
  manned_gun_id_ = gun != nullptr ? CSerializable::GetId(gun) : 0;
  if (weapon != nullptr) {
    // Pass 3 gave the weapon in the hand; it goes where it was.
    if (carry != weapon_carry_mode_) SetWeaponCarry(carry);
    if (free && weapon_free_ == 0) ReleaseHeldObjectToWorld();
  }
  for (int hand : {kLeftHand, kRightHand}) {
    const uint32_t part = s.ReadBits(32);
    if (part == 0) continue;
    Matrix44 local;
    for (float& v : local.m) v = ReadF(s, 0.0f);
    TakeSavedPartIntoHand(hand, part, local);
  }
  auto* inHand = ReadObjectRefAs<CProjectile>(s);
  const bool inHandLeft = s.ReadBool();
  auto* inGrip = ReadObjectRefAs<CProjectile>(s);
  HoldSavedProjectiles(inHand, inHandLeft, inGrip);
  head_hidden_ = ReadFlag(s);
}
