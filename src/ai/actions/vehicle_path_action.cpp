/*
 * Drives a vehicle to a destination with one path search, a hand-over of the path to the vehicle's
 * drive controller, and a watch on each frame until that controller goes idle. Update runs the
 * watch first and then the step of the current phase, planning or driving. The drive itself is the
 * controller's: this code reads its state and writes back only the extra minimum throttle, which
 * frees a stuck vehicle, and the state. OnFinish undoes both when the action ends.
 */
#include "ai/actions/vehicle_path_action.h"

#include <cmath>

#include "ai/ai_stream.h"
#include "ai/ai_vehicle.h"
#include "ai/nav/nav_world.h"
#include "core/debug/log.h"
#include "core/math/vector3_arith.h"
#include "core/serial/bit_stream.h"
#include "physics/vehicle.h"
#include "physics/vehicle_drive_controller.h"
#include "physics/vehicle_drive_tuning.h"

namespace {

using State = CVehicleDriveController::State;

// One row of the mapping between controller states and identifiers. Both lookups scan from the
// top, so row order decides which state an identifier shared by two rows maps back to.
struct DriveStateName {
  State state;
  uint32_t id;
};
// Turning in place shares the driving identifier: both are a drive the
// watch leaves alone.
constexpr DriveStateName kDriveStates[] = {
    {CVehicleDriveController::kIdle, kDriveStateArrived},
    {CVehicleDriveController::kStopping, kDriveStateStopped},
    {CVehicleDriveController::kDriving, kDriveStateDriving},
    {CVehicleDriveController::kTurningInPlace, kDriveStateDriving},
    {CVehicleDriveController::kBraking, kDriveStateWatched},
};

Vector3 WorldPosition(const CVehicle& vehicle) {
  return Vector3{vehicle.world.At(3, 0), vehicle.world.At(3, 1), vehicle.world.At(3, 2)};
}
// Row 0 is one local axis in world space. The dot product of two such unit axes shows turning: 1
// for none, about 0.985 after 10 degrees.
Vector3 WorldAxis(const CVehicle& vehicle) {
  return Vector3{vehicle.world.At(0, 0), vehicle.world.At(0, 1), vehicle.world.At(0, 2)};
}
using vec3::DistanceSquared;
using vec3::Dot;
float Clamp01(float value) { return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value); }
// The change of the recovery level over `dt` for a time that takes it from
// 0 to 1; a time of 0 or less makes no recovery step.
float RecoveryStep(float dt, float time) { return time > 0.0f ? dt / time : 0.0f; }

}  // namespace

// A state outside the table gives 0, which equals none of the four identifiers.
uint32_t DriveStateId(uint8_t state) {
  for (const DriveStateName& entry : kDriveStates)
    if (entry.state == state) return entry.id;
  return 0;
}

// Turning in place does not survive the round trip: it goes out as kDriveStateDriving and comes
// back as kDriving, the first row with that identifier. An unknown identifier leaves *state
// untouched.
bool DriveStateFromId(uint32_t id, uint8_t* state) {
  for (const DriveStateName& entry : kDriveStates) {
    if (entry.id == id) {
      *state = entry.state;
      return true;
    }
  }
  return false;
}

// The path is released here and not in OnFinish, so it outlasts the end of the drive; DrivePath
// was given its address.
CAIVehiclePathAction::~CAIVehiclePathAction() { CNavPath::Release(&path); }

CVehicle* CAIVehiclePathAction::Vehicle() const {
  const auto* actor = dynamic_cast<const CAIVehicle*>(GetOwnerVehicle());
  return actor != nullptr ? actor->GetVehicle() : nullptr;
}

// Null is a normal answer that callers must handle: there may be no vehicle, no rig, no
// controller, or one that is not a drive controller.
CVehicleDriveController* CAIVehiclePathAction::Controller() const {
  CVehicle* vehicle = Vehicle();
  if (vehicle == nullptr || !vehicle->HasRig()) return nullptr;
  CVehicleController* controller = vehicle->Rig().Controller();
  return controller != nullptr ? controller->AsDriveController() : nullptr;
}

// Takes the present pose as the reference, so that the first watched frame is not compared with
// the origin.
bool CAIVehiclePathAction::Setup() {
  phase = kPlanning;
  stuck_time = 0.0f;
  no_progress_time = 0.0f;
  last_target_distance = 0.0f;
  progress_point = Vector3{0.0f, 0.0f, 0.0f};
  if (const CVehicle* vehicle = Vehicle()) {
    last_position = WorldPosition(*vehicle);
    last_axis = WorldAxis(*vehicle);
  }
  return true;
}

