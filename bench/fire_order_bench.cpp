// The fire geometry and the team fire order on a team of six soldiers in a
// walled room: CanFireAt and ChooseFireGroup, and OnFireOrder from the
// message to the queued automatic fire (the action cleared again each time).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "ai/actor_handle.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_squad.h"
#include "ai/ai_team.h"
#include "ai/ai_tuning.h"
#include "ai/nav/nav_cell_file.h"
#include "ai/nav/nav_outlines.h"
#include "ai/nav/nav_world.h"
#include "content/nav_source.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "net/game_order_messages.h"
#include "physics/physics_manager.h"
#include "world/game_object.h"

namespace {

constexpr const char* kRoom = R"(
region Room
  corner 0 0 flags 0x2000
  corner 20 0
  corner 20 20
  corner 0 20
end
)";
constexpr int kMembers = 6;

struct Placed {
  CGameObject unit;
  CAISoldier soldier;
};

class SixInARoom {
 public:
  SixInARoom() {
    SetLogLevel(LogLevel::Off);
    CAITuning::Get().SetDefaults();
    CAITuning::Get().PostProcess();
    CPhysicsManager::Get().ShutdownLevel();
    CPhysicsManager::Get().InitLevel();
    CNavWorld::Reset(CNavWorld::Get());
    std::vector<uint8_t> bytes;
    std::vector<NavOutlineSource> outlines;
    std::string error;
    CompileNavSource(kRoom, "bench", &bytes, &outlines, &error);
    CNavWorld::Get()->LoadCellFileFromMemory(bytes.data(), bytes.size());
    CNavWorld::BuildLevelData(CNavWorld::Get());
    CAIActionManager::Get().ResetForLevel();
    squad_ = std::make_unique<CAISquad>(CrcString(0, "Allies"));
    const uint32_t name = CrcString(0, "Alpha");
    team_ = CAIManager::Get().CreateTeam(0, name, CrcString(name, "_BT0"), CrcString(name, "_BT1"), squad_.get());
    for (int m = 0; m < kMembers; ++m) {
      placed_.push_back(std::make_unique<Placed>());
      Placed& p = *placed_.back();
      p.unit.SetPosition(Vector3{4.0f + static_cast<float>(m), 0.0f, 5.0f + static_cast<float>(m % 2)});
      p.soldier.SetUnit(&p.unit);
      p.soldier.Init(0);
      p.soldier.fire_team_slot = m < 5 ? 4 - m : 5;
      team_->AddMember(&p.soldier, m == 0);
    }
  }
  ~SixInARoom() {
    squad_->team_handles.Clear();
    CAIManager::Get().TeardownLevel();
    placed_.clear();
    squad_.reset();
    CAIActionManager::Get().Teardown();
    CAIActionManager::Get().ResetForLevel();
    CNavWorld::Reset(CNavWorld::Get());
    CPhysicsManager::Get().ShutdownLevel();
  }
  CAITeam* Team() const { return team_; }

 private:
  std::unique_ptr<CAISquad> squad_;
  CAITeam* team_ = nullptr;
  std::vector<std::unique_ptr<Placed>> placed_;
};

void BM_CanFireAtSixMembers(benchmark::State& state) {
  SixInARoom room;
  for (auto _ : state) benchmark::DoNotOptimize(room.Team()->CanFireAt(Vector3{10, 1, 15}, Vector3{0, 0, 1}));
}
BENCHMARK(BM_CanFireAtSixMembers);

void BM_ChooseFireGroupSixMembers(benchmark::State& state) {
  SixInARoom room;
  for (auto _ : state) {
    CList<CAISoldier*> shooters;
    CList<CAISoldier*> rest;
    bool corner = false;
    benchmark::DoNotOptimize(room.Team()->ChooseFireGroup(Vector3{0, 0, 1}, Vector3{10, 1, 15}, nullptr, 2,
                                                          &shooters, &rest, &corner, nullptr, nullptr));
  }
}
BENCHMARK(BM_ChooseFireGroupSixMembers);

void BM_OnFireOrderToTheQueuedAutomaticFire(benchmark::State& state) {
  SixInARoom room;
  FireOrderMessage message;
  message.typeId = FireOrderMessageType().Id();
  message.request.suppress = 1;
  message.request.team_handle = CActorHandle::FromActor(room.Team());
  message.request.targets[0].position = Vector3{10, 1, 15};
  message.request.targets[0].direction = Vector3{0, 0, 1};
  for (auto _ : state) {
    benchmark::DoNotOptimize(CAIManager::Get().OnFireOrder(message));
    room.Team()->CancelActions(false, nullptr, false, 0, 1);
    CAIActionManager::Get().Step();
  }
}
BENCHMARK(BM_OnFireOrderToTheQueuedAutomaticFire);

}  // namespace
