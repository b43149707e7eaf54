/*
 * Runs a drivable vehicle on top of CProp: its creation from a level record, its frame steps, its
 * saved state and its passengers. FindVehicleType leads to the creator, which builds the prop with
 * its chassis body and then tries to set the wheeled rig on it; the methods here also work for a
 * vehicle left without a rig. Each frame Update steps the rig and LateUpdate moves the wheel nodes
 * after it. Serialize writes in pass 4 and reads in pass 5 in the same order, and bad data raises
 * one file-wide fault flag that TakeVehicleLoadFault collects.
 */
#include "physics/vehicle.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "ai/ai_soldier.h"
#include "ai/nav/nav_path.h"

#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "core/serial/bit_stream.h"
#include "core/text/crc_string.h"
#include "foundation/level/package_format.h"
#include "physics/physics_body.h"
#include "physics/vehicle_drive_controller.h"
#include "platform/physics/kit_body.h"
#include "rules/score_keeper.h"
#include "world/core.h"
#include "world/prop_record.h"
#include "world/world_services.h"

namespace {
// Set by a vehicle whose saved state does not read; the snapshot's load
// takes it and refuses the snapshot.
bool g_vehicle_load_fault = false;
}  // namespace

void CVehicle::Update(float step_seconds, bool flag) {
  ++updates;
  // The rig's step (its controller makes the frame's command) comes before
  // the physics step that uses it.
  if (HasRig() && state_word != kStateDestroyed) rig_.Update(step_seconds);
  CProp::Update(step_seconds, flag);
  // An active vehicle is abandoned below half health: at 49 percent, not at 50.
  if (state_word == kStateActive && HealthPercent() < 50) Abandon();
  // The state is read again here, not carried over from the top, so a vehicle found destroyed by
  // now gets no turret, weapon or effect step.
  if (state_word != kStateDestroyed && !IsHidden()) {
    UpdateTurret(step_seconds);
    UpdateWeapons(step_seconds);
    effects_.UpdateEngineSound(step_seconds);
    effects_.UpdateDustAndExhaust(step_seconds);
    effects_.Advance(step_seconds);
  }
}

void CVehicle::LateUpdate() {
  ++late_updates;
  // The chassis has placed the vehicle (the physics manager copies an awake
  // body to its owner); the wheels follow the rig.
  SyncWheelNodes();
}

void CVehicle::Serialize(CBitStream& stream, int pass) {
  CProp::Serialize(stream, pass);
  // The rig's part is in the stream only if the vehicle has a rig, so saving and loading must
  // agree on that.
  if (HasRig() && !rig_.Serialize(stream, pass)) {
    LOG_WARN(logcat::kPhysics, "vehicle %08X: its rig's saved state does not read", NameHash());
    g_vehicle_load_fault = true;
  }
  // The engine-sound flag (a recorded run may play silent), the state word,
  // the destruction state and the three damage tallies.
  if (pass == 4) {
    // Three bytes and three 32-bit tallies make 120 bits. ReadDamageState takes them in this
    // order, so the two must change together.
    stream.WriteBits(effects_.engine_sound, 8);
    stream.WriteBits(state_word, 8);
    stream.WriteBits(destruction_state, 8);
    for (int32_t tally : damage_tallies) stream.WriteBits(static_cast<uint32_t>(tally), 32);
    WriteSeatState(stream);
    if (turret_node != nullptr) WriteTurretState(stream);
  } else if (pass == 5) {
    // The seat state follows the damage state in the stream, so it is not tried once that was
    // refused.
    const bool read = ReadDamageState(stream) && ReadSeatState(stream);
    // A loaded wreck takes its look and silence again, without a sound.
    if (read && state_word == kStateDestroyed) ShowAsWreck(false);
    // Read under the same condition as it was written: a vehicle without a turret node has no
    // turret part in the stream.
    if (read && turret_node != nullptr && !ReadTurretState(stream)) g_vehicle_load_fault = true;
  }
  // A chassis asleep after loading would leave the wheel nodes where they were, so one sync is
  // forced.
  if (pass == 5) vehicle_flags |= kFlagSyncWheels;
}

