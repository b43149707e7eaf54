/*
 * Moves one buffer between two consoles as numbered, checksummed chunks. The common base holds the
 * endpoint, the status and the silence clock; sender and receiver each add a small state machine
 * whose Update pumps resends, takes the peer's packets and moves phase forward. Bytes go from the
 * sender's buffer through SendChunks to ReceiveChunk, which places each chunk by its number, so
 * the order of arrival does not matter. Open has to come before Update, which uses endpoint_
 * unchecked while status is kRunning; once status has another value, Update only returns it.
 */
#include "net/net_transfer.h"

#include <algorithm>
#include <cstring>

#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "net/control_packets.h"
#include "net/wire_bytes.h"
#include "platform/clock/clock.h"

namespace {

// The number takes 4 bytes at 5, the length 2 bytes at 9 and the data up to 246 bytes at 11, so
// the data end at 257, where the checksum starts.
constexpr size_t kChunkNumberAt = 5;
constexpr size_t kChunkLengthAt = 9;
constexpr size_t kChunkDataAt = 11;
constexpr size_t kSizeAt = 9;

// Rounds up so that a partly filled last chunk counts: 500 bytes give (500 + 245) / 246 = 3
// chunks, 0 bytes give none.
uint32_t ChunkCount(uint32_t bytes) { return (bytes + CNetTransfer::kChunkBytes - 1) / CNetTransfer::kChunkBytes; }

}  // namespace

uint32_t TransferChecksum(const uint8_t* data, uint32_t size) {
  return data == nullptr ? 0u : CrcBuffer(0, size, data);
}

// Neither the endpoint nor its socket declares a destructor, so the socket has to be closed here;
// dropping endpoint_ alone would leave the network's handle open.
CNetTransfer::~CNetTransfer() {
  if (endpoint_) endpoint_->Close();
}

bool CNetTransfer::Open(platform::INetwork& network, const CNetSlotTable& slots, const platform::NetAddress4& to,
                        uint8_t* buffer, uint32_t bytes) {
  peer = to;
  data = buffer;
  size = std::min(bytes, kMaxBytes);
  done = 0;
  status = kRunning;
  slots_ = &slots;
  // The silence clock starts at opening, so a peer that never sends anything also ends the
  // transfer.
  last_heard_ms_ = platform::Clock().TickCount();
  endpoint_ = std::make_unique<CNetTransferEndpoint>();
  if (!endpoint_->Open(network)) {
    endpoint_.reset();
    status = kSendFailed;
    return false;
  }
  return true;
}

void CNetTransfer::Close() {
  if (endpoint_) {
    endpoint_->Close();
    endpoint_.reset();
  }
  peer = platform::NetAddress4{};
  status = kFinished;
}

float CNetTransfer::GetProgress() const {
  return size == 0 ? 0.0f : static_cast<float>(done) / static_cast<float>(size);
}

// Only a new packet restarts the silence clock: for acknowledgements, repeats and dropped
// datagrams ReceiveOne returns false.
bool CNetTransfer::ReceiveFromPeer(uint8_t* packet) {
  platform::NetAddress4 from;
  if (!endpoint_ || slots_ == nullptr || !endpoint_->ReceiveOne(packet, &from, *slots_, &peer)) return false;
  last_heard_ms_ = platform::Clock().TickCount();
  return true;
}

uint8_t* CNetTransfer::BuildPacket(uint8_t type, uint8_t* buffer) {
  // Callers pass a stack buffer that is uninitialised or still holds a received packet. Zeroing
  // keeps those leftovers out of what is sent, such as the bytes behind a short last chunk, which
  // the chunk checksum covers too.
  std::memset(buffer, 0, kControlPacketBytes);
  buffer[0] = type;
  wire::PutU32(buffer + 1, NextControlSequence(type));
  return buffer;
}

bool CNetTransfer::Send(const uint8_t* packet) {
  if (endpoint_ && endpoint_->SendWithResend(peer, packet)) return true;
  status = kSendFailed;
  return false;
}

bool CNetTransfer::CheckSilence() {
  // The unsigned difference stays right when the tick count wraps past 0.
  if (platform::Clock().TickCount() - last_heard_ms_ < kSilenceMs) return false;
  LOG_WARN("net", "transfer: nothing heard from the peer for %u ms; it ends", kSilenceMs);
  status = kTimedOut;
  return true;
}

