/*
 * Drives a level's mission script from its start to its teardown. InitLevel opens the level,
 * Update runs once per step, and ResetLevelData undoes everything in a fixed order. Expressions
 * are counted objects: the manager holds one reference to each, a trigger record's cache may hold
 * another, and an expression left with only the manager's is destroyed by RunReleaseCheck once it
 * is queued. Update evaluates the watched expressions before it steps the callbacks, then reports
 * trigger changes, drops spare caches and runs the release check. Engine messages take another
 * path: a handler casts the message and Broadcast hands it to the event expressions.
 */
#include "script/script_manager.h"

#include <algorithm>
#include <cstring>

#include "ai/ai_services.h"
#include "cinematics/cinematic_manager.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "script/actions/ai_order_trigger.h"
#include "script/recorded_orders.h"
#include "core/messages/message_dispatcher.h"
#include "core/messages/unique_id.h"
#include "net/game_message_block.h"
#include "rules/rules_services.h"
#include "rules/unit_reporting.h"
#include "script/actions/behaviour_console.h"
#include "script/actions/behaviour_kind_console.h"
#include "script/npc/post_console.h"
#include "script/actions/behaviour_state.h"
#include "script/active_popup.h"
#include "script/behaviour_kinds.h"
#include "script/expression.h"
#include "script/manual_trigger.h"
#include "script/npc/default_script.h"
#include "script/npc/game_mode_registry.h"
#include "script/npc/group_manager.h"
#include "script/recent_explosions.h"
#include "script/script.h"
#include "script/script_console.h"
#include "script/script_messages.h"
#include "script/script_records.h"
#include "script/script_registries.h"
#include "script/trigger_module_state.h"
#include "world/world_services.h"

namespace {

// Takes out one entry by moving the last one into its place, so the order of the array is not
// kept: removing B from [A, B, C, D] leaves [A, D, C]. The search runs from the back, which finds
// the newest entries soonest. A value that is not listed changes nothing.
template <class T>
void SwapRemove(std::vector<T*>& array, T* value) {
  for (size_t i = array.size(); i-- > 0;) {
    if (array[i] == value) {
      array[i] = array.back();
      array.pop_back();
      return;
    }
  }
}

}  // namespace

// Built on the first call and kept until the program ends. Code that the constructor runs must not
// come back here, because entering a local static's initialisation again from within it is
// undefined.
CScriptManager& CScriptManager::Get() {
  static CScriptManager manager;
  return manager;
}

CScriptManager::CScriptManager() {
  // These exist before the manager.
  CNPCStateManager::Get();
  CObjectiveManager::Get();
  CCasevacManager::Get();
  MakeUniqueId(listener_id_, kDefaultIdSource);
  MakeUniqueId(listener_group_id_, kDefaultIdSource);
  // The group id has to be made before this line, since the receiver is filed under it. The other
  // id, listener_id_, is not registered here; it joins the AI manager's listeners in InitLevel.
  CMessageDispatcher::Get().RegisterReceiver(listener_group_, listener_group_id_);
  registry_ = std::make_unique<CGameModeRegistry>();
  RegisterHandlers();
  RegisterScriptConsoleCommands();
  RegisterBehaviourConsoleCommands();
  RegisterBehaviourKindConsoleCommands();
  RegisterPostConsoleCommands();
  ReportScriptRegistryClashes();
  CheckBehaviourRegistries();
  LOG_DEBUG(logcat::kScript, "script manager built: %zu expression classes and %zu member callbacks registered",
            ExpressionFactoryCount(), ScriptCallbackCount());
}

// The handlers are unregistered while they still exist: the unique_ptr members free them only
// after this body has run. handlers_ and handler_types_ run in parallel, so index i names a
// handler and the type id it was filed under.
CScriptManager::~CScriptManager() {
  CMessageDispatcher& dispatcher = CMessageDispatcher::Get();
  for (size_t i = 0; i < handlers_.size(); ++i)
    dispatcher.UnregisterHandler(*handlers_[i], handler_types_[i]);
}

