#pragma once
// Holders of expressions.
//
// CTrigger is the condition member of scripts and behaviours: it holds one
// reference to an expression (none makes an empty trigger, which is never
// true) and asks it whether it is true. Assigning a trigger moves the pending
// callbacks that waited on the old expression to the new one. A trigger is
// saved by its owner (passes 2 and 3, a reference to the expression); it is
// not an object of the live-object list itself, since nothing refers to a
// trigger by id and temporaries would otherwise shift the id sequence.
//
// CExpressionRef is the light counted pointer the builders return.
//
// A trigger-watch record both holds and watches its expression, so the
// manager keeps evaluating it every step.
#include <cstdint>
#include <new>

#include "core/containers/list.h"
#include "core/memory/mem_alloc.h"

class CBitStream;
class CExpression;

class CExpressionRef {
 public:
  CExpressionRef() = default;
  // Takes a new reference on `expression` (null stays empty).
  explicit CExpressionRef(CExpression* expression);
  CExpressionRef(const CExpressionRef& other);
  CExpressionRef(CExpressionRef&& other) noexcept : expression_(other.expression_) {
    other.expression_ = nullptr;
  }
  CExpressionRef& operator=(const CExpressionRef& other);
  CExpressionRef& operator=(CExpressionRef&& other) noexcept;
  ~CExpressionRef();

  CExpression* Get() const { return expression_; }
  explicit operator bool() const { return expression_ != nullptr; }
  // Releases the expression held, if any.
  void Clear();

 private:
  CExpression* expression_ = nullptr;
};

class CTrigger {
 public:
  CTrigger() = default;
  // Holds `expression` with a new reference (null makes an empty trigger).
  explicit CTrigger(CExpression* expression);
  CTrigger(const CExpressionRef& ref) : CTrigger(ref.Get()) {}  // NOLINT: the builders' results convert
  CTrigger(const CTrigger& other);
  CTrigger(CTrigger&& other) noexcept : expression_(other.expression_) { other.expression_ = nullptr; }
  // Moves the pending callbacks that wait on the held expression to the
  // other's (unless the other is empty: they then keep waiting on the old
  // one), releases the held expression and holds the other's.
  CTrigger& operator=(const CTrigger& other);
  ~CTrigger();

  // Empty: false. An expression nobody watches is computed now (a step of
  // 0.0 seconds, stored with the latch rule); a watched one answers what the
  // last manager step left.
  bool IsTrue() const;
  CExpression* Get() const { return expression_; }
  bool IsEmpty() const { return expression_ == nullptr; }
  // Pass 2 writes a reference to the expression; pass 3 reads it, takes the
  // one read and releases the one held.
  void Serialize(CBitStream& stream, int pass);

 private:
  CExpression* expression_ = nullptr;
};

// A record of a trigger-watch list: its expression holds one reference and
// one watcher. Owning classes derive their records from it; the records come
// from engine memory and are owned by their list.
struct CTriggerWatchRecord {
  static void* operator new(size_t size) { return MemAlloc(size); }
  static void operator delete(void* block) { MemFree(block); }
  // Takes a reference and a watcher on `watched` (null allowed).
  explicit CTriggerWatchRecord(CExpression* watched);
  // Lets go of the expression when it still holds one.
  virtual ~CTriggerWatchRecord();
  CTriggerWatchRecord(const CTriggerWatchRecord&) = delete;
  CTriggerWatchRecord& operator=(const CTriggerWatchRecord&) = delete;

  CExpression* expression = nullptr;
};

// Drops the watcher, then the reference, of one record's expression.
void ReleaseTriggerWatch(CTriggerWatchRecord& record);

// Empties a trigger-watch list from its head: each record's expression loses
// its watcher and then its reference, and the record and node are freed. The
// expressions themselves go at the next release check when nobody else holds
// them.
template <class Record>
void ReleaseAllTriggerRefs(CList<Record*>& list) {
  while (typename CList<Record*>::Node* node = list.Head()) {
    Record* record = node->value;
    list.RemoveNode(node);
    if (record != nullptr) {
      ReleaseTriggerWatch(*record);
      delete record;
    }
  }
}
