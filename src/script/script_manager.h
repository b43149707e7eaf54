#pragma once
// The mission-script manager: the one owner of a level's running mission
// script. It keeps the level's scripts, trigger records, named points and
// waypoint paths, every expression (the expression array, the active array
// of the registered ones, the release queue and the event list), the
// scheduled member callbacks and a list of script units. Once per game frame
// it evaluates the watched expressions, runs the callbacks whose time has
// come and destroys the expressions nobody holds any more. It listens to
// twelve kinds of engine message and forwards them to the event expressions,
// saves all of it with the whole-world snapshot and gives the session a
// checksum.
//
// The registries of member callbacks and expression factories are filled by
// static registration without the manager (script_registries.h). The manager
// itself is built at the subsystems' start-up, after the message types have
// their ids, and registers its message handlers then.
//
// Its containers live on the runtime heap; what they point to (expressions,
// scripts, records) comes from engine memory and is released by the level
// teardown before the engine heap is reset.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/math/math_types.h"
#include "core/messages/message_handler.h"
#include "script/level_triggers.h"
#include "script/script_callback.h"
#include "script/trigger.h"
#include "script/waypoint_path.h"

class CBitStream;
class CEventExpression;
class CExpression;
class CGameModeRegistry;
class CGameObject;
class CScript;
class CSerializable;
struct AIMoveFormationDoneMessage;
struct AIActionsCancelledMessage;
struct CAIUnitEventMessage;
struct CHealthStateMessage;
struct CGrenadeThrownMessage;
struct CManualTriggerMessage;
struct CPickupEventMessage;
struct CScriptSixthHookMessage;

// A named point of the level: the position and direction of a "SPWN" record.
struct CNamedPoint {
  Vector3 position;
  Vector3 direction;
  uint32_t name_hash;
};


class CScriptManager {
 public:
  // Snapshot tags: the letters SMGR, EXP1 and ACTS.
  static constexpr uint32_t kTagManager = 0x534D4752u;
  static constexpr uint32_t kTagExpressions = 0x45585031u;
  static constexpr uint32_t kTagActions = 0x41435453u;
  static constexpr int kUnitSnapshotCapacity = 128;
  static constexpr int kUILockCount = 33;
  // The lock index written after a refusal.
  static constexpr uint32_t kRefusedLockIndex = 32;
  // An action or radial kind without a lock.
  static constexpr int kNoLock = -1;
  // The unit list's count is saved in 8 bits.
  static constexpr size_t kMaxScriptUnits = 255;
  // The arrays' counts are saved in 16 bits.
  static constexpr size_t kMaxExpressions = 32767;

  static CScriptManager& Get();
  virtual ~CScriptManager();
  CScriptManager(const CScriptManager&) = delete;
  CScriptManager& operator=(const CScriptManager&) = delete;

  // The whole-world snapshot's share, by pass (even passes write, odd passes
  // read): the expression table in 0/1, the pending callbacks, interface
  // locks and script units in 4/5; in every pass then the always-true
  // trigger and the game-mode registry. False when a read refuses the share
  // (an unknown expression class, counts the stream cannot hold, ids that do
  // not fit); a refused table read leaves the manager as it was.
  virtual bool Serialize(CBitStream& stream, int pass);

  // The per-frame step: unit snapshots, the watched active expressions, the
  // pending callbacks, the recent explosions, unneeded trigger caches, the
  // release check and the game-mode registry.
  void Update(float step_seconds);
  // In drawn frames: while box drawing is on ("Script.DrawBoxes"), every
  // level trigger record draws its shape into the debug drawing; while path
  // drawing is on ("Script.DrawPaths"), every waypoint path draws its links.
  void DrawDebug();
  bool draw_boxes = false;
  bool draw_paths = false;
  uint32_t path_lines = 0;  // waypoint-path lines drawn since the level started
  uint32_t debug_draws = 0;  // records asked to draw since the level started
  // Level start: script ids restart at 1, the listener id joins the AI
  // manager's registry, the default script is made and initialised (id 1).
  void InitLevel();
  void CreateDefaultScript() { InitLevel(); }
  void SetUpLevel() { InitLevel(); }
  // Every disabled script takes its record's enable flag.
  void RestartDisabledScripts();
  void StartScripts() { RestartDisabledScripts(); }
  void EnableStartScripts() { RestartDisabledScripts(); }
  // Level teardown: pending callbacks, scripts, expressions, records, named
  // points, paths, units and the module state of the script classes.
  void ResetLevelData();
  // The session's synchronisation value of the script core.
  uint32_t ComputeSyncChecksum() const;
  // The game frame and the HUD stop counting once the mission has ended.
  bool IsStopped() const { return endedFlag != 0 || endingFlag != 0; }

