// The apply gate and the apply loop of the game messages.
#include <cstring>

#include "ai/actions/ai_action.h"
#include "ai/actions/soldier_action_requests.h"
#include "ai/actions/unit_actions.h"
#include "ai/actor_handle.h"
#include "ai/ai_actor.h"
#include "ai/ai_manager.h"
#include "ai/ai_messages.h"
#include "ai/ai_team.h"
#include "core/debug/log.h"
#include "core/messages/message_dispatcher.h"
#include "hud/hud_services.h"
#include "input/order_cursors.h"
#include "net/game_message_block.h"
#include "net/game_message_kinds.h"
#include "net/game_messages.h"
#include "net/game_order_messages.h"
#include "net/net_object_ids.h"
#include "net/net_session.h"
#include "net/wire_bytes.h"
#include "rules/rules_services.h"
#include "rules/unit_reporting.h"
#include "script/actions/vehicle_script.h"
#include "script/npc/entity_script.h"
#include "script/npc/group_manager.h"
#include "script/recorded_orders.h"
#include "script/script_manager.h"
#include "script/script_messages.h"
#include "shell/shell_services.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/render_services.h"
#include "world/spawn_encounter.h"
#include "world/world_services.h"

namespace {
// Distance along the record's direction at which ApplyVehicleFire puts its target: from origin
// (10, 0, 5), direction (1, 0, 0) gives (210, 0, 5).
constexpr float kVehicleFireRange = 200.0f;

// The fields of one record being applied.
class RecordReader {
 public:
  // The reader borrows the pointer and checks no bounds, so the record must stay alive and hold
  // the full size of its kind. Offsets count from the kind byte, which puts the first payload byte
  // at 1.
  explicit RecordReader(const uint8_t* record) : record_(record) {}
  uint8_t U8(size_t offset) const { return record_[offset]; }
  uint32_t U32(size_t offset) const { return wire::GetU32(record_ + offset); }
  int32_t I32(size_t offset) const { return wire::GetI32(record_ + offset); }
  float F32(size_t offset) const { return wire::GetF32(record_ + offset); }
  // Takes 12 bytes, three floats in a row, so the field after a vector at offset 5 starts at 17.
  Vector3 Vec(size_t offset) const { return Vector3{F32(offset), F32(offset + 4), F32(offset + 8)}; }
  // The AI actor of the network id at the offset, or null.
  CAIActor* Actor(size_t offset) const { return CNetObjectIds::Get().ActorOf(U32(offset)); }
  // The unit of that actor, or null.
  CGameObject* Unit(size_t offset) const {
    // An id that no longer names an actor and an actor without a unit both give null here; callers
    // cannot tell them apart.
    CAIActor* actor = Actor(offset);
    return actor != nullptr ? actor->GetUnit() : nullptr;
  }
  CCore* Core(size_t offset) const { return CSpawnManager::Get().FindCore(U32(offset)); }