bool CNetTransferSender::Open(platform::INetwork& network, const CNetSlotTable& slots,
                              const platform::NetAddress4& to, uint8_t* buffer, uint32_t bytes) {
  if (!CNetTransfer::Open(network, slots, to, buffer, bytes)) return false;
  uint8_t packet[kControlPacketBytes];
  BuildPacket(kPacketTransferSize, packet);
  wire::PutU32(packet + kSizeAt, size);
  // Send also queues the packet, so a receiver that opens a little later still gets the size from
  // a resend.
  if (!Send(packet)) return false;
  next_chunk = 0;
  phase = 0;
  return true;
}

void CNetTransferSender::SendChunks() {
  // Unacknowledged packets take up the window: with 3 queued, 4 chunks may go out now; with 7 or
  // more, none.
  const size_t waiting = endpoint_->Queued();
  uint32_t places = waiting < kWindow ? kWindow - static_cast<uint32_t>(waiting) : 0;
  uint8_t packet[kControlPacketBytes];
  while (places > 0 && done < size) {
    // A size of 500 gives lengths of 246, 246 and 8.
    const uint32_t length = std::min(kChunkBytes, size - done);
    BuildPacket(kPacketChunk, packet);
    wire::PutU32(packet + kChunkNumberAt, next_chunk);
    wire::PutU16(packet + kChunkLengthAt, static_cast<uint16_t>(length));
    std::memcpy(packet + kChunkDataAt, data + done, length);
    wire::PutU32(packet + kChunkChecksumAt, ChunkChecksum(packet));
    // done counts bytes handed to the endpoint, not bytes acknowledged. A chunk whose Send fails
    // is not tried again, because that failure ends the transfer through status.
    done += length;
    ++next_chunk;
    if (!Send(packet)) return;
    --places;
  }
}

uint32_t CNetTransferSender::Update() {
  if (status != kRunning) return status;
  endpoint_->Pump();
  uint8_t packet[kControlPacketBytes];
  if (phase == 0) {
    // The acceptance has to repeat the offered size exactly; any other packet is ignored and phase
    // stays 0.
    if (ReceiveFromPeer(packet) && packet[0] == kPacketTransferSizeAccepted && wire::GetU32(packet + kSizeAt) == size) {
      SendChunks();
      phase = 1;
    }
  } else if (phase == 1) {
    // The packets' contents are not needed here. Reading lets the endpoint process
    // acknowledgements, which shortens its queue and reopens the window for SendChunks.
    for (int i = 0; i < kReceivesPerUpdate; ++i) ReceiveFromPeer(packet);
    // Chunks may still be unacknowledged when the checksum goes out; the receiver waits until it
    // has both.
    if (done >= size) {
      BuildPacket(kPacketSenderChecksum, packet);
      wire::PutU32(packet + kControlHeaderBytes, TransferChecksum(data, size));
      if (Send(packet)) phase = 2;
    } else {
      SendChunks();
    }
  } else {
    for (int i = 0; i < kReceivesPerUpdate; ++i) {
      if (!ReceiveFromPeer(packet)) continue;
      if (packet[0] == kPacketReceiverChecksum)
        status = wire::GetU32(packet + kControlHeaderBytes) == TransferChecksum(data, size) ? kFinished
                                                                                              : kChecksumMismatch;
      break;
    }
  }
  if (status == kRunning) CheckSilence();
  return status;
}

bool CNetTransferReceiver::Open(platform::INetwork& network, const CNetSlotTable& slots,
                                const platform::NetAddress4& to, uint8_t* buffer, uint32_t bytes) {
  if (!CNetTransfer::Open(network, slots, to, buffer, bytes)) return false;
  // The buffer is zeroed before use: bytes never received stay 0.
  if (data != nullptr) std::memset(data, 0, size);
  // Sized from the capacity, before the offer is known. An accepted offer can only lower size, so
  // the bitmap still covers it. 131072 bytes give 533 chunks and (533 + 31) / 32 = 17 words.
  bitmap.assign((ChunkCount(size) + 31) / 32, 0u);
  phase = 0;
  sender_checksum = 0;
  checksum_received = 0;
  verdict = kRunning;
  chunks_stored = 0;
  return true;
}

void CNetTransferReceiver::Close() {
  bitmap.clear();
  bitmap.shrink_to_fit();
  CNetTransfer::Close();
}