// Reads everything into locals, checks it and only then stores it, so a refused state leaves the
// vehicle's fields as they were.
bool CVehicle::ReadDamageState(CBitStream& stream) {
  // The position is compared first so that the subtraction cannot go below zero.
  if (stream.GetPosition() >= stream.GetSize() || stream.GetSize() - stream.GetPosition() < kDamageStateBits) {
    LOG_WARN(logcat::kPhysics, "vehicle %08X: its engine-sound flag and damage state are cut short", NameHash());
    g_vehicle_load_fault = true;
    return false;
  }
  const uint32_t flag = stream.ReadBits(8);
  const uint32_t state = stream.ReadBits(8);
  const uint32_t destruction = stream.ReadBits(8);
  int32_t tallies[3];
  for (int32_t& tally : tallies) tally = static_cast<int32_t>(stream.ReadBits(32));
  // Names the first fault found. The destruction value must be 1 exactly when the state word is
  // kStateDestroyed, so a destroyed state with a 0 is refused.
  const char* fault = nullptr;
  if (flag > 1) fault = "engine-sound flag";
  else if (state > kStateDestroyed) fault = "state word";
  else if (destruction > 1 || (destruction == 1) != (state == kStateDestroyed)) fault = "destruction state";
  else if (tallies[0] < 0 || tallies[1] < 0 || tallies[2] < 0) fault = "damage tally";
  if (fault != nullptr) {
    LOG_WARN(logcat::kPhysics, "vehicle %08X: a saved %s refused (flag %u, state %u, destruction %u, tallies %d %d %d)",
             NameHash(), fault, flag, state, destruction, tallies[0], tallies[1], tallies[2]);
    g_vehicle_load_fault = true;
    return false;
  }
  effects_.engine_sound = static_cast<uint8_t>(flag);
  state_word = state;
  destruction_state = destruction;
  for (int i = 0; i < 3; ++i) damage_tallies[i] = tallies[i];
  return true;
}

// Names count from 1: index 0 looks for "Dummy1". An index out of range gives null.
VornObject* CVehicle::SeatDummy(int index) const {
  if (index < 0 || index >= kSeatDummies) return nullptr;
  char name[16];
  std::snprintf(name, sizeof name, "Dummy%d", index + 1);
  VornObject* node = const_cast<CVehicle*>(this)->FindInSubtree(CrcString(0, name));
  // The search covers the vehicle node too, and a match on it is no seat.
  return node != this ? node : nullptr;
}

// Writes one hidden bit per dummy the model has, without its index. The reader must find the same
// dummies, or every later bit shifts.
void CVehicle::WriteSeatState(CBitStream& stream) const {
  for (int i = 0; i < kSeatDummies; ++i)
    if (const VornObject* dummy = SeatDummy(i)) stream.WriteBool((dummy->flags & VornObject::kFlagHidden) != 0);
  // The order is fixed by ReadSeatState, which assigns these seven by position.
  for (float value : {gun_elevation, target_elevation, turret_yaw, target_yaw, fire_cooldown, elevation_rate, yaw_rate})
    stream.WriteFloat(value);
  stream.WriteBool((vehicle_flags & kFlagDetected) != 0);
  stream.WriteBool((vehicle_flags & kFlagInvulnerable) != 0);
}

