// The script manager's share of the whole-world snapshot.
//
// Pass 0: "SMGR", "EXP1", the 16-bit count of the expression array and per
// expression its type hash (32), its object id (32) and its class's own
// pass 0; the 16-bit count of the active array and a reference per entry; a
// reference to the cached expression of each level trigger record, in list
// order. Pass 4: "SMGR", "ACTS", the pending callbacks, the last lock index
// (8), the last radial index (8), the 33 lock flags (a bit each), the 8-bit
// count of the script units and per unit a reference to its AI soldier.
// Every pass then carries the always-true trigger and the game-mode registry.
//
// Reading treats the stream as untrusted: counts are checked against the
// bits that remain, ids against their range, classes against the factory
// map. A refused table read creates nothing; a load restores the arrays in
// the saved order, so the evaluation order and the checksum are those saved.
#include <algorithm>
#include <bit>
#include <set>
#include <vector>

#include "ai/ai_soldier.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "core/serial/serializable.h"
#include "script/expression.h"
#include "script/manual_trigger.h"
#include "script/npc/game_mode_registry.h"
#include "script/script.h"
#include "script/script_manager.h"
#include "script/script_registries.h"

namespace {

// The smallest saved pending callback: two flags, five words, a presence bit.
constexpr uint32_t kPendingRecordMinBits = 2 + 5 * 32 + 1;

uint32_t BitsLeft(const CBitStream& stream) {
  const uint32_t size = stream.GetSize();
  const uint32_t position = stream.GetPosition();
  return position < size ? size - position : 0;
}

bool Refuse(const char* what) {
  LOG_ERROR(logcat::kScript, "script manager snapshot refused: %s", what);
  return false;
}

// Reads an object reference only when all of its bits are there.
bool ReadRefChecked(CBitStream& stream, CSerializable*& out) {
  out = nullptr;
  if (BitsLeft(stream) < 1) return false;
  if (stream.ReadBits(1) == 0) return true;
  const uint32_t width = CSerializable::IdWidth();
  if (BitsLeft(stream) < width) return false;
  out = CSerializable::FindById(stream.ReadBits(width));
  return true;
}

template <class T>
bool ReadRefAs(CBitStream& stream, T*& out) {
  CSerializable* object = nullptr;
  if (!ReadRefChecked(stream, object)) return false;
  out = dynamic_cast<T*>(object);
  return true;
}

}  // namespace

bool CScriptManager::Serialize(CBitStream& stream, int pass) {
  TraceCall("CScriptManager::Serialize");
  bool ok = true;
  if (pass == 0 || pass == 1) ok = SerializeExpressionTable(stream, pass);
  if (pass == 4 || pass == 5) ok = SerializeActions(stream, pass);
  if (!ok) return false;
  CManualTrigger::SerializeAlwaysTrue(stream, pass);
  return registry_->Serialize(stream, pass);
}