// May be called again at any time to bind afresh. The old handlers are first taken off under the
// ids stored with them, not under what the types answer now, so a type whose id has changed since
// is still unregistered correctly.
void CScriptManager::RegisterHandlers() {
  CMessageDispatcher& dispatcher = CMessageDispatcher::Get();
  for (size_t i = 0; i < handlers_.size(); ++i)
    dispatcher.UnregisterHandler(*handlers_[i], handler_types_[i]);
  handlers_.clear();
  handler_types_.clear();
  using Method = int (CScriptManager::*)(CMessage&);
  // Keeps a pointer to the type instead of its id, so that the id is read when the handler is
  // bound.
  struct Binding {
    const CMessageType* type;
    Method method;
  };
  // Registered in this order: the actor-cancelled handler comes after the
  // six unit and event kinds.
  const Binding bindings[] = {
      {&kUnitRegisteredMessageType, &CScriptManager::OnUnitRegistered},
      {&kUnitRemovedMessageType, &CScriptManager::OnUnitRemoved},
      {&kScriptReservedMessageType, &CScriptManager::OnReserved},
      {&AIMoveFormationDoneType(), &CScriptManager::OnActionFinished},
      {&kScriptSixthHookMessageType, &CScriptManager::OnSixthHook},
      {&kGrenadeThrownMessageType, &CScriptManager::OnGrenadeThrown},
      {&AIActionsCancelledType(), &CScriptManager::OnActorCancelled},
      {&kHealthStateMessageType, &CScriptManager::OnCasevacEvent},
      {&kPickupEventMessageType, &CScriptManager::OnPickupEvent},
      {&kAIUnitEventMessageType, &CScriptManager::OnAIUnitEvent},
      {&kManualTriggerMessageType, &CScriptManager::OnManualTrigger},
      {&kStartQueuedCinematicMessageType, &CScriptManager::OnStartQueuedCinematic},
  };
  for (const Binding& binding : bindings) {
    handlers_.push_back(
        std::make_unique<TMessageHandler<CScriptManager>>(this, *binding.type, binding.method));
    // Must stay paired with the push above and hold the same id that goes to the dispatcher below;
    // both unregister loops index the two arrays together.
    handler_types_.push_back(binding.type->Id());
    dispatcher.RegisterHandler(*handlers_.back(), binding.type->Id());
  }
  LOG_DEBUG(logcat::kScript, "script manager: %zu message handlers registered", handlers_.size());
}

// --- level start and teardown ---------------------------------------------------

void CScriptManager::InitLevel() {
  TraceCall("CScriptManager::InitLevel");
  // Ids restart before the default script is made, which is how that script comes to have id 1.
  // Anything that creates a script ahead of this line would upset the numbering.
  script_ids::RestartIds();
  loaded_next_script_id_ = 0;
  // Paired with the RemoveListener in ResetLevelData.
  CAIManager::Get().AddListener(listener_id_);
  CDefaultScript* default_script = CDefaultScript::Get();
  default_script->Init(CScriptCreationRecord{CrcStringConst("Default"), nullptr, 1});
  LOG_INFO(logcat::kScript, "level scripts started: default script \"Default\" has script id %d",
           default_script->ScriptId());
}

void CScriptManager::RestartDisabledScripts() {
  TraceCall("CScriptManager::RestartDisabledScripts");
  // By index: enabling a script may create further scripts.
  for (size_t i = 0; i < scripts_.size(); ++i) {
    // The pointer is copied out because SetEnabled may grow scripts_ and move its storage. Scripts
    // appended meanwhile are visited too, as the size is read on each turn. A disabled script
    // whose flag is 0 is simply told to stay disabled.
    CScript* script = scripts_[i];
    if (!script->IsEnabled()) script->SetEnabled(script->EnableFlag() != 0);
  }
  size_t enabled = 0;
  for (const CScript* script : scripts_) enabled += script->IsEnabled() ? 1 : 0;
  LOG_INFO(logcat::kScript, "%zu of %zu scripts enabled; %zu named points", enabled, scripts_.size(),
           named_points_.size());
  for (const CNamedPoint& point : named_points_)
    LOG_INFO(logcat::kScript, "named point 0x%08X at (%g, %g, %g)", point.name_hash,
             static_cast<double>(point.position.x), static_cast<double>(point.position.y),
             static_cast<double>(point.position.z));
}