// A frame at a standstill feeds the stuck timer and returns; a frame with movement ends the
// standstill and feeds the check on the braking target. Runs while planning too, so waiting there
// also counts as standing still.
void CAIVehiclePathAction::WatchProgress(float dt, const Vector3& position, const Vector3& axis) {
  CVehicleDriveController* command = Controller();
  const DriveTuning& t = g_driveTuning;
  // With no controller there is no throttle to raise, so this time does not count towards giving
  // up.
  if (command == nullptr) {
    last_position = position;
    last_axis = axis;
    stuck_time = 0.0f;
    no_progress_time = 0.0f;
    return;
  }
  // This branch leaves the reference pose alone, so slow creeping adds up against the pose where
  // the standstill began and ends it once past a limit. Both tests must hold: turning on the spot
  // counts as movement.
  if (DistanceSquared(last_position, position) < t.stuck_dist && Dot(last_axis, axis) > t.stuck_dot) {
    // Neither moved nor turned.
    const bool was_stuck = stuck_time > t.stuck_detect_time;
    stuck_time += dt;
    if (!was_stuck && stuck_time > t.stuck_detect_time)
      LOG_INFO(logcat::kAI, "vehicle path action %u: vehicle stuck for %.2f s, pushing free", id,
               static_cast<double>(stuck_time));
    // The level rises only after the detection time and fades before it. With a stuck_rev_time of
    // 2 s and frames of 0.1 s each frame adds 0.05, so 0 to 1 takes 20 frames.
    const float level = stuck_time > t.stuck_detect_time
                            ? command->extra_min_throttle + RecoveryStep(dt, t.stuck_rev_time)
                            : command->extra_min_throttle - RecoveryStep(dt, t.stuck_decel_time);
    command->extra_min_throttle = Clamp01(level);
    return;
  }
  if (stuck_time > t.stuck_detect_time)
    LOG_INFO(logcat::kAI, "vehicle path action %u: vehicle free again (recovery level %.2f)", id,
             static_cast<double>(command->extra_min_throttle));
  stuck_time = 0.0f;
  command->extra_min_throttle = Clamp01(command->extra_min_throttle - RecoveryStep(dt, t.stuck_decel_time));
  // Measured to the point stored on an earlier frame. That point stays fixed while a braking
  // vehicle recedes, so successive distances are comparable.
  const float distance = DistanceSquared(progress_point, position);
  if (DriveStateId(command->GetState()) == kDriveStateWatched && distance > last_target_distance) {
    no_progress_time += dt;
    if (no_progress_time > t.stuck_detect_time && DriveStateId(command->GetState()) != kDriveStateDriving) {
      LOG_INFO(logcat::kAI, "vehicle path action %u: the target runs away, driving on", id);
      command->SetState(CVehicleDriveController::kDriving);
    }
  } else {
    // Any moving frame that is not a receding brake takes the controller's current target and
    // restarts the count.
    const kit::Vec3 target = command->Target();
    progress_point = Vector3{target.x, target.y, target.z};
    no_progress_time = 0.0f;
  }
  last_position = position;
  last_axis = axis;
  last_target_distance = distance;
}

bool CAIVehiclePathAction::Update(float dt) {
  if (!CAIAction::Update(dt)) return false;
  CVehicle* vehicle = Vehicle();
  if (vehicle == nullptr) {
    Finish(kFinishInterrupted);
    return false;
  }
  WatchProgress(dt, WorldPosition(*vehicle), WorldAxis(*vehicle));
  // Giving up ends the action as a normal finish, the same result as an arrival.
  if (stuck_time > g_driveTuning.stuck_max_time) {
    LOG_INFO(logcat::kAI, "vehicle path action %u: vehicle %08X stuck for %.2f s, gives up", id, vehicle->NameHash(),
             static_cast<double>(stuck_time));
    Finish(kFinishNormal);
    // Nothing may start a drive once the action is over.
    return true;
  }
  if (phase == kPlanning) {
    // The vehicle's own obstacle is switched off first, so that the search
    // does not start inside it; the search waits for the next frame.
    if (CNavCellRegion* own = vehicle->Region(); own != nullptr && own->IsEnabled()) {
      own->SetMode(false);
      return true;
    }
    // PlanPath has already finished the action when it returns false.
    if (!PlanPath()) return false;
    if (!vehicle->DrivePath(&path, GetRequest().destination)) {
      LOG_INFO(logcat::kAI, "vehicle path action %u: vehicle %08X cannot drive (no rig)", id, vehicle->NameHash());
      Finish(kFinishInterrupted);
      return false;
    }
    phase = kDriving;
    return true;
  }
  // First reached on the frame after DrivePath, because the planning step returns; an idle
  // controller is what counts as arrival.
  if (const CVehicleDriveController* command = Controller();
      command != nullptr && DriveStateId(command->GetState()) == kDriveStateArrived) {
    LOG_INFO(logcat::kAI, "vehicle path action %u: vehicle %08X arrived", id, vehicle->NameHash());
    Finish(kFinishNormal);
  }
  return true;
}

