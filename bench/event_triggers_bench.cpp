// One script-manager step over 200 watched explosion and cursor triggers:
// explosion triggers at points of a 40 m square, of every kind filter, over
// twenty recent explosions, and grenade-destination, cursor, view and
// cursor-locator, unsafe-grenade and training-exit triggers that read this
// console's cursors, view and fire teams.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/debug/log.h"
#include "core/serial/serializable.h"
#include "core/text/crc_string.h"
#include "script/cursor_direction_triggers.h"
#include "script/explosion_trigger.h"
#include "script/player_interface_triggers.h"
#include "script/player_team_triggers.h"
#include "script/recent_explosions.h"
#include "script/script_manager.h"
#include "script/training_exit_trigger.h"
#include "script/unsafe_grenade_trigger.h"

namespace {

void BM_ExplosionAndCursorTriggersFrame(benchmark::State& state) {
  SetLogLevel(LogLevel::Warning);
  CSerializable::ResetIds();
  CSerializable::SetIdsOn(true);
  CScriptManager& manager = CScriptManager::Get();
  manager.ResetLevelData();
  manager.InitLevel();
  ClearRecentExplosions();
  std::vector<CTrigger> triggers;
  for (uint32_t i = 0; i < 200; ++i) {
    const Vector3 at{static_cast<float>(i % 20) * 2.0f, 0.0f, static_cast<float>(i / 20) * 4.0f};
    switch (i % 4) {
      case 0:
      case 1:
        triggers.push_back(CExplosionTrigger::CreateAtPoint(at, 3.0f, static_cast<int32_t>(i % 14)));
        break;
      case 2: triggers.push_back(CGrenadeDestinationTrigger::Create(CrcString(i, "bench_box"))); break;
      default:
        // The cursor triggers in turn: the fire-sector cursor open, the view
        // towards a point, an aim near a fire team's leader, the command
        // cursor in the exit area, the command cursor over a named point.
        if (i % 20 == 3) {
          triggers.push_back(CFireSectorCursorTrigger::Create());
        } else if (i % 20 == 7) {
          triggers.push_back(CCameraDirectionTrigger::Create(at, 0.5f));
        } else if (i % 20 == 11) {
          triggers.push_back(CUnsafeGrenadeTrigger::Create());
        } else if (i % 20 == 15) {
          triggers.push_back(CTrainingExitTrigger::Create());
        } else {
          triggers.push_back(CCursorLocatorTrigger::CreateByName(CrcString(i, "bench_point"), 6, 1.5f));
        }
        break;
    }
    triggers.back().Get()->AddWatcher();
  }
  for (auto _ : state) {
    state.PauseTiming();
    // Twenty fresh explosions each frame, far and near.
    ClearRecentExplosions();
    for (int i = 0; i < 20; ++i) {
      CRecentExplosion record;
      record.position = Vector3{static_cast<float>(i) * 2.5f, 0.5f, static_cast<float>(i % 10) * 4.0f};
      record.radius_squared = 16.0f;
      record.kind = i % 13;
      AddRecentExplosion(record);
    }
    state.ResumeTiming();
    manager.Update(0.033f);
  }
  state.counters["triggers"] = static_cast<double>(triggers.size());
  for (CTrigger& trigger : triggers) trigger.Get()->RemoveWatcher();
  triggers.clear();
  ClearRecentExplosions();
  manager.ResetLevelData();
  CSerializable::ResetIds();
}
BENCHMARK(BM_ExplosionAndCursorTriggersFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