void CScriptManager::DestroyPendingCallbacks() {
  // The list is emptied into a local one first, so whatever a record's destructor does to pending_
  // cannot disturb this loop. The manager owns the records through plain pointers, and this delete
  // ends them.
  std::list<CPendingCallback*> pending;
  pending.swap(pending_);
  for (CPendingCallback* record : pending) delete record;
}

// The order matters: holders let go before the things they hold are released, and containers are
// emptied last. The loop over the scripts relies on each ReleaseAtLevelEnd taking its script off
// scripts_; without that it would not end.
void CScriptManager::ResetLevelData() {
  TraceCall("CScriptManager::ResetLevelData");
  // 1.-2.
  CManualTrigger::ReleaseAlwaysTrue();
  // Each pending record has its own reference and watcher on its trigger, so these go before the
  // expressions are released below.
  DestroyPendingCallbacks();
  // 3. Every script loses its group and list references.
  while (!scripts_.empty()) scripts_.front()->ReleaseAtLevelEnd();
  // 4. Caches, then every expression loses the manager's reference, newest first.
  for (const std::unique_ptr<CLevelTriggerRecord>& record : trigger_records_) {
    CExpression* held = record->cached;
    // Cleared before the release, so the record never points to an expression that is being
    // destroyed.
    record->cached = nullptr;
    if (held != nullptr) held->Release();
  }
  // Works on a copy because each destruction takes entries out of expressions_ and reorders it. A
  // pointer from the copy is only compared until it is found in the live array, and is not
  // followed before that.
  const std::vector<CExpression*> all = expressions_;
  for (size_t i = all.size(); i-- > 0;) {
    // A release may take operands with it: only the ones still alive get theirs.
    if (std::find(expressions_.begin(), expressions_.end(), all[i]) != expressions_.end()) all[i]->Release();
  }
  RunReleaseCheck();
  // Nothing of the level may point into the engine heap once it is reset:
  // expressions a holder outside the level still keeps are forgotten here
  // and go with the heap.
  if (!expressions_.empty())
    LOG_WARN(logcat::kScript, "%zu expressions are still held at the level's end; they go with the engine heap",
             expressions_.size());
  if (CManualTrigger::NamedCount() != 0) CManualTrigger::ForgetAll();
  // 5.
  CCreateAITrigger::ResetLevel();
  events_.clear();
  named_points_.clear();
  paths_.clear();
  // Frees the records themselves. Their cached references were given back above, so the pointers
  // can go without a further release.
  trigger_records_.clear();
  trigger_names_.clear();
  debug_draws = 0;
  path_lines = 0;
  script_records_read_ = 0;
  trigger_records_read_ = 0;
  script_ids::ClearTables();
  // 6.-8.
  CAIManager::Get().RemoveListener(listener_id_);
  // The registry object is reset and kept, not rebuilt; the constructor is the place that makes
  // it.
  registry_->Reset();
  next_cursor_zone_id_ = kFirstCursorZoneId;
  cinematic_behaviour_id_ = kFirstCinematicBehaviourId;
  camera_behaviour = nullptr;
  camera_priority = -1.0f;
  scripted_view = 0;
  script_units_.clear();
  unit_limit_warned_ = false;
  expressions_.clear();
  // clear leaves the capacity as it was. The shrink asks for the storage back too, so a level with
  // many expressions does not leave its large arrays to the next one.
  expressions_.shrink_to_fit();
  active_.clear();
  active_.shrink_to_fit();
  release_queue_.clear();
  release_queue_.shrink_to_fit();
  unsaved_after_load_.clear();
  unsaved_after_load_.shrink_to_fit();
  // 9.
  ResetTriggerModuleState();
  ResetBehaviourModuleState();
  ResetActivePopups();
  // Both point at objects of the level that has just been torn down, so they must not outlive it.
  current_expression_ = nullptr;
  current_pending_ = nullptr;
  // Every level starts with the interface unlocked.
  SetAllUILocks(false);
  for (float& coordinate : lock_position_) coordinate = 0.0f;
  last_lock_index_ = 0;
  saved_lock_index_ = 0;
  last_radial_index_ = 0;
  lock_context_ = 0;
  loading = 0;
  cheatFlag = 0;
  // IsStopped reads this flag and the next one; left set, they would make the following level
  // count as already ended.
  endedFlag = 0;
  endingFlag = 0;
  interfaceLock = 0;
  // The snapshot arrays keep their old pointers, but with a count of 0 the getters offer none of
  // them until the next Update fills them again.
  soldier_count_ = 0;
  vehicle_count_ = 0;
}

