// Reads untrusted bytes as what reaches the receiving side of a buffer
// transfer in virtual time: each step is an op byte and its operands. Op & 3:
// 0 injects a datagram on the transfer port (16-bit little-endian length,
// then the bytes)
// from the transfer's peer or, with op bit 2, from a stranger; 1 injects a
// control packet of the offer family (20 to 23) naming the peer and hands
// it to the transfer manager; 2 advances the clock by 1 to 64 ms; 3 steps the
// receiver and the manager. The receiver never stores past its capacity,
// never counts more chunks than its bitmap holds, and keeps its progress
// within 0 to 1.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/debug/log.h"
#include "net/control_packets.h"
#include "net/net_endpoint.h"
#include "net/net_transfer.h"
#include "net/net_transfer_endpoint.h"
#include "net/net_transfer_manager.h"
#include "net/slot_table.h"
#include "net/wire_bytes.h"
#include "platform/clock/clock.h"
#include "platform/network/loopback_network.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  platform::ManualClock clock(0xFFFFF000u);  // the tick count wraps during a run
  platform::IClock* previous = platform::SetClock(&clock);
  {
    platform::LoopbackFabric fabric;
    platform::LoopbackHost self(fabric, platform::MakeAddress(10, 0, 0, 2));
    platform::LoopbackHost manager_host(fabric, platform::MakeAddress(10, 0, 0, 3));
    const platform::NetAddress4 peer = platform::MakeAddress(10, 0, 0, 1);
    const platform::NetAddress4 stranger = platform::MakeAddress(10, 0, 0, 9);
    CNetSlotTable slots;
    NetPlayerSlot record;
    record.address = peer;
    slots.AddHostPlayer(record, false);
    record.address = self.OwnAddress();
    slots.AddPlayer(record, true);
    // Room past the capacity shows a store beyond it.
    constexpr uint32_t kCapacity = 1000;
    std::vector<uint8_t> room(kCapacity + 64, 0xA5);
    CNetTransferReceiver receiver;
    if (!receiver.Open(self, slots, peer, room.data(), kCapacity)) __builtin_trap();
    // The manager of another console of the same table, for packets 20-23.
    CNetSlotTable manager_slots;
    record.address = peer;
    manager_slots.AddHostPlayer(record, false);
    record.address = manager_host.OwnAddress();
    manager_slots.AddPlayer(record, true);
    CNetEndpoint endpoint;
    if (!endpoint.Open(manager_host)) __builtin_trap();
    CNetTransferManager manager;
    manager.Attach(&manager_host, &manager_slots, &endpoint);
    const uint32_t peer_id = manager_slots.slots[0].player_id;
    std::vector<uint8_t> accept_room(4096, 0);
    for (size_t at = 0; at < size;) {
      const uint8_t op = data[at++];
      switch (op & 3u) {
        case 0: {
          size_t length = at < size ? data[at++] : 0;
          if (at < size) length |= size_t{data[at++]} << 8;
          const size_t take = length < size - at ? length : size - at;
          fabric.Inject((op & 4u) != 0 ? stranger : peer, self.OwnAddress(), kTransferPort, data + at, take);
          at += take;
          break;
        }
        case 1: {
          uint8_t packet[kControlPacketBytes] = {};
          packet[0] = static_cast<uint8_t>(kPacketOffer + ((op >> 2) & 3u));
          wire::PutU32(packet + kControlHeaderBytes, peer_id);
          const size_t take = 8 < size - at ? 8 : size - at;
          std::memcpy(packet + 9, data + at, take);
          at += take;
          manager.OnControlPacket(packet);
          if ((op & 0x10u) != 0) manager.Accept(0, static_cast<uint32_t>(accept_room.size()), accept_room.data());
          break;
        }
        case 2:
          clock.AdvanceMs(static_cast<uint32_t>(op >> 2) + 1u);
          break;
        default:
          receiver.Update();
          manager.Update();
          break;
      }
      for (size_t i = kCapacity; i < room.size(); ++i)
        if (room[i] != 0xA5) __builtin_trap();
      if (receiver.chunks_stored > receiver.bitmap.size() * 32u) __builtin_trap();
      const float progress = receiver.GetProgress();
      if (!(progress >= 0.0f && progress <= 1.0f)) __builtin_trap();
    }
    receiver.Close();
    manager.ResetAll();
  }
  platform::SetClock(previous);
  return 0;
}
