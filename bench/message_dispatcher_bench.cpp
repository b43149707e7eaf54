// Message dispatcher throughput: immediate delivery to a bound handler or
// through a receiver's forward list, and messages posted to the byte ring and
// drained by the per-frame update.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/messages/message_dispatcher.h"
#include "core/messages/message_type.h"

namespace {

struct CountMessage : CMessage {
  uint32_t value = 0;
};

CMessageType g_countType("bench.count", sizeof(CountMessage));

struct Counter {
  uint32_t id = 0;
  uint64_t sum = 0;
  uint32_t MessageReceiverId() const { return id; }
  int OnCount(CMessage& m) {
    sum += static_cast<CountMessage&>(m).value;
    return 4;
  }
};

// A dispatcher over its own memory with one counter bound at id 100.
struct Bench {
  explicit Bench(const MessageDispatcherConfig& config)
      : memory(CMessageDispatcher::MemoryNeeded(config) / 16 + 1),
        handler(&counter, g_countType, &Counter::OnCount) {
    dispatcher.Init(config, memory.data(), memory.size() * 16);
    counter.id = 100;
    dispatcher.RegisterHandler(handler);
    dispatcher.ProcessPending();
  }
  CountMessage Message(uint32_t receiver, uint32_t value) const {
    CountMessage m;
    m.receiver = receiver;
    m.typeId = g_countType.Id();
    m.value = value;
    return m;
  }

  struct alignas(16) Block {
    unsigned char bytes[16];
  };
  std::vector<Block> memory;
  CMessageDispatcher dispatcher;
  Counter counter;
  TMessageHandler<Counter> handler;
};

void BM_DispatchImmediate(benchmark::State& state) {
  Bench b(kStartupDispatcherConfig);
  uint32_t i = 0;
  for (auto _ : state) {
    CountMessage m = b.Message(100, i++);
    benchmark::DoNotOptimize(b.dispatcher.Dispatch(m));
  }
  benchmark::DoNotOptimize(b.counter.sum);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DispatchImmediate);

// A message for a receiver id with no handler, passed on to the counter.
void BM_DispatchForwarded(benchmark::State& state) {
  Bench b(kStartupDispatcherConfig);
  CMessageListener listener;
  b.dispatcher.RegisterReceiver(listener, 200);
  listener.Subscribe(100, false);
  uint32_t i = 0;
  for (auto _ : state) {
    CountMessage m = b.Message(200, i++);
    benchmark::DoNotOptimize(b.dispatcher.Dispatch(m));
  }
  benchmark::DoNotOptimize(b.counter.sum);
  state.SetItemsProcessed(state.iterations());
  b.dispatcher.UnregisterReceiver(200);
}
BENCHMARK(BM_DispatchForwarded);

// Posts a batch into the ring and delivers it with one update; the count is
// messages posted and delivered.
void BM_PostAndDrain(benchmark::State& state) {
  const auto batch = static_cast<uint32_t>(state.range(0));
  MessageDispatcherConfig config = kStartupDispatcherConfig;
  config.ringBytes = batch * 40 + 1;
  config.dispatchLimit = batch + 1;
  Bench b(config);
  uint32_t now = 1;
  for (auto _ : state) {
    for (uint32_t i = 0; i < batch; ++i) {
      CountMessage m = b.Message(100, i);
      if (!b.dispatcher.Post(m)) state.SkipWithError("ring full");
    }
    b.dispatcher.Update(now++);
  }
  if (!b.dispatcher.Ring().Empty()) state.SkipWithError("ring not drained");
  benchmark::DoNotOptimize(b.counter.sum);
  state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_PostAndDrain)->Arg(100)->Arg(1000);

}  // namespace
