#pragma once
// Member callbacks and pending callbacks.
//
// A script class registers each method that may be called later under the
// CrcString of its full name ("CBehavior::OnActivateCallback") with
// SCRIPT_MEMBER_CALLBACK, which also defines the class's static word holding
// the hash. A script then schedules one of them on itself with a trigger and
// a delay (CScriptManager::ScheduleCallback); the manager counts the time
// while the trigger holds and calls the method once the delay has passed.
// The method answers true to stay scheduled.
//
// Pending calls are saved as {script object id, method name hash, trigger
// id, times} and bound again on loading. A bound call keeps its script's
// script id and finds the live script of that id when it needs it, so a call
// whose script is gone is never made (it counts as cancelled) and a save
// never reads a destroyed script.
#include <cstdint>

#include "core/memory/mem_alloc.h"

class CExpression;
class CScript;
class CSerializable;

// Calls one registered method on a script; false keeps it from running again.
using ScriptCallbackFunction = bool (*)(CScript* script);
// Whether a script is of the class that registered the method.
using ScriptCallbackAccepts = bool (*)(const CScript* script);

// One registered name, kept by the callback map for the whole program.
struct CScriptCallback {
  uint32_t name_hash = 0;
  ScriptCallbackFunction function = nullptr;
  const char* name = nullptr;
  // Null: any script.
  ScriptCallbackAccepts accepts = nullptr;
};

// A registered method bound to one script.
class CBoundScriptCallback {
 public:
  CBoundScriptCallback() = default;
  CBoundScriptCallback(const CScriptCallback* callback, const CScript* script);

  // Calls the method on the script; false when the script is gone.
  bool Invoke() const;
  bool IsSame(const CScript* script, const CScriptCallback* callback) const;
  bool IsBoundTo(const CScript* script) const;
  // The bound script, found through its script id; null once it is gone.
  CScript* GetObject() const;
  // The object id of the bound script (0 once it is gone).
  uint32_t GetObjectId() const;
  uint32_t GetHash() const;
  const CScriptCallback* Callback() const { return callback_; }
  int32_t ScriptId() const { return script_id_; }
  // The script that held `from` now answers `to`: a record bound to `from`
  // follows it.
  void FollowScriptId(int32_t from, int32_t to) {
    if (script_id_ == from) script_id_ = to;
  }

 private:
  const CScriptCallback* callback_ = nullptr;
  int32_t script_id_ = -1;
};

// The bound method as other subsystems name it.
using CBoundCallback = CBoundScriptCallback;

// One scheduled call, owned by the manager's pending-callback list.
class CPendingCallback {
 public:
  static void* operator new(size_t size) { return MemAlloc(size); }
  static void operator delete(void* block) { MemFree(block); }

  // Holds a reference and a watcher on the trigger.
  CPendingCallback(const CBoundScriptCallback& bound, CExpression* trigger, float delay);
  // The trigger loses its watcher and its reference.
  ~CPendingCallback();
  CPendingCallback(const CPendingCallback&) = delete;
  CPendingCallback& operator=(const CPendingCallback&) = delete;

  // The per-step rule; false when the record is to be removed.
  bool Step(float step_seconds);
  // Marks the record cancelled and lets its trigger go at once: a cancelled
  // record is never saved, so it must hold nothing a loaded game would lack
  // while it waits for the step that unlinks it.
  void Cancel();
  // Moves the record from `old_expression` to `replacement` (inside its
  // trigger's tree first, then the trigger itself).
  void ReplaceExpression(CExpression* old_expression, CExpression* replacement);
  // The record's share of the manager's synchronisation checksum.
  uint32_t Checksum() const;

  uint8_t is_new = 1;
  uint8_t cancelled = 0;
  float delay = 0.0f;
  float elapsed = 0.0f;
  CExpression* trigger = nullptr;
  CBoundScriptCallback bound;
  // Set by the scheduler right after scheduling; the called method finds it
  // through the manager's current pending record.
  CSerializable* attached = nullptr;

 private:
  void ReleaseTrigger();
};

// Registers `function` under the CrcString of `name` (first registration of
// a hash wins) and answers the hash. Runs from static initialisers.
uint32_t RegisterScriptCallback(ScriptCallbackFunction function, const char* name,
                                ScriptCallbackAccepts accepts = nullptr);

// Defines Class::k<Method>Callback (declare it in the class as
// `static const uint32_t k<Method>Callback;`) and registers "Class::Method".
// The method is a member `bool Method()`; a virtual one is called virtually.
#define SCRIPT_MEMBER_CALLBACK(Class, Method)                         \
  const uint32_t Class::k##Method##Callback = RegisterScriptCallback( \
      [](CScript* script) -> bool {                                   \
        Class* self = dynamic_cast<Class*>(script);                   \
        return self != nullptr && self->Method();                     \
      },                                                              \
      #Class "::" #Method,                                            \
      [](const CScript* script) -> bool { return dynamic_cast<const Class*>(script) != nullptr; })
