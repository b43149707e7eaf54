#pragma once
// The session's reliable endpoint for control packets (port 1001): every
// packet sent through it is queued until the destination acknowledges it
// with a type-1 packet that carries its sequence number; duplicates that
// arrive are acknowledged again but reported once.
//
// Acknowledgements and the duplicate filter are keyed by (source address,
// sequence number), so no other console can acknowledge or shadow a packet.
// Each queued record is resent on its own timer (150 ms, by unsigned tick
// difference) and dropped after 6000 ms without an acknowledgement, so a
// record to a console that went away never holds the others back. A record
// whose resend fails is dropped with every other record to that address.
#include <cstddef>
#include <cstdint>

#include "net/control_packet_queue.h"
#include "net/control_packets.h"
#include "net/net_socket.h"
#include "platform/network/network.h"

class CNetSlotTable;
struct NetPlayerSlot;

class CNetEndpoint {
 public:
  static constexpr size_t kQueueLimit = 100;
  static constexpr size_t kDuplicateFilter = 101;
  static constexpr int kAcksPerReceive = 99;
  static constexpr uint32_t kResendMs = 150;
  static constexpr uint32_t kGiveUpMs = 6000;

  // Per-type counts for the console and the log.
  struct TypeCounts {
    uint32_t sent = 0;
    uint32_t received = 0;
    uint32_t dropped_size = 0;
    uint32_t dropped_sender = 0;
  };

  bool Open(platform::INetwork& network);
  // Flush, then the socket is closed.
  void Close();
  // Empties the duplicate filter and the resend queue.
  void Flush();
  bool IsOpen() const { return socket_.IsOpen(); }
  // Waits at most `max_ms` of real time for a datagram.
  void Wait(uint32_t max_ms) { socket_.Wait(max_ms); }

  // Sends the packet at once to the address and queues a copy until it is
  // acknowledged. False without sending while kQueueLimit packets wait, and
  // false without queueing when the send fails.
  bool SendToAddress(const platform::NetAddress4& to, const uint8_t* packet);
  bool SendTo(const NetPlayerSlot& slot, const uint8_t* packet);
  // To the table's host slot; false when it is free.
  bool SendToHost(const CNetSlotTable& slots, const uint8_t* packet);

  // Takes the next new control packet into `packet` (889 bytes) with its
  // source: acknowledgements are consumed (at most kAcksPerReceive a call),
  // what the receive gate refuses is dropped with one log line, anything
  // else is acknowledged; a duplicate gives false. False when nothing new
  // waits.
  bool Receive(uint8_t* packet, platform::NetAddress4* from, const CNetSlotTable& slots,
               const ControlGateState& gate);
  // Resends every record whose last send is kResendMs old; drops records
  // unacknowledged for kGiveUpMs.
  void Pump();
  // Drops every record queued for the address (a removed player).
  void PurgeAddress(const platform::NetAddress4& to);

  bool HasNoQueued(uint8_t type) const;
  // Whether the duplicate filter holds a packet of the type.
  bool FilterHolds(uint8_t type) const;
  size_t Queued() const { return queue_.size(); }
  size_t FilterSize() const { return filter_.size(); }
  const TypeCounts& Counts(uint8_t type) const { return counts_[type < kControlPacketTypes ? type : 0]; }
  uint32_t acks_received = 0;
  uint32_t acks_sent = 0;
  uint32_t resends = 0;
  uint32_t given_up = 0;

 private:
  void SendAck(const platform::NetAddress4& to, uint32_t sequence);

  CNetSocket socket_;
  ControlPacketQueue queue_;
  SeenControlPackets filter_;
  TypeCounts counts_[kControlPacketTypes];
};
