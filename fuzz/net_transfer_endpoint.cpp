// Reads untrusted bytes as a run of a transfer's endpoint in virtual time:
// each step is an op byte and its operands. Op & 3: 0 sends a chunk to the
// peer (to the host while the queue allows), 1 injects a datagram from the
// peer or, with op bit 2, from a stranger (an 8-bit length, then the bytes:
// acknowledgements, repeats, anything), 2 advances the clock by 1 to 64 ms
// and pumps, 3 queues a chunk without sending. Limits hold throughout.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/debug/log.h"
#include "net/control_packets.h"
#include "net/net_transfer_endpoint.h"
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
    const platform::NetAddress4 host = platform::MakeAddress(10, 0, 0, 1);
    const platform::NetAddress4 stranger = platform::MakeAddress(10, 0, 0, 9);
    CNetTransferEndpoint endpoint;
    if (!endpoint.Open(self)) __builtin_trap();
    CNetSlotTable slots;
    NetPlayerSlot record;
    record.address = host;
    slots.AddHostPlayer(record, false);
    record.address = self.OwnAddress();
    slots.AddPlayer(record, true);
    uint32_t sequence = 0;
    size_t pending_extra = 0;
    for (size_t at = 0; at < size;) {
      const uint8_t op = data[at++];
      std::vector<uint8_t> chunk(ControlPacketSizeOfType(kPacketChunk), 0);
      chunk[0] = kPacketChunk;
      wire::PutU32(chunk.data() + 1, sequence += op);
      switch (op & 3u) {
        case 0:
          if ((op & 4u) != 0) {
            if (endpoint.SendWithResend(host, chunk.data())) ++pending_extra;
          } else {
            endpoint.SendToHost(slots, chunk.data());
          }
          break;
        case 1: {
          const size_t length = at < size ? data[at++] : 0;
          const size_t take = length < size - at ? length : size - at;
          fabric.Inject((op & 4u) != 0 ? stranger : host, self.OwnAddress(), kTransferPort, data + at, take);
          at += take;
          uint8_t packet[kControlPacketBytes];
          platform::NetAddress4 from;
          for (int i = 0; i < 4; ++i) endpoint.ReceiveOne(packet, &from, slots);
          break;
        }
        case 2:
          clock.AdvanceMs(static_cast<uint32_t>(op >> 2) + 1u);
          endpoint.Pump();
          break;
        default:
          endpoint.Queue(host, chunk.data());
          ++pending_extra;
          break;
      }
      if (endpoint.FilterSize() > CNetTransferEndpoint::kDuplicateFilter ||
          endpoint.Queued() > CNetTransferEndpoint::kHostQueueLimit + pending_extra)
        __builtin_trap();
    }
  }
  platform::SetClock(previous);
  return 0;
}