 private:
  const uint8_t* record_;
};

template <class Message>
Message MakeMessage(const CMessageType& type, uint32_t sender, uint32_t receiver) {
  // The callers that pass 0 for both addresses rely on a Deliver function to fill them in before
  // dispatch.
  Message message;
  message.typeId = type.Id();
  message.sender = sender;
  message.receiver = receiver;
  return message;
}

template <class Message>
void DeliverToAI(Message& message) {
  // Whatever addresses the message came with are replaced: it leaves under this console's HUD unit
  // handle, whichever player sent the record.
  message.sender = CHUDController::Get().GetUnitHandle();
  message.receiver = CAIManager::Get().GetListenerId();
  CMessageDispatcher::Get().Dispatch(message);
}

template <class Message>
void DeliverToHUD(Message& message) {
  message.sender = CHUDController::Get().GetUnitHandle();
  // Sender and receiver are the same handle, so the HUD's unit receives the message as if it had
  // sent it itself.
  message.receiver = message.sender;
  CMessageDispatcher::Get().Dispatch(message);
}

// The script manager's messages go to its listener; the manual trigger comes
// from the game-message layer, the only sender it takes that message from.
template <class Message>
void DeliverToScripts(Message& message, uint32_t sender) {
  message.sender = sender;
  message.receiver = CScriptManager::Get().GetObjectField220();
  CMessageDispatcher::Get().Dispatch(message);
}

// A vehicle core's script is put under player control: its scripted order
// cleared and the player's control turned on; its scripted action stopped.
void TakeVehicleScript(CCore* core, bool snap) {
  CEntityScript* script = core->GetScriptAnyKind();
  if (script == nullptr) return;
  // The order is cleared before control is switched on. A script that is not a vehicle script
  // still gets these two steps and skips only StopAction.
  script->scripted_order = 0;
  script->SetPlayerControl(1);
  if (CVehicleScript* vehicle_script = script->AsVehicleScript()) vehicle_script->StopAction(snap);
}

// The team that commands a vehicle actor: its own team, else the commanding
// team of the follow group of its faction's group, else the team of that
// group's first unit. Null when there is none.
CAIActor* CommandingTeamOf(CAIActor* vehicle) {
  // The direct team wins, so the faction and group lookups run only for a vehicle without one.
  if (CAIActor* team = vehicle->GetTeamActor()) return team;
  const CGameObject* unit = vehicle->GetUnit();
  if (unit == nullptr || CFactionManager::Get().FindFaction(unit->faction_hash) == nullptr) return nullptr;
  CGroupAI* group = CGroupManager::Get().FindFollowGroup(unit->faction_hash);
  if (group == nullptr) return nullptr;
  if (CAIActor* team = group->GetCommandingTeam()) return team;
  // Guards the front() below, which is undefined on an empty list.
  if (group->members.empty()) return nullptr;
  // Members are network ids, so the first one may no longer resolve to an actor.
  CAIActor* first = CNetObjectIds::Get().ActorOf(group->members.front());
  return first != nullptr ? first->GetTeamActor() : nullptr;
}

// The refusal of a vehicle move: a unit event from the AI manager to its
// second listener with the commanding team's id word, -1, the refusal flag
// and what the area query found.
void ReportVehicleMoveRefused(CAIActor* vehicle, uint8_t no_go, const CursorAreaHit& hit) {
  CAIActor* team = CommandingTeamOf(vehicle);
  // The event is addressed by the team's id word; without a commanding team the refusal goes
  // unreported, but the caller still drops the move.
  if (team == nullptr) return;
  UnitEventPayload payload;
  payload.word0 = team->name_hash;
  payload.word1 = 0xFFFFFFFFu;
  payload.byte2 = no_go;
  payload.word3 = hit.cinematic_hash;
  payload.byte4 = hit.event_flag;
  payload.word5 = hit.value;
  CAIManager& ai = CAIManager::Get();
  SendUnitEventMessage(payload, ai.GetListenerId(), ai.GetSecondListenerId());
}

// Tests the destination in a fixed order: no-go areas, then the zone, and only then is the vehicle
// given a path. Each refusal returns before the vehicle's actions or script are touched, so a
// refused move leaves the current order running.
void ApplyVehicleMove(const RecordReader& r) {
  CCore* core = r.Core(1);
  CAIActor* vehicle = core != nullptr ? core->GetAIVehicle() : nullptr;
  if (vehicle == nullptr) return;
  const Vector3 destination = r.Vec(5);
  CCommandCursor& cursor = CCommandCursor::Get();
  CursorAreaHit hit;
  // The permanent areas are queried only when no temporary one matched, so `hit` describes the
  // area that refused the move.
  if (cursor.FindTemporaryNoGo(destination, &hit, vehicle->GetUnit()) ||
      cursor.FindPermanentNoGo(destination, &hit, vehicle->GetUnit())) {
    ReportVehicleMoveRefused(vehicle, 1, hit);
    return;
  }
  uint32_t zone_value = 0;
  const bool in_zone = cursor.FindZoneAt(destination, &zone_value, vehicle->GetUnit());
  // Fired before the zone result is acted on: a destination in a zone still sets off its chain
  // events, while one in a no-go area has already returned and sets off none.
  cursor.FireAreaChainEvents(destination, vehicle->GetUnit());
  if (in_zone) {
    CursorAreaHit zone;
    // Only the value is known for a zone; the other hit fields keep their defaults, and the flag 0
    // tells this refusal from a no-go one, which sends 1.
    zone.value = zone_value;
    ReportVehicleMoveRefused(vehicle, 0, zone);
    return;
  }
  // Only the fire action found is named for cancelling; a path action is left in place because its
  // channel is read below.
  if (CAIAction* fire = vehicle->FindVehicleFireAction()) vehicle->CancelActions(false, fire, false, 0, 1);
  TakeVehicleScript(core, true);
  CAIAction* path = vehicle->FindVehiclePathAction();
  // A vehicle already on a path gets the new one on the same channel; otherwise the default
  // channel code is used.
  const int channel = path != nullptr ? vehicle->GetActionChannel(path) : kChannelKindCode;
  CAIVehiclePathActionRequest request(vehicle, destination);
  // Queue only makes the action and returns its handle; AddAction is what gives it to the vehicle.
  const CAIActionHandle handle = CAIVehiclePathAction::Queue(request);
  vehicle->AddAction(handle, channel, nullptr, false);
}

// Turns an origin and a direction into an aim point, puts the script under player control and
// fires through the vehicle script. The layout is core id at 1, origin at 5, direction at 17, a
// float at 29 and the flags at 33.
void ApplyVehicleFire(const RecordReader& r) {
  CCore* core = r.Core(1);
  if (core == nullptr || core->GetVehicle() == nullptr) return;
  const Vector3 origin = r.Vec(5);
  const Vector3 direction = r.Vec(17);
  const Vector3 target{origin.x + kVehicleFireRange * direction.x, origin.y + kVehicleFireRange * direction.y,
                       origin.z + kVehicleFireRange * direction.z};
  Vector3 aim = target;
  Vector3 hit{0.0f, 0.0f, 0.0f};
  // When the query reports a hit, that point replaces the far target, so the shot is aimed at what
  // stands in the way and not beyond it.
  if (CWorldQuery::Get().LineOfSightMask12(origin, target, &hit)) aim = hit;
  // The steps of TakeVehicleScript are written out here because the vehicle script is needed
  // afterwards for FireAt, and StopAction gets false where move and stop pass true.
  CEntityScript* script = core->GetScriptAnyKind();
  if (script == nullptr) return;
  script->scripted_order = 0;
  script->SetPlayerControl(1);
  CVehicleScript* vehicle_script = script->AsVehicleScript();
  if (vehicle_script == nullptr) return;
  vehicle_script->StopAction(false);
  const uint8_t flags = r.U8(33);
  // Bit 0 wins over bit 1: flags 1 and 3 give mode 0, flags 2 gives mode 2 and flags 0 gives mode
  // 1. The fifth argument of FireAt is true in mode 1 alone.
  const uint32_t mode = (flags & 1) != 0 ? 0u : (flags & 2) != 0 ? 2u : 1u;
  vehicle_script->FireAt(aim, r.F32(29), 0, mode, mode == 1, 0, 1);
}

void ApplyVehicleStop(const RecordReader& r) {
  CCore* core = r.Core(1);
  if (core == nullptr || core->GetVehicle() == nullptr) return;
  // No single action is named here, unlike in ApplyVehicleMove. The AI actor is optional: without
  // one the script is still stopped and put under player control.
  if (CAIActor* vehicle = core->GetAIVehicle()) vehicle->CancelActions(true, nullptr, true, 0, 1);
  TakeVehicleScript(core, true);
}

void ApplyControlledUnitChange(const RecordReader& r) {
  // Each pair is a core id's offset and the offset of its control value: the core at 1 goes with
  // the value at 9, the core at 5 with the value at 13. A pair that fails the tests is skipped
  // without affecting the other.
  for (const auto& [core_offset, value_offset] : {std::pair<size_t, size_t>{1, 9}, {5, 13}}) {
    CCore* core = r.Core(core_offset);
    if (core == nullptr || (core->control_kind != 1 && core->control_kind != 2) ||
        core->GetScriptAnyKind() == nullptr)
      continue;
    core->GetScriptAnyKind()->SetPlayerControl(r.U32(value_offset));
  }
}

// Rebuilds the request from a fixed layout and hands it to the AI manager directly, not through
// the message dispatcher. Ids that do not resolve become null units, and the request is still
// sent.
void ApplyFireOrder(const RecordReader& r) {
  FireOrderRequest request;
  request.suppress = r.U32(21);
  request.word = r.U32(5);
  request.team_handle = CActorHandle::FromActorCopy(r.Actor(9));
  request.unit = r.Unit(13);
  request.station_core = CSpawnManager::Get().FindCore(r.U32(17));
  for (int i = 0; i < FireOrderRequest::kTargets; ++i) {
    // Target entries are 32 bytes each (unit 4, position 12, direction 12, word 4) and start after
    // the byte at 25, so entry 0 is at 26 and entry 1 at 58.
    const size_t at = 26 + 32 * static_cast<size_t>(i);
    FireTargetEntry& entry = request.targets[i];
    entry.unit = r.Unit(at);
    entry.position = r.Vec(at + 4);
    entry.direction = r.Vec(at + 16);
    entry.word = r.U32(at + 28);
  }
  request.buddy = r.I32(1);
  request.suppress_marking = r.U8(25);
  SendAIManagerMessage(request);
}

void ApplyTeamMove(const RecordReader& r) {
  const uint32_t mode = r.U32(41);
  // Mode 4 never becomes a team move message: it is queued as a take-cover order for the actor at
  // 54, and of the remaining fields only the destination at 25 is used.
  if (mode == 4) {
    CAIManager::Get().QueueTakeCoverAt(r.Actor(54), r.Vec(25));
    return;
  }
  auto message = MakeMessage<TeamMoveOrderMessage>(TeamMoveOrderMessageType(), 0, 0);
  message.mode = mode;
  message.team = r.U32(37);
  message.buddy = r.I32(45);
  message.camera_direction = r.Vec(1);
  message.unit = r.Unit(54);
  message.destination = r.Vec(25);
  message.target_unit = r.Unit(58);
  // Byte 53 packs two flags: bit 0 says a facing was chosen, bit 1 is the special flag read below.
  // A value of 2 sets the special flag alone.
  message.facing_chosen = r.U8(53) & 1;
  message.facing = r.Vec(13);
  message.special_flag = (r.U8(53) >> 1) & 1;
  message.special_index = r.U32(49);
  DeliverToAI(message);
}

void ApplyGrenadeThrow(const RecordReader& r) {
  auto message = MakeMessage<GrenadeThrowOrderMessage>(GrenadeThrowOrderMessageType(), 0, 0);
  message.team = r.U32(1);
  message.thrower_slot = r.U32(5);
  message.release = r.Vec(9);
  message.velocity = r.Vec(21);
  message.target = r.Vec(33);
  // One word packs two small fields: bits 0 to 2 hold the release side and bits 3 to 5 the grenade
  // type. The value 50 (binary 110 010) is side 2 and raw type 6, which the lines below turn into
  // -1 and -2.
  const uint32_t bits = r.U32(45);
  const uint32_t side = bits & 7u;
  message.release_side = side == 1 ? 1 : side == 2 ? -1 : 0;
  const int32_t type = static_cast<int32_t>((bits >> 3) & 7u);
  // The type is a signed 3-bit number: 0 to 3 stand as they are, while 4 to 7 become -4 to -1.
  message.grenade_type = type >= 4 ? type - 8 : type;
  message.standard_release = r.U8(49) & 1;
  DeliverToAI(message);
}

// The record names the team by actor id while the message wants a handle, so the team table is
// searched for the slot holding that actor. Without a match the handle stays 0 and the message is
// still delivered.
void ApplyTeamReport(const RecordReader& r) {
  const CAIActor* actor = r.Actor(1);
  uint32_t handle = 0;
  const CTeamTable& table = CAIManager::Get().team_table;
  for (int i = 0; i < CTeamTable::kSlots; ++i) {
    const CAIActor* entry = table.TeamAt(i);
    if (entry == actor) {
      handle = table.HandleAt(i);
      break;
    }
  }
  auto message = MakeMessage<TeamReportMessage>(TeamReportMessageType(), 0, 0);
  message.handle = handle;
  message.text_key = r.U32(5);
  DeliverToHUD(message);
}

template <class Message>
void DeliverUnitToHUD(const CMessageType& type, const RecordReader& r) {
  // Nothing is sent for an unknown actor, but an actor without a unit still sends the message,
  // with a null unit.
  CAIActor* actor = r.Actor(1);
  if (actor == nullptr) return;
  auto message = MakeMessage<Message>(type, 0, 0);
  message.unit = actor->GetUnit();
  DeliverToHUD(message);
}

// Builds an order message of the type, lets `fill` set its payload and hands
// it to the AI manager.
template <class Message, class Fill>
void OrderToAI(const CMessageType& type, Fill fill) {
  auto message = MakeMessage<Message>(type, 0, 0);
  fill(message);
  DeliverToAI(message);
}

// The same for an order of the unit of the actor named at `offset`; nothing
// when the actor is not found.
template <class Message, class Fill>
void UnitOrderToAI(const CMessageType& type, const RecordReader& r, size_t offset, Fill fill) {
  CAIActor* actor = r.Actor(offset);
  if (actor == nullptr) return;
  // The lambda captures `actor` and `fill` by reference, which holds because OrderToAI runs it
  // before returning. The unit is set first, so `fill` may rely on it.
  OrderToAI<Message>(type, [&](Message& message) {
    message.unit = actor->GetUnit();
    fill(message);
  });
}

// Applies one complete record, whose size the caller has checked. Whether the sender may give the
// order is not decided here but in GateGameMessageBlock; `sender_id` serves only the game
// command's log line and the respawn request.
void ApplyRecord(const uint8_t* record, uint32_t sender_id) {
  const RecordReader r(record);
  const uint8_t kind = record[0];
  // The AI triggers see the orders as they are applied, on every console.
  if (CRecordedOrders::IsRecordedKind(kind)) RecordOrderMessage(record, RecordSizeOfKind(kind));
  switch (kind) {
    case kMsgTeamMove:
      ApplyTeamMove(r);
      break;
    case kMsgFireOrder:
      ApplyFireOrder(r);
      break;
    case kMsgSkipped3:
      break;
    case kMsgTeamTakeCover:
      OrderToAI<TeamTakeCoverMessage>(TeamTakeCoverMessageType(), [&](TeamTakeCoverMessage& m) {
        m.team = r.U32(1);
        m.buddy = r.I32(5);
      });
      break;
    case kMsgTeamCancel:
      OrderToAI<TeamCancelOrderMessage>(TeamCancelOrderMessageType(), [&](TeamCancelOrderMessage& m) {
        m.team = r.U32(1);
        m.buddy = r.I32(5);
        m.unit = r.Unit(9);
      });
      break;
    case kMsgPing:
      // A ping calls its handler directly instead of going through the dispatcher, and is ignored
      // when the actor is unknown.
      if (CAIActor* actor = r.Actor(1)) HandleTeamUnitEvent(actor, r.U32(5), r.Vec(9));
      break;
    case kMsgGrenadeThrow:
      ApplyGrenadeThrow(r);
      break;
    case kMsgTeamFace:
      OrderToAI<TeamFaceMessage>(TeamFaceMessageType(), [&](TeamFaceMessage& m) {
        m.team = r.U32(1);
        m.direction = r.Vec(5);
      });
      break;
    case kMsgTeamStopCinematic:
      OrderToAI<TeamStopCinematicMessage>(TeamStopCinematicMessageType(), [&](TeamStopCinematicMessage& m) {
        m.team = r.U32(1);
        m.vector = r.Vec(5);
      });
      break;
    case kMsgTalkToTarget:
      DeliverUnitToHUD<TalkToTargetMessage>(TalkToTargetMessageType(), r);
      break;
    case kMsgSoldierClip:
      DeliverUnitToHUD<SoldierClipMessage>(SoldierClipMessageType(), r);
      break;
    case kMsgUnitSignal:
      DeliverUnitToHUD<UnitSignalMessage>(UnitSignalMessageType(), r);
      break;
    case kMsgUnitReport: {
      auto message = MakeMessage<UnitReportMessage>(UnitReportMessageType(), 0, 0);
      // Unlike the unit messages above, this one carries the actor itself and is delivered even
      // when the id resolves to null.
      message.actor = r.Actor(1);
      DeliverToHUD(message);
      break;
    }
    case kMsgTeamReport:
      ApplyTeamReport(r);
      break;
    case kMsgSmartFirePoint:
    case kMsgSmartFireTarget:
      // Two record kinds share one message, told apart by `form`. A point fills words 0 to 2 from
      // offsets 5, 9 and 13; a target sets word 0 to 1.0 and puts its cone floats from word 3 on,
      // the first again from offset 5.
      UnitOrderToAI<SmartFireMessage>(SmartFireMessageType(), r, 1, [&](SmartFireMessage& m) {
        if (kind == kMsgSmartFirePoint) {
          m.form = 0;
          for (int i = 0; i < 3; ++i) m.words[i] = r.F32(5 + 4 * static_cast<size_t>(i));
        } else {
          m.form = 1;
          m.words[0] = 1.0f;
          // Words 1 and 2 are not written in this form and keep the message's initial values.
          for (int i = 0; i < kFireConeWords; ++i) m.words[3 + i] = r.F32(5 + 4 * static_cast<size_t>(i));
        }
      });
      break;
    case kMsgMapActionStart:
    case kMsgMapActionStop:
      UnitOrderToAI<MapActionMessage>(MapActionMessageType(), r, 1, [&](MapActionMessage& m) {
        m.start = kind == kMsgMapActionStart ? 1 : 0;
      });
      break;
    case kMsgRevive:
      OrderToAI<ReviveMessage>(ReviveMessageType(), [&](ReviveMessage& m) { m.value = r.U32(1); });
      break;
    case kMsgForceReload:
      OrderToAI<ForceReloadMessage>(ForceReloadMessageType(),
                                    [&](ForceReloadMessage& m) { m.value = r.U32(1); });
      break;
    case kMsgTeamHealth:
      OrderToAI<TeamHealthMessage>(TeamHealthMessageType(), [&](TeamHealthMessage& m) {
        m.value = r.U32(1);
        m.point = r.Vec(5);
        m.facing = r.Vec(17);
      });
      break;
    case kMsgTeamSplit:
      OrderToAI<TeamSplitMessage>(TeamSplitMessageType(), [&](TeamSplitMessage& m) {
        m.team = r.U32(1);
        m.split = r.U8(5) & 1;
      });
      break;
    case kMsgScriptEvent: {
      auto message = MakeMessage<CManualTriggerMessage>(kManualTriggerMessageType, 0, 0);
      message.name_hash = r.U32(1);
      message.spare = r.U32(5);
      // Only the lowest bit of the byte counts, so 3 is taken as 1 and 2 as 0.
      message.value_word = r.U8(9) & 1u;
      DeliverToScripts(message, GetGameMessageListenerId());
      break;
    }
    case kMsgScriptUnitEvent:
      CScriptManager::Get().OnUnitEvent(r.U32(1), r.U32(5));
      break;
    case kMsgStartUnitReports:
      CReportList::Get().StartReportsOfUnit(r.U32(1), r.U32(5));
      break;
    case kMsgStartQueuedCinematic: {
      auto message = MakeMessage<CStartQueuedCinematicMessage>(kStartQueuedCinematicMessageType, 0, 0);
      message.event_id = r.U32(1);
      // Here the script manager's listener is both sender and receiver, unlike the manual trigger,
      // which comes from the game-message listener.
      DeliverToScripts(message, CScriptManager::Get().GetObjectField220());
      break;
    }
    case kMsgPrecisionShot:
      // The unit id sits at 25, behind two 12-byte vectors. SenderCommands reads the same offset
      // for its check, so the two must change together.
      UnitOrderToAI<PrecisionShotMessage>(PrecisionShotMessageType(), r, 25, [&](PrecisionShotMessage& m) {
        m.shot_kind = r.U32(29);
        m.view_point = r.Vec(1);
        m.direction = r.Vec(13);
        m.values[0] = r.F32(33);
        m.values[1] = r.F32(37);
      });
      break;
    case kMsgGameCommand:
      // Only the host's blocks carry it here (the gate drops the others).
      LOG_INFO("net", "game command %u from player %u", r.U32(1), sender_id);
      RunGameCommand(r.U32(1));
      break;
    case kMsgControlledUnitChange:
      ApplyControlledUnitChange(r);
      break;
    case kMsgRespawnRequest:
      // The spawn group's name, the character's, the node's and the path
      // point; the spawn manager checks the request against its sender.
      CSpawnManager::Get().ApplySpawnRequest(sender_id, r.U32(1), r.U32(5), r.U32(9), r.I32(13));
      break;
    case kMsgVehicleMove:
      ApplyVehicleMove(r);
      break;
    case kMsgVehicleFire:
      ApplyVehicleFire(r);
      break;
    case kMsgVehicleStop:
      ApplyVehicleStop(r);
      break;
    case kMsgPosseMove:
      UnitOrderToAI<PosseMoveMessage>(PosseMoveMessageType(), r, 1, [&](PosseMoveMessage& m) {
        m.flag = r.U8(5);
        m.has_destination = r.U8(6);
        m.destination = r.Vec(7);
      });
      break;
    case kMsgGrenadeAim:
      UnitOrderToAI<AimDirectionMessage>(AimDirectionMessageType(), r, 1,
                                         [&](AimDirectionMessage& m) { m.direction = r.Vec(5); });
      break;
    case kMsgPlayersRemoved: {
      const uint32_t count = r.U32(33);
      // The ids fill bytes 1 to 32, room for eight, and the count follows at 33. An id with index
      // 8 would be read from the count itself, so a count over the limit drops the whole record
      // and removes nobody.
      if (count > kMaxPlayersRemoved) break;
      for (uint32_t i = 0; i < count; ++i) CPlayerManager::Get().RemovePlayer(r.U32(1 + 4 * i));
      break;
    }
    case kMsgTriggerTarget: {
      CCore* core = r.Core(17);
      CAIActor* actor = core != nullptr ? core->GetAIActor() : nullptr;
      const uint32_t target_id = r.U32(13);
      // The id 0xFFFFFFFF means no target, and nothing is triggered for it or for a core without
      // an AI actor.
      if (actor != nullptr && target_id != 0xFFFFFFFFu)
        CCommandCursor::Get().TriggerTarget(actor, target_id, r.Vec(1));
      break;
    }
    default:
      break;
  }
}

// Whether the block's sender commands what the record orders, by the roster
// at the turn being applied.
bool SenderCommands(uint32_t sender, const uint8_t* record) {
  const CPlayerManager& players = CPlayerManager::Get();
  const RecordReader r(record);
  switch (record[0]) {
    case kMsgTeamMove:
      return players.PlayerCommandsTeam(sender, r.U32(37));
    case kMsgTeamTakeCover:
    case kMsgTeamCancel:
    case kMsgTeamFace:
    case kMsgTeamSplit:
    case kMsgGrenadeThrow:
      return players.PlayerCommandsTeam(sender, r.U32(1));
    case kMsgPing:
    case kMsgTalkToTarget:
    case kMsgUnitReport:
    case kMsgTeamReport:
    case kMsgSmartFireTarget:
    case kMsgMapActionStart:
    case kMsgMapActionStop:
    case kMsgPosseMove:
    case kMsgGrenadeAim:
      return players.PlayerCommandsUnit(sender, r.Unit(1));
    case kMsgPrecisionShot:
      return players.PlayerCommandsUnit(sender, r.Unit(25));
    case kMsgFireOrder: {
      // The ordered team (an actor id) and the ordering unit, each where named.
      CAIActor* actor = r.Actor(9);
      CAITeam* team = actor != nullptr ? actor->AsTeam() : nullptr;
      const CGameObject* unit = r.Unit(13);
      // The team test runs only when the id resolves to a team actor, and passing it is not
      // enough: the unit test below must hold as well.
      if (team != nullptr && !players.PlayerCommandsTeam(sender, team->GetFireTeam()->GetNameHash())) return false;
      // With no ordering unit found, it is enough that the sender takes part in the game.
      return unit == nullptr ? players.PlayerTakesPart(sender) : players.PlayerCommandsUnit(sender, unit);
    }
    case kMsgControlledUnitChange: {
      // The unit given up and the unit taken: each one named must be the
      // sender's.
      const CCore* given_up = r.Core(1);
      const CCore* taken = r.Core(5);
      // When neither core is found there is nothing to command, so only taking part is asked.
      // ApplyControlledUnitChange then skips both pairs.
      if (given_up == nullptr && taken == nullptr) return players.PlayerTakesPart(sender);
      return (given_up == nullptr || players.PlayerCommandsCore(sender, given_up)) &&
             (taken == nullptr || players.PlayerCommandsCore(sender, taken));
    }
    case kMsgVehicleMove:
    case kMsgVehicleFire:
    case kMsgVehicleStop:
      return players.PlayerCommandsCore(sender, r.Core(1));
    case kMsgRespawnRequest:
      // The request names a spawn group and a character, not a unit: the
      // spawn manager checks it against the sender's slots.
      return players.PlayerTakesPart(sender);
    // Kinds without a case pass this test, so a new order kind is tied to its sender only once it
    // has a case above.
    default:
      return true;
  }
}
}  // namespace

