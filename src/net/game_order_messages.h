#pragma once
// The engine messages into which applied game messages turn: the orders the
// HUD hands to the AI manager, the HUD's own unit messages and the script
// manager's events. They are delivered at once on the applying console and
// never leave the process, so their payloads are native (units and actors by
// pointer); what travels between consoles is the records (game_message_kinds.h).
#include <cstdint>

#include "core/math/math_types.h"
#include "core/messages/message.h"
#include "core/messages/message_type.h"
#include "input/fire_cone.h"

class CAIActor;
class CCore;
class CGameObject;

// HUD -> AI manager.
struct TeamMoveOrderMessage : CMessage {
  uint32_t mode = 0;  // 4: take cover at the destination
  uint32_t team = 0;
  int32_t buddy = -1;
  Vector3 camera_direction{0.0f, 0.0f, 0.0f};
  CGameObject* unit = nullptr;  // the unit of the soldier giving the order
  Vector3 destination{0.0f, 0.0f, 0.0f};
  CGameObject* target_unit = nullptr;
  uint32_t facing_chosen = 0;
  Vector3 facing{0.0f, 0.0f, 0.0f};
  uint32_t special_flag = 0;
  uint32_t special_index = 0;
};

struct FireTargetEntry {
  CGameObject* unit = nullptr;
  Vector3 position{0.0f, 0.0f, 0.0f};
  Vector3 direction{0.0f, 0.0f, 0.0f};
  uint32_t word = 0;
};
// The fire order of a team: the suppress flag, a word (1), the fire team's
// actor handle, a unit, the controlled unit's core when its soldier holds a
// station, the aim and four sector targets, the buddy index and the
// suppress marking.
struct FireOrderRequest {
  static constexpr int kTargets = 5;
  uint32_t suppress = 0;
  uint32_t word = 1;
  uint32_t team_handle = 0;
  CGameObject* unit = nullptr;
  CCore* station_core = nullptr;
  FireTargetEntry targets[kTargets];
  int32_t buddy = -1;
  uint8_t suppress_marking = 0;
};
struct FireOrderMessage : CMessage {
  FireOrderRequest request;
};
struct TeamTakeCoverMessage : CMessage {
  uint32_t team = 0;
  int32_t buddy = -1;
};
struct TeamCancelOrderMessage : CMessage {
  uint32_t team = 0;
  int32_t buddy = -1;
  CGameObject* unit = nullptr;
};
struct GrenadeThrowOrderMessage : CMessage {
  uint32_t team = 0;
  uint32_t thrower_slot = 0;
  Vector3 release{0.0f, 0.0f, 0.0f};
  Vector3 velocity{0.0f, 0.0f, 0.0f};
  Vector3 target{0.0f, 0.0f, 0.0f};
  uint32_t standard_release = 0;
  int32_t release_side = 0;
  int32_t grenade_type = 0;
};
struct TeamFaceMessage : CMessage {
  uint32_t team = 0;
  Vector3 direction{0.0f, 0.0f, 0.0f};
};
struct TeamStopCinematicMessage : CMessage {
  uint32_t team = 0;
  Vector3 vector{0.0f, 0.0f, 0.0f};
};
// Form 0: a point and ten words of 0; form 1: 1.0, 0.0, 0.0 and a fire cone.
struct SmartFireMessage : CMessage {
  CGameObject* unit = nullptr;
  uint32_t form = 0;
  float words[13] = {};
};
struct MapActionMessage : CMessage {
  CGameObject* unit = nullptr;
  uint8_t start = 0;
};
struct ReviveMessage : CMessage {
  uint32_t value = 0;
};
struct TeamHealthMessage : CMessage {
  uint32_t value = 0;
  Vector3 point{0.0f, 0.0f, 0.0f};
  Vector3 facing{0.0f, 0.0f, 0.0f};
};
struct TeamSplitMessage : CMessage {
  uint32_t team = 0;
  uint8_t split = 0;
};
struct ForceReloadMessage : CMessage {
  uint32_t value = 0;
};
struct PrecisionShotMessage : CMessage {
  CGameObject* unit = nullptr;
  uint32_t shot_kind = 0;
  Vector3 view_point{0.0f, 0.0f, 0.0f};
  Vector3 direction{0.0f, 0.0f, 0.0f};
  float values[2] = {0.0f, 0.0f};
};
struct PosseMoveMessage : CMessage {
  uint32_t flag = 0;
  CGameObject* unit = nullptr;
  uint32_t has_destination = 0;
  Vector3 destination{0.0f, 0.0f, 0.0f};
};
// The grenade cursor's horizontal aim direction (a unit vector).
struct AimDirectionMessage : CMessage {
  CGameObject* unit = nullptr;
  Vector3 direction{0.0f, 0.0f, 0.0f};
};

// HUD -> HUD.
struct TalkToTargetMessage : CMessage {
  CGameObject* unit = nullptr;
};
struct SoldierClipMessage : CMessage {
  CGameObject* unit = nullptr;
};
struct UnitSignalMessage : CMessage {
  CGameObject* unit = nullptr;
};
struct UnitReportMessage : CMessage {
  CAIActor* actor = nullptr;
};
struct TeamReportMessage : CMessage {
  uint32_t handle = 0;
  uint32_t text_key = 0;
};

// The script manager's two (the manual trigger of kind 26 and the queued
// cinematic of kind 29) are the script core's (script/script_messages.h).

const CMessageType& TeamMoveOrderMessageType();
const CMessageType& FireOrderMessageType();
const CMessageType& TeamTakeCoverMessageType();
const CMessageType& TeamCancelOrderMessageType();
const CMessageType& GrenadeThrowOrderMessageType();
const CMessageType& TeamFaceMessageType();
const CMessageType& TeamStopCinematicMessageType();
const CMessageType& SmartFireMessageType();
const CMessageType& MapActionMessageType();
const CMessageType& ReviveMessageType();
const CMessageType& TeamHealthMessageType();
const CMessageType& TeamSplitMessageType();
const CMessageType& ForceReloadMessageType();
const CMessageType& PrecisionShotMessageType();
const CMessageType& PosseMoveMessageType();
const CMessageType& AimDirectionMessageType();
const CMessageType& TalkToTargetMessageType();
const CMessageType& SoldierClipMessageType();
const CMessageType& UnitSignalMessageType();
const CMessageType& UnitReportMessageType();
const CMessageType& TeamReportMessageType();

// The sixteen order types the AI manager takes from the game messages.
inline constexpr int kAIOrderMessageTypes = 16;
const CMessageType& AIOrderMessageType(int index);
