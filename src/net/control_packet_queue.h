#pragma once
// What the reliable endpoints share: the queue of control packets that wait
// for their acknowledgement (a copy of each with its destination and the
// times of its first and last send) and the duplicate filter of the packets
// taken, both keyed by (address, sequence number), oldest first. They live
// outside the engine heap.
#include <cstddef>
#include <cstdint>
#include <deque>

#include "net/control_packets.h"
#include "platform/network/network.h"

struct QueuedControlPacket {
  uint8_t packet[kControlPacketBytes];
  platform::NetAddress4 to;
  uint32_t first_sent = 0;
  uint32_t last_sent = 0;
};
using ControlPacketQueue = std::deque<QueuedControlPacket>;

struct SeenControlPacket {
  platform::NetAddress4 from;
  uint32_t sequence = 0;
  uint8_t type = 0;
};
using SeenControlPackets = std::deque<SeenControlPacket>;

// Appends a copy of the packet (its type's size) to `to`, sent at `now_ms`.
void QueueControlPacket(ControlPacketQueue& queue, const platform::NetAddress4& to, const uint8_t* packet,
                        uint32_t now_ms);
// Removes the first record queued to `from` whose packet carries the
// sequence number; false when there is none.
bool RemoveAcknowledged(ControlPacketQueue& queue, const platform::NetAddress4& from, uint32_t sequence);
// Whether the packet (`from`, its sequence) was taken before; a new one is
// appended, the oldest dropped so that at most `limit` are kept.
bool SeenBefore(SeenControlPackets& seen, const platform::NetAddress4& from, const uint8_t* packet, size_t limit);
// The acknowledgement (type 1, 6 bytes) of a sequence number.
void BuildAcknowledgement(uint32_t sequence, uint8_t (&ack)[6]);
