#pragma once
// The session's table of buffer transfers with each other player: a player
// offers a buffer with a description (packet 20), the other accepts it (22)
// into a buffer of its own or declines (23), or the offerer withdraws (21);
// an accepted offer runs as a transfer object until it finishes. Every
// buffer moved completely, in either direction, is written to the sync dump
// "U:\syncsave.bin".
//
// Entry i is the player in the slot at position i, for what arrives and for
// what is sent alike. At most one transfer object lives at a time: a second
// entry cannot start one while another runs.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/network/network.h"

class CNetEndpoint;
class CNetSlotTable;
class CNetTransfer;

class CNetTransferManager {
 public:
  static constexpr int kEntries = 8;
  static constexpr size_t kDescriptionBytes = 256;
  static constexpr const char* kDumpPath = "U:\\syncsave.bin";
  enum EntryStatus : uint32_t { kNone = 0, kRunning = 1, kDone = 2, kFailed = 3 };

  struct Entry {
    CNetTransfer* transfer = nullptr;
    uint8_t* data = nullptr;
    uint32_t size = 0;
    uint8_t incoming = 0;
    uint8_t outgoing = 0;
    float progress = 0.0f;
    uint32_t status = kNone;
    char description[kDescriptionBytes] = {};
  };

  CNetTransferManager();
  CNetTransferManager(const CNetTransferManager&) = delete;
  CNetTransferManager& operator=(const CNetTransferManager&) = delete;
  ~CNetTransferManager();

  // The session's network, slot table and control endpoint (set when its
  // network starts).
  void Attach(platform::INetwork* network, CNetSlotTable* slots, CNetEndpoint* endpoint);

  // Offers `size` bytes of `data` (kept by the caller) to the player of slot
  // i; refused while an offer waits either way, or without such a player.
  bool Offer(int i, uint32_t size, uint8_t* data, const char* description);
  // Accepts the offer of slot i into `buffer` of `capacity` bytes.
  bool Accept(int i, uint32_t capacity, uint8_t* buffer);
  bool Withdraw(int i);
  bool Decline(int i);
  // Packets 20 to 23 (the gate checked that each names its sender); false
  // for other types and for packets that change nothing.
  bool OnControlPacket(const uint8_t* packet);
  // Steps the running transfer; a finished one is written to the dump.
  void Update();
  void ResetEntry(int i);
  void ResetAll();
  // At a match's end: every entry with an offer of ours is withdrawn, every
  // one offered to us declined.
  void WithdrawOrDecline();

  Entry entries[kEntries];
  uint32_t dumps_written = 0;

 private:
  bool ValidEntry(int i) const { return i >= 0 && i < kEntries; }
  // The player at slot position i, as a slot record, or null.
  const struct NetPlayerSlot* SlotAt(int i) const;
  // Sends a packet of `type` naming the local player to slot i.
  bool SendNaming(uint8_t type, int i);
  // Makes the entry's sender or receiver in the single holder and steps it
  // once; false (entry cleared) when it does not start.
  bool StartTransfer(int i, bool sending);
  void DestroyTransfer(int i);
  void WriteDump(const Entry& entry);

  platform::INetwork* network_ = nullptr;
  CNetSlotTable* slots_ = nullptr;
  CNetEndpoint* endpoint_ = nullptr;
  // The single live transfer object.
  std::unique_ptr<CNetTransfer> holder_;
};
