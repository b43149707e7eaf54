#pragma once
// A vehicle drives to a destination: the path is searched once over the road
// graph (straight when the way is clear), handed to the vehicle's drive
// controller, and watched until the controller has arrived. While it drives
// the action notices a vehicle that neither moves nor turns (it raises the
// controller's extra minimum throttle to push it free, and gives up after
// STUCK_MAX_TIME) and a braking vehicle whose target runs away from it (it
// sends the controller back to driving).
//
// The drive controller's states carry these identifiers on the wire of the
// action's logic:
//   Braking 0x945077DE    the drive that is watched for progress
//   Driving 0x968F8239    the drive the watch sends it back to (also turning)
//   Idle    0x3C7B7E9B    arrived
//   Stopping 0xFF62DA04   stopped by the action's end
#include <cstdint>

#include "ai/actions/ai_action_class.h"
#include "ai/actions/soldier_action_requests.h"
#include "ai/nav/nav_path.h"
#include "core/math/math_types.h"

class CVehicle;
class CVehicleDriveController;

inline constexpr uint32_t kDriveStateWatched = 0x945077DEu;
inline constexpr uint32_t kDriveStateDriving = 0x968F8239u;
inline constexpr uint32_t kDriveStateArrived = 0x3C7B7E9Bu;
inline constexpr uint32_t kDriveStateStopped = 0xFF62DA04u;

// The identifier of a drive controller state (its code 0 to 4), and back
// (false for an identifier that names no state).
uint32_t DriveStateId(uint8_t state);
bool DriveStateFromId(uint32_t id, uint8_t* state);

class CAIVehiclePathAction final : public TAIAction<CAIVehiclePathAction, CAIVehiclePathActionRequest, 97> {
 public:
  static constexpr const char* kClassName = "CAIVehiclePathAction";
  static constexpr uint32_t kPlanning = 0;
  static constexpr uint32_t kDriving = 1;
  // The road search's width of a vehicle.
  static constexpr float kSearchWidth = 5.0f;

  ~CAIVehiclePathAction() override;
  CAIAction* AsVehiclePath() override { return this; }
  // The vehicle's position and axis now; phase planning.
  bool Setup();
  bool Start() override { return CAIAction::Start(); }
  bool Update(float dt) override;
  // Passes 4 / 5 after the path: the phase, the stuck time, the last
  // position and axis, then the progress watch (no-progress time, last
  // target distance, progress point). A phase above 1 or a value that is no
  // number refuses the load.
  bool SerializeOwn(CBitStream& stream, int pass);

  // The search from the controller's chassis to the destination; false
  // (and the action finished) when there is no way.
  bool PlanPath();
  CVehicle* Vehicle() const;
  CVehicleDriveController* Controller() const;

  CNavPath path;
  uint32_t phase = kPlanning;
  float stuck_time = 0.0f;
  float no_progress_time = 0.0f;
  Vector3 last_position{0.0f, 0.0f, 0.0f};
  Vector3 last_axis{0.0f, 0.0f, 0.0f};
  float last_target_distance = 0.0f;
  Vector3 progress_point{0.0f, 0.0f, 0.0f};

 protected:
  // Any end but a hand-over (2) stops the drive: no extra throttle, the
  // controller stopping.
  void OnFinish(int interrupted) override;

 private:
  void WatchProgress(float dt, const Vector3& position, const Vector3& axis);
};
