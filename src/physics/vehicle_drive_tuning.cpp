// "[Tanks]" of "tanks.ini": the driving controller's tuning.
#include "physics/vehicle_drive_tuning.h"

#include <cmath>
#include <cstdlib>

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/debug/tuning_overlay.h"
#include "core/files/file_stream.h"
#include "core/files/ini_reader.h"
#include "physics/physics_manager.h"

// One instance serves every vehicle. The overlay items are given the addresses of its fields, so
// it has to stay in place; a new level assigns over it.
DriveTuning g_driveTuning;

// This one table drives both the ini reader and the overlay, and the member pointer lets an entry
// reach its field in whichever DriveTuning is used. A new key needs its row here, the array size
// in both files and the literal 20 in the log line of ReadTanksIni.
const DriveTuningKey kDriveTuningKeys[20] = {
    {"MAX_SPEED", &DriveTuning::max_speed, 0.1f},
    {"MAX_SPEED_TURN_IN_PLACE", &DriveTuning::max_speed_turn_in_place, 0.1f},
    {"MAX_GAS_ACCEL", &DriveTuning::max_gas_accel, 0.1f},
    {"MAX_PRETTY_DECEL", &DriveTuning::max_pretty_decel, 0.1f},
    {"MAX_BACKUP_DIST", &DriveTuning::max_backup_dist, 1.0f},
    {"BACKUP_ANGLE", &DriveTuning::backup_angle, 0.01f},
    {"MIN_LOOK_AHEAD", &DriveTuning::min_look_ahead, 0.1f},
    {"ACCEPTABLE_BRAKE_ANGLE", &DriveTuning::acceptable_brake_angle, 0.01f},
    {"PROJECT_FUDGE_FACTOR", &DriveTuning::project_fudge_factor, 0.1f},
    {"BRAKE_MULTIPLIER", &DriveTuning::brake_multiplier, 0.01f},
    {"STEER_MULTIPLIER", &DriveTuning::steer_multiplier, 0.01f},
    {"MAX_STEER_ANGLE", &DriveTuning::max_steer_angle, 0.01f},
    {"ALMOST_THERE_STOP_TURNING", &DriveTuning::almost_there_stop_turning, 0.1f},
    {"MIN_THROTTLE", &DriveTuning::min_throttle, 0.01f},
    {"STUCK_DIST", &DriveTuning::stuck_dist, 0.01f},
    {"STUCK_DOT", &DriveTuning::stuck_dot, 0.01f},
    {"STUCK_DETECT_TIME", &DriveTuning::stuck_detect_time, 0.01f},
    {"STUCK_REV_TIME", &DriveTuning::stuck_rev_time, 0.01f},
    {"STUCK_DECEL_TIME", &DriveTuning::stuck_decel_time, 0.01f},
    {"STUCK_MAX_TIME", &DriveTuning::stuck_max_time, 0.01f},
};

// Holds for the values present at the call, so it has to run again after one of its inputs
// changes.
void DriveTuning::Derive() {
  no_backup_angle = 3.1415927f - backup_angle;
  // A deceleration of 0 (or less) from the file would divide by 0: the
  // braking distance is then as long as the cruise allows.
  decel_time = max_pretty_decel > 0.0f ? max_speed / max_pretty_decel : 0.0f;
  // Distance to stop from cruise at constant deceleration, which is the average speed, half the
  // cruise, times the time. The built-in 10 m/s and 5 m/s² give 2 s and 10 m.
  max_speed_brake_dist = max_speed * decel_time * 0.5f;
}

bool ReadTuningFloat(CFileStream& stream, const char* file_name, const char* section, const char* key, float* value) {
  char token[64] = {};
  // The width 63 leaves room for the terminator in the 64 bytes. A result other than 1 returns
  // before the caller's value is touched.
  if (IniReadValue(stream, section, key, " = %63s", token) != 1) return false;
  char* end = nullptr;
  const float read = std::strtof(token, &end);
  // Text that merely starts with a number passes: "12abc" reads as 12. "nan", "inf" and an
  // overflow such as "1e99" do parse, so the finite test is what refuses them.
  if (end == token || !std::isfinite(read)) {
    LOG_WARN(logcat::kPhysics, "%s: %s %s = \"%s\" is not a number; it keeps %g", file_name, section, key, token,
             static_cast<double>(*value));
    return false;
  }
  *value = read;
  return true;
}

bool ReadTanksIni(const char* file_name) {
  TraceCall("ReadTanksIni");
  // Nothing carries over from the level before.
  g_driveTuning = DriveTuning{};
  CFileStream stream;
  stream.Open(file_name, "rt");
  if (!stream.IsOpen()) {
    stream.Close();
    LOG_DEBUG(logcat::kPhysics, "%s not found: the driving controller keeps its built-in tuning", file_name);
    return false;
  }
  int read = 0;
  for (const DriveTuningKey& key : kDriveTuningKeys)
    read += ReadTuningFloat(stream, file_name, "[Tanks]", key.name, &(g_driveTuning.*key.value)) ? 1 : 0;
  stream.Close();
  // Has to follow the loop, or the derived fields would still match the built-in values and not
  // the ones just read.
  g_driveTuning.Derive();
  LOG_INFO(logcat::kPhysics, "%s: [Tanks] %d of 20 keys read (cruise %.1f m/s, look-ahead %.1f m)", file_name, read,
           static_cast<double>(g_driveTuning.max_speed), static_cast<double>(g_driveTuning.min_look_ahead));
  return true;
}

CTuningGroup* RegisterTanksTuning(CTuningOverlay& overlay) {
  // Once per run: the items outlive every level, and so does g_driveTuning.
  if (CTuningItem* found = overlay.FindRoot("Tanks")) return static_cast<CTuningGroup*>(found);
  CTuningGroup* group = overlay.AddGroup(nullptr, "Tanks");
  if (group == nullptr) return nullptr;
  for (const DriveTuningKey& key : kDriveTuningKeys) overlay.AddFloat(group, key.name, &(g_driveTuning.*key.value), key.step);
  return group;
}
