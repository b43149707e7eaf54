// Team assembly and the buddy teams: a split and merge of a team of four,
// and the team all- and any-tests over eight teams of five.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "world/game_object.h"
#include "placed_ai_soldier.h"

namespace {

// Teams of `size` soldiers named T0, T1, ... with buddy teams.
std::vector<CAITeam*> MakeTeams(std::vector<std::unique_ptr<PlacedAISoldier>>& soldiers, int teams, int size) {
  CAIManager& ai = CAIManager::Get();
  ai.TeardownLevel();
  std::vector<CAITeam*> made;
  for (int t = 0; t < teams; ++t) {
    const uint32_t name = CrcString(0, ("T" + std::to_string(t)).c_str());
    for (int i = 0; i < size; ++i) {
      soldiers.push_back(std::make_unique<PlacedAISoldier>());
      ai.AddSoldierToTeam(&soldiers.back()->soldier, name, true, false, true);
    }
    made.push_back(ai.FindTeamByName(name));
  }
  return made;
}

void BM_SplitAndMergeTeamOfFour(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  std::vector<std::unique_ptr<PlacedAISoldier>> soldiers;
  CAITeam* team = MakeTeams(soldiers, 1, 4).front();
  for (auto _ : state) {
    benchmark::DoNotOptimize(team->SplitIntoBuddyTeams(true));
    team->MergeBuddyTeams();
  }
  CAIManager::Get().TeardownLevel();
}
BENCHMARK(BM_SplitAndMergeTeamOfFour);

void BM_TeamAllAndAnyTestsOverEightTeams(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  std::vector<std::unique_ptr<PlacedAISoldier>> soldiers;
  std::vector<CAITeam*> teams = MakeTeams(soldiers, 8, 5);
  for (auto _ : state) {
    int answers = 0;
    for (CAITeam* team : teams) {
      answers += team->AreAllMembersInVehicles() ? 1 : 0;
      answers += team->IsAnyMemberInVehicle() ? 1 : 0;
      answers += team->IsAnyMemberBusy() ? 1 : 0;
    }
    benchmark::DoNotOptimize(answers);
  }
  CAIManager::Get().TeardownLevel();
}
BENCHMARK(BM_TeamAllAndAnyTestsOverEightTeams);

}  // namespace