// --- the step -------------------------------------------------------------------

void CScriptManager::Update(float step_seconds) {
  TraceCall("CScriptManager::Update");
  // 1. Unit snapshots.
  CAIManager& ai = CAIManager::Get();
  // Taken once at the start of the step, so everything that reads the snapshot later in the step
  // sees the same units. The capacity caps it at 128 entries.
  soldier_count_ = ai.GetSoldierUnits(soldier_units_, kUnitSnapshotCapacity);
  vehicle_count_ = ai.GetVehicleUnits(vehicle_units_, kUnitSnapshotCapacity);
  // 2. The watched, active expressions of the active array, in index order.
  last_evaluations_ = 0;
  // By index, with the size read on each turn, because an evaluation may add expressions to
  // active_ or take some out.
  for (size_t i = 0; i < active_.size(); ++i) {
    CExpression* expression = active_[i];
    // An expression without a watcher, or one that is switched off, is not evaluated here and
    // costs no more than this test.
    if ((expression->State() & CExpression::kWatcherMask) == 0 || !expression->IsActive()) continue;
    expression->StoreEvaluated(expression->Evaluate(step_seconds));
    ++last_evaluations_;
  }
  // 3.-4.
  StepPendingCallbacks(step_seconds);
  AgeRecentExplosions(step_seconds);
  AgeRecordedOrders();
  // 5.-7.
  ReportTriggerChanges();
  // Has to follow the report above, which reads the cached expressions that this call may let go.
  // The release check comes after both, so whatever the callbacks and the dropped caches have
  // queued is dealt with in the same step.
  DropUnneededTriggerCaches();
  RunReleaseCheck();
  registry_->Update(step_seconds);
  if (LogEnabled(LogLevel::Debug))
    LOG_DEBUG(logcat::kScript, "script step: %u of %zu active expressions evaluated, %zu pending callbacks, %u called",
              last_evaluations_, active_.size(), pending_.size(), last_calls_);
}

void CScriptManager::DrawDebug() {
  if (draw_paths) {
    // path_lines adds up over the whole level, so the message below appears only on the first draw
    // that yields a line. The teardown sets the count back to 0 and the next level reports once
    // again.
    const uint32_t before = path_lines;
    for (const CWaypointPath& path : paths_) path_lines += static_cast<uint32_t>(path.Draw(nullptr));
    if (before == 0 && path_lines > 0)
      LOG_INFO(logcat::kScript, "waypoint paths: %zu paths drawn in %u lines", paths_.size(), path_lines);
  }
  if (!draw_boxes) return;
  for (const std::unique_ptr<CLevelTriggerRecord>& record : trigger_records_) {
    record->DebugDraw(nullptr);
    ++debug_draws;
  }
}

// Each record is reported at most once, because reported_true stays set even if the value turns
// false later. A record whose trigger is not built at the moment is passed over.
void CScriptManager::ReportTriggerChanges() {
  for (const std::unique_ptr<CLevelTriggerRecord>& record : trigger_records_) {
    const CExpression* cached = record->cached;
    if (cached == nullptr || record->reported_true || !cached->GetValue()) continue;
    record->reported_true = true;
    const char* kind = LevelTriggerKindName(record->Kind());
    if (const char* name = TriggerNameOf(record->GetName()))
      LOG_INFO(logcat::kScript, "level trigger %s (%s, %s) turned true", name, kind != nullptr ? kind : "Box",
               cached->GetClassName());
    else
      LOG_INFO(logcat::kScript, "level trigger 0x%08X (%s, %s) turned true", record->GetName(),
               kind != nullptr ? kind : "Box", cached->GetClassName());
  }
}

