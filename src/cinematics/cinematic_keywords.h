#pragma once
// The words of a cinematic's command table: the keyword of each command
// kind (column 1), the look keywords of kind 13, the ambient modes and the
// vehicle seat keywords. The command reader, the data tool and the tests
// all read them from here.
#include <cstdint>

#include "core/text/crc_string.h"

enum CinematicCommandKind : int32_t {
  kCmdAnimation = 0,
  kCmdSay = 1,
  kCmdVehicle = 2,
  kCmdVehicleTeam = 3,
  kCmdTeamMove = 4,
  kCmdMove = 5,
  kCmdSetTrigger = 6,
  kCmdMarker = 7,
  kCmdSound2D = 8,
  kCmdSound3D = 9,
  kCmdWaitTrigger = 10,
  kCmdRadio = 11,
  kCmdSayAnimated = 12,
  kCmdLook = 13,
  kCmdMoveToNode = 14,
  kCmdHold = 15,
  kCmdLabel = 16,
  kCmdAnchorAnimation = 17,
  kCmdLetterboxOff = 18,
  kCmdAmbientMode = 19,
  kCmdAmbientExclude = 20,
  kCmdCameraTrack = 21,
  kCmdFade = 22,
  kCmdCinematicFlag = 23,
  kCmdOptionFlag = 24,
  kCmdWait = 25,
  kCmdDisableKillCam = 26,
  kCmdKindCount = 27,
};

struct CinematicKeyword {
  const char* text;
  uint32_t hash;
  int32_t kind;
};

// One keyword a kind; "SPEECH" is a second word for kind 1 (every word the
// table does not list is read as kind 1 as well).
inline constexpr CinematicKeyword kCinematicKeywords[] = {
    {"Animation", CrcStringConst("Animation"), kCmdAnimation},
    {"SAY", CrcStringConst("SAY"), kCmdSay},
    {"SPEECH", CrcStringConst("SPEECH"), kCmdSay},
    {"VEHICLE", CrcStringConst("VEHICLE"), kCmdVehicle},
    {"VEHICLE_TEAM", CrcStringConst("VEHICLE_TEAM"), kCmdVehicleTeam},
    {"TEAM_MOVE", CrcStringConst("TEAM_MOVE"), kCmdTeamMove},
    {"MOVE", CrcStringConst("MOVE"), kCmdMove},
    {"SET_TRIGGER", CrcStringConst("SET_TRIGGER"), kCmdSetTrigger},
    {"MARKER", CrcStringConst("MARKER"), kCmdMarker},
    {"SOUND", CrcStringConst("SOUND"), kCmdSound2D},
    {"SOUND_3D", CrcStringConst("SOUND_3D"), kCmdSound3D},
    {"WAIT_TRIGGER", CrcStringConst("WAIT_TRIGGER"), kCmdWaitTrigger},
    {"RADIO", CrcStringConst("RADIO"), kCmdRadio},
    {"SAY_ANIM", CrcStringConst("SAY_ANIM"), kCmdSayAnimated},
    {"LOOK", CrcStringConst("LOOK"), kCmdLook},
    {"MOVE_NODE", CrcStringConst("MOVE_NODE"), kCmdMoveToNode},
    {"HOLD", CrcStringConst("HOLD"), kCmdHold},
    {"LABEL", CrcStringConst("LABEL"), kCmdLabel},
    {"ANCHOR_ANIM", CrcStringConst("ANCHOR_ANIM"), kCmdAnchorAnimation},
    {"LETTERBOX_OFF", CrcStringConst("LETTERBOX_OFF"), kCmdLetterboxOff},
    {"AMBIENT_MODE", CrcStringConst("AMBIENT_MODE"), kCmdAmbientMode},
    {"AMBIENT_EXCLUDE", CrcStringConst("AMBIENT_EXCLUDE"), kCmdAmbientExclude},
    {"CAMERA_TRACK", CrcStringConst("CAMERA_TRACK"), kCmdCameraTrack},
    {"FADE", CrcStringConst("FADE"), kCmdFade},
    {"CINEMATIC_FLAG", CrcStringConst("CINEMATIC_FLAG"), kCmdCinematicFlag},
    {"OPTION_FLAG", CrcStringConst("OPTION_FLAG"), kCmdOptionFlag},
    {"WAIT", CrcStringConst("WAIT"), kCmdWait},
    {"disablekillcam", CrcStringConst("disablekillcam"), kCmdDisableKillCam},
};

// The kind of a column-1 keyword hash; 1 for any word the table lacks.
constexpr int32_t CommandKindFromKeyword(uint32_t keyword_hash) {
  for (const CinematicKeyword& keyword : kCinematicKeywords)
    if (keyword.hash == keyword_hash) return keyword.kind;
  return kCmdSay;
}

// Column 3 of a kind-13 row.
inline constexpr uint32_t kLookTurn = CrcStringConst("TURN");
inline constexpr uint32_t kLookGlance = CrcStringConst("GLANCE");
inline constexpr uint32_t kLookAt = CrcStringConst("LOOK_AT");
inline constexpr uint32_t kLookStop = CrcStringConst("STOP_LOOKING");

// The ambient cast's modes (Idle 0, Active 1, Alert 2).
inline constexpr uint32_t kAmbientIdle = CrcStringConst("Idle");
inline constexpr uint32_t kAmbientActive = CrcStringConst("Active");
inline constexpr uint32_t kAmbientAlert = CrcStringConst("Alert");

// Vehicle seat keywords of kinds 2 and 3 (column 3).
inline constexpr uint32_t kSeatEnterDriver = CrcStringConst("ENTER_DRIVER");
inline constexpr uint32_t kSeatEnterPassenger = CrcStringConst("ENTER_PASSENGER");
inline constexpr uint32_t kSeatEnterGunner = CrcStringConst("ENTER_GUNNER");
inline constexpr uint32_t kSeatExit = CrcStringConst("EXIT");

// The other fixed words the rows use.
inline constexpr uint32_t kCinematicRoot = CrcStringConst("Root");
inline constexpr uint32_t kCinematicReport = CrcStringConst("REPORT");
inline constexpr uint32_t kCinematicImmediate = CrcStringConst("immediate");
inline constexpr uint32_t kCinematicFinish = CrcStringConst("finish");
inline constexpr uint32_t kCinematicTrueUpper = CrcStringConst("TRUE");
inline constexpr uint32_t kCinematicTrueLower = CrcStringConst("true");
inline constexpr uint32_t kCinematicCameraBone = CrcStringConst("camera_bone");
