// The mission-script manager's per-frame step over a busy level: 2,000
// watched trigger expressions and 500 pending member callbacks that fire
// now and then and stay scheduled.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/debug/log.h"
#include "core/serial/serializable.h"
#include "core/text/crc_string.h"
#include "script/expression.h"
#include "script/script.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script/trigger.h"

namespace {

// A registered trigger that turns true every few steps.
class PulseTrigger final : public CExpression {
 public:
  explicit PulseTrigger(uint32_t period) : CExpression(true), period_(period) {}
  bool Evaluate(float) override { return (++count_ % period_) == 0; }
  uint32_t GetType() const override { return CrcStringConst("PulseTrigger"); }
  void Reset() override {}

 private:
  uint32_t period_;
  uint32_t count_ = 0;
};

class BenchScript final : public CScript {
 public:
  static const uint32_t kOnPulseCallback;
  bool OnPulse() {
    ++calls;
    return true;
  }
  uint64_t calls = 0;
};
SCRIPT_MEMBER_CALLBACK(BenchScript, OnPulse);

void BM_ScriptManagerStep(benchmark::State& state) {
  SetLogLevel(LogLevel::Warning);
  CSerializable::ResetIds();
  CScriptManager& manager = CScriptManager::Get();
  manager.ResetLevelData();
  manager.InitLevel();
  auto* script = new BenchScript();
  script->InitByHash(CrcStringConst("bench"), 1);
  {
    std::vector<CTrigger> triggers;
    for (uint32_t i = 0; i < 2000; ++i) {
      triggers.emplace_back(new PulseTrigger(2 + i % 7));
      triggers.back().Get()->AddWatcher();
    }
    for (uint32_t i = 0; i < 500; ++i)
      script->ScheduleCallback(BenchScript::kOnPulseCallback, triggers[i * 4],
                               0.05f * static_cast<float>(i % 5));
  }
  for (auto _ : state) manager.Update(0.033f);
  state.counters["callbacks_called"] = static_cast<double>(script->calls);
  state.counters["expressions"] = static_cast<double>(manager.Expressions().size());
  // The extra watchers were the benchmark's: the level's end takes all.
  for (CExpression* expression : std::vector<CExpression*>(manager.Expressions()))
    expression->RemoveWatcher();
  manager.ResetLevelData();
  CSerializable::ResetIds();
}
BENCHMARK(BM_ScriptManagerStep)->Unit(benchmark::kMicrosecond);

}  // namespace
