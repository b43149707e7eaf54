#pragma once
// A transfer moves one buffer of up to 131072 bytes to another console, in
// chunks of at most 246 bytes (packet 26) through its own reliable endpoint
// on port 1005, and ends with a CRC-32 of the whole buffer compared on both
// sides. The sender offers the size (24), the receiver answers with it (25),
// chunks go in windows of at most 7 unacknowledged packets, the sender's
// checksum (27) follows the last chunk and the receiver's verdict (28) ends
// the transfer.
//
// Everything received is untrusted: only the transfer's peer is heard; a
// chunk whose checksum is wrong is never acknowledged (so it is resent); a
// chunk whose number or length reaches past the size is dropped; a chunk
// stored once is not stored again. A transfer that hears nothing new from
// its peer for kSilenceMs ends with status kTimedOut.
#include <cstdint>
#include <memory>
#include <vector>

#include "net/net_transfer_endpoint.h"
#include "platform/network/network.h"

class CNetSlotTable;

class CNetTransfer {
 public:
  static constexpr uint32_t kMaxBytes = 131072;
  static constexpr uint32_t kChunkBytes = 246;
  static constexpr uint32_t kSilenceMs = 10000;
  enum Status : uint32_t {
    kRunning = 0,
    kFinished = 1,
    kRefused = 2,
    kChecksumMismatch = 3,
    kSendFailed = 4,
    kTimedOut = 5,
  };

  CNetTransfer() = default;
  CNetTransfer(const CNetTransfer&) = delete;
  CNetTransfer& operator=(const CNetTransfer&) = delete;
  virtual ~CNetTransfer();

  // Stores the peer, the buffer (owned by the caller) and the size (cut to
  // kMaxBytes), and opens the endpoint on the session's network; the slot
  // table says which sources are players at all. False (status
  // kSendFailed) when the socket cannot be opened.
  virtual bool Open(platform::INetwork& network, const CNetSlotTable& slots, const platform::NetAddress4& peer,
                    uint8_t* data, uint32_t size);
  // Closes the endpoint; the status becomes kFinished.
  virtual void Close();
  // One frame's step; returns the status (nothing more once it is not 0).
  virtual uint32_t Update() = 0;
  // done / size, 0 for an empty transfer.
  float GetProgress() const;

  uint32_t status = kRunning;
  platform::NetAddress4 peer;
  uint8_t* data = nullptr;
  uint32_t size = 0;
  uint32_t done = 0;

 protected:
  // Takes one new packet of the peer; false when none came.
  bool ReceiveFromPeer(uint8_t* packet);
  // Writes the type and the next sequence number, the payload zeroed.
  static uint8_t* BuildPacket(uint8_t type, uint8_t* buffer);
  // Sends and queues the packet to the peer; a failure sets kSendFailed.
  bool Send(const uint8_t* packet);
  // Ends the transfer with kTimedOut when the peer has been silent too long.
  bool CheckSilence();

  std::unique_ptr<CNetTransferEndpoint> endpoint_;
  const CNetSlotTable* slots_ = nullptr;
  uint32_t last_heard_ms_ = 0;
};

class CNetTransferSender final : public CNetTransfer {
 public:
  static constexpr uint32_t kWindow = 7;
  static constexpr int kReceivesPerUpdate = 20;
  // Opens and sends the size (24).
  bool Open(platform::INetwork& network, const CNetSlotTable& slots, const platform::NetAddress4& peer,
            uint8_t* data, uint32_t size) override;
  uint32_t Update() override;

  uint32_t phase = 0;  // 0 waiting for acceptance, 1 sending, 2 waiting for the verdict
  uint32_t next_chunk = 0;

 private:
  void SendChunks();
};

class CNetTransferReceiver final : public CNetTransfer {
 public:
  static constexpr int kReceivesPerUpdate = 20;
  // Opens with `size` as the capacity; one bitmap bit per chunk of it.
  bool Open(platform::INetwork& network, const CNetSlotTable& slots, const platform::NetAddress4& peer,
            uint8_t* data, uint32_t size) override;
  void Close() override;
  uint32_t Update() override;
  // Stores a chunk packet (26): false (dropped, nothing changed) when its
  // checksum is wrong, its number is negative, its length passes 246, its
  // end passes the size, or its chunk is stored already.
  bool ReceiveChunk(const uint8_t* packet);
  // The verdict: the CRC-32 of the received buffer goes to the sender (28);
  // kFinished when it equals the sender's, else kChecksumMismatch. The
  // verdict is kept (status 0 meanwhile) until the sender acknowledged it;
  // a report that cannot be sent ends the transfer with kSendFailed.
  void Finish();

  uint32_t phase = 0;  // 0 waiting for the size, 1 receiving, 2 verifying, 3 verdict sent
  uint32_t sender_checksum = 0;
  uint8_t checksum_received = 0;
  uint32_t verdict = kRunning;
  std::vector<uint32_t> bitmap;
  uint32_t chunks_stored = 0;
};

// The CRC-32/BZIP2 of a buffer, 0 without one.
uint32_t TransferChecksum(const uint8_t* data, uint32_t size);