  // The trigger of the level trigger record of that name (built on the first
  // request and shared after); an empty trigger for an unknown name or a
  // record that builds nothing.
  CTrigger GetTrigger(uint32_t name_hash);
  // The first script of that name; null for 0.
  CScript* FindScriptByName(uint32_t name_hash) const;
  const CWaypointPath* FindPath(uint32_t name_hash) const;
  const CNamedPoint* FindNamedRecord(uint32_t name_hash) const;
  CLevelTriggerRecord* FindLevelTriggerRecord(uint32_t name_hash) const;
  // A named point from its record's matrix: the fourth row the position,
  // the first row the direction.
  void AddNamedPoint(const Matrix44& matrix, uint32_t name_hash);
  // A "SPWN" record (the matrix, the name hash at 0x40, a spare word at 0x44).
  void AddSpawnPoint(const uint8_t* record, uint32_t length, uint32_t name_hash, uint32_t spare);
  // Files a waypoint path read from the level (LoadWaypointPath); FindPath
  // answers it by its name hash until the level's end.
  void AddPath(CWaypointPath&& path);
  size_t PathCount() const { return paths_.size(); }
  // Takes a level trigger record of the "BTRG" or "TRIG" chunk.
  void AddTrigger(std::unique_ptr<CLevelTriggerRecord> trigger);
  const std::vector<std::unique_ptr<CLevelTriggerRecord>>& Triggers() const { return trigger_records_; }
  const std::vector<CNamedPoint>& NamedPoints() const { return named_points_; }
  // A "BEHV" record: ScriptLoadRecord, with the record's place among the
  // level's script records for the messages.
  CScript* LoadScriptRecord(const uint8_t* record, uint32_t length);
  // A "TRIG" record: the typed record of its kind, refused (with an error)
  // for an unknown kind or a record shorter than its kind's fields. A
  // "Manual" record builds its trigger at once.
  bool LoadLevelTrigger(const uint8_t* record, uint32_t length);
  // A "BTRG" record.
  bool LoadLevelBox(const uint8_t* record, uint32_t length);
  // A "TNAM" record: the trigger records' names, for the log and the
  // listings; refused whole (with a warning) when any name is unsound.
  bool LoadTriggerNames(const uint8_t* record, uint32_t length);
  // The name a trigger record's hash stands for; null when the level gave
  // none.
  const char* TriggerNameOf(uint32_t name_hash) const;

  // Forwarding of the engine messages to the event expressions that are
  // watched and active (the manual-trigger message: every active one); each
  // answers 3.
  int BroadcastEvent(const CHealthStateMessage& message);
  int BroadcastActorCancelled(const AIActionsCancelledMessage& message);
  int BroadcastManualTrigger(const CManualTriggerMessage& message);
  int BroadcastAIUnitEvent(const CAIUnitEventMessage& message);
  int BroadcastPickupEvent(const CPickupEventMessage& message);
  int BroadcastGrenadeThrown(const CGrenadeThrownMessage& message);
  int BroadcastSixthHook(const CScriptSixthHookMessage& message);
  int BroadcastActionFinished(const AIMoveFormationDoneMessage& message);
  // A unit report applied by the game-message layer.
  void ApplyReportMessage(uint32_t report_id, uint32_t unit_id);
  void OnUnitEvent(uint32_t report_id, uint32_t unit_id) { ApplyReportMessage(report_id, unit_id); }

  // Member callbacks.
  static const CScriptCallback* FindCallback(uint32_t name_hash);
  // Schedules the registered method on `object` (the record takes its own
  // reference and watcher on the trigger). Null, scheduling nothing, for an
  // empty trigger, an unregistered name or a script without an id.
  CPendingCallback* ScheduleCallback(CScript* object, uint32_t name_hash, const CTrigger& trigger,
                                     float delay);
  CPendingCallback* FindPendingCallback(const CScript* object, const CScriptCallback* callback,
                                        bool include_cancelled) const;
  // The next record after `after` (from the first for null) bound to the
  // object, cancelled or not; null at the end.
  CPendingCallback* NextPendingCallbackOf(const CPendingCallback* after, const CScript* object) const;
  bool CancelCallback(const CScript* object, uint32_t name_hash, bool all);
  // One unit's chain of callbacks: from the first live record of the
  // callback on the object to the end of the list, every record bound to the
  // object (whatever its callback) whose argument is `key` is cancelled.
  // False when the callback is unknown, has no live record on the object,
  // or nothing was marked.
  bool CancelCallbackWithArg(const CScript* object, uint32_t name_hash, const CSerializable* key);
  // Runs once a whole snapshot is read: every script's OnAfterLoad, then the
  // activations the loaded behaviours run again, each in script-id order.
  // Meanwhile a (script, callback) pair the snapshot restored is not
  // scheduled a second time: ScheduleCallback answers the restored record.
  void RunPostLoadList();
  bool PostLoadListRunning() const { return post_load_running_; }
  void CancelEntriesFor(const CScript* object);
  // A script took another script id (a loaded unit script taking the id of
  // the fresh level's): its pending callbacks follow it to the new id.
  void MovePendingCallbacks(int32_t from, int32_t to);
  // Moves every pending callback from `old_expression` to `replacement`.
  void ReplaceCallbackExpression(CExpression* old_expression, CExpression* replacement);
  void RemoveCancelledCallbacks();
  size_t PendingCallbackCount() const { return pending_.size(); }
  const std::list<CPendingCallback*>& PendingCallbacks() const { return pending_; }
  // The trigger and record of the callback running now (null otherwise).
  CExpression* CurrentCallbackExpression() const { return current_expression_; }
  CExpression* GetFiringExpression() const { return current_expression_; }
  CPendingCallback* CurrentPendingCallback() const { return current_pending_; }

