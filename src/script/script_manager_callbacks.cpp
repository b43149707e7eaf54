// The script manager's member-callback services and the pending-callback step.
#include <algorithm>

#include "core/debug/log.h"
#include "script/expression.h"
#include "script/npc/behaviour/behavior.h"
#include "script/npc/entity_script.h"
#include "script/script.h"
#include "script/script_manager.h"
#include "script/script_registries.h"

const CScriptCallback* CScriptManager::FindCallback(uint32_t name_hash) {
  return FindScriptCallback(name_hash);
}

CPendingCallback* CScriptManager::ScheduleCallback(CScript* object, uint32_t name_hash,
                                                   const CTrigger& trigger, float delay) {
  const CScriptCallback* callback = FindCallback(name_hash);
  if (trigger.IsEmpty()) return nullptr;
  if (callback == nullptr) {
    LOG_WARN("script", "callback 0x%08X is not registered; nothing scheduled", name_hash);
    return nullptr;
  }
  if (object == nullptr || object->ScriptId() < 0) {
    LOG_WARN("script", "callback %s scheduled on a script without an id; nothing scheduled", callback->name);
    return nullptr;
  }
  // The post-load list rebuilds what the snapshot did not hold: a call the
  // snapshot restored is not made twice.
  if (post_load_running_) {
    if (CPendingCallback* restored = FindPendingCallback(object, callback, false)) return restored;
  }
  auto* record = new CPendingCallback(CBoundScriptCallback(callback, object), trigger.Get(), delay);
  pending_.push_back(record);
  return record;
}

void CScriptManager::RunPostLoadList() {
  SettleUnitScriptsAfterLoad();
  // Scripts made from here on take the ids they took in the saved game.
  if (loaded_next_script_id_ > 0) script_ids::ContinueIdsFrom(loaded_next_script_id_);
  loaded_next_script_id_ = 0;
  // Script-id order; scripts made during the list wait for the next load.
  std::vector<CScript*> scripts = scripts_;
  std::stable_sort(scripts.begin(), scripts.end(),
                   [](const CScript* a, const CScript* b) { return a->ScriptId() < b->ScriptId(); });
  std::vector<int32_t> ids;
  ids.reserve(scripts.size());
  for (const CScript* script : scripts) ids.push_back(script->ScriptId());
  post_load_running_ = true;
  // A script the list's work destroys is skipped, found again by its id.
  const auto live = [&](size_t i) { return script_ids::LiveScript(ids[i]) == scripts[i] ? scripts[i] : nullptr; };
  for (size_t i = 0; i < scripts.size(); ++i)
    if (CScript* script = live(i)) script->OnAfterLoad();
  size_t reruns = 0;
  for (size_t i = 0; i < scripts.size(); ++i) {
    CScript* script = live(i);
    CBehavior* behaviour = script != nullptr ? script->AsBehavior() : nullptr;
    if (behaviour != nullptr && behaviour->RerunLoadedActivation()) ++reruns;
  }
  post_load_running_ = false;
  LOG_INFO("script", "post-load list: %zu scripts rebuilt, %zu activations run again", scripts.size(), reruns);
}

CPendingCallback* CScriptManager::FindPendingCallback(const CScript* object, const CScriptCallback* callback,
                                                      bool include_cancelled) const {
  for (CPendingCallback* record : pending_) {
    if (record->cancelled != 0 && !include_cancelled) continue;
    if (record->bound.IsSame(object, callback)) return record;
  }
  return nullptr;
}

CPendingCallback* CScriptManager::NextPendingCallbackOf(const CPendingCallback* after,
                                                        const CScript* object) const {
  auto it = pending_.begin();
  if (after != nullptr) {
    it = std::find(pending_.begin(), pending_.end(), after);
    if (it == pending_.end()) return nullptr;
    ++it;
  }
  for (; it != pending_.end(); ++it)
    if ((*it)->bound.IsBoundTo(object)) return *it;
  return nullptr;
}

