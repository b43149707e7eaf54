// Hands untrusted chunk records straight to a transfer receiver of 1000
// bytes: each record is 252 bytes of the input (index, length, data) and a
// flag byte whose bit 0 gives the record its right checksum. The receiver
// never writes past its capacity, never counts more than the size, and a
// record with a wrong checksum changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/debug/log.h"
#include "net/control_packets.h"
#include "net/net_transfer.h"
#include "net/net_transfer_endpoint.h"
#include "net/slot_table.h"
#include "net/wire_bytes.h"
#include "platform/clock/clock.h"
#include "platform/network/loopback_network.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  platform::ManualClock clock(1000);
  platform::IClock* previous = platform::SetClock(&clock);
  {
    platform::LoopbackFabric fabric;
    platform::LoopbackHost self(fabric, platform::MakeAddress(10, 0, 0, 2));
    const platform::NetAddress4 peer = platform::MakeAddress(10, 0, 0, 1);
    CNetSlotTable slots;
    NetPlayerSlot record;
    record.address = peer;
    slots.AddHostPlayer(record, false);
    constexpr uint32_t kCapacity = 1000;
    std::vector<uint8_t> room(kCapacity + 64, 0xA5);
    CNetTransferReceiver receiver;
    if (!receiver.Open(self, slots, peer, room.data(), kCapacity)) __builtin_trap();
    for (size_t at = 0; at + 1 <= size;) {
      const uint8_t flags = data[at++];
      uint8_t packet[kControlPacketBytes] = {};
      packet[0] = kPacketChunk;
      const size_t take = size - at < kChunkCheckedBytes ? size - at : kChunkCheckedBytes;
      std::memcpy(packet + kChunkCheckedAt, data + at, take);
      at += take;
      wire::PutU32(packet + kChunkChecksumAt, ChunkChecksum(packet) ^ ((flags & 1u) != 0 ? 0u : 1u));
      const uint32_t before = receiver.done;
      const bool stored = receiver.ReceiveChunk(packet);
      if ((flags & 1u) == 0 && (stored || receiver.done != before)) __builtin_trap();
      if (receiver.done > receiver.size) __builtin_trap();
    }
    for (uint32_t i = kCapacity; i < room.size(); ++i)
      if (room[i] != 0xA5) __builtin_trap();
  }
  platform::SetClock(previous);
  return 0;
}