void CScriptManager::DropUnneededTriggerCaches() {
  for (const std::unique_ptr<CLevelTriggerRecord>& record : trigger_records_) {
    CExpression* cached = record->cached;
    if (cached == nullptr || record->KeepExpression()) continue;
    // Two references means the manager's own and the one GetTrigger took for the cache. With one
    // further holder the count is 3 and the cache stays. After the release below the count is 1,
    // and a later GetTrigger builds the trigger anew.
    if (cached->GetRefCount() != 2 || cached->GetWatcherCount() > 0) continue;
    record->cached = nullptr;
    cached->Release();
  }
}

void CScriptManager::RunReleaseCheck() {
  // The bound is read again each turn: a destroyed logical expression may
  // queue its operands behind the cursor.
  for (size_t i = 0; i < release_queue_.size(); ++i) {
    CExpression* expression = release_queue_[i];
    if (expression == nullptr) continue;
    // The slot is emptied before the release, so the destruction finds no entry for this turn,
    // while any other slot with the same expression is nulled by OnExpressionDestroyed.
    release_queue_[i] = nullptr;
    // A count of 1 is the manager's own reference. An expression that gained a holder or a watcher
    // after it was queued fails this test and lives on.
    if (expression->GetRefCount() == 1 && expression->GetWatcherCountForRelease() == 0) {
      expression->Release();
    } else {
      // Lowers the queued mark, so the expression can be queued again when it is next let go.
      expression->SetQueued(false);
    }
  }
  release_queue_.clear();
}

void CScriptManager::ReleaseUnsavedAfterLoad() {
  // The loaded level's callbacks gave way to the saved ones, which name only
  // saved expressions: what these still count as watchers is stale, and only
  // holders keep them. Releasing one may leave an operand it held to the
  // manager alone: that goes too, on the next round (a destroyed entry is
  // cleared as it goes).
  bool released = true;
  // Repeats until a whole round releases nothing. Take the list [B, A], where A holds B and nobody
  // else holds either: round one skips B at count 2 and releases A, which brings B down to 1;
  // round two releases B; round three finds nothing and ends the loop.
  while (released) {
    released = false;
    for (size_t i = 0; i < unsaved_after_load_.size(); ++i) {
      CExpression* expression = unsaved_after_load_[i];
      if (expression == nullptr || expression->GetRefCount() != 1) continue;
      unsaved_after_load_[i] = nullptr;
      expression->Release();
      released = true;
    }
  }
  // What is left has another holder. Such expressions stay alive and are merely no longer tracked
  // here.
  unsaved_after_load_.clear();
}

// --- containers -----------------------------------------------------------------

void CScriptManager::OnExpressionCreated(CExpression* expression) {
  // Passing the limit is only logged. The expression is still listed and works in play; it is the
  // saved table that has no room for it.
  if (expressions_.size() >= kMaxExpressions)
    LOG_ERROR(logcat::kScript, "more than %zu expressions: the saved table cannot hold them all", kMaxExpressions);
  expressions_.push_back(expression);
  if (expression->IsRegistered()) active_.push_back(expression);
}

void CScriptManager::OnExpressionDestroyed(CExpression* expression) {
  if (expression->IsRegistered()) SwapRemove(active_, expression);
  SwapRemove(expressions_, expression);
  // Slots are nulled, not erased, because RunReleaseCheck and ReleaseUnsavedAfterLoad may be
  // walking these arrays by index when a release brings them here. Erasing would shift entries
  // under their cursors.
  for (CExpression*& entry : release_queue_)
    if (entry == expression) entry = nullptr;
  for (CExpression*& entry : unsaved_after_load_)
    if (entry == expression) entry = nullptr;
  if (current_expression_ == expression) current_expression_ = nullptr;
}

// Asking for the state the expression already has changes nothing, so callers need not check first
// and no expression is listed twice by this path.
void CScriptManager::SetInActiveArray(CExpression* expression, bool present) {
  const auto it = std::find(active_.begin(), active_.end(), expression);
  if (present) {
    if (it == active_.end()) active_.push_back(expression);
  } else if (it != active_.end()) {
    SwapRemove(active_, expression);
  }
}