bool CAIVehiclePathAction::PlanPath() {
  CVehicle* vehicle = Vehicle();
  const Vector3 from3 = vehicle != nullptr ? vehicle->ChassisPosition() : Vector3{0.0f, 0.0f, 0.0f};
  const Vector3& to3 = GetRequest().destination;
  const Vector4 from{from3.x, from3.y, from3.z, 1.0f};
  const Vector4 to{to3.x, to3.y, to3.z, 1.0f};
  const uint32_t result =
      CNavWorld::FindPath(&CNavSearchParams::Get(), &from, &path, nullptr, true, false, nullptr, nullptr, kSearchWidth,
                          1, true, nullptr, nullptr, &to);
  LOG_INFO(logcat::kAI, "vehicle path action %u: vehicle %08X from (%.1f, %.1f, %.1f) to (%.1f, %.1f, %.1f): %s, %d points",
           id, vehicle != nullptr ? vehicle->NameHash() : 0u, static_cast<double>(from3.x),
           static_cast<double>(from3.y), static_cast<double>(from3.z), static_cast<double>(to3.x),
           static_cast<double>(to3.y), static_cast<double>(to3.z),
           result == 0 ? "no path" : result == 2 ? "straight" : "road", path.points.Count());
  // An unreachable destination is a normal finish, whereas a vehicle that cannot drive ends as
  // interrupted.
  if (result == 0) {
    Finish(kFinishNormal);
    return false;
  }
  return true;
}

// A hand-over keeps throttle and state as they are. Otherwise a controller already stopping or
// idle is not told to stop again.
void CAIVehiclePathAction::OnFinish(int interrupted) {
  if (interrupted == kFinishHandOver) return;
  CVehicleDriveController* command = Controller();
  if (command == nullptr) return;
  command->extra_min_throttle = 0.0f;
  if (DriveStateId(command->GetState()) != kDriveStateStopped && command->GetState() != CVehicleDriveController::kIdle)
    command->SetState(CVehicleDriveController::kStopping);
}

bool CAIVehiclePathAction::SerializeOwn(CBitStream& stream, int pass) {
  if (!CNavPath::Serialize(&path, stream, pass)) return false;
  if (pass == 4) {
    stream.WriteBits(phase, 32);
    stream.WriteFloat(stuck_time);
    WritePoint(stream, last_position);
    WritePoint(stream, last_axis);
    stream.WriteFloat(no_progress_time);
    stream.WriteFloat(last_target_distance);
    WritePoint(stream, progress_point);
  } else if (pass == 5) {
    // Thirteen 32-bit words: four single floats, the phase and three points of three. Any change
    // to the fields written in pass 4 must change this count and the read order.
    if (StreamBitsLeft(stream) < 32 * 13) return false;
    const uint32_t read_phase = stream.ReadBits(32);
    const float read_stuck = stream.ReadFloat();
    const Vector3 position = ReadPoint(stream);
    const Vector3 axis = ReadPoint(stream);
    const float read_no_progress = stream.ReadFloat();
    const float read_distance = stream.ReadFloat();
    const Vector3 progress = ReadPoint(stream);
    // Everything is read into locals first, so a refused load leaves these members unchanged.
    if (read_phase > kDriving || !std::isfinite(read_stuck) || !vec3::IsFinite(position) || !vec3::IsFinite(axis) ||
        !std::isfinite(read_no_progress) || !std::isfinite(read_distance) || !vec3::IsFinite(progress)) {
      LOG_WARN(logcat::kAI, "CAIVehiclePathAction: a saved phase %u or timer that is no number refused", read_phase);
      return false;
    }
    phase = read_phase;
    stuck_time = read_stuck;
    last_position = position;
    last_axis = axis;
    no_progress_time = read_no_progress;
    last_target_distance = read_distance;
    progress_point = progress;
  }
  return true;
}
