/*
 * Keeps a script condition's value, flags and two counts in one state word and tells the script
 * manager when the object is created, destroyed or due for release. Computed results pass through
 * SetValue, which respects the latch, while a load writes the value bit directly. Event
 * expressions reuse this but switch their place in the manager's event list.
 */
#include "script/expression.h"

#include "core/debug/log.h"
#include "core/memory/mem_alloc.h"
#include "core/serial/bit_stream.h"
#include "script/script_manager.h"

void* CExpression::operator new(size_t size) { return MemAlloc(size); }
void CExpression::operator delete(void* block) { MemFree(block); }

// The manager is called while the object is still only a CExpression, so overrides of derived
// classes are not in effect yet.
CExpression::CExpression(bool registered) : state_(kInitialState | (registered ? kRegisteredBit : 0u)) {
  CSerializable::SetFlag(this, true);
  CScriptManager::Get().OnExpressionCreated(this);
}

CExpression::~CExpression() { CScriptManager::Get().OnExpressionDestroyed(this); }

void CExpression::Serialize(CBitStream& stream, int pass) {
  if (pass == 4) {
    stream.WriteBool((state_ & kValueBit) != 0);
    stream.WriteBool((state_ & kActiveBit) != 0);
    stream.WriteBool((state_ & kEvaluatedBit) != 0);
    stream.WriteBool((state_ & kLatchedBit) != 0);
  } else if (pass == 5) {
    // ForceValue skips the latch rule, so a saved false also replaces a latched true; SetActive is
    // used instead of the bare bit because the manager's lists must follow it.
    ForceValue(stream.ReadBool());
    SetActive(stream.ReadBool());
    SetEvaluated(stream.ReadBool());
    SetLatched(stream.ReadBool());
    SetQueued(false);
  }
}

bool CExpression::IsTrue() { return HasBits(kActiveBit | kValueBit); }

bool CExpression::Evaluate(float) { return (state_ & kValueBit) != 0; }

void CExpression::ChangeWatchers(int delta) {
  const int count = WatcherCount() + delta;
  if (count > kMaxWatchers)
    LOG_ERROR("script", "expression %u has more watchers than its field holds", GetId(this));
  // The mask keeps an overlong count out of the neighbouring bits: 8192 would be stored as the
  // sign bit alone and read back as -8192.
  state_ = (state_ & ~kWatcherMask) | ((static_cast<uint32_t>(count) << kWatcherShift) & kWatcherMask);
}

void CExpression::AddWatcher() { ChangeWatchers(1); }

void CExpression::RemoveWatcher() { ChangeWatchers(-1); }

int CExpression::AddRef() {
  const int count = RefCount() + 1;
  if (count > kMaxRefs)
    LOG_ERROR("script", "expression %u has more references than its field holds", GetId(this));
  state_ = (state_ & ~kRefMask) | (static_cast<uint32_t>(count) & kRefMask);
  return RefCount();
}

int CExpression::Release() {
  const int count = RefCount() - 1;
  if (count <= 0) {
    delete this;
    return 0;
  }
  state_ = (state_ & ~kRefMask) | (static_cast<uint32_t>(count) & kRefMask);
  // The remaining reference is the one from construction, so no holder is left. The queued bit
  // keeps the expression from entering the release queue twice.
  if (count == 1 && !IsQueued()) {
    SetQueued(true);
    CScriptManager::Get().QueueForRelease(this);
  }
  return count;
}

void CExpression::Replace(CExpression*, CExpression*) {}

void CExpression::SetActive(bool active) {
  if (IsActive() == active) return;
  SetBit(kActiveBit, active);
  if (IsRegistered()) CScriptManager::Get().SetInActiveArray(this, active);
}

uint32_t CExpression::GetChecksum() const {
  const uint32_t value = (state_ & kValueBit) ? 1u : 0u;
  const uint32_t active = (state_ & kActiveBit) ? 1u : 0u;
  const uint32_t evaluated = (state_ & kEvaluatedBit) ? 1u : 0u;
  const uint32_t latched = (state_ & kLatchedBit) ? 1u : 0u;
  // The four flags all land in bit 0 and cancel in pairs; a fresh expression gives active 1 ^ one
  // reference = 0.
  return value ^ active ^ evaluated ^ latched ^ static_cast<uint32_t>(RefCount()) ^
         static_cast<uint32_t>(WatcherCount());
}

void CExpression::SetValue(bool value) {
  if (HasBits(kLatchedBit | kValueBit)) return;
  SetBit(kValueBit, value);
}

void CExpression::StoreEvaluated(bool value) {
  SetValue(value);
  SetEvaluated(true);
}

CEventExpression::CEventExpression(bool registered) : CExpression(registered) {
  CScriptManager::Get().SetInEventList(this, true);
}

CEventExpression::~CEventExpression() { CScriptManager::Get().SetInEventList(this, false); }

void CEventExpression::SetActive(bool active) {
  if (IsActive() == active) return;
  SetBit(kActiveBit, active);
  if (IsRegistered()) CScriptManager::Get().SetInEventList(this, active);
}
