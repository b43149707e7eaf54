// Reads untrusted bytes as a run of a reliable endpoint in virtual time: each
// step is an op byte and its operands. Op & 3: 0 sends a text packet to the
// peer, 1 injects a datagram from the peer (an 8-bit length, then the bytes:
// acknowledgements, duplicates, anything), 2 advances the clock by 1 to 256
// ms and pumps, 3 drops the peer's queued packets. Limits hold throughout.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/debug/log.h"
#include "net/control_packets.h"
#include "net/net_endpoint.h"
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
    platform::LoopbackHost self(fabric, platform::MakeAddress(10, 0, 0, 1));
    const platform::NetAddress4 peer = platform::MakeAddress(10, 0, 0, 2);
    CNetEndpoint endpoint;
    if (!endpoint.Open(self)) __builtin_trap();
    CNetSlotTable slots;
    NetPlayerSlot record;
    record.address = self.OwnAddress();
    slots.AddHostPlayer(record, true);
    record.address = peer;
    slots.AddPlayer(record, false);
    uint32_t sequence = 0;
    for (size_t at = 0; at < size;) {
      const uint8_t op = data[at++];
      switch (op & 3u) {
        case 0: {
          std::vector<uint8_t> packet(ControlPacketSizeOfType(kPacketText), 0);
          packet[0] = kPacketText;
          wire::PutU32(packet.data() + 1, sequence += op);
          endpoint.SendToAddress(peer, packet.data());
          break;
        }
        case 1: {
          const size_t length = at < size ? data[at++] : 0;
          const size_t take = length < size - at ? length : size - at;
          fabric.Inject(peer, self.OwnAddress(), kControlPort, data + at, take);
          at += take;
          uint8_t packet[kControlPacketBytes];
          platform::NetAddress4 from;
          for (int i = 0; i < 4; ++i) endpoint.Receive(packet, &from, slots, ControlGateState{});
          break;
        }
        case 2:
          clock.AdvanceMs(static_cast<uint32_t>(op >> 2) + 1u);
          endpoint.Pump();
          break;
        default:
          endpoint.PurgeAddress(peer);
          break;
      }
      if (endpoint.Queued() > CNetEndpoint::kQueueLimit || endpoint.FilterSize() > CNetEndpoint::kDuplicateFilter)
        __builtin_trap();
    }
  }
  platform::SetClock(previous);
  return 0;
}
