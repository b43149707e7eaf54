// The network session's readers: the lobby state's codec with its check,
// and a transfer of 131072 bytes between two consoles on a loss-free fabric
// in virtual time (sender and receiver stepped every 33 ms until both end).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/debug/log.h"
#include "net/lobby_state.h"
#include "net/net_transfer.h"
#include "net/slot_table.h"
#include "platform/clock/clock.h"
#include "platform/network/loopback_network.h"

namespace {

void BM_LobbyStateCodecAndCheck(benchmark::State& state) {
  uint8_t bytes[LobbyState::kBytes];
  for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<uint8_t>(i * 31);
  for (auto _ : state) {
    LobbyState lobby;
    lobby.Decode(bytes);
    benchmark::DoNotOptimize(LobbyStateFault(lobby));
    lobby.Encode(bytes);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_LobbyStateCodecAndCheck);

void BM_TransferReceiverStores131072Bytes(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  platform::ManualClock clock(1000);
  platform::IClock* previous = platform::SetClock(&clock);
  const platform::NetAddress4 a = platform::MakeAddress(127, 0, 0, 1);
  const platform::NetAddress4 b = platform::MakeAddress(127, 0, 0, 2);
  platform::LoopbackFabric fabric;
  platform::LoopbackHost host_a(fabric, a);
  platform::LoopbackHost host_b(fabric, b);
  CNetSlotTable slots_a;
  CNetSlotTable slots_b;
  NetPlayerSlot record;
  record.address = a;
  slots_a.AddHostPlayer(record, true);
  slots_b.AddHostPlayer(record, false);
  record.address = b;
  slots_a.AddPlayer(record, false);
  slots_b.AddPlayer(record, true);
  constexpr uint32_t kSize = 131072;
  std::vector<uint8_t> sent(kSize);
  for (uint32_t i = 0; i < kSize; ++i) sent[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  std::vector<uint8_t> received(kSize, 0);
  for (auto _ : state) {
    CNetTransferReceiver receiver;
    CNetTransferSender sender;
    if (!receiver.Open(host_b, slots_b, a, received.data(), kSize) || !sender.Open(host_a, slots_a, b, sent.data(), kSize)) {
      state.SkipWithError("the transfer does not open");
      break;
    }
    for (int step = 0; step < 20000; ++step) {
      clock.AdvanceMs(33);
      const uint32_t s = sender.Update();
      const uint32_t r = receiver.Update();
      if (s != CNetTransfer::kRunning && r != CNetTransfer::kRunning) break;
    }
    if (receiver.status != CNetTransfer::kFinished) {
      state.SkipWithError("the transfer did not finish");
      break;
    }
    receiver.Close();
    sender.Close();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
  platform::SetClock(previous);
}
BENCHMARK(BM_TransferReceiverStores131072Bytes)->Unit(benchmark::kMillisecond);

}  // namespace