  // Interface locks.
  void SetAllUILocks(bool locked);
  void SetUILock(int index, bool locked);
  bool GetUILock(int index) const;
  void SetUILockContext(uint32_t context) { lock_context_ = context; }
  // Whether an action kind is refused in an input context (1 or 2); a
  // refusal plays the interface's refusal cue.
  bool IsActionLocked(int kind, int context);
  bool IsRadialLocked(int kind, bool remember);
  // The lock index an action kind maps to (kNoLock for none).
  int ActionLockIndex(int kind, int context);
  int RadialLockIndex(int kind) const;
  bool AnyLock() const { return any_lock_ != 0; }
  // Set while a script has locked the player's whole interface (the HUD
  // presentation passes draw nothing then); the action locks above do not
  // touch it.
  uint8_t interface_locked = 0;
  bool InterfaceLocked() const { return interface_locked != 0; }
  uint32_t LastLockIndex() const { return last_lock_index_; }
  uint32_t SavedLockIndex() const { return saved_lock_index_; }
  uint32_t LastRadialIndex() const { return last_radial_index_; }
  const float* LockPosition() const { return lock_position_; }

  // The units the AI manager had at the start of the step.
  CGameObject* const* GetSoldierSnapshot(int& count) const;
  CGameObject* const* GetVehicleSnapshot(int& count) const;
  const std::vector<CSerializable*>& ScriptUnits() const { return script_units_; }
  // The unit-registered and unit-removed handlers' work: a unit joins the
  // list (bounded by what a save can count), or its first entry leaves it.
  void AddScriptUnit(CSerializable* unit);
  void RemoveScriptUnit(const CSerializable* unit);

  // Containers, for the debug views and checks.
  const std::vector<CExpression*>& Expressions() const { return expressions_; }
  const std::vector<CExpression*>& ActiveExpressions() const { return active_; }
  const std::vector<CEventExpression*>& EventExpressions() const { return events_; }
  const std::vector<CScript*>& Scripts() const { return scripts_; }
  CGameModeRegistry& GameModeRegistry() { return *registry_; }
  // The id of the next command-cursor zone a script arms: from 0x10000,
  // one more per zone, back to 0x10000 at each level teardown.
  static constexpr int32_t kFirstCursorZoneId = 0x10000;
  int32_t NextCursorZoneId() { return next_cursor_zone_id_++; }
  // The ids of the cinematic behaviours: each takes the counter raised by
  // one, so the first of a level is 0x20001.
  static constexpr uint32_t kFirstCinematicBehaviourId = 0x20000;
  uint32_t NextCinematicBehaviourId() { return ++cinematic_behaviour_id_; }
  // The scripted camera view of the level: the behaviour whose view is on
  // (null for none), its priority (-1.0 when none is on) and whether a
  // scripted view is on.
  CScript* camera_behaviour = nullptr;
  float camera_priority = -1.0f;
  uint8_t scripted_view = 0;
  uint32_t ListenerId() const { return listener_id_; }
  uint32_t GetObjectField220() const { return listener_id_; }
  uint32_t MessageReceiverId() const { return listener_id_; }
  CMessageListener& ListenerGroup() { return listener_group_; }
  // Expressions evaluated and callbacks called by the last step.
  uint32_t LastStepEvaluations() const { return last_evaluations_; }
  uint32_t LastStepCalls() const { return last_calls_; }

  // (Re)binds the twelve message handlers to the dispatcher, in their order.
  void RegisterHandlers();

