#pragma once
// The driving controller's tuning: section "[Tanks]" of "tanks.ini", read
// at every level start (ReadTanksIni). A missing file or key keeps the
// built-in value, never the level before's. Shared by every vehicle.
#include <cstddef>

struct DriveTuning {
  float max_speed = 10.0f;                  // MAX_SPEED, m/s
  float max_speed_turn_in_place = 10.0f;    // MAX_SPEED_TURN_IN_PLACE
  float max_gas_accel = 5.0f;               // MAX_GAS_ACCEL
  float max_pretty_decel = 5.0f;            // MAX_PRETTY_DECEL, m/s²
  float max_backup_dist = 25.0f;            // MAX_BACKUP_DIST, m
  float backup_angle = 0.785398f;           // BACKUP_ANGLE, rad
  float min_look_ahead = 5.0f;              // MIN_LOOK_AHEAD, m
  float acceptable_brake_angle = 0.5f;      // ACCEPTABLE_BRAKE_ANGLE (a cosine)
  float project_fudge_factor = 2.0f;        // PROJECT_FUDGE_FACTOR, m
  float brake_multiplier = 1.0f;            // BRAKE_MULTIPLIER
  float steer_multiplier = 1.0f;            // STEER_MULTIPLIER
  float max_steer_angle = 1.0f;             // MAX_STEER_ANGLE, rad
  float almost_there_stop_turning = 1.0f;   // ALMOST_THERE_STOP_TURNING, m
  float min_throttle = 0.01f;               // MIN_THROTTLE
  float stuck_dist = 0.1f;                  // STUCK_DIST
  float stuck_dot = 0.001f;                 // STUCK_DOT
  float stuck_detect_time = 0.1f;           // STUCK_DETECT_TIME, s
  float stuck_rev_time = 0.1f;              // STUCK_REV_TIME, s
  float stuck_decel_time = 0.1f;            // STUCK_DECEL_TIME, s
  float stuck_max_time = 0.1f;              // STUCK_MAX_TIME, s
  // Never read: the controller works them out from the others at each
  // update.
  float no_backup_angle = 3.1415927f - 0.785398f;
  float decel_time = 2.0f;
  float max_speed_brake_dist = 10.0f;

  // NO_BACKUP_ANGLE, DECEL_TIME and MAX_SPEED_BRAKE_DIST from the rest.
  void Derive();
};

extern DriveTuning g_driveTuning;

// One key of "[Tanks]": its name, where its value lives and the step by
// which the tuning overlay changes it.
struct DriveTuningKey {
  const char* name;
  float DriveTuning::*value;
  float step;
};
// The 20 keys in the order the reader reads them.
extern const DriveTuningKey kDriveTuningKeys[20];

class CTuningOverlay;
class CTuningGroup;
// A debug aid that nothing in the standard flow calls: makes the root group
// "Tanks" of the overlay with one float item per key of kDriveTuningKeys,
// each stepping the live g_driveTuning value. Registered once: a second call
// finds the group already there and adds nothing. Null when the items could
// not be made.
CTuningGroup* RegisterTanksTuning(CTuningOverlay& overlay);

class CFileStream;
// One float key of an ini section: true when read; a value that is no
// number is named in the log (with the file) and leaves `value` as it was.
bool ReadTuningFloat(CFileStream& stream, const char* file_name, const char* section, const char* key, float* value);