bool CVehicle::ReadSeatState(CBitStream& stream) {
  VornObject* dummies[kSeatDummies];
  uint32_t needed = kSeatStateBits;
  // Collects the dummies once, for the size check and both loops below. A model with three of them
  // needs three bits beyond kSeatStateBits.
  for (int i = 0; i < kSeatDummies; ++i) {
    dummies[i] = SeatDummy(i);
    needed += dummies[i] != nullptr ? 1u : 0u;
  }
  if (stream.GetPosition() >= stream.GetSize() || stream.GetSize() - stream.GetPosition() < needed) {
    LOG_WARN(logcat::kPhysics, "vehicle %08X: its seats and turret are cut short", NameHash());
    g_vehicle_load_fault = true;
    return false;
  }
  bool hidden[kSeatDummies] = {};
  for (int i = 0; i < kSeatDummies; ++i)
    if (dummies[i] != nullptr) hidden[i] = stream.ReadBool();
  float values[7];
  for (float& value : values) value = stream.ReadFloat();
  const bool detected = stream.ReadBool();
  const bool invulnerable = stream.ReadBool();
  // Checked before the first field is written, so one NaN or infinity refuses the whole part and
  // no seat changes.
  for (float value : values) {
    if (std::isfinite(value)) continue;
    LOG_WARN(logcat::kPhysics, "vehicle %08X: a saved turret value that is not finite refused", NameHash());
    g_vehicle_load_fault = true;
    return false;
  }
  for (int i = 0; i < kSeatDummies; ++i)
    if (dummies[i] != nullptr) dummies[i]->SetHidden(hidden[i]);
  gun_elevation = values[0];
  target_elevation = values[1];
  turret_yaw = values[2];
  target_yaw = values[3];
  fire_cooldown = values[4];
  elevation_rate = values[5];
  yaw_rate = values[6];
  // Only these two bits are replaced; the other vehicle flags keep their present values.
  vehicle_flags = (vehicle_flags & ~(kFlagDetected | kFlagInvulnerable)) | (detected ? kFlagDetected : 0u) |
                  (invulnerable ? kFlagInvulnerable : 0u);
  return true;
}

uint32_t CVehicle::GetChecksum() const {
  uint32_t sum = 0;
  for (float value : {turret_yaw, target_yaw, gun_elevation, target_elevation, fire_cooldown, elevation_rate, yaw_rate})
    sum ^= std::bit_cast<uint32_t>(value);
  sum ^= state_word;
  sum ^= (vehicle_flags & kFlagFiring) != 0 ? 1u : 0u;
  // The two flags add a single bit, set when exactly one of them is on.
  sum ^= ((vehicle_flags & kFlagInvulnerable) != 0) != ((vehicle_flags & kFlagDetected) != 0) ? 1u : 0u;
  sum ^= turret_node != nullptr ? 1u : 0u;
  sum ^= mounted_weapon_ != nullptr ? 1u : 0u;
  bool slots = false;
  // Keeps the parity of the filled weapon slots: one or three give 1, two give 0.
  for (const CMountedWeapon* weapon : weapons_) slots = slots != (weapon != nullptr);
  sum ^= slots ? 1u : 0u;
  return sum;
}

// Reading clears the flag, so a fault is reported once and does not carry over to the next load.
bool TakeVehicleLoadFault() {
  const bool fault = g_vehicle_load_fault;
  g_vehicle_load_fault = false;
  return fault;
}

bool CVehicle::BuildRig() {
  // No warning here, as the creator has logged why the description cannot be used.
  if (!physics_usable) return false;
  // The chassis is the body the prop was given, so the prop must be built before this runs.
  CPhysicsBody* chassis = GetBody();
  if (chassis == nullptr) {
    LOG_WARN(logcat::kPhysics, "vehicle %08X stands without a rig: its model %08X gives no chassis body", NameHash(),
             ModelHash());
    return false;
  }
  std::string why;
  if (!rig_.Build(physics, chassis, &why)) {
    LOG_WARN(logcat::kPhysics, "vehicle %08X stands without a rig: %s", NameHash(), why.c_str());
    return false;
  }
  FindWheelNodes();
  // Puts the wheel nodes on the rig at the next LateUpdate, even if the chassis is asleep by then.
  vehicle_flags |= kFlagSyncWheels;
  const kit::VehicleInstance& instance = *rig_.Instance();
  LOG_INFO(logcat::kPhysics,
           "vehicle %08X rigged: %d wheels (%d wheel nodes), mass %.0f kg, %d gears, primary ratio %.3f, top speed "
           "%.1f mph, %.0f Nm at %.0f rpm",
           NameHash(), kit::kVehicleWheels, WheelNodeCount(), static_cast<double>(rig_.Chassis()->GetMass()),
           kit::kVehicleGears, static_cast<double>(instance.transmission.primaryRatio),
           static_cast<double>(physics.top_speed_mph), static_cast<double>(physics.max_torque),
           static_cast<double>(physics.max_rpm));
  return true;
}

