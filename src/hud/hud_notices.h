#pragma once
// The HUD controller's own notices: the unit clean-up notice (handed to the
// controller by the AI's resupply action), the spare notice its third
// listener takes, and the timed-area notice the timed-area list posts. Each
// has its dispatcher type, registered with the controller at start-up.
#include <cstdint>

#include "core/messages/message.h"
#include "core/messages/message_type.h"

class CGameObject;

// A unit a resupply leaves behind: `unit_id` is the unit's object id when
// the notice was made, so a unit that has gone since no longer matches.
struct UnitCleanUpMessage : CMessage {
  uint32_t unit_id = 0;
  CGameObject* unit = nullptr;
};
struct HUDSpareNoticeMessage : CMessage {};
struct TimedAreaNoticeMessage : CMessage {
  const void* area = nullptr;
};

const CMessageType& UnitCleanUpMessageType();
const CMessageType& HUDSpareNoticeMessageType();
const CMessageType& TimedAreaNoticeMessageType();

// The result of the clean-up notice: handled.
inline constexpr int kUnitCleanUpHandled = 2;

// Hands the controller the clean-up notice of the unit at once (the caller's
// direct call). Answers the listener's result.
int NotifyHUDUnitCleanUp(CGameObject* unit);
