/*
 * Holds the AI's tuning numbers in one shared array, indexed by key, and fills it from a defaults
 * table and then from an INI file. Values pass through two stages: SetDefaults and Load leave them
 * in the units of the file, and Convert rewrites some of them in place as radians, cosines, a
 * square or scaled times. Each fill must therefore be followed by exactly one conversion before
 * the values are used. The constructor and LoadAndPostProcess pair the two steps themselves, while
 * a caller of Load or Read has to call PostProcess afterwards.
 */
#include "ai/ai_tuning.h"

#include <algorithm>
#include <cmath>

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/files/file_stream.h"
#include "core/files/ini_reader.h"
#include "core/math/math_types.h"

namespace {

// One row of the defaults table. The default is in the file's units, such as degrees, because it
// goes through the same conversion as a value that was read.
struct KeyInfo {
  const char* name;
  float default_value;
  bool integer;  // read with " = %d" and kept in 16 bits
};

// Rows are found by position, so their order must match AITuningKey. A row added or moved in only
// one of the two would pair names and defaults with the wrong keys.
constexpr KeyInfo kKeys[kAITuningKeyCount] = {
    {"MOVEFORMATION_MINDISTFORHANDSIGNAL", 5.0f, false},
    {"CELLMAP_WALLORDERTHRESHOLD", 2.0f, false},
    {"CELLMAP_CORNERORDERTHRESHOLD", 2.0f, false},
    {"CELLMAP_COLLINEARWALLTHRESHOLD", 225.0f, false},
    {"CELLMAP_WALLLENGTHCORNERTHRESHOLD", 0.5f, false},
    {"CELLMAP_SAMEWALLDELTATHRESHHOLD", 80.0f, false},
    {"CELLMAP_NOORDERLENGTH", 4.0f, false},
    {"FORMATION_MINROOMCORNERANGLE", 140.0f, false},
    {"FORMATION_POSSEARCHRESOLUTION", 0.1f, false},
    {"FORMATION_EDGESELECTIONSNAPDISTANCE", 0.5f, false},
    {"FORMATION_LINEFORMATIONSPACING", 0.8f, false},
    {"SCANNING_SCANTIME", 30.0f, false},
    {"SCANNING_IDLETIME", 45.0f, false},
    {"SCANNING_SCANTIME_VARIATION", 0.0f, false},
    {"SCANNING_IDLETIME_VARIATION", 15.0f, false},
    {"SCANNING_YSCANANGLE", 30.0f, false},
    {"SCANNING_GUNSCANFREQUENCY", 30.0f, true},
    {"SCANNING_MAXSCANANGLE", 75.0f, false},
    {"SCANNING_MINDISTANCETOSCANAWAY", 1.0f, false},
    {"SCANNING_LEFTSOLDIERTANWIDTH", 0.3f, false},
    {"SCANNING_RIGHTSOLDIERTANWIDTH", 0.6f, false},
    {"SCANNING_FRONTGAZECONEDOT", 11.5f, false},
    {"SCANNING_FOVDOT", 90.0f, false},
    {"SCANNING_FOVDISTANCE", 1000.0f, false},
    {"STACK_MAXDISTANCE", 10.0f, false},
    {"MOVEMENT_SHORTDISTANCE", 1.0f, false},
    {"MOVEMENT_MEDIUMDISTANCE", 5.0f, false},
    {"MOVEMENT_LONGDISTANCE", 10.0f, false},
    {"THREAT_TIMETOTRACKLOSTTARGET", 300.0f, false},
    {"POINTFIRE_POTSHOTTIME", 0.5f, false},
    {"PRONEFIRE_FRONTARCDOT", 20.0f, false},
    {"POINTFIRE_SHOTDECAYTIME", 2.0f, false},
    {"POINTFIRE_FIREZONELEN", 10.0f, false},
    {"CORNERFIRE_THRESHDOT", -0.5f, false},
    {"TAKECOVER_SEARCHDISTANCE", 5.0f, false},
    {"XP_LAZYTIME", 5.0f, false},
    {"VO_SECONDGUYTEAMSPEAKCHANCE", 10.0f, true},
    {"VO_THIRDGUYTEAMSPEAKCHANCE", 1.0f, true},
    {"VO_STRESS_DECAY", 0.1f, false},
    {"VO_STRESS_PANICLEVEL", 10.0f, false},
    {"VO_STRESS_UNDERFIRELEVEL", 20.0f, false},
    {"VO_STRESS_PANICACTIONCHANCE", 0.5f, false},
    {"VO_STRESS_BULLETDETECTED", 1.0f, false},
    {"VO_STRESS_TEAMINJURY", 10.0f, false},
    {"VO_STRESS_TEAMDEATH", 40.0f, false},
    {"VO_STRESS_LOWAMMO", 10.0f, false},
    {"VO_STRESS_OUTOFAMMO", 20.0f, false},
    {"VO_STRESS_ENEMYDOWN", -30.0f, false},
    {"VO_STRESS_EXPLOSION", 30.0f, false},
    {"BORED_TIME", 3.0f, false},
    {"DEADNOTICERADIUSSQ", 3.0f, false},
    {"RECOVERY_RELOADCHANCE", 0.25f, false},
    {"TACTICALRELOADTIME", 2.0f, false},
    {"GRP_ELITE_GUTS", 10.0f, false},
    {"GRP_ELITE_OFF_GUTS_MOD", 6.0f, false},
    {"GRP_ELITE_GREN_DETECT", 10.0f, false},
    {"GRP_ELITE_DEATH_DETECT", 1.0f, false},
    {"GRP_ELITE_GREN_THROWRANGE", 30.0f, false},
    {"GRP_ELITE_FLANKED_DELAY", 0.0f, false},
    {"GRP_REGULAR_GUTS", 5.0f, false},
    {"GRP_REGULAR_OFF_GUTS_MOD", 6.0f, false},
    {"GRP_REGULAR_GREN_DETECT", 8.0f, false},
    {"GRP_REGULAR_DEATH_DETECT", 1.0f, false},
    {"GRP_REGULAR_GREN_THROWRANGE", 30.0f, false},
    {"GRP_REGULAR_FLANKED_DELAY", 0.0f, false},
    {"GRP_ROOKIE_GUTS", 3.0f, false},
    {"GRP_ROOKIE_OFF_GUTS_MOD", 6.0f, false},
    {"GRP_ROOKIE_GREN_DETECT", 6.0f, false},
    {"GRP_ROOKIE_DEATH_DETECT", 1.0f, false},
    {"GRP_ROOKIE_GREN_THROWRANGE", 30.0f, false},
    {"GRP_ROOKIE_FLANKED_DELAY", 0.0f, false},
    {"GRP_MP_GUTS", 0.0f, false},
    {"GRP_MP_OFF_GUTS_MOD", 0.0f, false},
    {"GRP_MP_FLANKED_DELAY", 0.0f, false},
    {"GRP_OFFICER_GUTS", 3.0f, false},
    {"GRP_OFFICER_GREN_DETECT", 10.0f, false},
};

// The single-precision number nearest to 0.0333.
constexpr float kFrameScale = 0.0333f;

}  // namespace

