// The HUD controller's side of the game messages: its listener, the unit
// messages it sends itself when a record falls due, and the replicated unit
// event.
#include "ai/ai_actor.h"
#include "audio/audio_services.h"
#include "audio/voice_over_events.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "core/messages/message_dispatcher.h"
#include "core/messages/unique_id.h"
#include "hud/hud_services.h"
#include "input/order_cursors.h"
#include "net/game_order_messages.h"
#include "world/game_object.h"

CHUDController::CHUDController() {
  MakeUniqueId(listener_id, kDefaultIdSource);
  CMessageDispatcher& dispatcher = CMessageDispatcher::Get();
  dispatcher.RegisterReceiver(listener_, listener_id);
  struct Binding {
    const CMessageType& type;
    TMessageHandler<CHUDController>::Method method;
  };
  const Binding bindings[] = {
      {TalkToTargetMessageType(), &CHUDController::OnTalkToTarget},
      {SoldierClipMessageType(), &CHUDController::OnSoldierClip},
      {UnitSignalMessageType(), &CHUDController::OnUnitSignal},
      {UnitReportMessageType(), &CHUDController::OnUnitReport},
      {TeamReportMessageType(), &CHUDController::OnTeamReport},
  };
  for (const Binding& binding : bindings) {
    handlers_.push_back(
        std::make_unique<TMessageHandler<CHUDController>>(this, binding.type, binding.method));
    dispatcher.RegisterHandler(*handlers_.back());
  }
}

CHUDController::~CHUDController() = default;

int CHUDController::OnTalkToTarget(CMessage& message) {
  const CGameObject* unit = static_cast<TalkToTargetMessage&>(message).unit;
  CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
  CCommandCursor::Get().TalkToTarget(actor != nullptr ? actor->AsSoldier() : nullptr);
  return 4;
}

int CHUDController::OnSoldierClip(CMessage&) {
  // The soldier's weapon clip 42 comes with the characters' clips.
  NoteStandIn("CHUDController::OnSoldierClip");
  ++clip_requests;
  return 4;
}

int CHUDController::OnUnitSignal(CMessage&) {
  ++unit_signals;
  return 4;
}

int CHUDController::OnUnitReport(CMessage& message) {
  // The voice-over report of the actor's team comes with the voice-over
  // reports.
  NoteStandIn("CHUDController::OnUnitReport");
  last_reported_actor = static_cast<UnitReportMessage&>(message).actor;
  ++unit_reports;
  return 4;
}

// The team order event of every console: the team speaks the event's line
// through the voice-over manager.
int CHUDController::OnTeamReport(CMessage& message) {
  const auto& report = static_cast<TeamReportMessage&>(message);
  last_team_report_handle = report.handle;
  last_team_report_key = report.text_key;
  ++team_reports;
  VOEventPayload payload;
  payload.event = report.text_key;
  payload.actor = report.handle;
  PostVOMessage(CVOManager::Get().GetListenerId(), listener_id, payload);
  LOG_INFO("hud", "team order event %08X for team %08X", report.text_key, report.handle);
  return 4;
}

void HandleTeamUnitEvent(CAIActor* actor, uint32_t kind, const Vector3&) {
  // The team order of the event comes with the HUD's team orders.
  NoteStandIn("HandleTeamUnitEvent");
  LOG_INFO("hud", "unit event %u of actor %u", kind, actor != nullptr ? actor->unique_id : 0);
}

void AddPlayerUnitToHUD(const CCore*, bool, int32_t) {
  // The fire-team panels fill themselves from the teams; the roster's hand
  // over is only noted until they take units one by one.
  NoteStandIn("AddPlayerUnitToHUD");
}
