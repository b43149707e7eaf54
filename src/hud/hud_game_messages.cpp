// The HUD controller's side of the game messages: its listener, the unit
// messages it sends itself when a record falls due, and the replicated unit
// event.
#include "ai/ai_actor.h"
#include "ai/ai_manager.h"
#include "ai/ai_messages.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "audio/audio_services.h"
#include "audio/voice_over_events.h"
#include "characters/soldier.h"
#include "cinematics/cinematic_manager.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "core/messages/message_dispatcher.h"
#include "core/messages/unique_id.h"
#include "hud/gameplay_input_context.h"
#include "hud/hud_controller.h"
#include "hud/hud_notices.h"
#include "hud/hud_services.h"
#include "hud/hud_state_machine.h"
#include "hud/hud_team_records.h"
#include "hud/unit_roster.h"
#include "hud/unit_selection.h"
#include "input/order_cursors.h"
#include "net/game_order_messages.h"
#include "rules/faction_manager.h"
#include "world/core.h"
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
      {UnitEventType(), &CHUDController::OnUnitEvent},
      {TeamReportMessageType(), &CHUDController::OnTeamReport},
      {UnitCleanUpMessageType(), &CHUDController::OnUnitCleanUp},
      {HUDSpareNoticeMessageType(), &CHUDController::OnSpareNotice},
      {TimedAreaNoticeMessageType(), &CHUDController::OnTimedAreaNotice},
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
  return kMessagePassedOn;
}

// A soldier that is neither busy nor dead is asked for the character's
// animation request 42: its weapon clip of that number, in its pose or the
// pose it falls back to.
int CHUDController::OnSoldierClip(CMessage& message) {
  const CGameObject* unit = static_cast<SoldierClipMessage&>(message).unit;
  CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
  CAISoldier* soldier = actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
  if (soldier == nullptr || (soldier->flag_a & kSoldierBusy) != 0 || soldier->IsDead() ||
      soldier->CharacterHealthState() == 4)
    return kMessagePassedOn;
  auto* character = soldier->core != nullptr ? dynamic_cast<CSoldier*>(soldier->core->GetHuman()) : nullptr;
  const bool played = character != nullptr && character->PlayWeaponClip(kSoldierClipRequest, nullptr);
  ++clip_requests;
  if (played) ++clips_played;
  LOG_INFO("hud", "unit %u: weapon clip %d %s", soldier->unique_id, kSoldierClipRequest,
           played ? "played" : "refused (no such clip in its pose)");
  return kMessagePassedOn;
}

int CHUDController::OnUnitCleanUp(CMessage& message) {
  const auto& notice = static_cast<UnitCleanUpMessage&>(message);
  if (notice.unit == nullptr || notice.unit_id == 0 || CSerializable::FindById(notice.unit_id) != notice.unit)
    return kMessageNotTaken;
  CAIActor* actor = notice.unit->GetAIActor();
  CAIActor* soldier = actor != nullptr ? actor->AsSoldier() : nullptr;
  if (soldier == nullptr || !soldier->IsDead()) return kMessageNotTaken;
  soldier->CancelActions(true, nullptr, true, 0, 1);
  soldier->Update(0.0f);
  soldier->actor_flags &= ~kActorActive;
  ++clean_ups;
  LOG_INFO("hud", "unit %u cleaned up after its resupply", notice.unit_id);
  return kMessageNotTaken;
}

int CHUDController::OnSpareNotice(CMessage&) { return kMessagePassedOn; }
int CHUDController::OnTimedAreaNotice(CMessage&) { return kMessagePassedOn; }

int CHUDController::OnUnitSignal(CMessage&) {
  ++unit_signals;
  return kMessagePassedOn;
}

int CHUDController::OnUnitReport(CMessage& message) {
  // The team's voice-over report.
  CAIActor* actor = static_cast<UnitReportMessage&>(message).actor;
  last_reported_actor = actor;
  ++unit_reports;
  CAITeam* team = actor != nullptr ? actor->AsTeam() : nullptr;
  CVOReportManager::Get().OpenReport(team);
  return kMessagePassedOn;
}

