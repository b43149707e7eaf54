#pragma once
// The message header shared by every message type of the dispatcher. A
// message type is a struct deriving from CMessage with its payload behind the
// header; the header holds the type's id (not a pointer), so it stays 28 bytes.
#include <cstdint>

struct CMessage {
  uint32_t receiver = 0;    // unique id of the receiver
  uint32_t sender = 0;      // unique id of the sender for an answer, or 0
  uint32_t dueTime = 0;     // game time in ms at which the message is due; 0 = now
  uint32_t expiryTime = 0;  // game time at which it is dropped unread; 0 = never
  uint32_t reserved = 0;
  uint32_t postTime = 0;    // stamped by the dispatcher when queued
  uint32_t typeId = 0;      // id of the message type
};
static_assert(sizeof(CMessage) == 28, "the message header is seven 32-bit words");

// Statuses of a delivery. Any other value means taken, stop (the game's
// handlers answer 3 or 4).
inline constexpr int kMessageNoReceiver = 1;
inline constexpr int kMessageNotTaken = 2;  // also: expired
inline constexpr int kMessagePassedOn = 3;
inline constexpr int kMessageWrongType = -1;
