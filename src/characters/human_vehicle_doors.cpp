// The doors of the vehicle a character gets into or out of: named nodes of
// the vehicle prop that the prop swings about its up axis. The get-in and
// get-out clips carry a door-opening and a door-closing event; the clip at
// the front of the queue selects which doors those events turn. Also the
// seat dummies, the ride with the vehicle and the jump to a vehicle clip's
// end.
#include <cstring>

#include "characters/human.h"
#include "characters/soldier.h"
#include "core/debug/log.h"
#include "core/math/matrix_ops.h"
#include "core/text/crc_string.h"
#include "hud/team_order_marker.h"
#include "physics/character_mover.h"
#include "physics/human_ragdoll.h"
#include "world/prop.h"
#include "world/world_services.h"

namespace {

// Passed to the prop for every door opened here; closing passes no axis.
const Vector3 kDoorAxis{0.0f, 1.0f, 0.0f};

// One door of a row: its node name, the angle (radians) and the signed
// angular speed (radians per second). A closing row's speed of 0 closes at
// the opening speed reversed.
struct DoorTurn {
  // Null marks an unused entry, which the loops and lookups below skip or report as null.
  const char* door;
  // Positive in every opening row, so the direction of the swing comes from the sign of the speed
  // alone.
  float angle;
  float speed;
};

// A row: the clips (by name hash) and what they turn. `either` rows try the
// second door only when the first could not start; the others start all.
struct DoorRow {
  // Unused slots are zero, which is why the lookups refuse a clip hash of 0.
  uint32_t clips[8];
  DoorTurn doors[4];
  // Set for props that may carry one of two door nodes; only the first two entries are then tried.
  bool either;
  // A clip that first rebinds the character to another vehicle.
  uint32_t rebind_vehicle;
};

// Hashes at compile time, so the tables compare numbers and hold no clip names.
constexpr uint32_t H(const char* name) { return CrcStringConst(name); }

// Two pairs with opposite signs, so the doors of a pair swing apart. At 4.5 radians per second the
// 1.5 radians take a third of a second.
constexpr DoorTurn kBusDoorsOpen[4] = {{"F0_door_locator", 1.5f, -4.5f},
                                       {"F1_door_locator", 1.5f, 4.5f},
                                       {"B0_door_locator", 1.5f, -4.5f},
                                       {"B1_door_locator", 1.5f, 4.5f}};

// FindRow returns the first row that lists a clip, so a clip added to a second row would never
// reach it. For sld1_carryStd_into_humvee the humvee node is tried at 1.57 and, only if it does
// not start, door1 at 1.727876.
constexpr DoorRow kOpenRows[] = {
    {{H("sld1_enter_soldier_LB"), H("sld1_humGun_get_in_LB"), H("sld1_humGun_get_out_LB")},
     {{"humvee_detailed_RL_door_sel3", 1.57f, -7.5f}}, false, 0},
    {{H("sld1_exit_soldier_LB")}, {{"humvee_detailed_RL_door_sel3", 1.57f, -3.75f}}, false, 0},
    {{H("sld1_enter_soldier_RB"), H("sld1_exit_soldier_RB")}, {{"humvee_detailed_RL_door_sel2", 1.57f, 3.75f}}, false, 0},
    {{H("sld1_enter_soldier_RF")}, {{"humvee_detailed_FL_door_sel2", 1.57f, 2.25f}}, false, 0},
    {{H("sld1_exit_soldier_RF")}, {{"humvee_detailed_FL_door_sel2", 1.57f, 3.75f}}, false, 0},
    {{H("sld1_humvee_restock_R")}, {{"humvee_detailed_RL_door_sel2", 1.3194689f, 4.0f}}, false, 0},
    {{H("sld1_humvee_restock_L")}, {{"humvee_detailed_RL_door_sel3", 1.3194689f, -7.0f}}, false, 0},
    {{H("sld1_carryStd_into_humvee")},
     {{"humvee_detailed_RL_door_sel2", 1.57f, 1.875f}, {"door1", 1.727876f, 1.875f}}, true, 0},
    {{H("sld1_casevac_restock"), 0x218DC160u},
     {{"door_back", 2.79f, 3.4615386f}, {"p_back_door0_dmg", 2.79f, 3.4615386f}}, true, 0},
    {{H("sld1_carry_load_M923")}, {{"door_back", 2.79f, 9.0f}, {"p_back_door0_dmg", 2.79f, 9.0f}}, true, 0},
    {{H("sld1_mp923_getOutB_04")}, {{"door_back", 3.0f, 4.5f}, {"p_back_door0_dmg", 3.0f, 4.5f}}, true, 0},
    {{H("sld1_mp923_getInB_01")}, {{"door_back", 3.0f, 3.0f}, {"p_back_door0_dmg", 3.0f, 3.0f}}, true, 0},
    {{H("sld1_m923_Driver_getIn"), H("sld1_m923_Driver_getOut"), H("civ_m923_Driver_GetIn"),
      H("civ_m923_Driver_GetOut")},
     {{"LF_Door_Locator", 1.5f, -4.5f}}, false, 0},
    {{H("sld1_m923_pass_getIn"), H("sld1_m923_pass_getOut"), H("civ_m923_Passenger_GetIn"),
      H("civ_m923_Passenger_GetOut")},
     {{"RF_Door_Locator", 1.5f, 4.5f}}, false, 0},
    {{H("sld1_tech_getin_driver"), H("sld1_tech_getout_driver"), H("sld1_tech_getin_driver_panic"),
      H("sld1_tech_getout_driver_panic")},
     {{"LF_Door_Locator", 1.5f, -4.5f}}, false, 0},
    {{H("sld1_tech_getin_passenger"), H("sld1_tech_getout_passenger"), H("sld1_tech_getin_passenger_panic"),
      H("sld1_tech_getout_passenger_panic")},
     {{"RF_Door_Locator", 1.5f, 4.5f}}, false, 0},
    {{H("civ_bus_enter1"), H("civ_bus_enter2"), H("civ_driver_bus_in"), H("civ_driver_bus_out"),
      H("sld1_carryStd_into_bus"), 0x069FA33Cu, 0x8F4ED402u},
     {kBusDoorsOpen[0], kBusDoorsOpen[1], kBusDoorsOpen[2], kBusDoorsOpen[3]}, false, 0},
    {{H("body_guard01_get_in"), 0x9016F421u, 0xD5D9E915u}, {{"RB_Door_Locator", 1.57f, 4.5f}}, false, 0},
    {{0x4E0006EFu}, {{"LF_Door_Locator", 1.2211112f, -4.5f}}, false, H("VEH_PSRV2")},
    {{0x83ECD135u}, {{"RF_Door_Locator", 1.2211112f, 4.5f}}, false, H("VEH_PSRV2")},
};

// The angles here are all 0 and are not read; closing passes the speed only. Speeds need not
// mirror the opening ones: sld1_humvee_restock_L opens at -7.0 and closes at 4.7. A clip needs a
// row in each table to turn a door both ways.
constexpr DoorRow kCloseRows[] = {
    {{H("sld1_enter_soldier_LB2"), H("sld1_exit_soldier_LB2")}, {{"humvee_detailed_RL_door_sel3", 0.0f, 0.0f}}, false, 0},
    {{H("sld1_humvee_restock_L")}, {{"humvee_detailed_RL_door_sel3", 0.0f, 4.7f}}, false, 0},
    {{H("sld1_enter_soldier_RB"), H("sld1_exit_soldier_RB")}, {{"humvee_detailed_RL_door_sel2", 0.0f, 0.0f}}, false, 0},
    {{H("sld1_humvee_restock_R")}, {{"humvee_detailed_RL_door_sel2", 0.0f, -1.9f}}, false, 0},
    {{H("sld1_enter_soldier_RF"), H("sld1_exit_soldier_RF")}, {{"humvee_detailed_FL_door_sel2", 0.0f, 0.0f}}, false, 0},
    {{H("sld1_carryStd_into_humvee")},
     {{"door1", 0.0f, -3.75f}, {"humvee_detailed_RL_door_sel2", 0.0f, -3.75f}}, true, 0},
    {{H("sld1_casevac_restock"), 0x218DC160u},
     {{"door_back", 0.0f, -2.6470588f}, {"p_back_door0_dmg", 0.0f, -2.6470588f}}, true, 0},
    {{H("sld1_carry_load_M923")}, {{"door_back", 0.0f, -2.25f}, {"p_back_door0_dmg", 0.0f, -2.25f}}, true, 0},
    {{H("sld1_mp923_getOutB_04"), H("sld1_mp923_getInB_04")},
     {{"door_back", 0.0f, 0.0f}, {"p_back_door0_dmg", 0.0f, 0.0f}}, true, 0},
    {{H("sld1_m923_Driver_getIn"), H("sld1_m923_Driver_getOut"), H("civ_m923_Driver_GetIn"),
      H("civ_m923_Driver_GetOut"), H("sld1_tech_getin_driver"), H("sld1_tech_getout_driver"),
      H("sld1_tech_getin_driver_panic"), H("sld1_tech_getout_driver_panic")},
     {{"LF_Door_Locator", 0.0f, 4.5f}}, false, 0},
    {{0x47823D81u}, {{"LF_Door_Locator", 0.0f, 0.0f}}, false, 0},
    {{H("sld1_m923_pass_getIn"), H("sld1_m923_pass_getOut"), H("civ_m923_Passenger_GetIn"),
      H("civ_m923_Passenger_GetOut"), H("sld1_tech_getin_passenger"), H("sld1_tech_getout_passenger"),
      H("sld1_tech_getin_passenger_panic"), H("sld1_tech_getout_passenger_panic")},
     {{"RF_Door_Locator", 0.0f, -4.5f}}, false, 0},
    {{0x8A6EEA5Bu}, {{"RF_Door_Locator", 0.0f, 0.0f}}, false, 0},
    {{H("body_guard02_get_in"), 0xD5D9E915u, 0x82D6173Cu}, {{"RB_Door_Locator", 0.0f, 0.0f}}, false, 0},
    {{H("civ_bus_enter1"), H("civ_bus_enter2"), H("civ_driver_bus_in"), H("civ_driver_bus_out"),
      H("sld1_carryStd_into_bus"), 0x069FA33Cu, 0x8F4ED402u, 0xDD880BABu},
     {{"F0_door_locator", 0.0f, 4.5f},
      {"F1_door_locator", 0.0f, -4.5f},
      {"B0_door_locator", 0.0f, 4.5f},
      {"B1_door_locator", 0.0f, -4.5f}},
     false, 0},
};

// The early return for hash 0 matters: a row with one clip has seven zero slots, so 0 would
// otherwise match the first row with a free slot.
const DoorRow* FindRow(const DoorRow* rows, size_t count, uint32_t clipHash) {
  if (clipHash == 0) return nullptr;
  for (size_t r = 0; r < count; ++r)
    for (uint32_t clip : rows[r].clips)
      if (clip == clipHash) return &rows[r];
  return nullptr;
}

// The seat dummy node a clip shows or hides; null when it names none.
struct SeatDummyRow {
  // Padded with zeros like the door rows, so SeatDummyOf also turns hash 0 away.
  uint32_t clips[6];
  const char* dummy;
};

constexpr SeatDummyRow kSeatDummies[] = {
    {{H("sld1_enter_soldier_RF"), H("sld1_exit_soldier_RF"), 0x4EA3C1F7u}, "dummy2"},
    {{H("sld1_enter_soldier_RB"), H("sld1_exit_soldier_RB"), 0x773F7C04u}, "dummy3"},
    {{H("sld1_humGun_get_in_LB"), H("sld1_humGun_get_out_LB"), H("LB_ENTER_GUN"), H("LB_EXIT_GUN"),
      H("sld1_exit_soldier_LB"), 0xD36ED1FAu},
     "dummy4"},
};

}  // namespace