// Fills the slots as axle * 2 + side: front left, front right, rear left, rear right. Each wheel
// is looked up by its numbered name first, "ltwheel0" for slot 0, then by its corner name,
// "wheel_fl".
void CVehicle::FindWheelNodes() {
  static const char* const kCornerNames[4] = {"wheel_fl", "wheel_fr", "wheel_rl", "wheel_rr"};
  for (int axle = 0; axle < 2; ++axle) {
    for (int side = 0; side < 2; ++side) {
      char name[16];
      std::snprintf(name, sizeof name, side == 0 ? "ltwheel%d" : "rtwheel%d", axle);
      VornObject* node = FindInSubtree(CrcString(0, name));
      if (node == nullptr || node == this) node = FindInSubtree(CrcString(0, kCornerNames[axle * 2 + side]));
      // A wheel not found leaves null in its slot, which the sync skips.
      wheel_nodes_[axle * 2 + side] = node != this ? node : nullptr;
    }
  }
}

int CVehicle::WheelNodeCount() const {
  int count = 0;
  for (const VornObject* node : wheel_nodes_) count += node != nullptr ? 1 : 0;
  return count;
}

// Costs little for a vehicle at rest: with the chassis asleep and no forced sync, the nodes stay
// as they are.
void CVehicle::SyncWheelNodes() {
  if (!HasRig() || WheelNodeCount() == 0) return;
  const bool forced = (vehicle_flags & kFlagSyncWheels) != 0;
  // Cleared before the sleep test, so a forced sync is done once.
  vehicle_flags &= ~kFlagSyncWheels;
  if (!forced && !rig_.Chassis()->IsActive()) return;
  for (int i = 0; i < 4; ++i) {
    VornObject* node = wheel_nodes_[i];
    if (node == nullptr) continue;
    // Undoes the slot numbering, side first and then axle: slot 3 is side 1 of axle 1.
    PlaceNodeAtWorldMatrix(node, MatrixOfTransform(rig_.GetWheelTransform(i % 2, i / 2)));
  }
}

// The length of the whole velocity, so falling counts as well as driving.
float CVehicle::Speed() const {
  if (!HasRig()) return 0.0f;
  return kit::Length(rig_.Chassis()->GetLinearVelocity());
}

// The unit's AI actor as an AI soldier, or null.
CAISoldier* PassengerSoldier(const CGameObject* unit) {
  // Null at any stage, be it no unit, no actor or another kind of actor, comes out as null, so
  // callers test just the result.
  CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
  return dynamic_cast<CAISoldier*>(actor != nullptr ? actor->AsSoldier() : nullptr);
}

// True also for a vehicle halted in the middle of a drive, and for one that rolls with nobody
// driving.
bool CVehicle::IsMoving() const { return IsDriving() || Speed() > kMovingSpeed; }

bool CVehicle::IsDriving() const {
  const CVehicleController* controller = HasRig() ? rig_.Controller() : nullptr;
  if (controller == nullptr) return false;
  auto* drive = const_cast<CVehicleController*>(controller)->AsDriveController();
  // A controller of another type has no idle state to ask for, so its presence alone counts as
  // driving.
  return drive == nullptr || drive->GetState() != CVehicleDriveController::kIdle;
}

bool CVehicle::DriveAlongPath(const Vector3& target, const std::vector<Vector3>& path) {
  // The path can only be followed by a rig's controller, so a vehicle without a rig refuses the
  // order.
  if (!HasRig()) return false;
  std::vector<kit::Vec3> points;
  points.reserve(path.size());
  for (const Vector3& p : path) points.push_back({p.x, p.y, p.z});
  return rig_.DriveAlongPath({target.x, target.y, target.z}, points) != nullptr;
}

bool CVehicle::DriveAlongPath(const Vector3& target, const CNavPath* path) {
  std::vector<Vector3> points;
  // A null path leaves the list empty, and the target is still passed on.
  if (path != nullptr)
    for (const CNavPathPoint& point : path->points) points.push_back(point.position);
  return DriveAlongPath(target, points);
}