CAITuning::CAITuning() {
  SetDefaults();
  // Must come after SetDefaults, since it works on the values already in the array.
  Convert();
}

CAITuning& CAITuning::Get() {
  // Built on the first call, so the converted defaults are available even before a file has been
  // loaded.
  static CAITuning tuning;
  return tuning;
}

const char* CAITuning::KeyName(AITuningKey key) {
  // The count itself is out of range and gives null. Float, Int and SetFloat index the array
  // without such a check, so they need a real key.
  return key >= 0 && key < kAITuningKeyCount ? kKeys[key].name : nullptr;
}

void CAITuning::SetDefaults() {
  for (int key = 0; key < kAITuningKeyCount; ++key) values_[key] = kKeys[key].default_value;
  // The cosine is derived from the maximum scan angle, so it stays zero until Convert computes it
  // again.
  max_scan_angle_cos_ = 0.0f;
}

bool CAITuning::Load(const char* file_name) {
  // Every key starts from its default, so a key the file leaves out never
  // keeps the last level's (already converted) value.
  SetDefaults();
  CFileStream stream;
  stream.Open(file_name, "rt");
  if (!stream.IsOpen()) {
    stream.Close();
    LOG_INFO("ai", "%s not found: every AI tuning key takes its default", file_name);
    // The raw defaults are in place at this point, so a PostProcess after a failed load gives the
    // same values as the constructor.
    return false;
  }
  int found_count = 0;
  for (int key = 0; key < kAITuningKeyCount; ++key) {
    const KeyInfo& info = kKeys[key];
    bool found = false;
    if (info.integer) {
      int value = 0;
      // The value counts only when the reader reports exactly one conversion; otherwise the
      // default set above stays. A value of 40000 would be stored as 32767, which a float holds
      // exactly.
      found = IniReadValue(stream, "[AI]", info.name, " = %d", &value) == 1;
      // Kept in 16 bits: a value outside them stops at the nearest end.
      if (found) values_[key] = static_cast<float>(std::clamp(value, -32768, 32767));
    } else {
      float value = 0.0f;
      // An infinity or NaN counts as not found, which keeps it out of the later products and
      // cosines.
      found = IniReadValue(stream, "[AI]", info.name, " = %f", &value) == 1 && std::isfinite(value);
      if (found) values_[key] = value;
    }
    found_count += found ? 1 : 0;
    // Logs the value before conversion, so an angle shows in degrees as in the file.
    LOG_DEBUG("ai", "%s: %s = %g (%s)", file_name, info.name, static_cast<double>(values_[key]),
              found ? "read" : "default");
  }
  stream.Close();
  LOG_INFO("ai", "%s read: %d AI tuning keys read, %d defaulted", file_name, found_count,
           kAITuningKeyCount - found_count);
  // Set even if every key fell back to its default, and left as it was by a later load that fails.
  read = 1;
  return true;
}

