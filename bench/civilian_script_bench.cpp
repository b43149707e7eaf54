// The civilian script in an idle group: one idle step for each of 32
// civilians (each re-enters group idle, so that the callbacks of the step
// before go), and 32 wanders whose five free-place tries all fail (no
// navigation data: every candidate is refused) with their two draws each;
// and the idle group's own choices for 32 civilians: an activity, an idle
// point of its 16-point path and a hiding point of its 8-point path (no
// navigation data: every hiding point is tried and refused).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "ai/ai_soldier.h"
#include "core/debug/log.h"
#include "core/messages/init_message_dispatcher.h"
#include "core/serial/serializable.h"
#include "core/text/crc_string.h"
#include "foundation/class_table.h"
#include "script/actions/civ_behaviour.h"
#include "script/npc/civilian_script.h"
#include "script/waypoint_path.h"
#include "script/script_manager.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/world_services.h"

namespace {

// Builds a crowd of scripted civilians by hand and times single calls on their scripts and on
// their idle group, without running the script manager's frame. Each benchmark owns one
// CivilianCrowd, whose constructor fills the script, action and spawn managers and whose
// destructor empties them again. Because those managers are singletons, two crowds must not be
// alive together. The loops reach the civilians through the crowd's list and hand them the one
// shared group.
constexpr int kCivilians = 32;

// A level with 32 spawned civilians under their own AI, all held by one
// idle group.
class CivilianCrowd {
 public:
  CivilianCrowd() {
    SetLogLevel(LogLevel::Warning);
    InitMessageDispatcher();
    CSerializable::ResetIds();
    CSerializable::SetIdsOn(true);
    CScriptManager& manager = CScriptManager::Get();
    manager.ResetLevelData();
    manager.RegisterHandlers();
    manager.InitLevel();
    CAIActionManager::Get().ResetForLevel();
    idle_ = new CCivIdle();
    idle_->InitByHash(CrcStringConst("bench_square"), 0);
    for (int i = 0; i < kCivilians; ++i) {
      units_.push_back(std::make_unique<CGameObject>());
      // Rows of eight, 3 apart: civilian 0 stands at (0, 0) and civilian 31 at (21, 9).
      units_.back()->SetPosition(Vector3{static_cast<float>(i % 8) * 3.0f, 0.0f, static_cast<float>(i / 8) * 3.0f});
      auto* soldier = static_cast<CAISoldier*>(CAISoldier::Create());
      soldier->SetUnit(units_.back().get());
      soldiers_.push_back(soldier);
      cores_.push_back(std::make_unique<CCore>(static_cast<uint32_t>(0x3000 + i), soldier));
      CCore* core = cores_.back().get();
      // The core received the soldier in its constructor; this sets the link back.
      soldier->core = core;
      core->control_kind = 3;
      // The spawn state and count are written directly, so the core counts as spawned without
      // going through a spawn.
      core->spawn_state = CCore::kSpawned;
      core->spawn_count = 1;
      // The kind has to be set before CreateScript, and the cast after it confirms that a
      // CCivilianScript was made.
      core->script_kind = CrcStringConst("CCivilianScript");
      CSpawnManager::Get().AddCore(core);
      core->CreateScript(core->entity_id);
      auto* civilian = dynamic_cast<CCivilianScript*>(core->script);
      // A core without a civilian script is still torn down with the others but stays out of the
      // list, so the "civilians" counter can show fewer than 32.
      if (civilian == nullptr) continue;
      civilian->SetEnabled(true);
      civilian->SetControlMode(kControlOwnAI);
      civilian->HandleReaction(idle_);
      civilians_.push_back(civilian);
    }
  }
  // The order matters: the group lets go of its units while their scripts still exist, and each
  // core gives up its script and leaves the spawn manager before it is freed. The soldiers go
  // after the cores and the actions that refer to them, and the units go last, as members, once
  // this body has ended.
  ~CivilianCrowd() {
    idle_->ReleaseUnits();
    for (const auto& core : cores_) {
      core->ReleaseScript();
      CSpawnManager::Get().RemoveCore(core.get());
    }
    cores_.clear();
    CAIActionManager::Get().Teardown();
    CScriptManager::Get().ResetLevelData();
    CSerializable::ResetIds();
    for (CAISoldier* soldier : soldiers_) DestroyClassTableObject(soldier);
  }
  // A copy would destroy the same soldiers a second time.
  CivilianCrowd(const CivilianCrowd&) = delete;
  CivilianCrowd& operator=(const CivilianCrowd&) = delete;

  CCivIdle& Idle() { return *idle_; }
  // The pointers are borrowed: the scripts are released through their cores in the destructor.
  const std::vector<CCivilianScript*>& Civilians() const { return civilians_; }

