// The mission's behaviour records: the data tool compiling the sample
// mission with its header, key and trigger-name checks, and the post-load
// list of a level whose 500 behaviours each have a restored pending callback
// and an activation to run again.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "content/mission_source.h"
#include "content/sample_mission_names.h"
#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "core/serial/serializable.h"
#include "core/text/crc_string.h"
#include "script/manual_trigger.h"
#include "script/npc/behaviour/behavior.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "game_bench_paths.h"

namespace {

std::string SampleLevelText(const char* name) {
  std::ifstream file(std::filesystem::path(GAME_BENCH_SOURCE_DIR) / "data/levels/outpost" / name);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The data tool's whole step: the names checked against the level's
// objects, the count limits coded, the records compiled.
void BM_MissionSourceCompileWithChecks(benchmark::State& state) {
  SetLogLevel(LogLevel::Warning);
  const std::string text = SampleLevelText("mission.txt");
  const std::string objects = SampleLevelText("objects.txt");
  const uint32_t level_id = CrcStringConst("outpost");
  std::vector<MissionChunk> chunks;
  std::string error;
  if (text.empty() || !CompileLevelMission(text, objects, level_id, "mission.txt", &chunks, &error)) {
    state.SkipWithError(("the sample mission does not compile: " + error).c_str());
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(CompileLevelMission(text, objects, level_id, "mission.txt", &chunks, &error));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(chunks.size()));
  state.counters["records"] = static_cast<double>(chunks.size());
}
BENCHMARK(BM_MissionSourceCompileWithChecks)->Unit(benchmark::kMicrosecond);

// A behaviour whose activation waits on a callback of its own.
class BenchBehavior final : public CBehavior {
 public:
  static const uint32_t kOnWaitCallback;
  bool OnActivate() override {
    ScheduleCallback(kOnWaitCallback, CManualTrigger::GetAlwaysTrue(), 1.0f);
    return true;
  }
  bool OnWait() { return true; }
};
SCRIPT_MEMBER_CALLBACK(BenchBehavior, OnWait);

void BM_PostLoadListOf500Behaviours(benchmark::State& state) {
  SetLogLevel(LogLevel::Warning);
  CSerializable::ResetIds();
  CScriptManager& manager = CScriptManager::Get();
  manager.ResetLevelData();
  manager.InitLevel();
  std::vector<BenchBehavior*> behaviours;
  for (int i = 0; i < 500; ++i) {
    auto* behaviour = new BenchBehavior();
    behaviour->InitByHash(CrcString(0, ("bench_" + std::to_string(i)).c_str()), 1);
    behaviours.push_back(behaviour);
  }
  // Each as a snapshot leaves it: enabled and activated, its callback
  // restored.
  CBitBuffer bits(4);
  for (auto _ : state) {
    state.PauseTiming();
    for (BenchBehavior* behaviour : behaviours) {
      bits.SetPosition(0);
      bits.WriteBool(true);
      bits.WriteBool(true);
      bits.SetPosition(0);
      behaviour->Serialize(bits, 5);
    }
    state.ResumeTiming();
    manager.RunPostLoadList();
  }
  state.counters["pending"] = static_cast<double>(manager.PendingCallbackCount());
  manager.ResetLevelData();
  CSerializable::ResetIds();
}
BENCHMARK(BM_PostLoadListOf500Behaviours)->Unit(benchmark::kMicrosecond);

}  // namespace
