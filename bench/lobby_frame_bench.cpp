// A lobby frame with eight rows: the host's rows rebuilt from a session of
// eight players, the required slots handed out, the free slots distributed
// and the start predicates asked, as the lobby screen's frame does.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "content/campaign_writer.h"
#include "core/text/crc_string.h"
#include "foundation/profile/campaign_file.h"
#include "net/net_session.h"
#include "net/slot_table.h"
#include "shell/lobby_slots.h"
#include "shell/player_records.h"

namespace {

// One level with two factions of four slots each, the first of each
// faction required.
CampaignFileSpec EightSlotLevel() {
  CampaignFileSpec layout;
  layout.fileName = "lobby_bench.cam";
  CampaignChapterSpec chapter;
  CampaignLevelSpec level;
  level.name = "lobby_bench";
  level.chapterNumber = 1;
  for (const char* faction_name : {"Allies", "Axis"}) {
    CampaignFactionSpec faction;
    faction.hash = CrcString(0, faction_name);
    for (int i = 0; i < 4; ++i) {
      CampaignSlotSpec slot;
      slot.hash = CrcString(0, (std::string(faction_name) + std::to_string(i)).c_str());
      slot.valueA = 10;
      slot.valueB = 20;
      faction.slots.push_back(slot);
    }
    level.factions.push_back(faction);
  }
  level.defaultFaction = level.factions[0].hash;
  chapter.levels.push_back(level);
  layout.chapters.push_back(chapter);
  return layout;
}

void BM_LobbyFrameWithEightRows(benchmark::State& state) {
  const std::vector<uint8_t> bytes = BuildCampaignFile(EightSlotLevel());
  CampaignData* data = CampaignData::Create();
  if (bytes.empty() || !data->ParseMemory(bytes.data(), bytes.size(), "lobby_bench.cam")) {
    state.SkipWithError("the bench campaign did not build");
    data->Release();
    return;
  }
  const LevelRecord* level = data->Level(0);
  const LobbyLevelSlots slots = LobbyLevelSlots::From(level);
  CLevelSlotList::Get().BuildFrom(level->id, level);
  CNetSession& session = CNetSession::Get();
  session.Reset();
  session.slots.max_players = 8;
  for (int i = 0; i < 8; ++i) {
    NetPlayerSlot player;
    std::snprintf(player.name, sizeof player.name, "Player%d", i);
    player.flags = 0;
    session.slots.AddPlayer(player, i == 0);
  }
  CLobbySlots* lobby = CLobbySlots::Create();
  lobby->manual_slot_selection = 0;
  for (auto _ : state) {
    lobby->RebuildFromSession(session.slots, level);
    lobby->AssignRequiredSlots(session.slots, slots);
    lobby->DistributeFreeSlots();
    benchmark::DoNotOptimize(lobby->AreRequiredSlotsFilled(slots));
    benchmark::DoNotOptimize(lobby->AreAllReady());
  }
  state.counters["rows"] = static_cast<double>(lobby->GetCount());
  CLobbySlots::Create();
  session.Reset();
  CLevelSlotList::Get().Clear();
  data->Release();
}
BENCHMARK(BM_LobbyFrameWithEightRows);

}  // namespace
