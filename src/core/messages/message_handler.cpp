/*
 * Checks a message's type before its owner sees it, and relays a listener's messages along its
 * forward list through the dispatcher. A relayed message may reach another listener, so Receive
 * can nest; the depth counter on the shared dispatcher bounds that. Both destructors detach from
 * the dispatcher if one is set.
 */
#include "core/messages/message_handler.h"

#include <algorithm>

#include "core/debug/log.h"
#include "core/messages/message_dispatcher.h"

CMessageHandler::~CMessageHandler() {
  if (dispatcher_) dispatcher_->DetachHandler(*this);
}

int CMessageHandler::Handle(CMessage& message) {
  if (message.typeId != type_->Id()) return kMessageWrongType;
  return OnMessage(message);
}

CMessageListener::~CMessageListener() {
  if (dispatcher_) dispatcher_->DetachReceiver(*this);
}

void CMessageListener::Subscribe(uint32_t id, bool atFront) {
  // Removing the id first keeps it at most once in the list, so a message is not relayed to it
  // twice.
  Unsubscribe(id);
  if (atFront) {
    forward_.insert(forward_.begin(), id);
  } else {
    forward_.push_back(id);
  }
}

void CMessageListener::Unsubscribe(uint32_t id) { forward_.erase(std::remove(forward_.begin(), forward_.end(), id), forward_.end()); }

void CMessageListener::MoveToFront(uint32_t id) {
  // The lookup keeps a move from subscribing an id that was not in the list.
  if (std::find(forward_.begin(), forward_.end(), id) != forward_.end()) Subscribe(id, true);
}

void CMessageListener::MoveToBack(uint32_t id) {
  if (std::find(forward_.begin(), forward_.end(), id) != forward_.end()) Subscribe(id, false);
}

int CMessageListener::Receive(CMessage& message) {
  CMessageDispatcher& dispatcher = dispatcher_ ? *dispatcher_ : CMessageDispatcher::Get();
  // The depth counts nested Receive calls on this dispatcher, not list entries: sixteen may be
  // active, and the seventeenth returns here.
  if (dispatcher.forwardDepth_ >= kMaxForwardDepth) {
    LOG_WARN(logcat::kCore, "message forwarding from receiver %u stopped: forward lists form a cycle", id_);
    return kMessageNotTaken;
  }
  ++dispatcher.forwardDepth_;
  int result = kMessageNotTaken;
  // By index: a handler may change the list while it is walked.
  for (size_t i = 0; i < forward_.size(); ++i) {
    message.receiver = forward_[i];
    const int status = dispatcher.Dispatch(message);
    if (status == kMessageNoReceiver || status == kMessageNotTaken) continue;
    // A passed-on answer is remembered while later ids are tried; a later not-taken leaves it
    // standing, a final answer replaces it.
    if (status == kMessagePassedOn) {
      result = kMessagePassedOn;
      continue;
    }
    result = status;
    break;
  }
  --dispatcher.forwardDepth_;
  return result;
}
