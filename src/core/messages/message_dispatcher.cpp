/*
 * Routes a message to the handler bound for its receiver and type or, failing that, to the
 * receiver object, either at once or from two queues: the byte ring for messages due now and a
 * heap for later ones. Update sets the time, binds waiting registrations, drains the ring and then
 * delivers due heap entries, draining the ring after each so that follow-up posts go out before
 * the next delayed message. The heap owns its message copies, while handlers and receivers are
 * only borrowed.
 */
#include "core/messages/message_dispatcher.h"

#include <algorithm>
#include <cstring>

#include "core/debug/log.h"
#include "core/memory/mem_alloc.h"
#include "core/messages/message_type.h"

namespace {
uint32_t g_sequence = 0;
}  // namespace

CMessageDispatcher::CMessageDispatcher() = default;

CMessageDispatcher::~CMessageDispatcher() {
  ClearDelayed();
  ring_.Release();
  // Handlers and receivers that outlive the dispatcher must not call back.
  for (const PendingBinding& p : pending_) p.handler->dispatcher_ = nullptr;
  pending_.clear();
  // A table that is not set up still reports a capacity of 1, so this test must come before the
  // slots are read.
  if (table_.IsSetUp()) {
    for (uint32_t i = 0; i < table_.Capacity(); ++i) {
      if (CMessageHandler* h = table_.SlotAt(i).handler) h->dispatcher_ = nullptr;
    }
  }
  for (auto& [id, receiver] : receivers_) receiver->dispatcher_ = nullptr;
  receivers_.clear();
  table_.Forget();  // the block is the caller's
}

CMessageDispatcher& CMessageDispatcher::Get() {
  static CMessageDispatcher dispatcher;
  return dispatcher;
}

size_t CMessageDispatcher::MemoryNeeded(const MessageDispatcherConfig& config) {
  return CHandlerTable::BytesFor(config.handlerEntries);
}

bool CMessageDispatcher::Init(const MessageDispatcherConfig& config, void* memory, size_t bytes) {
  initialised_ = false;
  // Frees the queued copies before assign overwrites the only pointers to them.
  ClearDelayed();
  delayedCapacity_ = static_cast<int>(std::min<uint32_t>(config.delayedCapacity, 0x7FFFFFF0u));
  delayed_.assign(static_cast<size_t>(delayedCapacity_) + 1, DelayedEntry{0xFFFFFFFFu, nullptr});
  // Unread records are dropped here even when the size stays the same.
  if (!ring_.SetSize(config.ringBytes)) return false;
  if (!table_.IsSetUp() || table_.Block() != memory) {
    // Moving to another block loses the old bindings, so their handlers are cut loose while the
    // old slots can still be read.
    for (uint32_t i = 0; table_.IsSetUp() && i < table_.Capacity(); ++i) {
      if (CMessageHandler* h = table_.SlotAt(i).handler) h->dispatcher_ = nullptr;
    }
    if (!table_.Init(memory, bytes)) return false;
  }
  now_ = config.startTime;
  dispatchLimit_ = config.dispatchLimit;
  initialised_ = true;
  return true;
}

void CMessageDispatcher::Shutdown() {
  ring_.Clear();
  ClearDelayed();
  initialised_ = false;
}

void CMessageDispatcher::ProcessPending() {
  // Registrations made before the handler table exists wait for it.
  if (!table_.IsSetUp()) return;
  // A level teardown shuts the queues; the next use (the level start's or a
  // frame's processing) opens them again, so posts after the first level
  // are not refused for the rest of the run.
  if (ring_.Size() != 0) initialised_ = true;
  std::vector<PendingBinding> work;
  // Swapping the list out first means a registration made during Bind cannot disturb the loop; it
  // waits in pending_ for the next call.
  work.swap(pending_);
  for (const PendingBinding& p : work) {
    p.handler->Bind();
    // An id of 0 after Bind counts as no id: the registration is dropped, not queued again.
    if (p.handler->Id() == 0) {
      p.handler->dispatcher_ = nullptr;
      continue;
    }
    if (!table_.Insert(p.handler->Id(), p.typeId, p.handler)) {
      LOG_WARN(logcat::kCore, "message handler table refused {%u, %u}", p.handler->Id(), p.typeId);
      p.handler->dispatcher_ = nullptr;
    }
  }
}

void CMessageDispatcher::RegisterHandler(CMessageHandler& handler, uint32_t typeId) {
  handler.dispatcher_ = this;
  pending_.push_back(PendingBinding{&handler, typeId});
}