bool CScriptManager::CancelCallback(const CScript* object, uint32_t name_hash, bool all) {
  const CScriptCallback* callback = FindCallback(name_hash);
  if (callback == nullptr) return false;
  bool marked = false;
  for (CPendingCallback* record : pending_) {
    if (record->cancelled != 0 || !record->bound.IsSame(object, callback)) continue;
    record->Cancel();
    marked = true;
    if (!all) break;
  }
  return marked;
}

bool CScriptManager::CancelCallbackWithArg(const CScript* object, uint32_t name_hash, const CSerializable* key) {
  const CScriptCallback* callback = FindCallback(name_hash);
  if (callback == nullptr) return false;
  auto it = pending_.begin();
  while (it != pending_.end() && ((*it)->cancelled != 0 || !(*it)->bound.IsSame(object, callback))) ++it;
  bool marked = false;
  for (; it != pending_.end(); ++it) {
    CPendingCallback* record = *it;
    if (record->cancelled != 0 || !record->bound.IsBoundTo(object) || record->attached != key) continue;
    record->Cancel();
    marked = true;
  }
  return marked;
}

void CScriptManager::MovePendingCallbacks(int32_t from, int32_t to) {
  for (CPendingCallback* record : pending_) record->bound.FollowScriptId(from, to);
}

void CScriptManager::CancelEntriesFor(const CScript* object) {
  for (CPendingCallback* record : pending_)
    if (record->bound.IsBoundTo(object) && record->cancelled == 0) record->Cancel();
}

void CScriptManager::ReplaceCallbackExpression(CExpression* old_expression, CExpression* replacement) {
  if (old_expression == nullptr || replacement == nullptr || old_expression == replacement) return;
  for (CPendingCallback* record : pending_) record->ReplaceExpression(old_expression, replacement);
}

void CScriptManager::RemoveCancelledCallbacks() {
  // The step's walk removes them itself; a callback must not unlink records
  // under it.
  if (stepping_callbacks_) return;
  for (auto it = pending_.begin(); it != pending_.end();) {
    CPendingCallback* record = *it;
    if (record->cancelled != 0 && record->is_new == 0) {
      it = pending_.erase(it);
      delete record;
    } else {
      ++it;
    }
  }
}

bool CPendingCallback::Step(float step_seconds) {
  if (cancelled != 0) return false;
  if (is_new != 0) {
    is_new = 0;
    return true;
  }
  if (trigger == nullptr || !trigger->IsActive()) return true;
  if (trigger->IsTrue() || elapsed > 0.0f) elapsed += step_seconds;
  if (!(elapsed > delay)) return true;
  elapsed = 0.0f;
  CScriptManager& manager = CScriptManager::Get();
  manager.current_expression_ = trigger;
  manager.current_pending_ = this;
  ++manager.last_calls_;
  // A call whose script is gone is not made, and the record goes.
  return bound.Invoke();
}

void CScriptManager::StepPendingCallbacks(float step_seconds) {
  last_calls_ = 0;
  stepping_callbacks_ = true;
  // Records appended by the callbacks are reached in the same walk: the
  // cursor moves on only after the record was handled.
  for (auto it = pending_.begin(); it != pending_.end();) {
    CPendingCallback* record = *it;
    const bool keep = record->Step(step_seconds);
    if (keep) {
      ++it;
      continue;
    }
    it = pending_.erase(it);
    delete record;
  }
  stepping_callbacks_ = false;
  current_expression_ = nullptr;
  current_pending_ = nullptr;
}

uint32_t CScriptManager::ComputeSyncChecksum() const {
  // Cancelled records wait only for the step that unlinks them and are never
  // saved: a game loaded from a save made meanwhile has none, so they count
  // for nothing here.
  uint32_t live = 0;
  for (const CPendingCallback* record : pending_) live += record->cancelled == 0 ? 1u : 0u;
  uint32_t sum = live;
  uint32_t index = 0;
  for (const CPendingCallback* record : pending_)
    if (record->cancelled == 0) sum ^= record->Checksum() ^ index++;
  sum ^= static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(expressions_.size())));
  for (const CExpression* expression : expressions_)
    sum ^= expression->GetType() ^ expression->GetChecksum() ^ index++;
  return sum;
}