GameMessageApplyContext ApplyContextOf(const CNetSession& session) {
  GameMessageApplyContext context;
  // Outside a running session this is false, and the gate then skips its checks on the sender and
  // on the floats.
  context.network_game = session.mode == CNetSession::kModeInSession;
  const NetPlayerSlot* host = session.slots.GetHostSlot();
  context.host_id = host != nullptr ? host->player_id : 0xFFFFFFFFu;
  return context;
}

// Builds a new block with the header fields and sender of the input and only those records that
// pass; the input is left as it was. Because refused records are left out here,
// ApplyGameMessageBlock can run what remains without asking again.
CGameMessageBlock GateGameMessageBlock(const CGameMessageBlock& block,
                                       const GameMessageApplyContext& context) {
  CGameMessageBlock gated;
  // The full copy brings over the turns, run limit, checksum and sender; the lines below then
  // empty the payload so that records are added one by one.
  gated.CopyFrom(block);
  gated.length = 0;
  gated.record_count = 0;
  std::memset(gated.payload, 0, sizeof gated.payload);
  size_t position = 0;
  // Both bounds are needed: the count may promise more records than the bytes hold, and `position`
  // must stay below the length for the subtraction below not to wrap.
  for (int i = 0; i < block.record_count && position < block.length; ++i) {
    const uint8_t* record = block.payload + position;
    const int kind = record[0];
    const size_t size = kind == kMsgTurnMarker ? 0 : RecordSizeOfKind(kind);
    // A turn marker, a kind without a size or a record cut short ends the walk, since the start of
    // the next record cannot be known. Records already kept stay in the result.
    if (size == 0 || size > block.length - position) break;
    // Moved on before the tests, so that each `continue` below drops just this record and the walk
    // resumes at the next.
    position += size;
    // Tested outside the network branch, so the bound holds in every mode.
    if (kind == kMsgPlayersRemoved && wire::GetU32(record + 33) > kMaxPlayersRemoved) continue;
    if (context.network_game) {
      if (IsHostOnlyKind(kind) && block.sender_id != context.host_id) {
        LOG_WARN("net", "record of kind %d from player %u dropped: only the host sends it", kind, block.sender_id);
        continue;
      }
      if (IsKindNoConsoleSends(kind)) continue;
      // A NaN or infinite float would spread through positions and directions once applied, so the
      // whole record is dropped.
      if (RecordHasNonFiniteFloat(record, size)) continue;
      if (!SenderCommands(block.sender_id, record)) continue;
    }
    // The kept records are a subset of the input's, so neither their bytes nor their count can
    // outgrow a block that held them all.
    gated.AppendRecordBytes(size, record);
  }
  return gated;
}

// Runs the records in block order and does no gating itself, so a received block has to go through
// GateGameMessageBlock first.
void ApplyGameMessageBlock(CNetGameMessages&, CGameMessageBlock& block) {
  // The read position may be left over from an earlier pass; without the rewind, records would be
  // skipped.
  block.Rewind();
  uint8_t record[kLargestGameMessageRecord];
  for (int i = 0; i < block.record_count; ++i) {
    const int kind = block.PeekKind();
    // PeekKind gives -1 at the end of the data. That and kind 0, the marker of an empty turn,
    // yield size 0 and end the loop.
    const size_t size = kind > 0 ? RecordSizeOfKind(kind) : 0;
    // Stopping here does not undo anything: the records before this one have already taken effect.
    if (size == 0 || !block.ReadBytes(size, record)) return;
    ApplyRecord(record, block.sender_id);
  }
}
