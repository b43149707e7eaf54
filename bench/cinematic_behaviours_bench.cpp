// The mission's cinematic behaviours: one script frame of a level with ten
// cinematic behaviours waiting on their trigger lists (each with its kill
// watch and its cursor box), and a cinematic space's check of a box that
// holds twenty soldiers it has already taken.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ai/ai_soldier.h"
#include "cinematics/cinematic_manager.h"
#include "content/mission_source.h"
#include "core/debug/log.h"
#include "core/messages/init_message_dispatcher.h"
#include "core/serial/serializable.h"
#include "core/text/crc_string.h"
#include "input/order_cursors.h"
#include "script/actions/camera_behaviours.h"
#include "script/actions/cinematic_behaviours.h"
#include "script/npc/group_manager.h"
#include "script/script_manager.h"
#include "script/script_records.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/world_services.h"
#include "script_bench_level.h"

namespace {

// Turns a list of text lines into the zero-terminated bytes that the script loader reads, and
// builds each benchmark's level around such records. StartLevel runs before a record is loaded,
// because the records name boxes and triggers that come from the mission source. Both benchmarks
// bring their behaviours to a steady state first, so that the timed loop repeats one unchanging
// step. The level lives in singletons, so a benchmark that stops after a successful StartLevel
// still calls EndLevel.
CScript* LoadRecord(const std::vector<std::string>& lines) {
  std::vector<uint8_t> bytes;
  for (const std::string& line : lines) {
    bytes.insert(bytes.end(), line.begin(), line.end());
    bytes.push_back(0);
  }
  return ScriptLoadRecord(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// A fresh script level with the mission source's triggers and boxes loaded;
// false when the source does not compile or a record is refused.
bool StartLevel(const std::string& source) {
  CScriptManager& manager = FreshScriptBenchLevel();
  CCommandCursor::Get().ResetLevelState();
  std::vector<MissionChunk> chunks;
  std::string error;
  if (!CompileMissionSource(source, "bench", &chunks, &error)) return false;
  for (const MissionChunk& chunk : chunks) {
    const auto size = static_cast<uint32_t>(chunk.payload.size());
    // A chunk with any other tag is passed over and counts as loaded, so only a refused box or
    // trigger fails the level.
    const bool loaded = chunk.tag == kMissionBoxTag ? manager.LoadLevelBox(chunk.payload.data(), size)
                        : chunk.tag == kMissionTriggerTag ? manager.LoadLevelTrigger(chunk.payload.data(), size)
                                                          : true;
    if (!loaded) return false;
  }
  return true;
}

void EndLevel() {
  CScriptManager::Get().ResetLevelData();
  CCommandCursor::Get().ResetLevelState();
  CSerializable::ResetIds();
}

void BM_ScriptFrameWithTenCinematicBehavioursWaiting(benchmark::State& state) {
  std::string source = "trigger Manual never initial 0\ntrigger Manual kill initial 0\n";
  // Centres lie 5 apart and each box reaches 2 either way, so neighbours never overlap: box_0
  // spans -2 to 2 and box_1 spans 3 to 7.
  for (int i = 0; i < 10; ++i)
    source += "box GPS box_" + std::to_string(i) + " centre " + std::to_string(i * 5) + " 0 0 half 2 2\n";
  if (!StartLevel(source)) {
    state.SkipWithError("the benchmark's triggers and boxes do not load");
    return;
  }
  std::vector<CActivateCinematic*> waiting;
  for (int i = 0; i < 10; ++i) {
    auto* cinematic = dynamic_cast<CActivateCinematic*>(
        LoadRecord({"[CActivateCinematicDescriptor]", "Name = scene_" + std::to_string(i), "Enabled = 0",
                    "cinematicCRC = intro", "UseTriggerList = 1", "Trigger = never 0", "KillTrigger = kill",
                    "bCursorBox = 1", "CursorBox = box_" + std::to_string(i), "tEndTrigger = never"}));
    // The cast gives null both for a refused record and for one that made another class of script.
    if (cinematic == nullptr) {
      state.SkipWithError("a cinematic behaviour record was refused");
      EndLevel();
      return;
    }
    cinematic->SetEnabled(true);
    waiting.push_back(cinematic);
  }
  CScriptManager& manager = CScriptManager::Get();
  // Nothing in the loop sets a trigger, so every frame should find all ten still waiting.
  for (auto _ : state) manager.Update(0.033f);
  // An event id of zero or more counts as a started scene. One start would mean that the timed
  // frames were not all waiting frames, so the result is marked as an error.
  int32_t started = 0;
  for (const CActivateCinematic* cinematic : waiting) started += cinematic->EventId() >= 0;
  if (started != 0) state.SkipWithError("a waiting cinematic behaviour started its scene");
  state.counters["behaviours"] = static_cast<double>(waiting.size());
  state.counters["expressions"] = static_cast<double>(manager.Expressions().size());
  EndLevel();
}
BENCHMARK(BM_ScriptFrameWithTenCinematicBehavioursWaiting)->Unit(benchmark::kMicrosecond);

// A soldier standing in the box on a unit of its own, a core of the level.
struct BoxSoldier {
  // The spawn manager is given the address of the core inside this object, so a BoxSoldier must
  // stay where it was built; the benchmark therefore keeps each one behind a unique_ptr.
  BoxSoldier(uint32_t id, Vector3 at) : core(id, &soldier) {
    soldier.SetUnit(&unit);
    soldier.actor_flags |= kActorActive;
    soldier.fire_team_slot = 1;
    unit.SetPosition(at);
    CSpawnManager::Get().AddCore(&core);
  }
  ~BoxSoldier() { CSpawnManager::Get().RemoveCore(&core); }
  // Members are built in this order and destroyed in reverse, so the soldier exists before the
  // core takes its address and outlives the core.
  CGameObject unit;
  CAISoldier soldier;
  CCore core;
};

void BM_CinematicSpaceUpdateWithTwentyUnitsInTheBox(benchmark::State& state) {
  if (!StartLevel("box Group space_box target space_squad centre 0 0 0 half 6 6\n")) {
    state.SkipWithError("the benchmark's box does not load");
    return;
  }
  CGroupManager& groups = CGroupManager::Get();
  std::vector<std::unique_ptr<BoxSoldier>> soldiers;
  for (int i = 0; i < 20; ++i) {
    // The same hash serves as the core's id and as the group member, which ties the soldier to the
    // squad that the box targets.
    const uint32_t id = CrcString(0, ("space_" + std::to_string(i)).c_str());
    // Five columns by four rows, well inside the half size of 6: soldier 0 stands at (-2, -2) and
    // soldier 19 at (2, 1).
    soldiers.push_back(std::make_unique<BoxSoldier>(
        id, Vector3{static_cast<float>(i % 5) - 2.0f, 0.0f, static_cast<float>(i / 5) - 2.0f}));
    groups.GetOrCreateGroup(CrcStringConst("space_squad")).members.push_back(id);
  }
  auto* space = dynamic_cast<CCinematicSpace*>(
      LoadRecord({"[CCinematicSpaceDescriptor]", "Name = bench_space", "Enabled = 0", "CinematicBox = space_box"}));
  if (space == nullptr) {
    state.SkipWithError("the cinematic space record was refused");
    EndLevel();
    return;
  }
  space->Activate(true);
  // These untimed frames let the space take its soldiers, so the loop measures only the repeated
  // check.
  CScriptManager::Get().Update(0.033f);
  CScriptManager::Get().Update(0.033f);
  // This failure does not return, because the space and the level still have to be ended below.
  if (space->TakenUnits().size() != soldiers.size()) {
    state.SkipWithError("the space did not take the twenty soldiers in its box");
  } else {
    for (auto _ : state) benchmark::DoNotOptimize(space->OnUpdate());
  }
  state.counters["units"] = static_cast<double>(space->TakenUnits().size());
  space->OnEndSpace();
  // The count is shared through the manager, so it is put back to zero for whatever runs next.
  CCinematicManager::Get().cinematic_space_count = 0;
  EndLevel();
  // Destroying the soldiers takes their cores out of the spawn manager; the squad made above is
  // then dropped from the group singleton.
  soldiers.clear();
  groups.ClearLevel();
  groups.groups.clear();
}
BENCHMARK(BM_CinematicSpaceUpdateWithTwentyUnitsInTheBox)->Unit(benchmark::kMicrosecond);

}  // namespace
