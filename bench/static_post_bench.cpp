// 200 static posts, each on its own soldier, cycling over a path of six
// points in order: each cycle picks the next point, casts its ray, queues
// the use of cover and adds it to the soldier; the soldiers' lists are
// emptied and the action table stepped between rounds.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "ai/ai_soldier.h"
#include "core/debug/log.h"
#include "core/messages/init_message_dispatcher.h"
#include "core/serial/serializable.h"
#include "core/text/crc_string.h"
#include "script/npc/static_post.h"
#include "script/script_manager.h"
#include "script/waypoint_path.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/world_services.h"

namespace {

// Times static posts that hand out work to their soldiers round after round. The set-up resets the
// script manager and the action table, registers one shared path, and gives every post a soldier
// with a registered core and script, which the post finds by name. In each round all posts run,
// the soldiers' action lists are emptied and the table is stepped, so work doesn't pile up from
// round to round. The clean-up takes the scripts and cores out of the managers while the units are
// still alive.
constexpr int kPosts = 200;

// Members are destroyed in reverse order, so the core goes before the soldier it points to, and
// the soldier before its unit.
struct PostUnit {
  CGameObject unit;
  CAISoldier soldier;
  std::unique_ptr<CCore> core;
};

void BM_StaticPostCycles(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  InitMessageDispatcher();
  CSerializable::ResetIds();
  CScriptManager& manager = CScriptManager::Get();
  manager.ResetLevelData();
  manager.InitLevel();
  CAIActionManager& table = CAIActionManager::Get();
  table.ResetForLevel();
  CWaypointPath path;
  path.name_hash = CrcStringConst("bench_lane");
  for (int i = 0; i < 6; ++i) {
    CWaypoint point;
    point.position = Vector3{static_cast<float>(i), 0.0f, 20.0f};
    path.waypoints.push_back(point);
    // The links run parallel to the waypoints, one entry for each, here left empty.
    path.links.emplace_back();
  }
  // The path is moved into the manager, so it must be complete by now and the local one must not
  // be used afterwards.
  manager.AddPath(std::move(path));

  std::vector<std::unique_ptr<PostUnit>> units;
  std::vector<CStatic*> posts;
  for (int i = 0; i < kPosts; ++i) {
    auto unit = std::make_unique<PostUnit>();
    unit->soldier.SetUnit(&unit->unit);
    // Units stand in rows of 20: number 45 is at (5, 0, 2).
    unit->unit.SetPosition(Vector3{static_cast<float>(i % 20), 0.0f, static_cast<float>(i / 20)});
    const std::string name = "bench_gunner_" + std::to_string(i);
    unit->core = std::make_unique<CCore>(CrcString(0, name.c_str()), &unit->soldier);
    unit->core->control_kind = 2;
    unit->core->spawn_state = CCore::kSpawned;
    unit->core->spawn_count = 1;
    unit->core->script_kind = CrcStringConst("CNPCScript");
    CSpawnManager::Get().AddCore(unit->core.get());
    unit->core->CreateScript(unit->core->entity_id);
    auto* post = new CStatic();
    post->InitByHash(CrcString(0, ("bench_post_" + std::to_string(i)).c_str()), 0);
    // The post is given the same text whose hash is the core's id, and the parameters are read
    // before Activate.
    static_cast<CScript*>(post)->ReadParam("Unit", name.c_str());
    static_cast<CScript*>(post)->ReadParam("Target", "bench_lane");
    static_cast<CScript*>(post)->ReadParam("RandomizePath", "0");
    post->Activate(true);
    posts.push_back(post);
    units.push_back(std::move(unit));
  }
  for (auto _ : state) {
    for (CStatic* post : posts) benchmark::DoNotOptimize(post->OnStatic());
    // This draining and the step below are inside the timed loop, so the result includes them as
    // well as the posts' own work.
    for (const auto& unit : units)
      for (int list = 0; list < CAIActor::kListCount; ++list)
        while (!unit->soldier.List(list).IsEmpty()) unit->soldier.PopAction(list);
    table.Step();
  }
  state.SetItemsProcessed(state.iterations() * kPosts);
  table.Teardown();
  for (const auto& unit : units) {
    unit->core->ReleaseScript();
    CSpawnManager::Get().RemoveCore(unit->core.get());
  }
  manager.ResetLevelData();
  // The soldiers let go of their units only after the scripts and level data are gone; the units
  // themselves are freed when the function returns.
  for (const auto& unit : units) unit->soldier.SetUnit(nullptr);
  table.ResetForLevel();
}
BENCHMARK(BM_StaticPostCycles);

}  // namespace
