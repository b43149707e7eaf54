/*
 * Builds the message types of the HUD's notices on first use and delivers the unit clean-up notice
 * by calling the controller directly.
 */
#include "hud/hud_notices.h"

#include "core/messages/message_type.h"
#include "core/serial/serializable.h"
#include "hud/hud_controller.h"
#include "world/game_object.h"

// The function-local static gives each type one instance, named after the struct and carrying its
// size.
#define HUD_NOTICE_TYPE(Name)                            \
  const CMessageType& Name##Type() {                     \
    static const CMessageType type(#Name, sizeof(Name)); \
    return type;                                         \
  }

HUD_NOTICE_TYPE(UnitCleanUpMessage)
HUD_NOTICE_TYPE(HUDSpareNoticeMessage)
HUD_NOTICE_TYPE(TimedAreaNoticeMessage)

int NotifyHUDUnitCleanUp(CGameObject* unit) {
  UnitCleanUpMessage message;
  message.typeId = UnitCleanUpMessageType().Id();
  message.receiver = message.sender = CHUDController::Get().GetListenerId();
  message.unit = unit;
  // A null unit travels with id 0.
  message.unit_id = unit != nullptr ? CSerializable::GetId(unit) : 0;
  return CHUDController::Get().OnUnitCleanUp(message);
}