// Looks up one door of a clip's opening row without turning anything. Indices outside 0 to 3 and
// unused entries give null and leave the outputs unwritten. The result does not tell whether the
// row is an `either` row or rebinds the vehicle.
const char* VehicleDoorsOpenedBy(uint32_t clipHash, int index, float* angle, float* speed) {
  const DoorRow* row = FindRow(kOpenRows, sizeof(kOpenRows) / sizeof(kOpenRows[0]), clipHash);
  if (row == nullptr || index < 0 || index >= 4 || row->doors[index].door == nullptr) return nullptr;
  if (angle != nullptr) *angle = row->doors[index].angle;
  if (speed != nullptr) *speed = row->doors[index].speed;
  return row->doors[index].door;
}

// The closing counterpart; a speed of 0 handed out here is the table's mark for reversing the
// opening speed, not a door that stands still.
const char* VehicleDoorsClosedBy(uint32_t clipHash, int index, float* speed) {
  const DoorRow* row = FindRow(kCloseRows, sizeof(kCloseRows) / sizeof(kCloseRows[0]), clipHash);
  if (row == nullptr || index < 0 || index >= 4 || row->doors[index].door == nullptr) return nullptr;
  if (speed != nullptr) *speed = row->doors[index].speed;
  return row->doors[index].door;
}

