// The network transport: the control packets' receive gate on a full
// datagram of every type, the endpoint's resend step over 100 queued
// records, and the slot table image's codec with its validator.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/debug/log.h"
#include "net/control_packets.h"
#include "net/net_endpoint.h"
#include "net/slot_table.h"
#include "net/wire_bytes.h"
#include "platform/clock/clock.h"
#include "platform/network/loopback_network.h"

namespace {

CNetSlotTable ThreePlayers() {
  CNetSlotTable table;
  NetPlayerSlot record;
  for (uint8_t last = 1; last <= 3; ++last) {
    record.address = platform::MakeAddress(10, 0, 0, last);
    if (last == 1)
      table.AddHostPlayer(record, false);
    else
      table.AddPlayer(record, last == 2);
  }
  return table;
}

void BM_ControlPacketGateOverEveryType(benchmark::State& state) {
  const CNetSlotTable table = ThreePlayers();
  std::vector<std::vector<uint8_t>> packets;
  for (uint8_t type = 0; type < kControlPacketTypes; ++type) {
    std::vector<uint8_t> packet(ControlPacketSizeOfType(type), 0);
    packet[0] = type;
    // The value 3 goes into bytes 5 to 8, so a packet shorter than 9 bytes has no room for it and
    // stays zero after its type byte.
    if (packet.size() >= 9) wire::PutU32(packet.data() + 5, 3);
    packets.push_back(packet);
  }
  const platform::NetAddress4 from = platform::MakeAddress(10, 0, 0, 3);
  const ControlGateState gate;
  for (auto _ : state) {
    int taken = 0;
    // A null reason means the packet passed, so the sum counts accepted packets and depends on the
    // result of each call.
    for (const std::vector<uint8_t>& packet : packets)
      taken += ControlPacketDropReason(packet.data(), packet.size(), from, table, gate) == nullptr ? 1 : 0;
    benchmark::DoNotOptimize(taken);
  }
  // One iteration judges one packet of each type, so the reported rate is per packet, not per
  // sweep.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(packets.size()));
}
BENCHMARK(BM_ControlPacketGateOverEveryType);

void BM_EndpointPumpWith100Queued(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  platform::ManualClock clock(1000);
  // The manual clock lives on this stack frame, so the previous clock has to be restored before
  // returning. The inner block ends first, which destroys the endpoint and both hosts while the
  // manual clock is still installed.
  platform::IClock* previous = platform::SetClock(&clock);
  {
    platform::LoopbackFabric fabric;
    platform::LoopbackHost self(fabric, platform::MakeAddress(10, 0, 0, 1));
    platform::LoopbackHost peer(fabric, platform::MakeAddress(10, 0, 0, 2));
    CNetEndpoint endpoint;
    endpoint.Open(self);
    std::vector<uint8_t> packet(ControlPacketSizeOfType(kPacketText), 0);
    packet[0] = kPacketText;
    for (uint32_t i = 0; i < CNetEndpoint::kQueueLimit; ++i) {
      wire::PutU32(packet.data() + 1, i);
      endpoint.SendToAddress(peer.OwnAddress(), packet.data());
    }
    for (auto _ : state) {
      // Every record is due: each pump resends all 100 (nobody receives,
      // and the fabric drops what is in flight beyond its limit).
      clock.AdvanceMs(CNetEndpoint::kResendMs);
      endpoint.Pump();
      // A pump that leaves fewer records than the limit would make the next one cheaper. The queue
      // is flushed and filled again with the timer paused, so each timed pump starts from a full
      // queue.
      if (endpoint.Queued() < CNetEndpoint::kQueueLimit) {
        state.PauseTiming();
        endpoint.Flush();
        for (uint32_t i = 0; i < CNetEndpoint::kQueueLimit; ++i) {
          wire::PutU32(packet.data() + 1, i);
          endpoint.SendToAddress(peer.OwnAddress(), packet.data());
        }
        state.ResumeTiming();
      }
    }
  }
  platform::SetClock(previous);
}
BENCHMARK(BM_EndpointPumpWith100Queued);

void BM_SlotTableImageCodec(benchmark::State& state) {
  const CNetSlotTable table = ThreePlayers();
  uint8_t image[CNetSlotTable::kBytes];
  for (auto _ : state) {
    table.WriteImage(image);
    const CNetSlotTable copy(image);
    benchmark::DoNotOptimize(copy.PlayerCount());
  }
}
BENCHMARK(BM_SlotTableImageCodec);

}  // namespace
