/*
 * Gives control packets reliable delivery over one datagram socket. A successful send puts a copy
 * in queue_, Receive takes the copy out once its acknowledgement arrives, and Pump resends or
 * gives up on what is left. Receive also answers the packets that pass the gate and uses filter_
 * to tell new ones from repeats. The caller has to run Receive and Pump regularly, or queue_ fills
 * up and sending is refused.
 */
#include "net/net_endpoint.h"

#include <algorithm>

#include "core/debug/log.h"
#include "net/slot_table.h"
#include "platform/clock/clock.h"

namespace {
uint32_t NowMs() { return platform::Clock().TickCount(); }

void LogPacket(const char* what, const uint8_t* packet, const platform::NetAddress4& peer) {
  char text[32];
  FormatPeer(peer, kControlPort, text, sizeof text);
  LOG_DEBUG("net", "control packet %s: type %u, %zu bytes, sequence %u, peer %s", what, packet[0],
            ControlPacketSize(packet), ControlPacketSequence(packet), text);
}
}  // namespace

bool CNetEndpoint::Open(platform::INetwork& network) {
  // Records left from an earlier session would otherwise be resent by Pump through the new socket.
  Flush();
  return socket_.Open(network, platform::kSocketDatagram, kControlPort);
}

void CNetEndpoint::Close() {
  Flush();
  socket_.Close();
}

void CNetEndpoint::Flush() {
  queue_.clear();
  filter_.clear();
}

bool CNetEndpoint::SendToAddress(const platform::NetAddress4& to, const uint8_t* packet) {
  if (packet == nullptr || queue_.size() >= kQueueLimit) return false;
  if (!socket_.SendControlPacket(to, packet)) return false;
  ++counts_[packet[0] < kControlPacketTypes ? packet[0] : 0].sent;
  LogPacket("sent", packet, to);
  QueueControlPacket(queue_, to, packet, NowMs());
  return true;
}

bool CNetEndpoint::SendTo(const NetPlayerSlot& slot, const uint8_t* packet) {
  return SendToAddress(slot.address, packet);
}

bool CNetEndpoint::SendToHost(const CNetSlotTable& slots, const uint8_t* packet) {
  const NetPlayerSlot* host = slots.GetHostSlot();
  return host != nullptr && SendTo(*host, packet);
}

void CNetEndpoint::SendAck(const platform::NetAddress4& to, uint32_t sequence) {
  uint8_t ack[6];
  BuildAcknowledgement(sequence, ack);
  // Goes straight to the socket and not into queue_, since an acknowledgement is not itself
  // acknowledged. If it is lost, the sender's resend makes Receive answer again.
  if (socket_.SendControlPacket(to, ack)) ++acks_sent;
}

bool CNetEndpoint::Receive(uint8_t* packet, platform::NetAddress4* from, const CNetSlotTable& slots,
                           const ControlGateState& gate) {
  if (packet == nullptr || from == nullptr) return false;
  // Packets the gate drops use up a pass just as acknowledgements do, so a flood of either cannot
  // keep the caller here.
  for (int pass = 0; pass < kAcksPerReceive; ++pass) {
    const int received = socket_.ReceiveControlPacket(packet, from);
    if (received < 0) return false;
    const char* reason = ControlPacketDropReason(packet, static_cast<size_t>(received), *from, slots, gate);
    if (reason != nullptr) {
      const uint8_t type = packet[0] < kControlPacketTypes ? packet[0] : 0;
      if (IsSizeDropReason(reason))
        ++counts_[type].dropped_size;
      else
        ++counts_[type].dropped_sender;
      char text[32];
      FormatPeer(*from, kControlPort, text, sizeof text);
      LOG_INFO("net", "control packet dropped: type %u, %d bytes, from %s: %s", packet[0], received, text, reason);
      continue;
    }
    const uint32_t sequence = ControlPacketSequence(packet);
    if (packet[0] == kPacketAck) {
      ++acks_received;
      RemoveAcknowledged(queue_, *from, sequence);
      continue;
    }
    // Answered before the duplicate test on purpose: a repeat suggests that the earlier
    // acknowledgement was lost, and without a new one the sender would go on resending until it
    // gives up.
    SendAck(*from, sequence);
    if (SeenBefore(filter_, *from, packet, kDuplicateFilter)) {
      LogPacket("repeated", packet, *from);
      return false;
    }
    ++counts_[packet[0]].received;
    LogPacket("received", packet, *from);
    return true;
  }
  return false;
}

void CNetEndpoint::Pump() {
  const uint32_t now = NowMs();
  for (size_t i = 0; i < queue_.size();) {
    QueuedControlPacket& record = queue_[i];
    // The unsigned difference survives a wrap of the tick count: first_sent 0xFFFFFFF0 and now
    // 0x10 give 32 ms.
    if (now - record.first_sent >= kGiveUpMs) {
      ++given_up;
      LogPacket("given up unacknowledged", record.packet, record.to);
      queue_.erase(queue_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    if (now - record.last_sent >= kResendMs) {
      record.last_sent = now;
      if (!socket_.SendControlPacket(record.to, record.packet)) {
        // The destination is unreachable: nothing queued for it goes out.
        PurgeAddress(record.to);
        // The purge shifts the records, so i no longer marks a known place and the scan starts
        // over. Records already resent in this call have last_sent equal to now and are not sent
        // twice.
        i = 0;
        continue;
      }
      ++resends;
    }
    ++i;
  }
}

void CNetEndpoint::PurgeAddress(const platform::NetAddress4& to) {
  queue_.erase(std::remove_if(queue_.begin(), queue_.end(), [&](const QueuedControlPacket& record) { return record.to == to; }),
               queue_.end());
}

bool CNetEndpoint::HasNoQueued(uint8_t type) const {
  return std::none_of(queue_.begin(), queue_.end(), [&](const QueuedControlPacket& record) { return record.packet[0] == type; });
}

bool CNetEndpoint::FilterHolds(uint8_t type) const {
  return std::any_of(filter_.begin(), filter_.end(), [&](const SeenControlPacket& entry) { return entry.type == type; });
}
