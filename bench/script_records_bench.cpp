// The mission records: the record loader tokenizing the sample level's
// script records, and a manager step over 200 watched level triggers (100
// character boxes, each with its soldier standing in or out of it, and 100
// timers).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ai/ai_soldier.h"
#include "content/mission_source.h"
#include "content/sample_mission_names.h"
#include "core/debug/log.h"
#include "core/serial/serializable.h"
#include "core/text/crc_string.h"
#include "script/expression.h"
#include "script/script.h"
#include "script/script_manager.h"
#include "script/script_records.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/world_services.h"
#include "game_bench_paths.h"

namespace {

// Reads its parameters the way behaviours do: a key, then its value's tokens.
class BenchRecordScript final : public CScript {
 public:
  // Works on a copy because the token reader needs a writable cursor, which it moves along the
  // text. The loop ends when the cursor reaches the terminator, so an empty value adds nothing,
  // and a token whose hash is zero is passed over uncounted.
  void ReadParam(const char*, const char* value) override {
    std::string copy(value);
    char* cursor = copy.data();
    while (*cursor != '\0') tokens += ScriptReadHashToken(cursor) != 0 ? 1 : 0;
  }
  // Static, so the count runs on across all scripts and level restarts.
  static uint64_t tokens;
};
uint64_t BenchRecordScript::tokens = 0;
REGISTER_SCRIPT_DESCRIPTOR(BenchRecordScript, "[CAlarmDescriptor]")

std::string SampleLevelSource(const char* name) {
  // A file that can't be opened yields an empty string, not an error; it is left to the compile
  // step to notice.
  std::ifstream file(std::filesystem::path(GAME_BENCH_SOURCE_DIR) / "data/levels/outpost" / name);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The sample mission's records as the data tool writes them into the level.
std::vector<MissionChunk> SampleMission() {
  std::vector<MissionChunk> chunks;
  std::string error;
  // On failure any chunks already produced are dropped, so callers need only test for an empty
  // result.
  if (!CompileLevelMission(SampleLevelSource("mission.txt"), SampleLevelSource("objects.txt"),
                           CrcStringConst("outpost"), "mission.txt", &chunks, &error))
    chunks.clear();
  return chunks;
}

// Ids restart and the old level's data goes before InitLevel begins the new one. Also called in
// the middle of a run to empty the manager.
void StartLevel() {
  SetLogLevel(LogLevel::Warning);
  CSerializable::ResetIds();
  CScriptManager& manager = CScriptManager::Get();
  manager.ResetLevelData();
  manager.InitLevel();
}

void BM_ScriptRecordLoad(benchmark::State& state) {
  StartLevel();
  std::vector<MissionChunk> records;
  // The temporary vector lives until the loop ends, and the matching chunks are copied out of it.
  for (const MissionChunk& chunk : SampleMission())
    if (chunk.tag == kMissionScriptTag) records.push_back(chunk);
  if (records.empty()) {
    state.SkipWithError("the sample mission could not be read (run from the build folder)");
    return;
  }
  CScriptManager& manager = CScriptManager::Get();
  size_t loaded = 0;
  for (auto _ : state) {
    for (const MissionChunk& record : records)
      benchmark::DoNotOptimize(manager.LoadScriptRecord(record.payload.data(), uint32_t(record.payload.size())));
    loaded += records.size();
    // Loaded scripts pile up in the manager, so past 1,000 the level is restarted with the clock
    // paused. This bounds the manager's size without charging the restart to the loader.
    if (manager.Scripts().size() > 1000) {
      state.PauseTiming();
      StartLevel();
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(loaded));
  CScriptManager::Get().ResetLevelData();
}
BENCHMARK(BM_ScriptRecordLoad);

// Members are destroyed in reverse order: the core goes before the soldier it points to, and the
// soldier before its unit. Held by unique_ptr so that these addresses stay fixed while the vector
// grows.
struct BenchSoldier {
  CGameObject unit;
  CAISoldier soldier;
  std::unique_ptr<CCore> core;
};

void BM_BoxAndTimerTriggerStep(benchmark::State& state) {
  StartLevel();
  CScriptManager& manager = CScriptManager::Get();
  std::string source;
  // For i = 7 this writes box7 at centre 70 with target soldier7, and timer7 with duration 1 + 7 %
  // 5 = 3 and timerflags 1.
  for (int i = 0; i < 100; ++i) {
    const std::string n = std::to_string(i);
    source += "box Character box" + n + " target soldier" + n + " centre " + std::to_string(i * 10) +
              " 0 0 half 2 2\n";
    source += "trigger Timer timer" + n + " duration " + std::to_string(1 + i % 5) + " timerflags " +
              std::to_string(i % 2) + "\n";
  }
  std::vector<MissionChunk> chunks;
  std::string error;
  CompileMissionSource(source, "bench", &chunks, &error);
  for (const MissionChunk& chunk : chunks) {
    const uint32_t length = static_cast<uint32_t>(chunk.payload.size());
    if (chunk.tag == kMissionBoxTag) manager.LoadLevelBox(chunk.payload.data(), length);
    if (chunk.tag == kMissionTriggerTag) manager.LoadLevelTrigger(chunk.payload.data(), length);
  }
  std::vector<std::unique_ptr<BenchSoldier>> soldiers;
  // Odd soldiers are moved 5 along x, past the box's half size of 2: soldier3 stands at 35 while
  // box3 spans 28 to 32.
  for (int i = 0; i < 100; ++i) {
    auto placed = std::make_unique<BenchSoldier>();
    placed->soldier.SetUnit(&placed->unit);
    placed->soldier.actor_flags |= kActorActive;
    // Every other soldier stands in its box.
    placed->unit.SetPosition(Vector3{static_cast<float>(i * 10 + (i % 2) * 5), 0.0f, 0.0f});
    // The core's id is the hash of the same name that the box source gives as its target, so the
    // spelling must match.
    placed->core = std::make_unique<CCore>(CrcString(0, ("soldier" + std::to_string(i)).c_str()), &placed->soldier);
    CSpawnManager::Get().AddCore(placed->core.get());
    soldiers.push_back(std::move(placed));
  }
  std::vector<CTrigger> watched;
  for (int i = 0; i < 100; ++i) {
    // The kinds double as name prefixes and must match the names written into the source above.
    for (const char* kind : {"box", "timer"}) {
      watched.push_back(manager.GetTrigger(CrcString(0, (kind + std::to_string(i)).c_str())));
      watched.back().Get()->AddWatcher();
    }
  }
  for (auto _ : state) manager.Update(1.0f / 30.0f);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 200);
  // Takes back each watcher added above while the handles still hold the triggers, before the
  // level data is reset.
  for (CTrigger& trigger : watched) trigger.Get()->RemoveWatcher();
  watched.clear();
  // The spawn manager must let go of the cores before the soldiers owning them are destroyed at
  // the end of the function.
  for (const auto& placed : soldiers) CSpawnManager::Get().RemoveCore(placed->core.get());
  manager.ResetLevelData();
}
BENCHMARK(BM_BoxAndTimerTriggerStep);

}  // namespace