const char* SeatDummyOf(uint32_t clipHash) {
  if (clipHash == 0) return nullptr;
  for (const SeatDummyRow& row : kSeatDummies)
    for (uint32_t clip : row.clips)
      if (clip == clipHash) return row.dummy;
  return nullptr;
}

// The vehicle is looked up by name hash on each call and no pointer is kept, so a change of
// vehicle_name_hash_ takes effect at once. Callers must be ready for null.
CProp* CHuman::GetVehicle() const {
  if (vehicle_name_hash_ == 0) return nullptr;
  return CWorldRegistry::Get().FindObject(vehicle_name_hash_);
}

// The result says whether the prop started the door; OpenDoorsOfFrontClip relies on it to decide
// whether to try the second door.
bool CHuman::OpenVehicleDoorByHash(uint32_t doorHash, float angle, float speed) {
  if (doorHash == 0) return false;
  CProp* vehicle = GetVehicle();
  if (vehicle == nullptr) return false;
  // OpenDoor takes the speed before the angle, the reverse of this method's own order; both are
  // floats, so a swap would compile without complaint.
  const bool started = vehicle->OpenDoor(speed, angle, doorHash, kDoorAxis);
  if (started)
    LOG_DEBUG("anim", "character 0x%08X opens door 0x%08X of 0x%08X by %.3f rad", NameHash(), doorHash,
              vehicle_name_hash_, static_cast<double>(angle));
  return started;
}