bool CNetTransferReceiver::ReceiveChunk(const uint8_t* packet) {
  // The number is signed on the wire; the place is computed in 64 bits so
  // that no number can wrap it back into the buffer.
  const int32_t number = static_cast<int32_t>(wire::GetU32(packet + kChunkNumberAt));
  const uint32_t length = wire::GetU16(packet + kChunkLengthAt);
  const char* fault = nullptr;
  // Every test comes before the first change, so a dropped chunk leaves buffer, bitmap and
  // counters alone. With a size of 500, chunk 2 starts at 492 and may carry at most 8 bytes. The
  // bitmap bound also refuses chunks after Close, which empties the bitmap but leaves data and
  // size set.
  if (ChunkChecksum(packet) != wire::GetU32(packet + kChunkChecksumAt))
    fault = "its checksum is wrong";
  else if (number < 0 || length > kChunkBytes || static_cast<uint32_t>(number) >= ChunkCount(size) ||
           static_cast<uint64_t>(number) * kChunkBytes + length > uint64_t{size} || data == nullptr ||
           static_cast<uint32_t>(number) / 32 >= bitmap.size())
    fault = "it reaches past the transfer's size";
  else if ((bitmap[static_cast<uint32_t>(number) / 32] >> (static_cast<uint32_t>(number) % 32) & 1u) != 0)
    fault = "it is stored already";
  if (fault != nullptr) {
    LOG_DEBUG("net", "transfer: chunk %d of %u bytes dropped: %s", number, length, fault);
    return false;
  }
  const uint32_t index = static_cast<uint32_t>(number);
  // Chunk 37 is bit 5 of word 1, and its data go to byte 37 * 246 = 9102.
  bitmap[index / 32] |= 1u << (index % 32);
  std::memcpy(data + uint64_t{index} * kChunkBytes, packet + kChunkDataAt, length);
  done += length;
  ++chunks_stored;
  return true;
}

void CNetTransferReceiver::Finish() {
  const uint32_t checksum = TransferChecksum(data, size);
  uint8_t packet[kControlPacketBytes];
  BuildPacket(kPacketReceiverChecksum, packet);
  wire::PutU32(packet + kControlHeaderBytes, checksum);
  if (!Send(packet)) return;
  // The result waits in verdict because Update does nothing more once status is set, and the
  // queued report could then no longer be resent.
  verdict = checksum == sender_checksum ? kFinished : kChecksumMismatch;
  phase = 3;
  LOG_INFO("net", "transfer: %u bytes received, checksum %08X %s", size, checksum,
           verdict == kFinished ? "agrees" : "differs from the sender's");
}

uint32_t CNetTransferReceiver::Update() {
  if (status != kRunning) return status;
  endpoint_->Pump();
  uint8_t packet[kControlPacketBytes];
  switch (phase) {
    case 0:
      if (ReceiveFromPeer(packet) && packet[0] == kPacketTransferSize) {
        const uint32_t offered = wire::GetU32(packet + kSizeAt);
        if (offered == 0 || offered > size) {
          LOG_WARN("net", "transfer: %u bytes offered for room of %u; refused", offered, size);
          status = kRefused;
          return status;
        }
        // From here size is the sender's size and not the capacity, so chunk limits and checksum
        // cover the same bytes on both sides.
        size = offered;
        BuildPacket(kPacketTransferSizeAccepted, packet);
        wire::PutU32(packet + kSizeAt, size);
        if (Send(packet)) phase = 1;
      }
      break;
    case 1:
      for (int i = 0; i < kReceivesPerUpdate; ++i) {
        if (!ReceiveFromPeer(packet)) continue;
        if (packet[0] == kPacketChunk) ReceiveChunk(packet);
        if (packet[0] == kPacketSenderChecksum) {
          sender_checksum = wire::GetU32(packet + kControlHeaderBytes);
          checksum_received = 1;
        }
      }
      // The sender's checksum can overtake a chunk that had to be resent, so its arrival alone
      // does not end this phase.
      if (done >= size && checksum_received != 0) phase = 2;
      break;
    case 2:
      Finish();
      break;
    default:
      // The verdict stands once the sender acknowledged it (or the endpoint
      // gave it up).
      for (int i = 0; i < kReceivesPerUpdate; ++i) ReceiveFromPeer(packet);
      // The queue empties through acknowledgements or through Pump dropping records, at the latest
      // for age, so this phase ends without CheckSilence.
      if (endpoint_->Queued() == 0) status = verdict;
      return status;
  }
  if (status == kRunning) CheckSilence();
  return status;
}