// The vehicle keeps no list of its passengers: the link lives in the soldier, and HasPassenger
// reads it there. Someone out of action is refused.
bool CVehicle::AddPassenger(CGameObject* unit) {
  CAISoldier* soldier = PassengerSoldier(unit);
  if (soldier == nullptr || soldier->IsOutOfAction()) return false;
  soldier->actor_flags &= ~static_cast<uint32_t>(kActorOnFoot);
  soldier->linked_object = this;
  return true;
}

void CVehicle::RemovePassenger(CGameObject* unit) {
  CAISoldier* soldier = PassengerSoldier(unit);
  if (soldier != nullptr) {
    soldier->actor_flags |= kActorOnFoot;
    // Cleared only if it points here, so a link to another object survives.
    if (soldier->linked_object == this) soldier->linked_object = nullptr;
  }
}

bool CVehicle::HasPassenger(const CGameObject* unit) const {
  const CAISoldier* soldier = PassengerSoldier(unit);
  return soldier != nullptr && soldier->linked_object == this;
}

namespace {

// A vehicle of type "vehicle": built as the prop its record's first part
// describes (model, chassis body, placement, drawn), its physics block read,
// registered with the world as a vehicle and rigged over its chassis. A
// record too short for its physics block is named and skipped.
CVehicle* CreateRiggedVehicle(const uint8_t* record, uint32_t length) {
  if (record == nullptr || length < kVehicleRecordBytes) return nullptr;
  // Read before the longer checks so that their warnings can name the vehicle.
  const uint32_t name_hash = LoadLE32(record + 64);
  VehiclePhysicsDescription physics;
  std::string why;
  if (length < kVehicleFullRecordBytes ||
      !ReadVehiclePhysicsBlock(record + kVehiclePhysicsBlockOffset, length - kVehiclePhysicsBlockOffset, &physics,
                               &why)) {
    LOG_WARN(logcat::kPhysics, "vehicle %08X skipped: its 'VHCL' record has %u bytes, its physics block needs %zu", name_hash,
             length, kVehicleFullRecordBytes);
    return nullptr;
  }
  PropRecord prop;
  if (!DecodePropRecord(record, length, &prop)) return nullptr;
  auto* vehicle = new CVehicle;
  vehicle->physics = physics;
  // An unusable description does not stop the creation: the vehicle is still built and registered,
  // and BuildRig then declines.
  vehicle->physics_usable = CheckVehiclePhysicsDescription(physics, &why);
  if (!vehicle->physics_usable) LOG_WARN(logcat::kPhysics, "vehicle %08X stands without a rig: %s", name_hash, why.c_str());
  vehicle->type_hash = LoadLE32(record + 112);
  vehicle->unit_kind = kUnitVehicle;
  // The prop: model, name, placement, level render, chassis body.
  vehicle->Build(prop, true);
  CWorldRegistry::Get().AddVehicle(vehicle);
  // The result is not needed: a vehicle without a rig still gets its turret and effects set up.
  vehicle->BuildRig();
  float turret_rate = 0.0f;
  // Copied bytewise because the record is a plain byte array, where a float need not be aligned. A
  // value that is not finite becomes 0.
  std::memcpy(&turret_rate, record + kVehicleTurretRateOffset, sizeof turret_rate);
  vehicle->SetUpTurret(std::isfinite(turret_rate) ? turret_rate : 0.0f);
  vehicle->Effects().Init();
  return vehicle;
}

// Maps a record's type hash to its creator; a further vehicle type is added as a row here.
const CVehicleType kVehicleTypes[] = {
    {kVehicleTypeHash, &CreateRiggedVehicle},
};

}  // namespace

// Null means the type is unknown, which the caller must check before using the creator.
const CVehicleType* FindVehicleType(uint32_t type_hash) {
  for (const CVehicleType& type : kVehicleTypes)
    if (type.type_hash == type_hash) return &type;
  return nullptr;
}