// Leaves the values unconverted, exactly as Load does.
bool CAITuning::Read(const char* file_name) {
  TraceCall("CAITuning::Read");
  return Load(file_name);
}

void CAITuning::LoadAndPostProcess(const char* file_name) {
  // The result is ignored because a failed load also leaves raw defaults that need converting.
  Load(file_name);
  PostProcess();
}

void CAITuning::PostProcess() {
  TraceCall("CAITuning::PostProcess");
  // Calling this twice without a load between converts twice: a notice radius of 3 becomes 9, then
  // 81.
  Convert();
}

void CAITuning::Convert() {
  for (AITuningKey key :
       {kAITuningScanningScanTime, kAITuningScanningIdleTime, kAITuningScanningScanTimeVariation,
        kAITuningScanningIdleTimeVariation, kAITuningThreatTimeToTrackLostTarget}) {
    // The default scan time of 30 becomes about 0.999, and the lost-target time of 300 about 9.99.
    values_[key] = values_[key] * kFrameScale;
  }
  for (AITuningKey key : {kAITuningCellmapCollinearWallThreshold, kAITuningCellmapSameWallDeltaThreshold,
                          kAITuningFormationMinRoomCornerAngle}) {
    values_[key] = values_[key] * kDegreesToRadians;
  }
  values_[kAITuningScanningMaxScanAngle] = values_[kAITuningScanningMaxScanAngle] * kDegreesToRadians;
  // Needs the angle already in radians from the line above: the default 75 degrees becomes about
  // 1.309, with a cosine of about 0.259.
  max_scan_angle_cos_ = std::cos(values_[kAITuningScanningMaxScanAngle]);
  values_[kAITuningScanningYScanAngle] = values_[kAITuningScanningYScanAngle] * kDegreesToRadians;
  // Despite the key's name, the file gives a plain radius, which is squared here: the default 3
  // becomes 9.
  values_[kAITuningDeadNoticeRadiusSq] =
      values_[kAITuningDeadNoticeRadiusSq] * values_[kAITuningDeadNoticeRadiusSq];
  // This angle is used whole, unlike the two below: 11.5 degrees gives about 0.980.
  values_[kAITuningScanningFrontGazeConeDot] =
      std::cos(values_[kAITuningScanningFrontGazeConeDot] * kDegreesToRadians);
  // The file gives the full width of the view, so half of it is the limit to either side: 90
  // degrees becomes the cosine of 45, about 0.707.
  values_[kAITuningScanningFovDot] = std::cos(values_[kAITuningScanningFovDot] * 0.5f * kDegreesToRadians);
  // Also a full width: 20 degrees becomes the cosine of 10, about 0.985.
  values_[kAITuningProneFireFrontArcDot] =
      std::cos(values_[kAITuningProneFireFrontArcDot] * 0.5f * kDegreesToRadians);
}
