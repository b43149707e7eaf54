#pragma once
// A lobby on a two-player session for the lobby screens' tests: a campaign
// built from bytes is the only one listed, its first level chosen, its
// slots listed, and a joining session holds Ann (this console's player) and
// Bob, rebuilt into the lobby's rows. What it changes is put back after the
// test.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/profile/campaign_file.h"
#include "net/net_session.h"
#include "net/slot_table.h"
#include "screen_handler_fixture.h"
#include "shell/lobby_screens.h"
#include "shell/lobby_slots.h"
#include "shell/match_options.h"
#include "shell/player_records.h"

class LobbySessionTest : public ScreenHandlerTest {
 protected:
  void SetUp() override {
    ScreenHandlerTest::SetUp();
    saved_list_ = CLevelSlotList::Get();
    saved_options_ = ShellMatchOptions();
  }
  void TearDown() override {
    ShellMatchOptions() = saved_options_;
    CLobbySlots::Create();
    CNetSession::Get().Reset();
    CLevelSlotList::Get() = saved_list_;
    ScreenHandlerTest::TearDown();
  }
  // Lists the campaign `bytes` hold as `campaign_id`, chooses its first
  // level and lists that level's slots, then joins Ann and Bob to the
  // session and builds the lobby's rows from it; without `manual_slots` the
  // lobby places the players in slots itself.
  void StartLobby(const std::vector<uint8_t>& bytes, uint32_t campaign_id, const char* file_name,
                  bool manual_slots) {
    CampaignData* data = CampaignData::Create();
    ASSERT_TRUE(data->ParseMemory(bytes.data(), bytes.size(), file_name));
    level_id_ = data->Level(0)->id;
    CampaignEntry entry;
    entry.Fill(data, campaign_id, data->LevelCount(), 1, 0, 0, true, nullptr);
    data->Release();
    CCampaignList::Get().Clear();
    CCampaignList::Get().Append(entry);
    setup_->SelectCampaign(campaign_id);
    setup_->SetLevelId(level_id_);
    ASSERT_NE(LobbyLevelRecord(), nullptr);
    CLevelSlotList::Get().BuildFrom(level_id_, LobbyLevelRecord());

    CNetSession& session = CNetSession::Get();
    session.Reset();
    session.slots.max_players = 8;
    ASSERT_NE(session.slots.AddPlayer(Player("Ann"), true), nullptr);
    ASSERT_NE(session.slots.AddPlayer(Player("Bob"), false), nullptr);
    session.mode = CNetSession::kModeJoining;
    lobby_ = CLobbySlots::Create();
    if (!manual_slots) lobby_->manual_slot_selection = 0;
    lobby_->RebuildFromSession(session.slots, LobbyLevelRecord());
    ASSERT_EQ(lobby_->GetCount(), 2u);
  }
  static NetPlayerSlot Player(const char* name) {
    NetPlayerSlot slot;
    std::strncpy(slot.name, name, sizeof slot.name - 1);
    slot.flags = 0;
    return slot;
  }
  CLobbySlot& Ann() { return lobby_->GetLocalSlot(); }
  CLobbySlot& Bob() { return lobby_->rows[&lobby_->GetLocalSlot() == &lobby_->rows[0] ? 1 : 0]; }

  CLobbySlots* lobby_ = nullptr;
  uint32_t level_id_ = 0;

 private:
  CLevelSlotList saved_list_;
  MatchOptions saved_options_;
};