void CScriptManager::SetInEventList(CEventExpression* expression, bool present) {
  const auto it = std::find(events_.begin(), events_.end(), expression);
  if (present) {
    if (it == events_.end()) events_.push_back(expression);
  } else if (it != events_.end()) {
    // Erased in place, unlike in the active array, so the event expressions keep the order in
    // which they joined, which is the order Broadcast calls them in.
    events_.erase(it);
  }
}

// Files the pointer and decides nothing. References and watchers are tested when RunReleaseCheck
// reaches the entry, so an expression taken up again before then survives.
void CScriptManager::QueueForRelease(CExpression* expression) { release_queue_.push_back(expression); }

bool CScriptManager::AddScript(CScript* script) {
  if (std::find(scripts_.begin(), scripts_.end(), script) != scripts_.end()) return false;
  scripts_.push_back(script);
  return true;
}

void CScriptManager::RemoveFromScriptList(CScript* script) {
  const auto it = std::find(scripts_.begin(), scripts_.end(), script);
  // Erasing keeps the order of the rest, which FindScriptByName depends on: of two scripts with
  // one name, the earlier in the list answers.
  if (it != scripts_.end()) scripts_.erase(it);
}

// --- finders and level data -----------------------------------------------------

CTrigger CScriptManager::GetTrigger(uint32_t name_hash) {
  CLevelTriggerRecord* record = FindLevelTriggerRecord(name_hash);
  if (record == nullptr) return CTrigger();
  if (record->cached == nullptr) {
    // A record whose own construction asks for its name again gets an empty trigger here, where it
    // would otherwise recurse without end.
    if (record->building) return CTrigger();
    record->building = true;
    const CTrigger built = record->BuildExpression();
    record->building = false;
    // Tested again because the build may have filled the cache itself; in that case the entry
    // stands and takes no second reference. A build that yields nothing leaves the cache empty, so
    // the next request tries again.
    if (built.Get() != nullptr && record->cached == nullptr) {
      record->cached = built.Get();
      // The cache's own reference, given back by DropUnneededTriggerCaches or at the level's end.
      record->cached->AddRef();
    }
  }
  return CTrigger(record->cached);
}

CScript* CScriptManager::FindScriptByName(uint32_t name_hash) const {
  if (name_hash == 0) return nullptr;
  for (CScript* script : scripts_)
    if (script->NameHash() == name_hash) return script;
  return nullptr;
}

// The answer points into paths_ itself, so it must not be kept across an AddPath, which may move
// the elements. The same holds for FindNamedRecord and AddNamedPoint.
const CWaypointPath* CScriptManager::FindPath(uint32_t name_hash) const {
  for (const CWaypointPath& path : paths_)
    if (path.name_hash == name_hash) return &path;
  return nullptr;
}

const CNamedPoint* CScriptManager::FindNamedRecord(uint32_t name_hash) const {
  for (const CNamedPoint& point : named_points_)
    if (point.name_hash == name_hash) return &point;
  return nullptr;
}

// The record is owned through a unique_ptr, so unlike a path or a named point it keeps its address
// when further records are added. It goes with the teardown.
CLevelTriggerRecord* CScriptManager::FindLevelTriggerRecord(uint32_t name_hash) const {
  for (const std::unique_ptr<CLevelTriggerRecord>& record : trigger_records_)
    if (record->GetName() == name_hash) return record.get();
  return nullptr;
}

void CScriptManager::AddNamedPoint(const Matrix44& matrix, uint32_t name_hash) {
  named_points_.push_back(CNamedPoint{Vector3{matrix.At(3, 0), matrix.At(3, 1), matrix.At(3, 2)},
                                      Vector3{matrix.At(0, 0), matrix.At(0, 1), matrix.At(0, 2)}, name_hash});
}

