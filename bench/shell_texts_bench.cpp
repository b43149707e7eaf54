// The front end's text variables published at a state entry, and the
// rebuild of a long level list (sixteen campaigns: 48 rows with their
// headings, every row's name copied into the data block).
#include <benchmark/benchmark.h>

#include <string>

#include "app/profile/campaign_list.h"
#include "shell/shell_data.h"
#include "shell/shell_services.h"
#include "shell/single_player_screens.h"
#include "ui/ui_registry.h"

namespace {

void BM_PublishAllTextVariables(benchmark::State& state) {
  for (auto _ : state) {
    PublishEntryTexts();
    PublishAllTextVariables();
  }
  CUIRegistry::Get().ClearTextVariables();
}
BENCHMARK(BM_PublishAllTextVariables);

void BM_LongLevelListRebuild(benchmark::State& state) {
  CCampaignList& list = CCampaignList::Get();
  list.Clear();
  for (int i = 0; i < static_cast<int>(CCampaignList::kMaxCampaigns); ++i) {
    const std::string name = "bench_level_" + std::to_string(i);
    if (!list.AddSingleLevelCampaign(name.c_str())) {
      state.SkipWithError("the campaign list refused a campaign");
      return;
    }
  }
  LevelListRow rows[kShellLevelListRows];
  uint32_t count = 0;
  for (auto _ : state) {
    count = BuildLevelListRows(rows, kShellLevelListRows);
    benchmark::DoNotOptimize(rows);
  }
  if (count != 3 * CCampaignList::kMaxCampaigns) state.SkipWithError("unexpected row count");
  list.Clear();
}
BENCHMARK(BM_LongLevelListRebuild);

}  // namespace
