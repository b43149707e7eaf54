// The unit scripts' hot paths: finding a unit's script by its script id
// (the query through the dispatcher) for 10,000 ids, and a script-manager
// step over 200 armed behaviours waiting on their trigger lists.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "ai/ai_soldier.h"
#include "core/debug/log.h"
#include "core/messages/init_message_dispatcher.h"
#include "core/serial/serializable.h"
#include "core/text/crc_string.h"
#include "foundation/class_table.h"
#include "script/level_triggers.h"
#include "script/manual_trigger.h"
#include "script/npc/behaviour/behavior.h"
#include "script/npc/entity_script.h"
#include "script/script_manager.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/world_services.h"

namespace {

// Times unit script queries by id and script manager steps over waiting behaviours. StartLevel
// prepares the dispatcher, the serial ids and the manager before any unit or behaviour is made,
// and EndLevel resets the manager and the ids afterwards. The query benchmark gives each core a
// script and asks for their ids in rotation; the step benchmark arms behaviours that do no more
// than count their activations.
class BenchBehavior final : public CBehavior {
 public:
  bool OnActivate() override {
    ++activations;
    return true;
  }
  uint64_t activations = 0;
};

// Ids are restarted and the manager's level data reset before the handlers are registered and the
// level begins, so one benchmark does not build on what an earlier one left.
void StartLevel() {
  SetLogLevel(LogLevel::Warning);
  InitMessageDispatcher();
  CSerializable::ResetIds();
  CSerializable::SetIdsOn(true);
  CScriptManager& manager = CScriptManager::Get();
  manager.ResetLevelData();
  manager.RegisterHandlers();
  manager.InitLevel();
}

void EndLevel() {
  CScriptManager::Get().ResetLevelData();
  CSerializable::ResetIds();
}

void BM_UnitScriptQueries(benchmark::State& state) {
  StartLevel();
  constexpr int kUnits = 100;
  std::vector<std::unique_ptr<CGameObject>> units;
  std::vector<CAISoldier*> soldiers;
  std::vector<std::unique_ptr<CCore>> cores;
  std::vector<int32_t> ids;
  for (int i = 0; i < kUnits; ++i) {
    units.push_back(std::make_unique<CGameObject>());
    auto* soldier = static_cast<CAISoldier*>(CAISoldier::Create());
    // Held as a plain pointer because it comes from the class's Create and goes back through
    // DestroyClassTableObject, not through delete.
    soldier->SetUnit(units.back().get());
    soldiers.push_back(soldier);
    cores.push_back(std::make_unique<CCore>(static_cast<uint32_t>(0x1000 + i), soldier));
    cores.back()->CreateScript(cores.back()->entity_id);
    // The queries use the id the script reports, not the entity id it was created with.
    ids.push_back(cores.back()->script->ScriptId());
  }
  uint64_t found = 0;
  for (auto _ : state) {
    // 10,000 queries over 100 ids ask for each id 100 times. If all are answered, found grows by
    // 10,000 per iteration.
    for (int q = 0; q < 10000; ++q)
      found += SendUnitQueryEvent(ids[static_cast<size_t>(q % kUnits)]) != nullptr;
    benchmark::DoNotOptimize(found);
  }
  state.counters["found"] = static_cast<double>(found);
  // Scripts are released while the level is still up; the soldiers are destroyed after it has
  // ended.
  for (auto& core : cores) core->ReleaseScript();
  EndLevel();
  for (CAISoldier* soldier : soldiers) DestroyClassTableObject(soldier);
}
BENCHMARK(BM_UnitScriptQueries)->Unit(benchmark::kMicrosecond);

// A level's "Manual" record of that name, false.
void AddManualRecord(uint32_t name) {
  // The type hash fills bytes 0 to 3 and the name hash bytes 4 to 7, low byte first; the rest
  // stays zero.
  std::vector<uint8_t> bytes(44, 0);
  const uint32_t words[2] = {CrcStringConst("Manual"), name};
  for (int w = 0; w < 2; ++w)
    for (int b = 0; b < 4; ++b)
      bytes[static_cast<size_t>(w * 4 + b)] = static_cast<uint8_t>(words[w] >> (8 * b));
  auto record = CreateLevelTrigger(CrcStringConst("Manual"));
  record->Init(bytes.data(), static_cast<uint32_t>(bytes.size()));
  // Ownership passes to the manager here, so the record has to be initialised before this call.
  CScriptManager::Get().AddTrigger(std::move(record));
}

void BM_ArmedBehavioursStep(benchmark::State& state) {
  StartLevel();
  AddManualRecord(CrcStringConst("guard"));
  AddManualRecord(CrcStringConst("alarm"));
  std::vector<BenchBehavior*> behaviours;
  for (uint32_t i = 0; i < 200; ++i) {
    auto* behaviour = new BenchBehavior();
    // Hashes run from 0x2000 to 0x20C7, a different one for each behaviour.
    behaviour->InitByHash(0x2000 + i, 0);
    // Armed on a trigger list that stays false: every step evaluates the
    // list's expression of each.
    behaviour->ReadParam("UseTrigger", "1");
    behaviour->ReadParam("Trigger", "guard 0");
    behaviour->ReadParam("Trigger", "alarm 2");
    // Enabled last, once the whole trigger list has been read.
    behaviour->SetEnabled(true);
    behaviours.push_back(behaviour);
  }
  for (auto _ : state) CScriptManager::Get().Update(0.033f);
  // Read before EndLevel, which resets the manager's level data.
  state.counters["pending"] = static_cast<double>(CScriptManager::Get().PendingCallbackCount());
  EndLevel();
}
BENCHMARK(BM_ArmedBehavioursStep)->Unit(benchmark::kMicrosecond);

}  // namespace
