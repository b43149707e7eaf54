// Speed of the GPS map's rebuild and of a ticker frame: the static items of
// 64 contacts (each seen by its latest observer) and 16 teams of three, with
// every item's place on the map worked out as the drawing does; and one
// frame of the HUD's two tickers with full lists (the walk, the moves and
// the frees of lines that left, with new lines posted to keep them full).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "characters/soldier.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "hud/contact_tracker.h"
#include "hud/gps_map.h"
#include "hud/gps_map_contents.h"
#include "hud/hud_message_list.h"
#include "world/core.h"
#include "world/game_object.h"

namespace {

struct GPSBenchSoldier {
  explicit GPSBenchSoldier(uint32_t id) : core(id, &actor) {
    body.unit_kind = kUnitSoldier;
    actor.SetUnit(&body);
    actor.Init(0);
    actor.core = &core;
    core.spawn_state = CCore::kSpawned;
  }
  ~GPSBenchSoldier() { actor.SetUnit(nullptr); }
  CSoldier body;
  CAISoldier actor;
  CCore core;
};

void BM_GPSMapRebuild64Contacts16Teams(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  CAIManager::Get().TeardownLevel();
  std::vector<std::unique_ptr<GPSBenchSoldier>> soldiers;
  CContactTracker& tracker = CContactTracker::Get();
  tracker.Clear();
  for (uint32_t i = 0; i < CContactTracker::kPoolSize; ++i) {
    soldiers.push_back(std::make_unique<GPSBenchSoldier>(0x6000 + i));
    soldiers.back()->body.SetPosition(Vector3{static_cast<float>(i % 8) * 5.0f, 0.0f, static_cast<float>(i / 8) * 5.0f});
    CContactRecord* record = tracker.AddRecord(&soldiers.back()->core);
    if (record == nullptr) continue;
    for (int slot = 1; slot < CContactRecord::kSlots; ++slot) {
      record->observations[slot].time_since_seen = static_cast<float>(slot + i % 20);
      record->observations[slot].last_seen = soldiers.back()->body.GetPosition();
    }
  }
  std::vector<CAITeam*> teams;
  for (uint32_t t = 0; t < 16; ++t) {
    const uint32_t name = CrcString(0x7000 + t, "bench team");
    for (int m = 0; m < 3; ++m) {
      soldiers.push_back(std::make_unique<GPSBenchSoldier>(0x7100 + 3 * t + static_cast<uint32_t>(m)));
      CAISoldier& soldier = soldiers.back()->actor;
      soldier.InitSoldier(0, 0);
      CAIManager::Get().AddSoldierToTeam(&soldier, name, true, false, true);
    }
    teams.push_back(CAIManager::Get().FindTeamByName(name));
  }
  const CGPSMap& map = CGPSMap::Get();
  for (auto _ : state) {
    GPSStaticItems().Clear();
    AddGPSMapContacts(GPSColours().team, GPSColours().hostile);
    for (CAITeam* team : teams) AddGPSMapTeam(GPSColours().team, team);
    float sum = 0.0f;
    for (const CGPSMapItem* item = GPSStaticItems().head; item != nullptr; item = item->next) {
      const GPSMapPoint at = map.ItemPosition(*item);
      sum += at.x + at.y;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["items"] = static_cast<double>(GPSStaticItems().count);
  GPSStaticItems().Clear();
  tracker.Clear();
  CAIManager::Get().TeardownLevel();
}
BENCHMARK(BM_GPSMapRebuild64Contacts16Teams)->Unit(benchmark::kMicrosecond);

void BM_TickerFrameFullLists(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  constexpr float kScreenWidth = 1280.0f;
  CHUDMessageList tickers[2];
  for (CHUDMessageList& ticker : tickers) ticker.Configure(400.0f, 0xFFFFFFFFu, 120.0f, 40.0f);
  const char16_t* line = u"Bravo team reports the north gate clear; Alpha moves up to the farmhouse wall.";
  for (auto _ : state) {
    for (CHUDMessageList& ticker : tickers) {
      // Full: 32 lines queued behind the one on screen.
      while (ticker.Count() < 32) ticker.Post(line, kScreenWidth);
      ticker.Update(0.033f, kScreenWidth);
      ticker.Render();
    }
  }
  for (CHUDMessageList& ticker : tickers) ticker.Reset();
}
BENCHMARK(BM_TickerFrameFullLists)->Unit(benchmark::kMicrosecond);

}  // namespace
