/*
 * Negotiates buffer transfers with the other players and runs them one at a time. Each entry
 * belongs to the player slot of the same index. Offer sends a description and size; the other
 * console's Accept answers and starts a receiver, and the answer reaches OnControlPacket here,
 * which starts the sender. Update then steps the running transfer and records its result. holder_
 * owns that transfer while entry.transfer only points to it, so both are cleared together through
 * DestroyTransfer.
 */
#include "net/net_transfer_manager.h"

#include <algorithm>
#include <cstring>

#include "core/debug/log.h"
#include "net/control_packets.h"
#include "net/net_endpoint.h"
#include "net/net_transfer.h"
#include "net/slot_table.h"
#include "net/sync_dump.h"
#include "net/wire_bytes.h"

namespace {

constexpr size_t kOfferSizeAt = 9;
constexpr size_t kOfferTextAt = 13;

uint8_t* BuildPacket(uint8_t type, uint8_t* buffer) {
  std::memset(buffer, 0, kControlPacketBytes);
  buffer[0] = type;
  wire::PutU32(buffer + 1, NextControlSequence(type));
  return buffer;
}

}  // namespace

CNetTransferManager::CNetTransferManager() = default;
// Ends a running transfer without telling the peer; WithdrawOrDecline is the way that sends a
// notice.
CNetTransferManager::~CNetTransferManager() { ResetAll(); }

void CNetTransferManager::Attach(platform::INetwork* network, CNetSlotTable* slots, CNetEndpoint* endpoint) {
  network_ = network;
  slots_ = slots;
  endpoint_ = endpoint;
}

// Null covers a missing table, an index out of range, a free slot and the local player, so callers
// need only one test.
const NetPlayerSlot* CNetTransferManager::SlotAt(int i) const {
  if (slots_ == nullptr || !ValidEntry(i) || !slots_->slots[i].IsUsed() || slots_->slots[i].IsLocal())
    return nullptr;
  return &slots_->slots[i];
}

bool CNetTransferManager::SendNaming(uint8_t type, int i) {
  const NetPlayerSlot* slot = SlotAt(i);
  const NetPlayerSlot* local = slots_ != nullptr ? slots_->GetLocalSlot() : nullptr;
  if (slot == nullptr || local == nullptr || endpoint_ == nullptr) return false;
  uint8_t packet[kControlPacketBytes];
  BuildPacket(type, packet);
  // The other console finds the entry concerned by this player id, see OnControlPacket.
  wire::PutU32(packet + kControlHeaderBytes, local->player_id);
  return endpoint_->SendTo(*slot, packet);
}

bool CNetTransferManager::Offer(int i, uint32_t size, uint8_t* data, const char* description) {
  if (!ValidEntry(i) || endpoint_ == nullptr) return false;
  Entry& entry = entries[i];
  const NetPlayerSlot* slot = SlotAt(i);
  const NetPlayerSlot* local = slots_ != nullptr ? slots_->GetLocalSlot() : nullptr;
  // One agreement per slot at a time, in either direction.
  if (entry.incoming != 0 || entry.outgoing != 0 || slot == nullptr || local == nullptr) return false;
  uint8_t packet[kControlPacketBytes];
  BuildPacket(kPacketOffer, packet);
  wire::PutU32(packet + kControlHeaderBytes, local->player_id);
  wire::PutU32(packet + kOfferSizeAt, size);
  // Copies at most kDescriptionBytes - 1 characters; the zero that ends a longer text comes from
  // BuildPacket's clearing.
  if (description != nullptr)
    std::strncpy(reinterpret_cast<char*>(packet + kOfferTextAt), description, kDescriptionBytes - 1);
  if (!endpoint_->SendToAddress(slot->address, packet)) return false;
  // The entry changes only after the offer went out. It keeps the caller's pointer, not a copy, so
  // the buffer has to stay valid until the transfer ends.
  entry.size = size;
  entry.data = data;
  entry.progress = 0.0f;
  entry.status = kRunning;
  entry.outgoing = 1;
  LOG_INFO("net", "transfer: %u bytes offered to player %u (\"%.40s\")", size, slot->player_id,
           description != nullptr ? description : "");
  return true;
}

