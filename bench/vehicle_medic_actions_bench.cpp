// The vehicle path action's frame update and the medic's carry frame on the
// sample levels.
//  - "range": eight path actions drive its vehicle (the level holds one
//    rigged vehicle, so each action watches the same chassis and
//    controller); one iteration is one update of each of the eight, the
//    stuck watch's time put back each time so that none gives up.
//  - "outpost": soldier_b, ordered to treat the downed soldier_d, carries
//    him; one iteration is the carry frame's placing of both bodies along
//    the blended heading, the look along the way to the next waypoint and
//    the arrival check.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/medic_treat_action.h"
#include "ai/actions/unit_actions.h"
#include "ai/ai_soldier.h"
#include "ai/ai_vehicle.h"
#include "app/app_state.h"
#include "characters/human.h"
#include "characters/soldier.h"
#include "core/debug/console.h"
#include "core/text/crc_string.h"
#include "platform/clock/clock.h"
#include "sample_level_entry.h"
#include "world/game_object.h"
#include "world/world_services.h"

namespace {

using bench_support::SampleProgram;

constexpr int kDrives = 8;
constexpr float kFrame = 1.0f / 30.0f;

CAIVehicle* LevelVehicle(const char* name) {
  CGameObject* object = CWorldRegistry::Get().FindVehicle(CrcString(0, name));
  CAIActor* actor = object != nullptr ? object->GetAIActor() : nullptr;
  return actor != nullptr && actor->AsVehicle() != nullptr ? static_cast<CAIVehicle*>(actor->AsVehicle()) : nullptr;
}

CAISoldier* LevelSoldier(const char* name) {
  const uint32_t hash = CrcString(0, name);
  for (CHuman* human : CWorldRegistry::Get().characters)
    if (human->IsType(kTypeCSoldier) && human->NameHash() == hash)
      return static_cast<CSoldier*>(human)->AISoldierOfUnit();
  return nullptr;
}

// Frames of 33 ms of a clock of the benchmark's own, so that the level
// plays as many game seconds as frames make, however fast they run.
class FrameClock {
 public:
  FrameClock() : previous_(platform::SetClock(&clock_)) {}
  ~FrameClock() { platform::SetClock(previous_); }
  FrameClock(const FrameClock&) = delete;
  FrameClock& operator=(const FrameClock&) = delete;
  void Frames(int count) {
    for (int i = 0; i < count; ++i) {
      clock_.AdvanceMs(33);
      CAppStateManager::Get().Step();
    }
  }

 private:
  platform::ManualClock clock_{1000};
  platform::IClock* previous_;
};

void BM_VehiclePathUpdateOfEightDrives(benchmark::State& state) {
  FrameClock clock;
  SampleProgram program;
  if (!bench_support::EnterSampleLevel(state, program, "range")) return;
  CAIVehicle* vehicle = LevelVehicle("apc");
  if (vehicle == nullptr) {
    state.SkipWithError("the range has no AI vehicle \"apc\"");
    return;
  }
  std::vector<CAIActionHandle> handles;
  for (int i = 0; i < kDrives; ++i) {
    CAIVehiclePathActionRequest request(vehicle, Vector3{-4.0f - 0.5f * static_cast<float>(i), 0.0f, 17.0f});
    const CAIActionHandle handle = CAIVehiclePathAction::Queue(request);
    if (handle.IsNone()) break;
    vehicle->AddAction(handle, kChannelKindCode, nullptr, false);
    handles.push_back(handle);
  }
  // Only the first of a channel runs in play: each is started and updated
  // here until it has planned (the vehicle's own obstacle is switched off
  // first) and drives.
  clock.Frames(1);
  std::vector<CAIVehiclePathAction*> drives;
  for (const CAIActionHandle& handle : handles) {
    auto* drive = dynamic_cast<CAIVehiclePathAction*>(CAIActionManager::Get().Find(handle));
    if (drive == nullptr) continue;
    if (!drive->HasFlag(kActionStarted)) drive->Start();
    for (int update = 0; update < 3 && drive->phase != CAIVehiclePathAction::kDriving; ++update) drive->Update(kFrame);
    if (drive->phase == CAIVehiclePathAction::kDriving) drives.push_back(drive);
  }
  if (static_cast<int>(drives.size()) != kDrives) {
    state.SkipWithError("not every path action planned and drives");
    return;
  }
  for (auto _ : state) {
    for (CAIVehiclePathAction* drive : drives) {
      drive->stuck_time = 0.0f;
      benchmark::DoNotOptimize(drive->Update(kFrame));
    }
  }
  state.counters["drives"] = static_cast<double>(drives.size());
  state.counters["points"] = static_cast<double>(drives.front()->path.points.Count());
  for (CAIVehiclePathAction* drive : drives) drive->Finish(kFinishInterrupted);
}
BENCHMARK(BM_VehiclePathUpdateOfEightDrives)->Unit(benchmark::kMicrosecond);

void BM_MedicCarryFrame(benchmark::State& state) {
  FrameClock clock;
  SampleProgram program;
  if (!bench_support::EnterSampleLevel(state, program)) return;
  CAISoldier* medic = LevelSoldier("soldier_b");
  CAISoldier* casualty = LevelSoldier("soldier_d");
  if (medic == nullptr || casualty == nullptr) {
    state.SkipWithError("the outpost has no soldier_b or soldier_d");
    return;
  }
  casualty->SetHealthState(2, nullptr, false, 7);
  for (int i = 0; i < 400 && !casualty->SoldierCharacter()->IsDownState(); ++i) clock.Frames(1);
  const Vector3 lying = casualty->GetPosition();
  auto* body = static_cast<CHuman*>(medic->GetUnit());
  const Vector3 beside{lying.x + 4.0f, 0.0f, lying.z};
  body->SetPositionAndHeading(beside);
  body->SnapToGround(beside);
  clock.Frames(1);
  CConsole::Get().Execute("AI.MedicTreat soldier_b soldier_d");
  CAIMedicTreatAction* treat = nullptr;
  for (int frame = 0; frame < 900 && (treat == nullptr || treat->state != CAIMedicTreatAction::kStateCarry); ++frame) {
    clock.Frames(1);
    treat = nullptr;
    for (int list = 0; list < CAIActor::kListCount && treat == nullptr; ++list)
      for (const CAIActionHandle& handle : medic->List(list))
        if (auto* found = dynamic_cast<CAIMedicTreatAction*>(CAIActionManager::Get().Find(handle))) treat = found;
  }
  if (treat == nullptr || treat->state != CAIMedicTreatAction::kStateCarry) {
    state.SkipWithError("the medic never carried the casualty");
    return;
  }
  for (auto _ : state) {
    treat->carry.PlaceBodies(medic, casualty);
    benchmark::DoNotOptimize(treat->carry.IsWaypointClear(medic, casualty));
    benchmark::DoNotOptimize(AIMedicCarry::HasArrived(medic));
  }
  state.counters["route_points"] = static_cast<double>(treat->carry.route.Count());
}
BENCHMARK(BM_MedicCarryFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
