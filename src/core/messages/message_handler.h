#pragma once
// Receivers of messages.
//
// CMessageHandler binds one message type for one owner: once bound it
// receives the messages of its type addressed to its owner's receiver id.
// CMessageListener is a receiver id with a forward list: a message for its id
// that no handler takes is passed to the ids of the list in order.
#include <cstdint>
#include <vector>

#include "core/messages/message.h"
#include "core/messages/message_type.h"

class CMessageDispatcher;

class CMessageHandler {
 public:
  explicit CMessageHandler(const CMessageType& type) : type_(&type) {}
  virtual ~CMessageHandler();
  CMessageHandler(const CMessageHandler&) = delete;
  CMessageHandler& operator=(const CMessageHandler&) = delete;

  // -1 when the message is of another type, else the owner's answer.
  int Handle(CMessage& message);
  // Takes the owner's receiver id (when there is an owner).
  virtual void Bind() {}

  uint32_t Id() const { return id_; }
  uint32_t TypeId() const { return type_->Id(); }

 protected:
  virtual int OnMessage(CMessage& message) = 0;
  void SetId(uint32_t id) { id_ = id; }

 private:
  friend class CMessageDispatcher;
  const CMessageType* type_;
  uint32_t id_ = 0;
  CMessageDispatcher* dispatcher_ = nullptr;  // where it is registered
};

// A handler calling a member function of its owner. The owner provides
// `uint32_t MessageReceiverId() const`; 0 means it has no id yet.
template <typename Owner>
class TMessageHandler final : public CMessageHandler {
 public:
  using Method = int (Owner::*)(CMessage& message);
  TMessageHandler(Owner* owner, const CMessageType& type, Method method)
      : CMessageHandler(type), owner_(owner), method_(method) {}
  void Bind() override {
    if (owner_) SetId(owner_->MessageReceiverId());
  }

 protected:
  int OnMessage(CMessage& message) override {
    return (owner_ && method_) ? (owner_->*method_)(message) : kMessageNotTaken;
  }

 private:
  Owner* owner_;
  Method method_;
};

class CMessageListener {
 public:
  // Forwarding stops this deep; a deeper chain (a cycle of forward lists)
  // counts as not taken.
  static constexpr int kMaxForwardDepth = 16;

  CMessageListener() = default;
  virtual ~CMessageListener();
  CMessageListener(const CMessageListener&) = delete;
  CMessageListener& operator=(const CMessageListener&) = delete;

  // Adds the id at the front or the back; an id already present moves there.
  void Subscribe(uint32_t id, bool atFront);
  void Unsubscribe(uint32_t id);
  void MoveToFront(uint32_t id);
  void MoveToBack(uint32_t id);
  // Passes the message to the forward list, front first.
  virtual int Receive(CMessage& message);

  uint32_t Id() const { return id_; }
  const std::vector<uint32_t>& ForwardList() const { return forward_; }

 private:
  friend class CMessageDispatcher;
  uint32_t id_ = 0;
  CMessageDispatcher* dispatcher_ = nullptr;
  std::vector<uint32_t> forward_;
};