 private:
  CCivIdle* idle_ = nullptr;
  std::vector<std::unique_ptr<CGameObject>> units_;
  std::vector<CAISoldier*> soldiers_;
  std::vector<std::unique_ptr<CCore>> cores_;
  std::vector<CCivilianScript*> civilians_;
};

// The record only points at the group, so the group must outlive it.
CCivilianStateRecord GroupIdle(CCivIdle& idle) {
  CCivilianStateRecord record;
  record.state = kCivGroupIdle;
  record.behavior = &idle;
  return record;
}

void BM_CivilianIdleSteps(benchmark::State& state) {
  CivilianCrowd crowd;
  const CCivilianStateRecord record = GroupIdle(crowd.Idle());
  uint64_t steps = 0;
  for (auto _ : state) {
    for (CCivilianScript* civilian : crowd.Civilians()) {
      civilian->EnterGroupIdle(record);
      civilian->OnIdleBehavior();
      ++steps;
    }
  }
  state.counters["civilians"] = static_cast<double>(crowd.Civilians().size());
  // This is a total over the whole run, not a rate: 100 iterations with 32 civilians give 3200.
  state.counters["steps"] = static_cast<double>(steps);
}
BENCHMARK(BM_CivilianIdleSteps)->Unit(benchmark::kMicrosecond);

void BM_CivilianFailedWanders(benchmark::State& state) {
  CivilianCrowd crowd;
  const CCivilianStateRecord record = GroupIdle(crowd.Idle());
  for (auto _ : state) {
    for (CCivilianScript* civilian : crowd.Civilians()) {
      civilian->EnterGroupIdle(record);
      civilian->Wander(crowd.Idle());
    }
  }
  // The limit for one wander is reported here, not a measured count.
  state.counters["tries"] = static_cast<double>(CCivilianScript::kWanderTries);
}
BENCHMARK(BM_CivilianFailedWanders)->Unit(benchmark::kMicrosecond);

// Points run along x at 1.5 apart, so 16 points end at x = 22.5 and 8 points at 10.5; z keeps the
// two paths apart.
void AddBenchPath(const char* name, int points, float z) {
  CWaypointPath path;
  path.name_hash = CrcString(0, name);
  for (int i = 0; i < points; ++i)
    path.waypoints.push_back(CWaypoint{{static_cast<float>(i) * 1.5f, 0.0f, z}, {0.0f, 0.0f, 1.0f}, 0});
  CScriptManager::Get().AddPath(std::move(path));
}

void BM_CivIdleChoosesActivitiesAndPoints(benchmark::State& state) {
  CivilianCrowd crowd;
  AddBenchPath("bench_walk", 16, 4.0f);
  AddBenchPath("bench_hide", 8, -6.0f);
  CCivIdle& idle = crowd.Idle();
  idle.ReadParam("IdlePath", "bench_walk");
  idle.ReadParam("HidePath", "bench_hide");
  idle.ReadParam("HaveConversation", "1");
  idle.ReadParam("UseCellphones", "1");
  idle.ReadParam("RunWalk", "0.3");
  // The paths and parameters must be in place before activation. The sizes prove that both names
  // were found and every waypoint was taken over.
  if (!idle.OnActivate() || idle.IdlePoints().size() != 16 || idle.HidePoints().size() != 8) {
    state.SkipWithError("the idle group has no paths");
    return;
  }
  // One slot for each activity from 0 to 3; a choice outside that range is not tallied.
  int64_t activities[4] = {};
  int64_t runs = 0;
  int64_t hides = 0;
  for (auto _ : state) {
    for (CCivilianScript* civilian : crowd.Civilians()) {
      // The choice is only counted. Both point searches follow whatever it was, so each civilian
      // costs the same calls.
      const int32_t activity = idle.ChooseIdleActivity();
      if (activity >= 0 && activity < 4) ++activities[activity];
      Vector3 point;
      Vector3 direction;
      // Starting from false means that a pick which leaves the flag alone counts as no run.
      bool run = false;
      benchmark::DoNotOptimize(idle.PickIdlePoint(point, direction, run));
      runs += run ? 1 : 0;
      Vector3 spot;
      // The search takes the point and direction that PickIdlePoint was just given to fill, so it
      // has to come second.
      hides += idle.PickHidePoint(civilian, point, direction, spot) ? 1 : 0;
      benchmark::DoNotOptimize(point);
    }
  }
  state.counters["civilians"] = static_cast<double>(crowd.Civilians().size());
  state.counters["walks"] = static_cast<double>(activities[CCivIdle::kWalk]);
  state.counters["converses"] = static_cast<double>(activities[CCivIdle::kConverse]);
  state.counters["runs"] = static_cast<double>(runs);
  // Anything but zero here would mean that some hiding points were accepted, and the timing would
  // no longer be that of a full failed search.
  state.counters["hides"] = static_cast<double>(hides);
}
BENCHMARK(BM_CivIdleChoosesActivitiesAndPoints)->Unit(benchmark::kMicrosecond);

}  // namespace