bool CScriptManager::SerializeExpressionTable(CBitStream& stream, int pass) {
  if (pass == 0) {
    stream.WriteBits(kTagManager, 32);
    stream.WriteBits(kTagExpressions, 32);
    const size_t count = std::min(expressions_.size(), kMaxExpressions);
    stream.WriteBits(static_cast<uint32_t>(count), 16);
    for (size_t i = 0; i < count; ++i) {
      CExpression* expression = expressions_[i];
      stream.WriteBits(expression->GetType(), 32);
      stream.WriteBits(CSerializable::GetId(expression), 32);
      expression->Serialize(stream, 0);
    }
    const size_t active = std::min(active_.size(), kMaxExpressions);
    stream.WriteBits(static_cast<uint32_t>(active), 16);
    for (size_t i = 0; i < active; ++i) WriteObjectRef(stream, active_[i]);
    for (const std::unique_ptr<CLevelTriggerRecord>& record : trigger_records_)
      WriteObjectRef(stream, record->cached);
    return true;
  }

  // Pass 1, read: everything is read and checked before anything is kept.
  if (BitsLeft(stream) < 64 + 16) return Refuse("stream too short for the expression table");
  stream.ReadBits(32);
  stream.ReadBits(32);
  const uint32_t count = stream.ReadBits(16);
  if (count > kMaxExpressions || uint64_t{count} * 64 > BitsLeft(stream))
    return Refuse("expression count exceeds the stream");
  std::vector<CExpression*> table;
  std::vector<CExpression*> created;
  std::set<uint32_t> ids;
  const char* fault = nullptr;
  for (uint32_t i = 0; i < count && fault == nullptr; ++i) {
    if (BitsLeft(stream) < 64) {
      fault = "expression table cut short";
      break;
    }
    const uint32_t type = stream.ReadBits(32);
    const uint32_t id = stream.ReadBits(32);
    if (id < 2 || id > CSerializable::kMaxId || !ids.insert(id).second) {
      fault = "expression id out of range or repeated";
      break;
    }
    CExpression* expression = nullptr;
    // Only the level's own objects keep their ids across a save; above the
    // highest of them the fresh level's id may belong to something else it
    // made since, and the saved expression is then made again under its id.
    CSerializable* existing = CSerializable::FindById(id);
    if (existing != nullptr && id > CSerializable::MarkedHighestId()) {
      const CExpression* same = dynamic_cast<CExpression*>(existing);
      if (same == nullptr || same->GetType() != type) existing = nullptr;
    }
    if (existing != nullptr) {
      // An expression of the loaded level: it must be the one saved.
      expression = dynamic_cast<CExpression*>(existing);
      if (expression == nullptr || expression->GetType() != type) {
        fault = "a saved expression does not match the level's object of its id";
        break;
      }
      expression->Serialize(stream, 1);
    } else {
      const ExpressionFactory factory = FindExpressionFactory(type);
      if (factory == nullptr) {
        LOG_ERROR(logcat::kScript, "expression class 0x%08X has no factory", type);
        fault = "unknown expression class";
        break;
      }
      expression = factory(stream);
      if (expression == nullptr) {
        fault = "an expression could not be created";
        break;
      }
      created.push_back(expression);
      CSerializable::AssignId(expression, id);
    }
    table.push_back(expression);
  }
  std::vector<CExpression*> active;
  std::vector<CExpression*> caches(trigger_records_.size(), nullptr);
  if (fault == nullptr) {
    const uint32_t active_count = BitsLeft(stream) >= 16 ? stream.ReadBits(16) : 0xFFFFFFFFu;
    if (active_count > kMaxExpressions || active_count > BitsLeft(stream))
      fault = "active count exceeds the stream";
    for (uint32_t i = 0; fault == nullptr && i < active_count; ++i) {
      CExpression* expression = nullptr;
      if (!ReadRefAs(stream, expression)) fault = "active array cut short";
      active.push_back(expression);
    }
    for (size_t i = 0; fault == nullptr && i < caches.size(); ++i)
      if (!ReadRefAs(stream, caches[i])) fault = "trigger caches cut short";
  }
  if (fault != nullptr) {
    for (auto it = created.rbegin(); it != created.rend(); ++it) delete *it;
    return Refuse(fault);
  }

  // The level's own callbacks go before anything reads its operands again
  // (pass 3): each gives back the watchers it put on its condition through
  // the operands the condition has now, not those the save gives it.
  DestroyPendingCallbacks();
  // The expression array in the saved order, then what the level made that
  // the save does not name.
  std::vector<CExpression*> order = table;
  const std::set<CExpression*> named(table.begin(), table.end());
  unsaved_after_load_.clear();
  for (CExpression* expression : expressions_) {
    if (named.count(expression) != 0) continue;
    order.push_back(expression);
    unsaved_after_load_.push_back(expression);
  }
  expressions_ = std::move(order);
  // The active array exactly as long as read: each registered expression
  // once, in the saved order; unresolved entries drop out.
  std::vector<CExpression*> rebuilt;
  for (CExpression* expression : active) {
    if (expression == nullptr || !expression->IsRegistered()) continue;
    if (std::find(rebuilt.begin(), rebuilt.end(), expression) != rebuilt.end()) continue;
    rebuilt.push_back(expression);
  }
  active_ = std::move(rebuilt);
  for (size_t i = 0; i < caches.size(); ++i) {
    CExpression* read = caches[i];
    if (read != nullptr) read->AddRef();
    CExpression* held = trigger_records_[i]->cached;
    trigger_records_[i]->cached = read;
    if (held != nullptr) held->Release();
  }
  return true;
}

void CScriptManager::WritePendingCallbacks(CBitStream& stream) const {
  // Cancelled records and those whose script is gone are never called
  // again: they are left out.
  std::vector<const CPendingCallback*> saved;
  for (const CPendingCallback* record : pending_)
    if (record->cancelled == 0 && record->bound.GetObjectId() != 0 && record->trigger != nullptr)
      saved.push_back(record);
  if (saved.size() > 0xFFFF) saved.resize(0xFFFF);
  stream.WriteBits(static_cast<uint32_t>(saved.size()), 16);
  for (const CPendingCallback* record : saved) {
    stream.WriteBool(record->is_new != 0);
    stream.WriteBool(record->cancelled != 0);
    stream.WriteBits(record->bound.GetObjectId(), 32);
    stream.WriteBits(record->bound.GetHash(), 32);
    stream.WriteBits(CSerializable::GetId(record->trigger), 32);
    stream.WriteBits(std::bit_cast<uint32_t>(record->delay), 32);
    stream.WriteBits(std::bit_cast<uint32_t>(record->elapsed), 32);
    WriteObjectRef(stream, record->attached);
  }
}

