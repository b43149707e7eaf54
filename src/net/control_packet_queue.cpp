/*
 * Keeps copies of sent control packets until their acknowledgement removes them, and remembers
 * received ones so that a repeat can be told from a new packet. Both sides match on address and
 * sequence number together, as two peers may use the same number.
 */
#include "net/control_packet_queue.h"

#include <algorithm>
#include <cstring>

#include "net/wire_bytes.h"

void QueueControlPacket(ControlPacketQueue& queue, const platform::NetAddress4& to, const uint8_t* packet,
                        uint32_t now_ms) {
  QueuedControlPacket& record = queue.emplace_back();
  // The bytes behind the type's size stay zero; a type without a size copies nothing.
  std::memset(record.packet, 0, sizeof record.packet);
  std::memcpy(record.packet, packet, ControlPacketSize(packet));
  record.to = to;
  record.first_sent = record.last_sent = now_ms;
}

bool RemoveAcknowledged(ControlPacketQueue& queue, const platform::NetAddress4& from, uint32_t sequence) {
  const auto it = std::find_if(queue.begin(), queue.end(), [&](const QueuedControlPacket& record) {
    return record.to == from && ControlPacketSequence(record.packet) == sequence;
  });
  if (it == queue.end()) return false;
  queue.erase(it);
  return true;
}

bool SeenBefore(SeenControlPackets& seen, const platform::NetAddress4& from, const uint8_t* packet, size_t limit) {
  const uint32_t sequence = ControlPacketSequence(packet);
  const bool repeated = std::any_of(seen.begin(), seen.end(), [&](const SeenControlPacket& entry) {
    return entry.sequence == sequence && entry.from == from;
  });
  if (repeated) return true;
  // Makes room before appending, so `limit` has to be at least 1.
  if (seen.size() >= limit) seen.pop_front();
  seen.push_back(SeenControlPacket{from, sequence, packet[0]});
  return false;
}

void BuildAcknowledgement(uint32_t sequence, uint8_t (&ack)[6]) {
  std::memset(ack, 0, sizeof ack);
  // Byte 0 is the type, bytes 1 to 4 the sequence number, and byte 5 stays zero.
  ack[0] = kPacketAck;
  wire::PutU32(ack + 1, sequence);
}
