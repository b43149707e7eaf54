/*
 * Gives each engine message struct one CMessageType, built from the struct's name and size on the
 * first call of its accessor and kept as a function-local static, so callers share the same object
 * by reference. AIOrderMessageType puts the AI manager's types behind an index, and g_build_types
 * calls the accessors during static initialization. A call from another static initializer may
 * come earlier, since the first call builds the type.
 */
#include "net/game_order_messages.h"

// sizeof(Name) covers the CMessage base as well as the payload.
#define GAME_ORDER_MESSAGE_TYPE(Name)                    \
  const CMessageType& Name##Type() {                     \
    static const CMessageType type(#Name, sizeof(Name)); \
    return type;                                         \
  }

GAME_ORDER_MESSAGE_TYPE(TeamMoveOrderMessage)
GAME_ORDER_MESSAGE_TYPE(FireOrderMessage)
GAME_ORDER_MESSAGE_TYPE(TeamTakeCoverMessage)
GAME_ORDER_MESSAGE_TYPE(TeamCancelOrderMessage)
GAME_ORDER_MESSAGE_TYPE(GrenadeThrowOrderMessage)
GAME_ORDER_MESSAGE_TYPE(TeamFaceMessage)
GAME_ORDER_MESSAGE_TYPE(TeamStopCinematicMessage)
GAME_ORDER_MESSAGE_TYPE(SmartFireMessage)
GAME_ORDER_MESSAGE_TYPE(MapActionMessage)
GAME_ORDER_MESSAGE_TYPE(ReviveMessage)
GAME_ORDER_MESSAGE_TYPE(TeamHealthMessage)
GAME_ORDER_MESSAGE_TYPE(TeamSplitMessage)
GAME_ORDER_MESSAGE_TYPE(ForceReloadMessage)
GAME_ORDER_MESSAGE_TYPE(PrecisionShotMessage)
GAME_ORDER_MESSAGE_TYPE(PosseMoveMessage)
GAME_ORDER_MESSAGE_TYPE(AimDirectionMessage)
GAME_ORDER_MESSAGE_TYPE(TalkToTargetMessage)
GAME_ORDER_MESSAGE_TYPE(SoldierClipMessage)
GAME_ORDER_MESSAGE_TYPE(UnitSignalMessage)
GAME_ORDER_MESSAGE_TYPE(UnitReportMessage)
GAME_ORDER_MESSAGE_TYPE(TeamReportMessage)

#undef GAME_ORDER_MESSAGE_TYPE

const CMessageType& AIOrderMessageType(int index) {
  // Indices 0 to 14 have a case; 15 reaches the aim direction through the default, as would a
  // negative index or 16. A type added at the end therefore needs its own case.
  switch (index) {
    case 0:
      return TeamMoveOrderMessageType();
    case 1:
      return FireOrderMessageType();
    case 2:
      return TeamTakeCoverMessageType();
    case 3:
      return TeamCancelOrderMessageType();
    case 4:
      return GrenadeThrowOrderMessageType();
    case 5:
      return TeamFaceMessageType();
    case 6:
      return TeamStopCinematicMessageType();
    case 7:
      return SmartFireMessageType();
    case 8:
      return MapActionMessageType();
    case 9:
      return ReviveMessageType();
    case 10:
      return TeamHealthMessageType();
    case 11:
      return TeamSplitMessageType();
    case 12:
      return ForceReloadMessageType();
    case 13:
      return PrecisionShotMessageType();
    case 14:
      return PosseMoveMessageType();
    default:
      return AimDirectionMessageType();
  }
}

namespace {
// The types exist from start-up, so each takes its table id whatever runs
// first.
struct BuildTypes {
  BuildTypes() {
    // Runs 0 to 15, so the last pass builds the aim direction type.
    for (int i = 0; i < kAIOrderMessageTypes; ++i) AIOrderMessageType(i);
    // These five have no index in AIOrderMessageType, so the loop does not reach them.
    TalkToTargetMessageType();
    SoldierClipMessageType();
    UnitSignalMessageType();
    UnitReportMessageType();
    TeamReportMessageType();
  }
} g_build_types;
}  // namespace
