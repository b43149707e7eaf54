// Game messages: appending full blocks of move orders to the outgoing block,
// applying them through the apply gate (each order reaching the AI manager
// as its engine message), and the network-id walk over 500 actors that the
// senders make once per record.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "ai/ai_actor.h"
#include "core/debug/log.h"
#include "core/messages/init_message_dispatcher.h"
#include "net/game_message_kinds.h"
#include "net/game_messages.h"
#include "net/net_object_ids.h"
#include "net/net_session.h"
#include "net/wire_bytes.h"

namespace {

// Move orders fill a block: 20 records of 62 bytes.
constexpr int kOrdersPerBlock = 20;

// Only the kind byte and the fields at offsets 37, 41 and 45 are written; the other bytes stay as
// the caller left them, so a new record has to start zeroed. The array comes back as a pointer, so
// the call can stand as an argument.
uint8_t* MoveOrder(uint8_t (&record)[62], uint32_t team) {
  record[0] = kMsgTeamMove;
  wire::PutU32(record + 37, team);
  wire::PutU32(record + 41, 2);
  wire::PutI32(record + 45, -1);
  return record;
}

class BenchActor final : public CAIActor {
 public:
  BenchActor() : CAIActor(0u) {}
  bool IsReady(uint32_t) const override { return true; }
};

void BM_AppendFullBlocksOfMoveOrders(benchmark::State& state) {
  CNetSession session(nullptr);
  uint8_t record[62] = {};
  MoveOrder(record, 0xA1);
  for (auto _ : state) {
    // Each iteration starts again from an empty block; 20 records of 62 bytes come to 1240 bytes
    // of payload. The check after the loop sees the last iteration's count only.
    session.outgoing.Init(0);
    for (int i = 0; i < kOrdersPerBlock; ++i) session.QueueGameMessage(record, sizeof record);
    benchmark::DoNotOptimize(session.outgoing.length);
  }
  if (session.outgoing.record_count != kOrdersPerBlock) state.SkipWithError("the block did not fill");
  state.SetItemsProcessed(state.iterations() * kOrdersPerBlock);
}
BENCHMARK(BM_AppendFullBlocksOfMoveOrders);

void BM_ApplyFullBlocksOfMoveOrders(benchmark::State& state) {
  const LogLevel kept = GetLogLevel();
  SetLogLevel(LogLevel::Warning);
  InitMessageDispatcher();
  CGameMessageBlock block;
  block.Init(0);
  uint8_t record[62] = {};
  // One buffer serves for all the records, with only the team changing: 0xA0 + 0 up to 0xA0 + 19 =
  // 0xB3.
  for (int i = 0; i < kOrdersPerBlock; ++i) block.AppendRecord(MoveOrder(record, 0xA0 + i), sizeof record);
  const GameMessageApplyContext context{};
  for (auto _ : state) {
    // The gate's result is a block of its own, made anew each time, so its cost is timed together
    // with the applying.
    CGameMessageBlock gated = GateGameMessageBlock(block, context);
    ApplyGameMessageBlock(CNetGameMessages::Get(), gated);
    benchmark::DoNotOptimize(gated.record_count);
  }
  state.SetItemsProcessed(state.iterations() * kOrdersPerBlock);
  SetLogLevel(kept);
}
BENCHMARK(BM_ApplyFullBlocksOfMoveOrders);

void BM_NetIdOfOver500Actors(benchmark::State& state) {
  CNetObjectIds::Get().Reset();
  std::vector<std::unique_ptr<BenchActor>> actors;
  // Held by pointer, so an actor's address, which the lookup is given, does not move when the
  // vector grows.
  for (int i = 0; i < 500; ++i) actors.push_back(std::make_unique<BenchActor>());
  size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(CNetObjectIds::Get().NetIdOf(actors[next].get()));
    // The lookups go round all the actors, 0 to 499 and back to 0, so the time averages early and
    // late positions in the walk.
    next = (next + 1) % actors.size();
  }
  actors.clear();
  CNetObjectIds::Get().Reset();
}
BENCHMARK(BM_NetIdOfOver500Actors);

}  // namespace
