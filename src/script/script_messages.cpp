/*
 * Defines the type objects of the script messages and two calls that change the script manager's
 * unit list at once, without a message. A type pairs a name with the size of its payload struct,
 * and MakeScriptMessage puts the type's id into the header of a message it builds. The id follows
 * the string, not the constant: kManualTriggerMessageType goes by "ScriptEventMessage".
 */
#include "script/script_messages.h"

#include "script/script_manager.h"

const CMessageType kHealthStateMessageType("HealthStateMessage", sizeof(CHealthStateMessage));
const CMessageType kPickupEventMessageType("UnitPickedUpMessage", sizeof(CPickupEventMessage));
const CMessageType kAIUnitEventMessageType("AIUnitEventMessage", sizeof(CAIUnitEventMessage));
const CMessageType kUnitRegisteredMessageType("UnitRegisteredMessage", sizeof(CUnitRegisteredMessage));
const CMessageType kUnitRemovedMessageType("UnitRemovedMessage", sizeof(CUnitRemovedMessage));
const CMessageType kGrenadeThrownMessageType("GrenadeThrownMessage", sizeof(CGrenadeThrownMessage));
const CMessageType kManualTriggerMessageType("ScriptEventMessage", sizeof(CManualTriggerMessage));
const CMessageType kStartQueuedCinematicMessageType("StartQueuedCinematicMessage",
                                                    sizeof(CStartQueuedCinematicMessage));
const CMessageType kScriptQueryMessageType("ScriptObjectQueryMessage", sizeof(CScriptQueryMessage));
const CMessageType kScriptReservedMessageType("ScriptWordMessage", sizeof(CScriptReservedMessage));
const CMessageType kScriptSixthHookMessageType("ScriptRecordMessage", sizeof(CScriptSixthHookMessage));
const CMessageType kUnitReportMessageType("AIUnitReportMessage", sizeof(CUnitReportMessage));

void AnnounceScriptUnit(CSerializable* unit) {
  if (unit != nullptr) CScriptManager::Get().AddScriptUnit(unit);
}

// Unlike the announcing call, which drops a null unit, this one hands its pointer to the manager
// as it is.
void WithdrawScriptUnit(CSerializable* unit) { CScriptManager::Get().RemoveScriptUnit(unit); }