void CMessageDispatcher::UnregisterHandler(CMessageHandler& handler, uint32_t typeId) {
  // Passing the handler spares a binding that another handler has since taken over. dispatcher_
  // stays set, as the handler may still be bound under other types.
  if (handler.Id() != 0) table_.Erase(handler.Id(), typeId, &handler);
  pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                [&](const PendingBinding& p) { return p.handler == &handler && p.typeId == typeId; }),
                 pending_.end());
}

void CMessageDispatcher::DetachHandler(CMessageHandler& handler) {
  pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                [&](const PendingBinding& p) { return p.handler == &handler; }),
                 pending_.end());
  if (table_.IsSetUp()) {
    // Searches by pointer, not by key, because one handler can be bound under several types.
    for (uint32_t i = 0; i < table_.Capacity();) {
      const CHandlerTable::Slot& slot = table_.SlotAt(i);
      // Erasing moves later entries back: look at the same slot again.
      if (slot.handler == &handler && table_.Erase(slot.receiver, slot.type, &handler)) continue;
      ++i;
    }
  }
  handler.dispatcher_ = nullptr;
}

bool CMessageDispatcher::RegisterReceiver(CMessageListener& receiver, uint32_t id) {
  // When the id is taken, emplace changes nothing and the refused receiver keeps its old id_ and
  // dispatcher_.
  if (!receivers_.emplace(id, &receiver).second) return false;
  receiver.id_ = id;
  receiver.dispatcher_ = this;
  return true;
}

void CMessageDispatcher::UnregisterReceiver(uint32_t id) {
  const auto it = receivers_.find(id);
  if (it == receivers_.end()) return;
  it->second->dispatcher_ = nullptr;
  receivers_.erase(it);
}

void CMessageDispatcher::DetachReceiver(CMessageListener& receiver) {
  const auto it = receivers_.find(receiver.id_);
  // The pointer test protects another receiver that holds the same id.
  if (it != receivers_.end() && it->second == &receiver) receivers_.erase(it);
  receiver.dispatcher_ = nullptr;
}

CMessageListener* CMessageDispatcher::FindReceiver(uint32_t id) const {
  const auto it = receivers_.find(id);
  return it == receivers_.end() ? nullptr : it->second;
}

uint32_t CMessageDispatcher::NextSequence() { return ++g_sequence; }

// --- delivery -----------------------------------------------------------------

int CMessageDispatcher::Dispatch(CMessage& message) {
  // A message expiring at 500 is still delivered at 499 and dropped at 500.
  if (message.expiryTime != 0 && now_ >= message.expiryTime) return kMessageNotTaken;
  if (!pending_.empty()) ProcessPending();
  // A handler for the exact type wins over the receiver object. Find returns null while the table
  // is not set up, so receivers can be reached before Init.
  if (CMessageHandler* handler = table_.Find(message.receiver, message.typeId)) return handler->Handle(message);
  if (CMessageListener* receiver = FindReceiver(message.receiver)) return receiver->Receive(message);
  return kMessageNoReceiver;
}

bool CMessageDispatcher::Post(CMessage& message) {
  // The size comes from the type id, so the reference must be to a complete object of that type:
  // Push copies that many bytes from its address.
  const uint32_t size = MessageTypeSize(message.typeId);
  if (size < sizeof(CMessage)) {
    LOG_WARN(logcat::kCore, "message of unknown type %u not posted", message.typeId);
    return false;
  }
  message.postTime = now_;
  return ring_.Push(&message, size);
}

bool CMessageDispatcher::PostDelayed(CMessage& message) {
  if (message.dueTime <= now_) return Post(message);
  const uint32_t size = MessageTypeSize(message.typeId);
  if (size < sizeof(CMessage)) {
    LOG_WARN(logcat::kCore, "message of unknown type %u not posted", message.typeId);
    return false;
  }
  // A capacity of 100 lets 99 messages wait.
  if (delayedCount_ >= delayedCapacity_ - 1) return false;
  message.postTime = now_;
  auto* copy = static_cast<CMessage*>(MemAlloc(size));
  if (!copy) return false;
  // The copy is bytewise and is later freed without a destructor, so a payload must not rely on
  // either being run.
  std::memcpy(static_cast<void*>(copy), &message, size);
  // Negating the time puts the earliest on top: due 1000 gives 4294966296, due 2000 gives
  // 4294965296.
  PushDelayed(0u - message.dueTime, copy);
  return true;
}

