#pragma once
// The reliable endpoint of one transfer (port 1005): the same
// acknowledgement as the session's control endpoint (a type-1 packet that
// carries the acknowledged sequence number), with a transfer's limits: at
// most 8 packets queued towards the host, a duplicate filter of the last 601
// sequence numbers, one packet read a call, and one due record resent a
// pump once its last send is 400 ms old (by unsigned tick difference, so the
// tick count may wrap).
//
// As on the control endpoint, acknowledgements and the duplicate filter are
// keyed by (source address, sequence number), datagrams from an address of
// no used slot are dropped with one log line, and a record unacknowledged
// for 6000 ms is dropped.
#include <cstddef>
#include <cstdint>

#include "net/control_packet_queue.h"
#include "net/control_packets.h"
#include "net/net_socket.h"
#include "platform/network/network.h"

class CNetSlotTable;
struct NetPlayerSlot;

// The port of every transfer's socket.
inline constexpr uint16_t kTransferPort = 1005;
// A chunk packet (26): the CRC-32 of its bytes 5 to 256, which it carries at
// offset 257.
inline constexpr size_t kChunkCheckedAt = 5;
inline constexpr size_t kChunkCheckedBytes = 252;
inline constexpr size_t kChunkChecksumAt = 257;
uint32_t ChunkChecksum(const uint8_t* packet);

class CNetTransferEndpoint {
 public:
  static constexpr size_t kHostQueueLimit = 8;
  static constexpr size_t kDuplicateFilter = 601;
  static constexpr uint32_t kResendMs = 400;
  static constexpr uint32_t kGiveUpMs = 6000;

  bool Open(platform::INetwork& network);
  // Empties both lists and closes the socket.
  void Close();
  bool IsOpen() const { return socket_.IsOpen(); }

  // Sends the packet at once and, when that succeeds, queues a copy with the
  // current time; the result is the send's.
  bool SendWithResend(const platform::NetAddress4& to, const uint8_t* packet);
  // The same to a player slot's address (no queue limit).
  bool SendToSlot(const NetPlayerSlot& slot, const uint8_t* packet);
  // The same to the host's slot: false while kHostQueueLimit packets wait or
  // when the host slot is free.
  bool SendToHost(const CNetSlotTable& slots, const uint8_t* packet);
  // Queues a copy with the current time without sending (the transfer sent
  // it already).
  void Queue(const platform::NetAddress4& to, const uint8_t* packet);
  // Removes the first record queued to `from` whose packet carries the
  // sequence number; false when there is none.
  bool Acknowledge(const platform::NetAddress4& from, uint32_t sequence);
  // Resends the oldest record whose last send is kResendMs old (one a call);
  // a record whose resend fails, or that waited kGiveUpMs, is dropped.
  void Pump();
  // Takes one datagram: false when nothing waits, when it is refused (its
  // length is not its type's size, its source holds no used slot of
  // `slots` or is not `peer` when one is given, or it is a chunk whose
  // checksum is wrong, which is therefore never acknowledged), when it is an
  // acknowledgement (its record is removed) or a repeat; anything else is
  // acknowledged to its source and, when new, is left in `packet` (889
  // bytes) with `from` set: true.
  bool ReceiveOne(uint8_t* packet, platform::NetAddress4* from, const CNetSlotTable& slots,
                  const platform::NetAddress4* peer = nullptr);
  // A type-1 packet straight through the socket, never queued.
  bool SendAck(uint32_t sequence, const platform::NetAddress4& to);

  size_t Queued() const { return queue_.size(); }
  size_t FilterSize() const { return filter_.size(); }
  bool HasNoQueued(uint8_t type) const;
  uint32_t resends = 0;
  uint32_t given_up = 0;
  uint32_t dropped = 0;
  uint32_t acks_sent = 0;

 private:
  CNetSocket socket_;
  ControlPacketQueue queue_;
  SeenControlPackets filter_;
};
