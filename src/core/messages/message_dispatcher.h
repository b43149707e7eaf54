#pragma once
// The message exchange between subsystems. A message goes to a receiver id
// either at once (Dispatch: the sender gets the status, and the handler may
// write an answer into the message) or through the byte ring, delivered by
// the per-frame Update; messages due later wait in a priority queue.
//
// The handler table lives in memory the caller provides (MemoryNeeded bytes),
// which the dispatcher never releases.
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "core/messages/byte_ring.h"
#include "core/messages/handler_table.h"
#include "core/messages/message.h"
#include "core/messages/message_handler.h"

struct MessageDispatcherConfig {
  uint32_t startTime = 0;         // initial now (ms)
  uint32_t ringBytes = 0;         // byte ring size
  uint32_t delayedCapacity = 0;   // delayed queue capacity
  uint32_t dispatchLimit = 0;     // bounds the ring records handled per update
  uint32_t handlerEntries = 0;    // handler table entries wanted
};

// The start-up configuration.
inline constexpr MessageDispatcherConfig kStartupDispatcherConfig{0, 4096, 100, 1000, 1536};

class CMessageDispatcher {
 public:
  CMessageDispatcher();
  ~CMessageDispatcher();
  CMessageDispatcher(const CMessageDispatcher&) = delete;
  CMessageDispatcher& operator=(const CMessageDispatcher&) = delete;

  // The program's dispatcher, built on first use.
  static CMessageDispatcher& Get();

  static size_t MemoryNeeded(const MessageDispatcherConfig& config);
  // Builds the delayed queue, sizes the ring and sets the handler table up
  // over the memory (bindings are kept when it is the same block as before).
  bool Init(const MessageDispatcherConfig& config, void* memory, size_t bytes);
  // Empties the ring and the delayed queue; bindings and receivers stay.
  void Shutdown();
  // Binds the queued handler registrations, oldest first. Before Init has
  // set the handler table up they keep waiting.
  void ProcessPending();
  // Per-frame delivery at game time `now` (ms).
  bool Update(uint32_t now);

  // Queues the handler for binding under the type id (its own type by default).
  void RegisterHandler(CMessageHandler& handler, uint32_t typeId);
  void RegisterHandler(CMessageHandler& handler) { RegisterHandler(handler, handler.TypeId()); }
  void UnregisterHandler(CMessageHandler& handler, uint32_t typeId);
  // Maps the id to the receiver; an id already mapped keeps its first receiver
  // (false then).
  bool RegisterReceiver(CMessageListener& receiver, uint32_t id);
  void UnregisterReceiver(uint32_t id);
  CMessageListener* FindReceiver(uint32_t id) const;

  // A program-wide counter plus one (1 on the first call).
  static uint32_t NextSequence();

  // Stamps the post time and copies the message into the ring; false when
  // the ring has no room or the message's type is unknown.
  bool Post(CMessage& message);
  // Posts at once when due; otherwise keeps a copy in the delayed queue. False
  // when the message is dropped (queue full, unknown type).
  bool PostDelayed(CMessage& message);
  // Delivers at once and returns the status.
  int Dispatch(CMessage& message);
  // One step of the delayed delivery: true when a due message was delivered
  // and not refused by a handler of another type.
  bool DispatchNextDelayed();

  bool IsInitialised() const { return initialised_; }
  uint32_t Now() const { return now_; }
  uint32_t DispatchLimit() const { return dispatchLimit_; }
  size_t PendingCount() const { return pending_.size(); }
  size_t DelayedCount() const { return static_cast<size_t>(delayedCount_); }
  const CByteRing& Ring() const { return ring_; }
  const CHandlerTable& HandlerTable() const { return table_; }

 private:
  friend class CMessageListener;
  friend class CMessageHandler;

  struct PendingBinding {
    CMessageHandler* handler;
    uint32_t typeId;
  };
  struct DelayedEntry {
    uint32_t priority;  // 2^32 - due time: the earliest due is on top
    CMessage* message;
  };

  // Delivers the ring's records up to the dispatch limit; false when the limit stopped it.
  bool DrainRing();
  void DispatchRecord(const uint8_t* data, uint32_t length);
  void PushDelayed(uint32_t priority, CMessage* message);
  CMessage* PopDelayed();
  bool TopDelayedDue() const;
  void ClearDelayed();
  void DetachHandler(CMessageHandler& handler);
  void DetachReceiver(CMessageListener& receiver);

  CHandlerTable table_;
  std::map<uint32_t, CMessageListener*> receivers_;
  std::vector<DelayedEntry> delayed_;  // entry 0 is the sentinel
  int delayedCount_ = 0;
  int delayedCapacity_ = 0;
  std::vector<PendingBinding> pending_;
  CByteRing ring_;
  bool initialised_ = false;
  uint32_t now_ = 0;
  uint32_t dispatchLimit_ = 0;
  int forwardDepth_ = 0;
};