void CMessageDispatcher::DispatchRecord(const uint8_t* data, uint32_t length) {
  if (length < sizeof(CMessage)) return;
  // Records sit at any 4-byte offset of the ring: deliver an aligned copy.
  alignas(16) uint8_t local[512];
  uint8_t* buffer = length <= sizeof local ? local : static_cast<uint8_t*>(MemAlloc(length));
  if (!buffer) return;
  // Whatever a handler writes into the message ends with this copy; the poster does not see it.
  std::memcpy(buffer, data, length);
  Dispatch(*reinterpret_cast<CMessage*>(buffer));
  if (buffer != local) MemFree(buffer);
}

bool CMessageDispatcher::DrainRing() {
  uint32_t count = 0;
  while (!ring_.Empty()) {
    // The record that reaches the limit stays in the ring: a limit of 1000 delivers at most 999
    // per call. This also ends the loop when handlers keep posting.
    if (++count >= dispatchLimit_) return false;
    uint32_t length = 0;
    const uint8_t* data = ring_.Oldest(length);
    // Read before delivery, since a handler may clear the ring and then post afresh; an
    // unconditional Pop would discard that new record undelivered.
    const uint32_t generation = ring_.Generation();
    DispatchRecord(data, length);
    // A handler that emptied the ring (a shutdown) has already dropped it.
    if (ring_.Generation() == generation) ring_.Pop();
  }
  return true;
}

bool CMessageDispatcher::Update(uint32_t now) {
  now_ = now;
  ProcessPending();
  if (!DrainRing()) return true;
  while (TopDelayedDue()) {
    // Taken off the heap before delivery, so a handler can post delayed messages or shut the
    // queues down without touching this copy, which is freed here.
    CMessage* message = PopDelayed();
    const int status = Dispatch(*message);
    MemFree(message);
    // Ends delayed delivery for this update; the refused message is already freed and is not tried
    // again.
    if (status == kMessageWrongType) break;
    if (!DrainRing()) break;
  }
  return true;
}

bool CMessageDispatcher::DispatchNextDelayed() {
  // Due is judged by the time of the last Update or Init. False means either nothing due or a
  // wrong type, and the ring is not drained here.
  if (!TopDelayedDue()) return false;
  CMessage* message = PopDelayed();
  const int status = Dispatch(*message);
  MemFree(message);
  return status != kMessageWrongType;
}

// --- delayed queue: a binary max-heap over entries 1..count, entry 0 the sentinel

bool CMessageDispatcher::TopDelayedDue() const {
  return delayedCount_ > 0 && delayed_[1].message->dueTime <= now_;
}

void CMessageDispatcher::PushDelayed(uint32_t priority, CMessage* message) {
  // Of two messages due at the same time, the one posted later is therefore delivered first.
  size_t index = static_cast<size_t>(++delayedCount_);
  // Equal priorities climb past older entries, as the queue always did; the
  // climb ends below the sentinel even for the highest priority.
  while (index > 1 && delayed_[index / 2].priority <= priority) {
    delayed_[index] = delayed_[index / 2];
    index /= 2;
  }
  delayed_[index] = DelayedEntry{priority, message};
}

// Needs at least one entry. The last entry moves to the top and sinks below larger children: from
// priorities 9, 7, 8, 3 the 9 is returned, 8 rises, 3 takes its place, and 8, 7, 3 remain.
CMessage* CMessageDispatcher::PopDelayed() {
  CMessage* top = delayed_[1].message;
  const DelayedEntry moved = delayed_[static_cast<size_t>(delayedCount_)];
  delayed_[1] = moved;
  --delayedCount_;
  if (delayedCount_ < 2) return top;
  const size_t count = static_cast<size_t>(delayedCount_);
  size_t index = 1;
  for (;;) {
    size_t child = index * 2;
    if (child > count) break;
    if (child + 1 <= count && delayed_[child + 1].priority > delayed_[child].priority) ++child;
    if (moved.priority >= delayed_[child].priority) break;
    delayed_[index] = delayed_[child];
    index = child;
  }
  delayed_[index] = moved;
  return top;
}

// Frees the waiting copies undelivered. With a count of 0 it does not touch delayed_, so Init can
// call it before the vector has been filled.
void CMessageDispatcher::ClearDelayed() {
  while (delayedCount_ > 0) MemFree(PopDelayed());
}