bool CNetTransferManager::Accept(int i, uint32_t capacity, uint8_t* buffer) {
  // holder_ is tested before the answer is sent, so a peer is not told to start while another
  // transfer occupies this console.
  if (!ValidEntry(i) || entries[i].incoming == 0 || holder_) return false;
  if (!SendNaming(kPacketOfferAccepted, i)) return false;
  entries[i].data = buffer;
  // Replaces the size the peer offered: the receiver is opened with the caller's capacity and
  // learns the real size from the transfer's first packet.
  entries[i].size = capacity;
  LOG_INFO("net", "transfer: the offer of slot %d accepted into %u bytes", i, capacity);
  return StartTransfer(i, false);
}

void CNetTransferManager::DestroyTransfer(int i) {
  Entry& entry = entries[i];
  // The comparison protects another slot's transfer: an entry that has none leaves holder_ alone.
  if (entry.transfer != nullptr && holder_.get() == entry.transfer) holder_.reset();
  entry.transfer = nullptr;
}

bool CNetTransferManager::StartTransfer(int i, bool sending) {
  Entry& entry = entries[i];
  const NetPlayerSlot* slot = SlotAt(i);
  // The single holder: a second transfer does not start while one runs.
  if (slot == nullptr || network_ == nullptr || holder_) {
    entry.status = kNone;
    return false;
  }
  if (sending)
    holder_ = std::make_unique<CNetTransferSender>();
  else
    holder_ = std::make_unique<CNetTransferReceiver>();
  entry.transfer = holder_.get();
  // The first Update follows at once, so a transfer that fails straight away is reported by the
  // return value and not a frame later.
  if (!holder_->Open(*network_, *slots_, slot->address, entry.data, entry.size) ||
      holder_->Update() != CNetTransfer::kRunning) {
    DestroyTransfer(i);
    entry.status = kNone;
    return false;
  }
  entry.progress = entry.transfer->GetProgress();
  entry.status = kRunning;
  return true;
}

// Also stops a transfer that is already sending. When the notice cannot be sent, or 100 packets
// already wait on the endpoint, the whole entry is reset and the result is false, though the offer
// is gone here either way.
bool CNetTransferManager::Withdraw(int i) {
  if (!ValidEntry(i) || entries[i].outgoing == 0) return false;
  entries[i].outgoing = 0;
  entries[i].status = kNone;
  DestroyTransfer(i);
  if (endpoint_ != nullptr && endpoint_->Queued() < 100 && SendNaming(kPacketOfferWithdrawn, i)) return true;
  ResetEntry(i);
  return false;
}

// The counterpart of Withdraw for a received offer, including one whose transfer is already
// running.
bool CNetTransferManager::Decline(int i) {
  if (!ValidEntry(i) || entries[i].incoming == 0) return false;
  entries[i].incoming = 0;
  entries[i].status = kNone;
  DestroyTransfer(i);
  if (endpoint_ != nullptr && endpoint_->Queued() < 100 && SendNaming(kPacketOfferDeclined, i)) return true;
  ResetEntry(i);
  return false;
}