// Each turn needs its four bytes whole: with a length of 10, floats 0 and 1 are read, and the
// third would need 12 bytes, so the loop stops. A null record still files a point, with every
// coordinate 0.
void CScriptManager::AddSpawnPoint(const uint8_t* record, uint32_t length, uint32_t name_hash, uint32_t) {
  Matrix44 matrix{};
  // The matrix is the record's first 64 bytes; a shorter record leaves the rest 0.
  for (uint32_t i = 0; i < 16 && record != nullptr && (i + 1) * 4 <= length; ++i) {
    // Put together byte by byte, lowest first, so neither the record's alignment nor the machine's
    // byte order matters. The bytes 00 00 80 3F give 0x3F800000, which is 1.0 as a float.
    uint32_t bits = static_cast<uint32_t>(record[i * 4]) | static_cast<uint32_t>(record[i * 4 + 1]) << 8 |
                    static_cast<uint32_t>(record[i * 4 + 2]) << 16 |
                    static_cast<uint32_t>(record[i * 4 + 3]) << 24;
    std::memcpy(&matrix.m[i], &bits, sizeof bits);
  }
  AddNamedPoint(matrix, name_hash);
}

void CScriptManager::AddPath(CWaypointPath&& path) { paths_.push_back(std::move(path)); }

void CScriptManager::AddTrigger(std::unique_ptr<CLevelTriggerRecord> trigger) {
  if (trigger != nullptr) trigger_records_.push_back(std::move(trigger));
}

CScript* CScriptManager::LoadScriptRecord(const uint8_t* record, uint32_t length) {
  // The first record of a level gets place 0. The counter moves on whatever the load answers, so
  // the places match the records' order in the level.
  return ScriptLoadRecord(record, length, script_records_read_++);
}

// Hands out the manager's own array, not a copy. Only the first count entries are meaningful, and
// the next Update overwrites them.
CGameObject* const* CScriptManager::GetSoldierSnapshot(int& count) const {
  count = soldier_count_;
  return soldier_units_;
}

CGameObject* const* CScriptManager::GetVehicleSnapshot(int& count) const {
  count = vehicle_count_;
  return vehicle_units_;
}

// --- messages -------------------------------------------------------------------

template <class Message, class Hook>
int CScriptManager::Broadcast(const Message& message, Hook hook, bool watched_only) {
  // By index: a hook may create or destroy event expressions.
  for (size_t i = 0; i < events_.size(); ++i) {
    CEventExpression* expression = events_[i];
    // Most kinds of message stop here for an expression nobody watches. Once the hook has run, the
    // expression is not touched again, as the hook may have destroyed it.
    if (watched_only && expression->WatcherCount() <= 0) continue;
    if (!expression->IsActive()) continue;
    (expression->*hook)(message);
  }
  return kMessagePassedOn;
}

int CScriptManager::BroadcastEvent(const CHealthStateMessage& message) {
  return Broadcast(message, &CEventExpression::OnCasevacEvent, true);
}
int CScriptManager::BroadcastActorCancelled(const AIActionsCancelledMessage& message) {
  return Broadcast(message, &CEventExpression::OnActorCancelled, true);
}
int CScriptManager::BroadcastManualTrigger(const CManualTriggerMessage& message) {
  // The one broadcast that passes false: an active manual trigger takes its new value even while
  // nobody watches it.
  return Broadcast(message, &CEventExpression::OnManualTriggerMessage, false);
}
int CScriptManager::BroadcastAIUnitEvent(const CAIUnitEventMessage& message) {
  return Broadcast(message, &CEventExpression::OnAIUnitEvent, true);
}
int CScriptManager::BroadcastPickupEvent(const CPickupEventMessage& message) {
  return Broadcast(message, &CEventExpression::OnPickupEvent, true);
}
int CScriptManager::BroadcastGrenadeThrown(const CGrenadeThrownMessage& message) {
  return Broadcast(message, &CEventExpression::OnGrenadeThrown, true);
}
int CScriptManager::BroadcastSixthHook(const CScriptSixthHookMessage& message) {
  return Broadcast(message, &CEventExpression::OnSixthHookMessage, true);
}
int CScriptManager::BroadcastActionFinished(const AIMoveFormationDoneMessage& message) {
  return Broadcast(message, &CEventExpression::OnActionFinished, true);
}

