#include "script/npc/entity_script.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "ai/ai_actor.h"
#include "core/debug/log.h"
#include "core/messages/message_dispatcher.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "script/npc/game_mode_registry.h"
#include "script/script_manager.h"
#include "world/core.h"

const CMessageType kEntityScriptQueryMessageType("OwnerQueryMessage", sizeof(CEntityScriptQueryMessage));

namespace {

bool g_load_fault = false;

// The query delivered at once to the listener id; null when nobody answers.
CEntityScript* QueryEntityScript(uint32_t listener_id) {
  if (listener_id == 0) return nullptr;
  CEntityScriptQueryMessage message{};
  message.typeId = kEntityScriptQueryMessageType.Id();
  message.receiver = listener_id;
  message.sender = 0;
  CMessageDispatcher::Get().Dispatch(message);
  return message.answer;
}

}  // namespace

Vector3 DirectionOfAngle(float angle_degrees) {
  const float radians = angle_degrees * kDegreesToRadians;
  return Vector3{std::cos(radians), 0.0f, std::sin(radians)};
}

CEntityScript::CEntityScript()
    : query_listener_(this, kEntityScriptQueryMessageType, &CEntityScript::OnEntityQuery) {}

CEntityScript::~CEntityScript() {
  // Drops the binding and a registration the dispatcher still has queued
  // (a script made and destroyed within one frame), so it never calls a
  // freed listener.
  if (query_queued_)
    CMessageDispatcher::Get().UnregisterHandler(query_listener_, kEntityScriptQueryMessageType.Id());
  // A script destroyed outside the releases (a refused load) leaves no
  // pointer in the script list.
  CScriptManager::Get().RemoveFromScriptList(this);
}

void CEntityScript::QueueQueryListener() {
  if (query_queued_)
    CMessageDispatcher::Get().UnregisterHandler(query_listener_, kEntityScriptQueryMessageType.Id());
  CMessageDispatcher::Get().RegisterHandler(query_listener_, kEntityScriptQueryMessageType.Id());
  query_queued_ = true;
}

void CEntityScript::Init(const CScriptCreationRecord& record) {
  CScript::Init(record);
  QueueQueryListener();
  actor_ = record.owner;
  CScript::AddRef();
  owned_ = true;
}

void CEntityScript::InitForLoad() {
  CScript::InitByHash(0, 0);
  QueueQueryListener();
}

int CEntityScript::OnEntityQuery(CMessage& message) {
  static_cast<CEntityScriptQueryMessage&>(message).answer = this;
  return 4;
}

void CEntityScript::ReleaseByOwner() {
  // Read before a release that may destroy the script.
  const bool owned = owned_;
  owned_ = false;
  const std::vector<CScript*>& listed = CScriptManager::Get().Scripts();
  if (std::find(listed.begin(), listed.end(), this) != listed.end()) {
    // Leaves the group and the list with their two references; the owner's
    // is the one left.
    int32_t id = -1;
    CScript::Release(id);
  }
  if (owned) VornUnknown::Release();
}

size_t SettleUnitScriptsAfterLoad() {
  // A snapshot that makes a unit's script again hands it to the unit's core;
  // the fresh level's script of that unit is then held by nobody, yet it
  // would stay listed, enabled and answering its id.
  std::vector<CEntityScript*> left;
  for (CScript* script : CScriptManager::Get().Scripts()) {
    auto* unit = dynamic_cast<CEntityScript*>(script);
    if (unit == nullptr || unit->GetActor() == nullptr) continue;
    const CCore* core = FindCoreOfActor(unit->GetActor());
    if (core != nullptr && core->script != nullptr && core->script != unit) left.push_back(unit);
  }
  std::set<CEntityScript*> renamed;
  for (CEntityScript* orphan : left) {
    CEntityScript* successor = FindCoreOfActor(orphan->GetActor())->script;
    const int32_t id = orphan->ScriptId();
    const uint32_t name = orphan->NameHash();
    // Held across the release, so the id is given up before it goes.
    orphan->VornUnknown::AddRef();
    CScriptManager::Get().CancelEntriesFor(orphan);
    orphan->ReleaseByOwner();
    orphan->DropScriptId();
    orphan->VornUnknown::Release();
    // The id the level's data knows the unit by answers with the loaded
    // script, once.
    const bool same_unit = successor->NameHash() == 0 || successor->NameHash() == name;
    const bool moved = same_unit && renamed.insert(successor).second && successor->TakeScriptId(id, name);
    LOG_INFO("script", "unit script %d (%08X) of the fresh level goes: its unit's loaded script %s id %d", id, name,
             moved ? "takes its" : "keeps its own", successor->ScriptId());
  }
  // A unit the fresh level did not have (one brought into play after the
  // start) has no script there to hand its name over: its loaded script
  // takes its unit's name, as the script made at its spawn had it.
  for (CScript* script : CScriptManager::Get().Scripts()) {
    auto* unit = dynamic_cast<CEntityScript*>(script);
    if (unit == nullptr || unit->NameHash() != 0 || unit->GetActor() == nullptr) continue;
    const CCore* core = FindCoreOfActor(unit->GetActor());
    if (core == nullptr || core->script != unit || !unit->AdoptName(core->entity_id)) continue;
    LOG_INFO("script", "unit script %d takes its unit's name %08X", unit->ScriptId(), core->entity_id);
  }
  return left.size();
}