bool CScriptManager::ReadPendingCallbacks(CBitStream& stream) {
  struct Saved {
    bool is_new;
    bool cancelled;
    uint32_t script_id;
    uint32_t hash;
    uint32_t trigger_id;
    float delay;
    float elapsed;
    CSerializable* attached;
  };
  if (BitsLeft(stream) < 16) return Refuse("pending callbacks cut short");
  const uint32_t count = stream.ReadBits(16);
  if (uint64_t{count} * kPendingRecordMinBits > BitsLeft(stream))
    return Refuse("pending count exceeds the stream");
  std::vector<Saved> records;
  for (uint32_t i = 0; i < count; ++i) {
    if (BitsLeft(stream) < kPendingRecordMinBits) return Refuse("pending callbacks cut short");
    Saved saved{};
    saved.is_new = stream.ReadBool();
    saved.cancelled = stream.ReadBool();
    saved.script_id = stream.ReadBits(32);
    saved.hash = stream.ReadBits(32);
    saved.trigger_id = stream.ReadBits(32);
    saved.delay = std::bit_cast<float>(stream.ReadBits(32));
    saved.elapsed = std::bit_cast<float>(stream.ReadBits(32));
    if (!ReadRefChecked(stream, saved.attached)) return Refuse("pending callbacks cut short");
    records.push_back(saved);
  }
  // The snapshot holds every pending callback of the saved level: those the
  // level scheduled before the read (its start scripts) are replaced.
  DestroyPendingCallbacks();
  for (const Saved& saved : records) {
    CScript* script = dynamic_cast<CScript*>(CSerializable::FindById(saved.script_id));
    CExpression* trigger = dynamic_cast<CExpression*>(CSerializable::FindById(saved.trigger_id));
    const CScriptCallback* callback = FindCallback(saved.hash);
    if (script == nullptr || trigger == nullptr || callback == nullptr) {
      LOG_WARN("script", "saved callback 0x%08X dropped: its %s is not there", saved.hash,
               callback == nullptr ? "name" : script == nullptr ? "script" : "condition");
      continue;
    }
    // A record naming a script of another class would call a method the
    // script does not have.
    if (callback->accepts != nullptr && !callback->accepts(script)) {
      LOG_WARN("script", "saved callback %s dropped: script %d is a %s", callback->name, script->ScriptId(),
               script->GetClassName());
      continue;
    }
    CPendingCallback* record = script->ScheduleCallback(saved.hash, CTrigger(trigger), saved.delay);
    if (record == nullptr) continue;
    record->cancelled = saved.cancelled ? 1 : 0;
    record->is_new = saved.is_new ? 1 : 0;
    record->elapsed = saved.elapsed;
    record->attached = saved.attached;
  }
  return true;
}

bool CScriptManager::SerializeActions(CBitStream& stream, int pass) {
  if (pass == 4) {
    stream.WriteBits(kTagManager, 32);
    stream.WriteBits(kTagActions, 32);
    WritePendingCallbacks(stream);
    stream.WriteBits(last_lock_index_, 8);
    stream.WriteBits(last_radial_index_, 8);
    for (uint8_t lock : ui_locks_) stream.WriteBool(lock != 0);
    const size_t units = std::min(script_units_.size(), kMaxScriptUnits);
    stream.WriteBits(static_cast<uint32_t>(units), 8);
    for (size_t i = 0; i < units; ++i) WriteObjectRef(stream, GetUnitAISoldier(script_units_[i]));
    stream.WriteBits(static_cast<uint32_t>(script_ids::NextId()), 32);
    return true;
  }

  // Pass 5.
  if (BitsLeft(stream) < 64) return Refuse("stream too short for the callbacks");
  stream.ReadBits(32);
  stream.ReadBits(32);
  if (!ReadPendingCallbacks(stream)) return false;
  if (BitsLeft(stream) < 16 + kUILockCount + 8) return Refuse("interface locks cut short");
  last_lock_index_ = stream.ReadBits(8);
  last_radial_index_ = stream.ReadBits(8);
  for (uint8_t& lock : ui_locks_) {
    lock = stream.ReadBool() ? 1 : 0;
    if (lock != 0) any_lock_ = 1;
  }
  const uint32_t units = stream.ReadBits(8);
  if (units > BitsLeft(stream)) return Refuse("script units cut short");
  std::vector<CSerializable*> restored;
  for (uint32_t i = 0; i < units; ++i) {
    CAISoldier* soldier = nullptr;
    if (!ReadRefAs(stream, soldier)) return Refuse("script units cut short");
    if (CSerializable* unit = GetAISoldierUnit(soldier)) restored.push_back(unit);
  }
  script_units_ = std::move(restored);
  if (BitsLeft(stream) < 32) return Refuse("next script id cut short");
  const uint32_t next_id = stream.ReadBits(32);
  if (next_id < 1 || next_id > static_cast<uint32_t>(script_ids::kIdLimit))
    return Refuse("next script id out of range");
  loaded_next_script_id_ = static_cast<int32_t>(next_id);
  // Last: what nobody but the manager holds waits for the next release check.
  for (CExpression* expression : expressions_) {
    if (expression->GetRefCount() == 1 && !expression->IsQueued()) {
      expression->SetQueued(true);
      QueueForRelease(expression);
    }
  }
  return true;
}