int CScriptManager::OnActorCancelled(CMessage& message) {
  // The cast is unchecked, here and in the other handlers. It holds because RegisterHandlers pairs
  // each method with the type of its message, so a changed binding needs a matching change of the
  // cast.
  return BroadcastActorCancelled(static_cast<AIActionsCancelledMessage&>(message));
}

void CScriptManager::AddScriptUnit(CSerializable* unit) {
  // The list takes 255 units and turns the 256th away. A unit that was turned away is not found by
  // RemoveScriptUnit, which then does nothing.
  if (script_units_.size() >= kMaxScriptUnits) {
    // The saved count has 8 bits.
    if (!unit_limit_warned_)
      LOG_WARN(logcat::kScript, "script unit list is full at %zu units; further units are not listed", kMaxScriptUnits);
    // Keeps the warning to one per level; ResetLevelData lowers the flag.
    unit_limit_warned_ = true;
    return;
  }
  script_units_.push_back(unit);
}

void CScriptManager::RemoveScriptUnit(const CSerializable* unit) {
  if (unit == nullptr) return;
  const auto it = std::find(script_units_.begin(), script_units_.end(), unit);
  // Removes one entry only, so a unit that was registered twice stays listed until it is removed
  // twice.
  if (it != script_units_.end()) script_units_.erase(it);
}

int CScriptManager::OnUnitRegistered(CMessage& message) {
  AddScriptUnit(static_cast<CUnitRegisteredMessage&>(message).unit);
  return kMessagePassedOn;
}

int CScriptManager::OnUnitRemoved(CMessage& message) {
  RemoveScriptUnit(static_cast<CUnitRemovedMessage&>(message).unit);
  return kMessagePassedOn;
}

// Has no work of its own and lets the message go on to other handlers.
int CScriptManager::OnReserved(CMessage&) { return kMessagePassedOn; }

int CScriptManager::OnActionFinished(CMessage& message) {
  return BroadcastActionFinished(static_cast<AIMoveFormationDoneMessage&>(message));
}

int CScriptManager::OnSixthHook(CMessage& message) {
  return BroadcastSixthHook(static_cast<CScriptSixthHookMessage&>(message));
}

int CScriptManager::OnGrenadeThrown(CMessage& message) {
  return BroadcastGrenadeThrown(static_cast<CGrenadeThrownMessage&>(message));
}

int CScriptManager::OnCasevacEvent(CMessage& message) {
  return BroadcastEvent(static_cast<CHealthStateMessage&>(message));
}

int CScriptManager::OnPickupEvent(CMessage& message) {
  return BroadcastPickupEvent(static_cast<CPickupEventMessage&>(message));
}

int CScriptManager::OnAIUnitEvent(CMessage& message) {
  return BroadcastAIUnitEvent(static_cast<CAIUnitEventMessage&>(message));
}

int CScriptManager::OnManualTrigger(CMessage& message) {
  // The set ignores latches, so only the game-message layer, which applies
  // the peers' messages under its own rules, may deliver it.
  if (message.sender != GetGameMessageListenerId()) {
    LOG_WARN(logcat::kScript, "manual-trigger message from listener %u refused: only the game messages may send it",
             message.sender);
    // A refused message gets the same answer as an applied one, so the sender cannot tell them
    // apart by it.
    return kMessagePassedOn;
  }
  return BroadcastManualTrigger(static_cast<CManualTriggerMessage&>(message));
}

int CScriptManager::OnStartQueuedCinematic(CMessage& message) {
  CCinematicManager::Get().StartQueuedEvent(
      static_cast<int32_t>(static_cast<CStartQueuedCinematicMessage&>(message).event_id));
  return kMessagePassedOn;
}

void CScriptManager::ApplyReportMessage(uint32_t report_id, uint32_t unit_id) {
  // The report is applied before the message goes out, so a receiver that looks at the report list
  // finds it up to date.
  CReportList::Get().ApplyReport(report_id, unit_id);
  auto report = MakeScriptMessage<CUnitReportMessage>(kUnitReportMessageType,
                                                      CAIManager::Get().GetListenerId(), listener_id_);
  report.core = CSpawnManager::Get().FindCore(unit_id);
  CMessageDispatcher::Get().Dispatch(report);
}
