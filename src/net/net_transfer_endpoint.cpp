/*
 * Gives a transfer reliable delivery over one datagram socket. A sent packet stays in queue_ until
 * its acknowledgement arrives through ReceiveOne or Pump drops it, so the owner has to keep
 * calling both. ReceiveOne filters each datagram, answers it and hands on only what is new.
 */
#include "net/net_transfer_endpoint.h"

#include <algorithm>

#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "net/slot_table.h"
#include "net/wire_bytes.h"
#include "platform/clock/clock.h"

bool CNetTransferEndpoint::Open(platform::INetwork& network) {
  // Records of an earlier use must not be resent, and its sequence numbers must not make new
  // packets look like repeats.
  queue_.clear();
  filter_.clear();
  return socket_.Open(network, platform::kSocketDatagram, kTransferPort);
}

void CNetTransferEndpoint::Close() {
  queue_.clear();
  filter_.clear();
  socket_.Close();
}

void CNetTransferEndpoint::Queue(const platform::NetAddress4& to, const uint8_t* packet) {
  if (packet != nullptr) QueueControlPacket(queue_, to, packet, platform::Clock().TickCount());
}

bool CNetTransferEndpoint::SendWithResend(const platform::NetAddress4& to, const uint8_t* packet) {
  // A packet that could not be sent is not queued, so after false nothing is left to resend.
  if (packet == nullptr || !socket_.SendControlPacket(to, packet)) return false;
  Queue(to, packet);
  return true;
}

bool CNetTransferEndpoint::SendToSlot(const NetPlayerSlot& slot, const uint8_t* packet) {
  return SendWithResend(slot.address, packet);
}

bool CNetTransferEndpoint::SendToHost(const CNetSlotTable& slots, const uint8_t* packet) {
  const NetPlayerSlot* host = slots.GetHostSlot();
  if (host == nullptr || queue_.size() >= kHostQueueLimit) return false;
  return SendWithResend(host->address, packet);
}

bool CNetTransferEndpoint::Acknowledge(const platform::NetAddress4& from, uint32_t sequence) {
  return RemoveAcknowledged(queue_, from, sequence);
}

void CNetTransferEndpoint::Pump() {
  const uint32_t now = platform::Clock().TickCount();
  // Handles at most one record a call; returning right after erase also keeps the invalidated
  // iterator from being used. A packet first sent at tick 1000 is due again at 1400 and is given
  // up at 7000, since first_sent does not move with resends.
  for (auto it = queue_.begin(); it != queue_.end(); ++it) {
    if (now - it->first_sent >= kGiveUpMs) {
      ++given_up;
      queue_.erase(it);
      return;
    }
    if (now - it->last_sent < kResendMs) continue;
    it->last_sent = now;
    if (socket_.SendControlPacket(it->to, it->packet))
      ++resends;
    else
      queue_.erase(it);
    return;
  }
}

// An acknowledgement needs no resend: if it is lost, the peer repeats its packet and ReceiveOne
// answers again.
bool CNetTransferEndpoint::SendAck(uint32_t sequence, const platform::NetAddress4& to) {
  uint8_t ack[6];
  BuildAcknowledgement(sequence, ack);
  if (!socket_.SendControlPacket(to, ack)) return false;
  ++acks_sent;
  return true;
}

uint32_t ChunkChecksum(const uint8_t* packet) { return CrcBuffer(0, kChunkCheckedBytes, packet + kChunkCheckedAt); }

bool CNetTransferEndpoint::ReceiveOne(uint8_t* packet, platform::NetAddress4* from, const CNetSlotTable& slots,
                                      const platform::NetAddress4* peer) {
  if (packet == nullptr || from == nullptr) return false;
  const int received = socket_.ReceiveControlPacket(packet, from);
  if (received < 0) return false;
  const char* reason = nullptr;
  // The length is the datagram's full one, so one longer than the buffer fails here. The test for
  // 0 keeps an empty datagram from matching a size of 0.
  if (static_cast<size_t>(received) != ControlPacketSize(packet) || ControlPacketSize(packet) == 0)
    reason = "its length is not its type's size";
  else if (slots.FindByAddress(*from) == nullptr)
    reason = "the source holds no slot";
  else if (peer != nullptr && *from != *peer)
    reason = "the source is not the transfer's peer";
  else if (packet[0] == kPacketChunk && ChunkChecksum(packet) != wire::GetU32(packet + kChunkChecksumAt))
    reason = "its chunk checksum is wrong";
  if (reason != nullptr) {
    ++dropped;
    char text[32];
    FormatPeer(*from, kTransferPort, text, sizeof text);
    LOG_INFO("net", "transfer packet dropped: type %u, %d bytes, from %s: %s", packet[0], received, text, reason);
    return false;
  }
  const uint32_t sequence = ControlPacketSequence(packet);
  if (packet[0] == kPacketAck) {
    Acknowledge(*from, sequence);
    return false;
  }
  // Acknowledged before the repeat test: a repeat suggests that the first acknowledgement was
  // lost, and without a new one the peer would go on resending.
  SendAck(sequence, *from);
  return !SeenBefore(filter_, *from, packet, kDuplicateFilter);
}

bool CNetTransferEndpoint::HasNoQueued(uint8_t type) const {
  return std::none_of(queue_.begin(), queue_.end(), [&](const QueuedControlPacket& record) { return record.packet[0] == type; });
}