bool CHuman::OpenVehicleDoor(const char* door, float angle, float speed) {
  if (door == nullptr) return false;
  return OpenVehicleDoorByHash(CrcString(0, door), angle, speed);
}

// Returns whether the door started to close, which decides the fallback in CloseDoorsOfFrontClip.
bool CHuman::CloseVehicleDoor(const char* door, float speed) {
  if (door == nullptr) return false;
  const uint32_t doorHash = CrcString(0, door);
  // Hash 0 would turn back every part of the vehicle.
  if (doorHash == 0) return false;
  CProp* vehicle = GetVehicle();
  if (vehicle == nullptr) return false;
  const bool started = vehicle->CloseDoor(doorHash, speed);
  if (started)
    LOG_DEBUG("anim", "character 0x%08X closes door %s of 0x%08X", NameHash(), door, vehicle_name_hash_);
  return started;
}

// Must run while the clip that carries the event is still at the front of the queue, since the row
// is chosen by that clip alone. An empty queue or an unlisted clip does nothing.
void CHuman::OpenDoorsOfFrontClip() {
  if (queue_head_ == nullptr || queue_head_->clip == nullptr) return;
  const uint32_t clip = queue_head_->clip->id;
  const DoorRow* row = FindRow(kOpenRows, sizeof(kOpenRows) / sizeof(kOpenRows[0]), clip);
  if (row == nullptr) return;
  // Rebinding comes before the doors because OpenVehicleDoor finds its vehicle through this hash.
  // The new binding stays after the doors have been opened.
  if (row->rebind_vehicle != 0) vehicle_name_hash_ = row->rebind_vehicle;
  if (row->either) {
    // The second door is tried when the first call returns false, whether for a missing vehicle or
    // because the prop did not start it.
    if (!OpenVehicleDoor(row->doors[0].door, row->doors[0].angle, row->doors[0].speed))
      OpenVehicleDoor(row->doors[1].door, row->doors[1].angle, row->doors[1].speed);
    return;
  }
  for (const DoorTurn& d : row->doors)
    if (d.door != nullptr) OpenVehicleDoor(d.door, d.angle, d.speed);
}

// Works like the opening but never rebinds: it closes doors of whichever vehicle the character is
// bound to by then.
void CHuman::CloseDoorsOfFrontClip() {
  if (queue_head_ == nullptr || queue_head_->clip == nullptr) return;
  const uint32_t clip = queue_head_->clip->id;
  const DoorRow* row = FindRow(kCloseRows, sizeof(kCloseRows) / sizeof(kCloseRows[0]), clip);
  if (row == nullptr) return;
  if (row->either) {
    // The order can differ from the opening row: for sld1_carryStd_into_humvee, door1 is tried
    // first here.
    if (!CloseVehicleDoor(row->doors[0].door, row->doors[0].speed))
      CloseVehicleDoor(row->doors[1].door, row->doors[1].speed);
    return;
  }
  for (const DoorTurn& d : row->doors)
    if (d.door != nullptr) CloseVehicleDoor(d.door, d.speed);
}