int CHUDController::OnUnitEvent(CMessage& message) {
  const UnitEventPayload& event = static_cast<UnitEventMessage&>(message).payload;
  ++unit_events;
  SetSelectedTeamOrderFlag(kTeamRecordNewOrder, false);
  if (event.byte2 == 0 || event.word3 == 0) return kMessagePassedOn;
  CAITeam* team = CAIManager::Get().FindTeamByName(event.word0);
  CAISoldier* leader = team != nullptr ? team->GetLeaderSoldier() : nullptr;
  if (leader == nullptr || leader->GetUnit() == nullptr) return kMessagePassedOn;
  // The leader's cinematic from the level's file, exclusive unless the
  // event says otherwise.
  const CCore* subject = CoreOfUnit(leader->GetUnit());
  CCinematicManager::Get().StartCinematic(new CCinematicRequest(subject, event.word3, event.byte4 == 0, true, false,
                                                                false, false, false, false, false, false, false,
                                                                -1.0f, false, 0, false));
  LOG_INFO("hud", "unit event of team %08X: cinematic %08X for its leader", event.word0, event.word3);
  return kMessagePassedOn;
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
  return kMessagePassedOn;
}

// The team event of a replicated unit event kind: 0, 1 and 2 have a line;
// other kinds send nothing.
bool SendUnitEventTeamOrder(uint32_t kind) {
  static constexpr uint32_t kEvents[3] = {0xE12F6CC1u, 0xA824844Eu, 0x33C388E9u};
  if (kind >= 3) return false;
  SendTeamOrderMessage(kEvents[kind]);
  return true;
}

// A replicated unit event of a team on the controlled fire team's side makes
// the controlled team speak the event's line. The point is not used.
void HandleTeamUnitEvent(CAIActor* actor, uint32_t kind, const Vector3&) {
  CAITeam* team = GetControlledUnitTeam();
  CAITeam* fire_team = team != nullptr ? team->GetFireTeam() : nullptr;
  if (actor == nullptr || fire_team == nullptr) return;
  if (static_cast<uint16_t>(actor->side) != static_cast<uint16_t>(fire_team->side)) return;
  if (actor->AsTeam() == nullptr) return;
  const bool sent = SendUnitEventTeamOrder(kind);
  LOG_INFO("hud", "unit event %u of team %08X%s", kind, actor->name_hash, sent ? ": team order sent" : "");
}

// A unit of the local player enters the HUD: selected when the player
// controls nothing and the panel auto-selects (unless `no_auto_select`), put
// on the unit roster when its faction has no squad interface, and given an
// entry in the unit status panel. Other players' units are ignored.
void AddPlayerUnitToHUD(const CCore* unit, bool local_player, int32_t no_auto_select) {
  TraceCall("AddPlayerUnitToHUD");
  if (unit == nullptr || !local_player) return;
  CAIActor* actor = unit->GetAIActor();
  CAIActor* soldier = actor != nullptr ? actor->AsSoldier() : nullptr;
  CAIActor* team_actor = soldier != nullptr ? soldier->GetTeamActor() : nullptr;
  CAITeam* team = team_actor != nullptr ? team_actor->AsTeam() : nullptr;
  if (no_auto_select == 0 && (GameplayPanel().flags & GameplayContextPanel::kAutoSelect) != 0 &&
      team != nullptr && CHUDController::Get().ControlledUnit() == nullptr) {
    SelectTeam(team, false, false);
    CHUDStateMachine::Get().SetInactive();
  }
  const CFaction* faction = CFactionManager::Get().FindFaction(unit->GetFaction());
  if (faction != nullptr && faction->squad_interface == 0) CUnitRoster::Get().AddUnit(unit);
  if (soldier != nullptr)
    CUnitStatusPanel::Get().AddSoldier(unit);
  else if (actor != nullptr && actor->AsVehicle() != nullptr)
    CUnitStatusPanel::Get().AddVehicle(unit);
}
