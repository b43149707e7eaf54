#include "script/script_messages.h"

const CMessageType kActorActionsCancelledMessageType("ActorActionsCancelled",
                                                     sizeof(CActorActionsCancelledMessage));
const CMessageType kUnitRegisteredMessageType("UnitRegistered", sizeof(CUnitRegisteredMessage));
const CMessageType kUnitRemovedMessageType("UnitRemoved", sizeof(CUnitRemovedMessage));
const CMessageType kScriptReservedMessageType("ScriptReserved", sizeof(CScriptReservedMessage));
const CMessageType kActionFinishedMessageType("ActionFinished", sizeof(CActionFinishedMessage));
const CMessageType kScriptSixthHookMessageType("ScriptSixthHook", sizeof(CScriptSixthHookMessage));
const CMessageType kGrenadeThrownMessageType("GrenadeThrown", sizeof(CGrenadeThrownMessage));
const CMessageType kCasevacEventMessageType("CasevacEvent", sizeof(CCasevacEventMessage));
const CMessageType kPickupEventMessageType("PickupEvent", sizeof(CPickupEventMessage));
const CMessageType kAIUnitEventMessageType("AIUnitEvent", sizeof(CAIUnitEventMessage));
const CMessageType kManualTriggerMessageType("ManualTrigger", sizeof(CManualTriggerMessage));
const CMessageType kStopCinematicMessageType("StopCinematic", sizeof(CStopCinematicMessage));
const CMessageType kScriptQueryMessageType("ScriptQuery", sizeof(CScriptQueryMessage));
const CMessageType kUnitReportMessageType("UnitReport", sizeof(CUnitReportMessage));
