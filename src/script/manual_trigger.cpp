/*
 * Holds conditions whose value is set from code, and a static map from name hash to trigger
 * through which the by-name calls reach them. Create and CreateForLoad enter a named trigger and
 * the destructor takes it out again; the map adds no reference, so it keeps nothing alive. Beside
 * the map, one static pointer owns a reference on the shared unnamed trigger, which GetAlwaysTrue
 * makes on demand, ReleaseAlwaysTrue drops and SerializeAlwaysTrue replaces on a load.
 */
#include "script/manual_trigger.h"

#include <map>

#include "core/debug/call_trace.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "script/script_messages.h"
#include "script/script_registries.h"
#include "world/world_services.h"

REGISTER_EXPRESSION_FACTORY(CManualTrigger)

namespace {

std::map<uint32_t, CManualTrigger*>& Map() {
  static std::map<uint32_t, CManualTrigger*> map;
  return map;
}

CManualTrigger* g_always_true = nullptr;

}  // namespace

std::vector<CManualTrigger*> NamedManualTriggers() {
  std::vector<CManualTrigger*> out;
  // The pointers are copied out, so a visitor in ForEachNamed may change the map during the loop.
  // The copy holds no references either: a visitor must not free a trigger still to be visited.
  for (const auto& [hash, trigger] : Map()) out.push_back(trigger);
  return out;
}

CManualTrigger::CManualTrigger(uint32_t name_hash) : CEventExpression(false), name_hash_(name_hash) {}

CManualTrigger::~CManualTrigger() {
  if (name_hash_ == 0) return;
  const auto it = Map().find(name_hash_);
  // A trigger whose name was already taken has no entry of its own; without the pointer test its
  // end would unregister the first holder.
  if (it != Map().end() && it->second == this) Map().erase(it);
}

CTrigger CManualTrigger::Create(bool value, bool active, uint32_t name_hash) {
  auto* trigger = new CManualTrigger(name_hash);
  trigger->SetValue(value);
  trigger->SetActive(active);
  trigger->SetEvaluated(true);
  if (name_hash != 0) Map().emplace(name_hash, trigger);
  return CTrigger(trigger);
}

CManualTrigger* CManualTrigger::FindByName(uint32_t name_hash) {
  if (name_hash == 0) return nullptr;
  const auto it = Map().find(name_hash);
  return it == Map().end() ? nullptr : it->second;
}

bool CManualTrigger::GetValueByName(uint32_t name_hash, bool& out) {
  const CManualTrigger* trigger = FindByName(name_hash);
  if (trigger == nullptr) return false;
  out = trigger->GetValue();
  return true;
}

bool CManualTrigger::SetByName(uint32_t name_hash, bool value, uint32_t extra_word) {
  TraceCall("CManualTrigger::SetByName");
  CManualTrigger* trigger = FindByName(name_hash);
  if (trigger == nullptr) return false;
  trigger->SetValue(value);
  trigger->extra_word_ = extra_word;
  return true;
}

CTrigger CManualTrigger::GetAlwaysTrue() {
  if (g_always_true == nullptr) {
    g_always_true = new CManualTrigger(0);
    // The static pointer's own reference keeps the trigger alive after the returned CTriggers are
    // gone.
    g_always_true->AddRef();
    g_always_true->SetActive(true);
    g_always_true->SetValue(true);
    g_always_true->SetEvaluated(true);
  }
  return CTrigger(g_always_true);
}

void CManualTrigger::ReleaseAlwaysTrue() {
  CManualTrigger* held = g_always_true;
  g_always_true = nullptr;
  if (held != nullptr) held->Release();
}

CManualTrigger* CManualTrigger::AlwaysTrue() { return g_always_true; }

void CManualTrigger::SerializeAlwaysTrue(CBitStream& stream, int pass) {
  if (pass == 2) {
    WriteObjectRef(stream, g_always_true);
  } else if (pass == 3) {
    CManualTrigger* read = ReadObjectRefAs<CManualTrigger>(stream);
    // The new reference is taken before the old one is dropped, so reading back the trigger
    // already held cannot free it in between. A null read leaves the next GetAlwaysTrue to make a
    // fresh one.
    if (read != nullptr) read->AddRef();
    CManualTrigger* held = g_always_true;
    g_always_true = read;
    if (held != nullptr) held->Release();
  }
}

CExpression* CManualTrigger::CreateForLoad(CBitStream& stream) {
  const uint32_t name_hash = stream.ReadBits(32);
  auto* trigger = new CManualTrigger(name_hash);
  if (name_hash != 0) Map().emplace(name_hash, trigger);
  return trigger;
}

void CManualTrigger::ForgetAll() { Map().clear(); }

int CManualTrigger::NamedCount() { return static_cast<int>(Map().size()); }

void CManualTrigger::Serialize(CBitStream& stream, int pass) {
  CEventExpression::Serialize(stream, pass);
  switch (pass) {
    case 0:
      stream.WriteBits(name_hash_, 32);
      break;
    case 1:
      // The value is dropped because the constructor already set the name, from the hash
      // CreateForLoad read.
      stream.ReadBits(32);
      break;
    case 4:
      stream.WriteBits(extra_word_, 32);
      break;
    case 5:
      extra_word_ = stream.ReadBits(32);
      break;
    default:
      break;
  }
}

CCore* CManualTrigger::GetUnit() const { return CSpawnManager::Get().FindCore(extra_word_); }

void CManualTrigger::OnManualTriggerMessage(const CManualTriggerMessage& message) {
  // Compares with the trigger's own hash, so one that lost its name in the map can still react
  // here, while SetByName reaches only the mapped one.
  if (message.name_hash == name_hash_) ForceValue(message.Value());
}