  // For the expressions and scripts.
  void OnExpressionCreated(CExpression* expression);
  void OnExpressionDestroyed(CExpression* expression);
  void SetInActiveArray(CExpression* expression, bool present);
  void SetInEventList(CEventExpression* expression, bool present);
  void QueueForRelease(CExpression* expression);
  // Appends the script to the script list; false when it is listed already.
  bool AddScript(CScript* script);
  void RemoveFromScriptList(CScript* script);
  // Destroys the queued expressions nobody holds or watches any more.
  void RunReleaseCheck();
  // Once a snapshot's scripts hold what they saved and rebuilt the rest:
  // destroys the loaded level's expressions the snapshot did not name that
  // nobody holds any more (and what only they held).
  void ReleaseUnsavedAfterLoad();

  // Flags other subsystems read: the cheat gate of behaviours, the mission's
  // end (set by its endings), and the lock of the interface and input.
  uint8_t cheatFlag = 0;
  uint8_t endedFlag = 0;
  uint8_t endingFlag = 0;
  uint8_t interfaceLock = 0;
  // Set while a cinematic holds the game: the cameras keep their framing
  // and take no view modes.
  uint8_t cinematicLock = 0;
  // Set by the level initialisation while it loads.
  uint8_t loading = 0;

 private:
  friend class CPendingCallback;
  CScriptManager();

  // Message handlers.
  int OnActorCancelled(CMessage& message);
  int OnUnitRegistered(CMessage& message);
  int OnUnitRemoved(CMessage& message);
  int OnReserved(CMessage& message);
  int OnActionFinished(CMessage& message);
  int OnSixthHook(CMessage& message);
  int OnGrenadeThrown(CMessage& message);
  int OnCasevacEvent(CMessage& message);
  int OnPickupEvent(CMessage& message);
  int OnAIUnitEvent(CMessage& message);
  int OnManualTrigger(CMessage& message);
  int OnStartQueuedCinematic(CMessage& message);
  template <class Message, class Hook>
  int Broadcast(const Message& message, Hook hook, bool watched_only);

  void StepPendingCallbacks(float step_seconds);
  void DropUnneededTriggerCaches();
  // Logs each level trigger record's first turn to true.
  void ReportTriggerChanges();
  void DestroyPendingCallbacks();

  bool SerializeExpressionTable(CBitStream& stream, int pass);
  bool SerializeActions(CBitStream& stream, int pass);
  void WritePendingCallbacks(CBitStream& stream) const;
  bool ReadPendingCallbacks(CBitStream& stream);

  std::vector<std::unique_ptr<CMessageHandler>> handlers_;
  std::vector<uint32_t> handler_types_;

  // Interface locks.
  float lock_position_[3] = {0.0f, 0.0f, 0.0f};
  uint8_t ui_locks_[kUILockCount] = {};
  uint8_t any_lock_ = 0;
  uint32_t last_lock_index_ = 0;
  uint32_t saved_lock_index_ = 0;
  uint32_t last_radial_index_ = 0;
  uint32_t lock_context_ = 0;

  uint32_t listener_id_ = 0;
  std::vector<CSerializable*> script_units_;
  std::vector<CScript*> scripts_;
  CMessageListener listener_group_;
  uint32_t listener_group_id_ = 0;
  std::vector<CNamedPoint> named_points_;
  std::vector<CWaypointPath> paths_;
  std::vector<std::unique_ptr<CLevelTriggerRecord>> trigger_records_;
  std::map<uint32_t, std::string> trigger_names_;
  std::vector<CExpression*> expressions_;
  std::vector<CExpression*> release_queue_;
  // Between a snapshot's expression table and its actions: the loaded
  // level's own expressions that the snapshot does not name.
  std::vector<CExpression*> unsaved_after_load_;
  std::vector<CExpression*> active_;
  std::vector<CEventExpression*> events_;
  std::list<CPendingCallback*> pending_;
  bool stepping_callbacks_ = false;
  bool post_load_running_ = false;
  // The next script id of the game a snapshot was taken from (0: none read);
  // the post-load list continues the ids from it.
  int32_t loaded_next_script_id_ = 0;
  CExpression* current_expression_ = nullptr;
  CPendingCallback* current_pending_ = nullptr;
  CGameObject* soldier_units_[kUnitSnapshotCapacity] = {};
  int soldier_count_ = 0;
  CGameObject* vehicle_units_[kUnitSnapshotCapacity] = {};
  int vehicle_count_ = 0;
  std::unique_ptr<CGameModeRegistry> registry_;
  int32_t next_cursor_zone_id_ = kFirstCursorZoneId;
  uint32_t cinematic_behaviour_id_ = kFirstCinematicBehaviourId;
  uint32_t last_evaluations_ = 0;
  uint32_t last_calls_ = 0;
  bool unit_limit_warned_ = false;
  uint32_t script_records_read_ = 0;
  uint32_t trigger_records_read_ = 0;
};