// Uses the clip it is given, not the front of the queue. A clip without a dummy, no vehicle or a
// missing node leaves everything as it was.
void CHuman::SetSeatDummyVisible(bool show, uint32_t clipHash) {
  const char* dummy = SeatDummyOf(clipHash);
  if (dummy == nullptr) return;
  CProp* vehicle = GetVehicle();
  if (vehicle == nullptr) return;
  if (VornObject* node = vehicle->FindPart(CrcString(0, dummy))) node->SetHidden(!show);
}

// Leaves the registry before joining it, so a second call with true does not list the rider twice.
// The relative matrix is refreshed when detaching too, as long as the vehicle is found; otherwise
// it keeps its old value.
void CHuman::SetAttachedToVehicle(bool on) {
  if (attached_ != 0) CWorldRegistry::Get().RemoveAttachedHuman(this);
  attached_ = on ? 1 : 0;
  if (on) CWorldRegistry::Get().AddAttachedHuman(this);
  CProp* vehicle = GetVehicle();
  if (vehicle == nullptr) return;
  // Row vectors: the character's world = relative x the vehicle's world.
  Matrix44 inverse;
  vehicle->world.Inverse(&inverse);
  // With an unrotated vehicle at x = 10 and the character at x = 12, the relative offset is 2.
  // FollowVehicle multiplies it back, so once the vehicle stands at x = 20 the character is put at
  // 22.
  MatrixMultiply(&vehicle_relative_, &world, &inverse);
  if (on)
    LOG_DEBUG("anim", "character 0x%08X rides with vehicle 0x%08X", NameHash(), vehicle_name_hash_);
}

// Carries an attached character along by rebuilding its place from vehicle_relative_, so
// SetAttachedToVehicle must have stored that matrix first.
void CHuman::FollowVehicle() {
  if (attached_ == 0) return;
  CProp* vehicle = GetVehicle();
  if (vehicle == nullptr) return;
  Matrix44 m;
  MatrixMultiply(&m, &vehicle_relative_, &vehicle->world);
  // Saved before position_ is overwritten, so the pair spans the ride's movement of this call.
  previous_position_ = position_;
  position_ = Vector3{m.m[12], m.m[13], m.m[14]};
  Local() = m;
  UpdateWorldMatrix(true);
  // The mover keeps a position of its own and would otherwise stay behind where the character was.
  if (mover_ != nullptr) mover_->SetPosition(position_);
  // The third row of the matrix is the body's Z axis in the world, used as the facing direction.
  SetFacingDirection(Vector3{m.m[8], m.m[9], m.m[10]});
  // Comes after UpdateWorldMatrix, so that the ragdoll is synced to bones already at the new
  // place.
  if (ragdoll_ != nullptr) CHumanRagdoll::SyncBones(ragdoll_, 0.0f);
}

// Jumps to the end of a vehicle clip instead of playing it through. events_off_ is held at 1 for
// the whole jump and cleared on the last line, so an early return added in between would have to
// clear it too.
void CHuman::FinishVehicleClip(const char* clipName, int32_t pose) {
  events_off_ = 1;
  CSoldier* soldier = static_cast<CSoldier*>(AsSoldierHuman());
  if (soldier != nullptr) ClearTeamOrderMarker(this);
  StopMoving();
  // Emptying the queue first makes the clip started below the front command, whose length the jump
  // uses.
  ClearAnimationQueue();
  const uint32_t clip = clipName != nullptr ? CrcString(0, clipName) : 0;
  PlayActionClip(clip, 0, pose, -1, false, false, nullptr);
  // Without a clip the queue stays empty: there is no end to jump to and
  // the character stays where it is.
  if (queue_head_ != nullptr) {
    // Stops just short of the end: a clip of length 2.0 is advanced by 1.998 in a single step.
    Update(0.999f * queue_head_->length);
    // The gun clip ends with the soldier manning the mounted weapon, and this branch does not
    // attach him itself; a character that is no soldier gets neither step.
    if (clipName != nullptr && CrcString(0, clipName) == CrcStringConst("sld1_humGun_get_in_LB")) {
      if (soldier != nullptr) soldier->ManMountedWeapon(false);
    } else {
      SetStateFlag1(false);
      // Has to follow the Update, because the relative matrix is taken from where the clip's end
      // leaves the character.
      SetAttachedToVehicle(true);
    }
  }
  events_off_ = 0;
}