// True means that the packet was acted on. The range test relies on the offer packet types having
// consecutive numbers.
bool CNetTransferManager::OnControlPacket(const uint8_t* packet) {
  if (packet == nullptr || packet[0] < kPacketOffer || packet[0] > kPacketOfferDeclined || slots_ == nullptr)
    return false;
  const NetPlayerSlot* sender = slots_->FindById(wire::GetU32(packet + kControlHeaderBytes));
  if (sender == nullptr || sender->IsLocal() || !ValidEntry(sender->slot_index)) return false;
  const int i = sender->slot_index;
  Entry& entry = entries[i];
  switch (packet[0]) {
    case kPacketOffer:
      if (entry.transfer != nullptr) {
        LOG_INFO("net", "transfer: an offer of player %u while its transfer runs; ignored", sender->player_id);
        return false;
      }
      // When offers cross, each console finds its own offer pending and takes this branch, so both
      // sides clear their entries without another packet.
      if (entry.outgoing != 0) {
        // Both offered at once: both offers lapse.
        entry.outgoing = 0;
        entry.incoming = 0;
        entry.status = kNone;
        return true;
      }
      entry.size = wire::GetU32(packet + kOfferSizeAt);
      std::memcpy(entry.description, packet + kOfferTextAt, kDescriptionBytes - 1);
      // The text comes from the network and may fill its field without a terminating zero.
      entry.description[kDescriptionBytes - 1] = 0;
      entry.incoming = 1;
      entry.outgoing = 0;
      entry.progress = 0.0f;
      LOG_INFO("net", "transfer: player %u offers %u bytes (\"%.40s\")", sender->player_id, entry.size,
               entry.description);
      return true;
    case kPacketOfferAccepted:
      // Without a pending offer there is no buffer to send, and with a transfer already running a
      // second acceptance must not start another.
      if (entry.outgoing == 0 || entry.transfer != nullptr) {
        LOG_INFO("net", "transfer: player %u accepts no offer of ours; ignored", sender->player_id);
        return false;
      }
      return StartTransfer(i, true);
    default:
      // A withdrawal ends the peer's offer and a decline ends ours; clearing both flags serves
      // either case, and a running transfer stops with them.
      entry.outgoing = 0;
      entry.incoming = 0;
      entry.status = kNone;
      DestroyTransfer(i);
      return true;
  }
}

void CNetTransferManager::WriteDump(const Entry& entry) {
  // An entry without a buffer counts as 0 bytes, whatever its size says.
  const uint32_t size = entry.data != nullptr ? entry.size : 0;
  if (!WriteWholeFile(kDumpPath, entry.data, size)) return;
  ++dumps_written;
  LOG_INFO("net", "transfer: %u bytes written to %s", size, kDumpPath);
}

void CNetTransferManager::Update() {
  for (int i = 0; i < kEntries; ++i) {
    Entry& entry = entries[i];
    if (entry.transfer == nullptr) continue;
    // Progress in quarters, each logged once as it is reached.
    const float before = entry.progress;
    entry.progress = entry.transfer->GetProgress();
    // Going from 0.49 to 0.52 moves the quarter from 1 to 2 and logs 50%; a jump from 0.2 to 0.8
    // logs only 75%. Quarter 4 is left to the result below.
    const int quarter = static_cast<int>(entry.progress * 4.0f);
    if (quarter > static_cast<int>(before * 4.0f) && quarter < 4)
      LOG_INFO("net", "transfer of slot %d (%s): %d%% of %u bytes", i, entry.outgoing != 0 ? "sending" : "receiving",
               quarter * 25, entry.size);
    const uint32_t result = entry.transfer->Update();
    if (result == CNetTransfer::kRunning) continue;
    // Frees the single holder, so another slot's transfer can start. The result was copied before,
    // as the transfer no longer exists after this.
    DestroyTransfer(i);
    entry.outgoing = 0;
    entry.incoming = 0;
    if (result == CNetTransfer::kFinished) {
      entry.status = kDone;
      entry.progress = 1.0f;
      WriteDump(entry);
    } else {
      entry.status = kFailed;
      LOG_WARN("net", "transfer of slot %d failed (status %u)", i, result);
    }
  }
}

void CNetTransferManager::ResetEntry(int i) {
  if (!ValidEntry(i)) return;
  // Has to come before the entry is overwritten: with the pointer lost, holder_ would keep the
  // transfer and block every later one.
  DestroyTransfer(i);
  entries[i] = Entry{};
}

void CNetTransferManager::ResetAll() {
  for (int i = 0; i < kEntries; ++i) ResetEntry(i);
  holder_.reset();
}

// Gives up all offers and running transfers while notifying the peers. Withdraw and Decline clear
// their own flag, so a second call finds nothing left to do.
void CNetTransferManager::WithdrawOrDecline() {
  for (int i = 0; i < kEntries; ++i) {
    if (entries[i].outgoing != 0) Withdraw(i);
    if (entries[i].incoming != 0) Decline(i);
  }
}