void CEntityScript::MoveTo(int32_t move_kind, const Vector3& point, int32_t word) {
  if (actor_ == nullptr || actor_->IsIncapacitated()) return;
  actor_->MoveTo(move_kind, point, word);
}

bool CEntityScript::SetControlMode(int32_t mode) {
  if (control_mode_ == kControlDriven && mode == kControlSuspended) return false;
  const CCore* core = actor_ != nullptr ? FindCoreOfActor(actor_) : nullptr;
  if (core == nullptr || core->spawn_state != CCore::kSpawned) return false;
  if (mode == control_mode_) return true;
  control_mode_ = mode;
  if (mode == kControlSuspended || mode == kControlDriven) {
    OnAISuspended();
  } else {
    OnAIResumed();
  }
  return true;
}

void CEntityScript::Serialize(CBitStream& stream, int pass) {
  CScript::Serialize(stream, pass);
  if (pass == 2) {
    WriteObjectRef(stream, actor_);
    stream.WriteBits(static_cast<uint32_t>(control_mode_), 32);
  } else if (pass == 3) {
    // Id 0 names an actor the writer could not save: no actor.
    const uint32_t id = stream.ReadBool() ? stream.ReadBits(CSerializable::IdWidth()) : 0;
    CSerializable* object = id != 0 ? CSerializable::FindById(id) : nullptr;
    const int32_t mode = static_cast<int32_t>(stream.ReadBits(32));
    CAIActor* actor = dynamic_cast<CAIActor*>(object);
    if ((id != 0 && actor == nullptr) || mode < 0 || mode > kHighestControlMode) {
      NoteScriptLoadFault(GetClassName());
      return;
    }
    actor_ = actor;
    control_mode_ = mode;
  }
}

void CEntityScript::TurnCharacter(const Vector3& point, float angle_degrees, int32_t move_state) {
  if (move_state != -1) SetCharacterMoveState(move_state);
  SetPosition(point);
  SetFacing(DirectionOfAngle(angle_degrees));
}

void CEntityScript::TurnCharacterById(int32_t script_id, const Vector3& point) {
  if (CEntityScript* script = SendUnitQueryEvent(script_id)) script->TurnCharacter(point, 0.0f, 0);
}

void CEntityScript::SetPlayerControl(uint32_t on) {
  // The player takes (1) or gives up (0) control of the entity.
  player_control = on;
  ++control_changes;
}

CEntityScript* SendUnitQueryEvent(int32_t script_id) {
  return QueryEntityScript(ScriptIdToListenerId(script_id));
}

int32_t SendScriptUnitQueryEvent(const CAIActor* actor) {
  if (actor == nullptr) return -1;
  const CCore* core = FindCoreOfActor(actor);
  if (core == nullptr || core->script == nullptr) return -1;
  const CEntityScript* answered = QueryEntityScript(core->script->ListenerId());
  return answered != nullptr ? answered->ScriptId() : -1;
}

void NoteScriptLoadFault(const char* what) {
  LOG_ERROR("script", "saved script refused: the binding of %s does not read",
            what != nullptr ? what : "a script");
  g_load_fault = true;
}

bool TakeScriptLoadFault() {
  const bool fault = g_load_fault;
  g_load_fault = false;
  return fault;
}

void RunGameCommand(uint32_t code) { CScriptManager::Get().GameModeRegistry().ApplyCommand(code); }
