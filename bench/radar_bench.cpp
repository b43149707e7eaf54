// Speed of the radar's frame on the sample level "outpost" with its widget
// pool used up: the tracker holds 64 hostile contacts (the level's enemies,
// repeated), each seen a second ago, so the teams, the spawn points and the
// contacts ask for more widgets than the pool holds; one frame is the
// radar's update (zoom, centre, view, texts, every icon taken and styled)
// and the HUD's overlay pass that draws them.
#include <benchmark/benchmark.h>

#include <vector>

#include "ai/ai_actor.h"
#include "hud/contact_tracker.h"
#include "hud/fire_team_services.h"
#include "hud/hud_controller.h"
#include "hud/hud_cursor_records.h"
#include "hud/hud_services.h"
#include "input/order_cursors.h"
#include "sample_level_entry.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

using bench_support::SampleProgram;

void BM_RadarFrameWithAFullPool(benchmark::State& state) {
  SampleProgram program;
  if (!bench_support::EnterSampleLevel(state, program)) return;
  HUDUpdate(0.033f);
  const CCore* controlled = CHUDController::Get().ControlledUnit();
  if (controlled == nullptr) {
    state.SkipWithError("no controlled unit on the level");
    return;
  }
  std::vector<CCore*> enemies;
  for (CCore* core : CSpawnManager::Get().cores) {
    const CAIActor* actor = core != nullptr ? core->GetAIActor() : nullptr;
    if (actor != nullptr && actor->IsHostileToSide(controlled->GetSide())) enemies.push_back(core);
  }
  CContactTracker& tracker = CContactTracker::Get();
  tracker.Clear();
  for (int i = 0; !enemies.empty() && i < CContactTracker::kPoolSize; ++i) {
    CCore* enemy = enemies[static_cast<size_t>(i) % enemies.size()];
    CContactRecord* record = tracker.AddRecord(enemy);
    if (record == nullptr) break;
    record->observations[2].time_since_seen = 1.0f;
    record->observations[2].last_seen = enemy->GetAIActor()->GetPosition();
  }
  if (tracker.contacts < static_cast<uint32_t>(CContactTracker::kPoolSize)) {
    state.SkipWithError("the level gave no hostile units for the contacts");
    return;
  }
  CRadar& radar = CRadar::Get();
  radar.shown = radar.displayed = 1;
  radar.fade = 1.0f;
  const VornCamera* camera = CursorViewCamera();
  // No HUD update in the loop: the tracker would let the repeated records go.
  for (auto _ : state) {
    radar.Update(0.033f);
    HUDDrawOverlayPass(camera);
  }
  state.counters["widgets"] = static_cast<double>(radar.widgets_used);
  state.counters["pool"] = static_cast<double>(radar.widget_capacity);
  state.counters["hotspots"] = static_cast<double>(radar.hotspot_count);
  if (radar.widgets_used < radar.widget_capacity) state.SkipWithError("the pool was not used up");
  radar.shown = radar.displayed = 0;
  tracker.Clear();
}
BENCHMARK(BM_RadarFrameWithAFullPool)->Unit(benchmark::kMicrosecond);

}  // namespace
