// The fire geometry and the team fire order on a team of six soldiers in a
// walled room: CanFireAt and ChooseFireGroup, and OnFireOrder from the
// message to the queued automatic fire (the action cleared again each time).
#include <benchmark/benchmark.h>

#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "ai/actor_handle.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "core/text/crc_string.h"
#include "net/game_order_messages.h"
#include "team_on_nav_source.h"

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

// The six soldiers along the room's south side, the first one leading;
// slots 4 to 0, then 5.
std::vector<TeamOnNavSource::Member> SixMembers() {
  std::vector<TeamOnNavSource::Member> members;
  for (int m = 0; m < kMembers; ++m)
    members.push_back({Vector3{4.0f + static_cast<float>(m), 0.0f, 5.0f + static_cast<float>(m % 2)}, m < 5 ? 4 - m : 5});
  return members;
}

class SixInARoom : public TeamOnNavSource {
 public:
  SixInARoom() : TeamOnNavSource(kRoom, SixMembers()) {}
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
