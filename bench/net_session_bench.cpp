// The network session's readers: the lobby state's codec with its check,
// and a transfer of 131072 bytes between two consoles on a loss-free fabric
// in virtual time (sender and receiver stepped every 33 ms until both end);
// and one game frame of a session of three consoles (each steps its game
// messages and its session update, as the main loop does).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/debug/log.h"
#include "core/messages/init_message_dispatcher.h"
#include "core/time/clock.h"
#include "net/game_message_kinds.h"
#include "net/lobby_state.h"
#include "net/net_session.h"
#include "net/net_transfer.h"
#include "net/slot_table.h"
#include "net/wire_bytes.h"
#include "platform/clock/clock.h"
#include "platform/network/loopback_network.h"
#include "ui/ui_manager.h"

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

// Three consoles in session on a loss-free fabric, the host's player first,
// each console's own slot local and everybody fully connected. Each frame
// every console steps its messages and its session update (the lockstep:
// turn blocks out, blocks in, the run limit, keepalives) at its own game
// time; the host orders every 13th frame.
void BM_SessionFrameWithThreePlayers(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  if (!InitMessageDispatcher()) {
    state.SkipWithError("no message dispatcher");
    return;
  }
  platform::ManualClock clock(1000);
  platform::IClock* previous = platform::SetClock(&clock);
  platform::LoopbackFabric fabric;
  const platform::NetAddress4 addresses[3] = {platform::MakeAddress(127, 0, 0, 1),
                                              platform::MakeAddress(127, 0, 0, 2),
                                              platform::MakeAddress(127, 0, 0, 3)};
  struct Console {
    Console(platform::LoopbackFabric& fabric, const platform::NetAddress4& address)
        : network(fabric, address), session(&network) {}
    platform::LoopbackHost network;
    CNetSession session;
    uint32_t ms = 0;
  };
  std::vector<std::unique_ptr<Console>> consoles;
  for (const platform::NetAddress4& address : addresses)
    consoles.push_back(std::make_unique<Console>(fabric, address));
  for (int i = 0; i < 3; ++i) {
    CNetSession& session = consoles[static_cast<size_t>(i)]->session;
    if (!session.StartNetwork()) {
      state.SkipWithError("the session's network does not start");
      platform::SetClock(previous);
      return;
    }
    for (int j = 0; j < 3; ++j) {
      NetPlayerSlot record;
      record.address = addresses[j];
      NetPlayerSlot* slot =
          j == 0 ? session.slots.AddHostPlayer(record, i == j) : session.slots.AddPlayer(record, i == j);
      if (slot != nullptr) slot->voice_flags |= kVoiceConnected;
    }
    session.mode = CNetSession::kModeInSession;
    session.host_flag = i == 0 ? 1 : 0;
    session.ResetTimers();
    session.ResetGameMessageState();
  }
  CUIManager::Get().in_multiplayer = 1;
  uint32_t frame = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < consoles.size(); ++i) {
      Console& console = *consoles[i];
      CClock::GetGameClock().Init(console.ms);
      if (i == 0 && frame % 13 == 0) {
        uint8_t record[9] = {kMsgTeamTakeCover};
        wire::PutU32(record + 1, frame);
        console.session.QueueGameMessage(record, sizeof record);
      }
      console.session.StepGameMessages();
      if (!console.session.Update()) console.ms += 33;
    }
    clock.AdvanceMs(33);
    ++frame;
  }
  uint32_t slowest = 0xFFFFFFFFu;
  for (const auto& console : consoles) slowest = std::min(slowest, console->ms / 33 / 10);
  state.counters["turns"] = static_cast<double>(slowest);
  CUIManager::Get().in_multiplayer = 0;
  consoles.clear();
  CClock::GetGameClock().Init(0);
  platform::SetClock(previous);
}
BENCHMARK(BM_SessionFrameWithThreePlayers);

}  // namespace
