#pragma once
// Expressions: the conditions of the mission script. An expression is a
// reference-counted serialisable object whose truth value lives in one 32-bit
// state word together with its counts and flags:
//
//   bits 0-11  reference count (signed)     bit 27  latched
//   bits 12-25 watcher count (signed)       bit 28  active
//   bit 26     value                        bit 29  evaluated
//                                           bit 30  registered
//                                           bit 31  queued
//
// The reference that exists from construction belongs to the script
// manager's release check; every holder adds its own. A watcher is a holder
// that needs the value refreshed every manager step. A registered expression
// lives in the manager's active array while it is active and is evaluated
// there each step while it is watched; unregistered ones (the logical
// expressions, manual triggers) are only computed on demand.
//
// Expressions come from engine memory and are destroyed by the release check
// or the level teardown, never by their holders.
#include <cstddef>
#include <cstdint>

#include "core/containers/list.h"
#include "core/math/math_types.h"
#include "core/serial/serializable.h"

class CCore;

class CExpression : public CSerializable {
 public:
  static constexpr uint32_t kRefMask = 0x00000FFFu;
  static constexpr uint32_t kWatcherShift = 12;
  static constexpr uint32_t kWatcherMask = 0x03FFF000u;
  static constexpr uint32_t kValueBit = 1u << 26;
  static constexpr uint32_t kLatchedBit = 1u << 27;
  static constexpr uint32_t kActiveBit = 1u << 28;
  static constexpr uint32_t kEvaluatedBit = 1u << 29;
  static constexpr uint32_t kRegisteredBit = 1u << 30;
  static constexpr uint32_t kQueuedBit = 1u << 31;
  // A fresh expression: one reference, active.
  static constexpr uint32_t kInitialState = kActiveBit | 1u;

  // Counts beyond these do not fit their fields.
  static constexpr int kMaxRefs = 2047;
  static constexpr int kMaxWatchers = 8191;

  static void* operator new(size_t size);
  static void operator delete(void* block);

  // Joins the manager's expression array, and its active array when
  // `registered` (trigger classes); the object is flagged, so the whole-world
  // snapshot finds it again by id after the manager's table pass created it.
  explicit CExpression(bool registered);
  // Leaves the manager's containers (the active array, the expression array,
  // its release-queue entry).
  ~CExpression() override;

  // The root object's operations.
  void Serialize(CBitStream& stream, int pass) override;
  const char* GetClassName() const override { return "CExpression"; }
  int GetClassIndex() const override { return -1; }

  // True when active and the value bit is set; logical expressions compute here.
  virtual bool IsTrue();
  // The condition at this step; the base answers the stored value.
  virtual bool Evaluate(float step_seconds);
  // Starts a counting trigger over; nothing in the base.
  virtual void Restart() {}
  virtual int GetWatcherCount() const { return WatcherCount(); }
  virtual int GetWatcherCountForRelease() const { return WatcherCount(); }
  virtual int GetRefCount() const { return RefCount(); }
  virtual void AddWatcher();
  virtual void RemoveWatcher();
  // The new reference count.
  virtual int AddRef();
  // Drops one reference: back at 1 the expression is queued for the release
  // check; at 0 or below it is destroyed. The new count (0 after destroying).
  virtual int Release();
  // Replaces `old_expression` by `replacement` inside this tree (logical expressions).
  virtual void Replace(CExpression* old_expression, CExpression* replacement);
  virtual bool Contains(const CExpression* expression) const { return expression == this; }
  virtual void SetActive(bool active);
  virtual bool IsActive() const { return (state_ & kActiveBit) != 0; }
  // The value bit whatever the active bit.
  virtual bool GetValue() const { return (state_ & kValueBit) != 0; }
  // CrcString of the class name under which the factory map knows the class.
  virtual uint32_t GetType() const = 0;
  // Values scripts read after a trigger fired; each class answers its own.
  virtual int32_t GetHandle() const { return -1; }
  virtual const void* GetDetail() const { return nullptr; }
  virtual CCore* GetUnit() const { return nullptr; }
  virtual CList<CCore*>* GetUnitList() { return nullptr; }
  virtual int32_t GetIntValue() const { return 0; }
  virtual float GetFloatValue() const { return 0.0f; }
  virtual Vector3 GetVectorA() const { return Vector3{0.0f, 0.0f, 0.0f}; }
  virtual Vector3 GetVectorB() const { return Vector3{0.0f, 0.0f, 0.0f}; }
  // Exclusive-or of the value, active, evaluated and latched bits and the
  // two counts (sign-extended).
  virtual uint32_t GetChecksum() const;
  // Puts the class's own fields back to empty.
  virtual void Reset() = 0;

  // Stores a computed value: once latched and true it stays true.
  void SetValue(bool value);
  // The value as the manager step and the on-demand evaluation store it:
  // SetValue, then the evaluated bit.
  void StoreEvaluated(bool value);

  uint32_t State() const { return state_; }
  int RefCount() const { return static_cast<int32_t>(state_ << 20) >> 20; }
  int WatcherCount() const { return static_cast<int32_t>(state_ << 6) >> 18; }
  bool HasBits(uint32_t bits) const { return (state_ & bits) == bits; }
  bool IsRegistered() const { return (state_ & kRegisteredBit) != 0; }
  bool IsQueued() const { return (state_ & kQueuedBit) != 0; }
  bool IsLatched() const { return (state_ & kLatchedBit) != 0; }
  bool IsEvaluated() const { return (state_ & kEvaluatedBit) != 0; }
  void SetLatched(bool latched) { SetBit(kLatchedBit, latched); }
  void SetEvaluated(bool evaluated) { SetBit(kEvaluatedBit, evaluated); }
  void SetQueued(bool queued) { SetBit(kQueuedBit, queued); }
  // Writes the value bit as it is, without the latch rule (a load, the
  // manual-trigger message).
  void ForceValue(bool value) { SetBit(kValueBit, value); }

 protected:
  void SetBit(uint32_t bit, bool on) { state_ = on ? (state_ | bit) : (state_ & ~bit); }
  // Changes the watcher count by `delta` inside its field.
  void ChangeWatchers(int delta);

  uint32_t state_;
};

// The base of triggers that react to game messages. The script manager
// forwards eight kinds of message to the hooks of the event expressions that
// are watched and active (the manual-trigger message to every active one).
// A registered event expression stays in the manager's active array from
// construction to destruction; activation moves it in and out of the
// manager's event list instead.
struct AIMoveFormationDoneMessage;
struct AIActionsCancelledMessage;
struct CAIUnitEventMessage;
struct CHealthStateMessage;
struct CGrenadeThrownMessage;
struct CManualTriggerMessage;
struct CPickupEventMessage;
struct CScriptSixthHookMessage;

class CEventExpression : public CExpression {
 public:
  explicit CEventExpression(bool registered);
  ~CEventExpression() override;

  void SetActive(bool active) override;

  // An AI actor cancelled its actions.
  virtual void OnActorCancelled(const AIActionsCancelledMessage& message) = 0;
  virtual void OnManualTriggerMessage(const CManualTriggerMessage&) {}
  virtual void OnAIUnitEvent(const CAIUnitEventMessage&) {}
  virtual void OnPickupEvent(const CPickupEventMessage&) {}
  virtual void OnCasevacEvent(const CHealthStateMessage&) {}
  virtual void OnGrenadeThrown(const CGrenadeThrownMessage&) {}
  virtual void OnSixthHookMessage(const CScriptSixthHookMessage&) {}
  virtual void OnActionFinished(const AIMoveFormationDoneMessage&) {}
};
