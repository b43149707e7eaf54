// The script manager's side of the game messages: its listener, the two
// messages it sends itself when a record falls due, and the unit event of
// the HUD's map.
#include "cinematics/cinematic_manager.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "core/messages/message_dispatcher.h"
#include "core/messages/unique_id.h"
#include "net/game_order_messages.h"
#include "script/script_manager.h"

CScriptManager::CScriptManager() {
  MakeUniqueId(listener_id_, kDefaultIdSource);
  CMessageDispatcher& dispatcher = CMessageDispatcher::Get();
  dispatcher.RegisterReceiver(listener_, listener_id_);
  handlers_.push_back(std::make_unique<TMessageHandler<CScriptManager>>(this, ScriptEventMessageType(),
                                                                        &CScriptManager::OnScriptEvent));
  handlers_.push_back(std::make_unique<TMessageHandler<CScriptManager>>(
      this, StartQueuedCinematicMessageType(), &CScriptManager::OnStartQueuedCinematic));
  for (const auto& handler : handlers_) dispatcher.RegisterHandler(*handler);
}

int CScriptManager::OnScriptEvent(CMessage& message) {
  // Setting the named manual trigger comes with the mission scripts' manual
  // triggers.
  NoteStandIn("CScriptManager::OnScriptEvent");
  const auto& event = static_cast<ScriptEventMessage&>(message);
  ++script_events;
  LOG_INFO("script", "script event %08X (%u, %u)", event.words[0], event.words[1], event.flag);
  return 4;
}

int CScriptManager::OnStartQueuedCinematic(CMessage& message) {
  CCinematicManager::Get().StartQueuedEvent(static_cast<StartQueuedCinematicMessage&>(message).event_id);
  return 4;
}

void CScriptManager::OnUnitEvent(uint32_t report, uint32_t unit) {
  // The report event and the map-action stop come with the scripts' report
  // events.
  NoteStandIn("CScriptManager::OnUnitEvent");
  ++unit_events;
  LOG_INFO("script", "unit event: report %08X, unit %u", report, unit);
}
