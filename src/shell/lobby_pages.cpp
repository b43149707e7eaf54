// The input of the game lobby's screens: the faction, slot and priority
// screens (where the local player makes choices) and the players screen,
// the kick confirmation, the briefing and the lobby's main screen. Every
// change goes through the lobby slot table; the tab presses the screens
// leave fall through to the lobby tab handling.
#include <algorithm>
#include <cstdint>

#include "app/game_setup.h"
#include "app/static_tables.h"
#include "core/debug/log.h"
#include "foundation/profile/profile_manager.h"
#include "input/input_map_table.h"
#include "net/net_session.h"
#include "online/online_manager.h"
#include "shell/leaderboard_view.h"
#include "shell/lobby_screens.h"
#include "shell/lobby_slots.h"
#include "shell/match_options.h"
#include "shell/player_records.h"
#include "shell/shell_flow.h"
#include "ui/button_latches.h"
#include "ui/ui_list.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

namespace {

constexpr uint32_t kFactionScreen = 118;
constexpr uint32_t kSlotScreen = 119;
constexpr uint32_t kBriefingScreen = 120;
constexpr uint32_t kPlayersScreen = 122;
constexpr uint32_t kKickConfirmScreen = 124;
constexpr uint32_t kPriorityScreen = 125;
constexpr uint32_t kLobbyScreen = 126;

// The page's list selection and its child count (-1 and 0 without a list).
struct ListState {
  int32_t selection = -1;
  int32_t rows = 0;
  bool OnLast() const { return rows > 0 && selection == rows - 1; }
};
ListState PageList(const CUIWidget* page) {
  ListState state;
  const CUIList* list = page != nullptr ? CUIWidget::FindListChild(page) : nullptr;
  if (list == nullptr) return state;
  state.selection = CUIWidget::GetListSelection(page);
  state.rows = list->ChildCount();
  return state;
}

// What the screens need of the local row: its faction, whether it watches,
// and the index of its faction among the level's descriptions (-1 when the
// level does not describe it).
struct LocalChoice {
  uint32_t faction = kInvalidHash;
  bool spectating = false;
  int32_t faction_index = -1;
};
LocalChoice LocalChoiceIn(const CLobbySlots* lobby, const LobbyLevelSlots& level) {
  LocalChoice local;
  if (lobby == nullptr || lobby->GetCount() == 0) return local;
  const CLobbySlot& row = lobby->GetLocalSlot();
  local.faction = row.faction;
  local.spectating = row.spectator != 0 || row.faction == kSpectatorFactionHash;
  for (size_t i = 0; i < level.factions.size(); ++i)
    if (level.factions[i].hash == row.faction) local.faction_index = static_cast<int32_t>(i);
  return local;
}

// The profile's priority record of the setup level and the faction (the
// profile's first record when it has none) into `MatchOptions`, as the
// record being edited.
void TakeProfilePriorities(uint32_t faction) {
  MatchOptions& options = ShellMatchOptions();
  options.priorities = SlotPriorityRecord{};
  options.priorities.faction = faction;
  if (CProfileManager* profiles = CProfileManager::Get())
    if (const PriorityEntry* stored = profiles->GetPriorityEntry(faction))
      options.priorities = SlotPriorityRecord::From(*stored);
  options.edited_faction = faction;
}

uint64_t UserIdOf(const CLobbySlot& row) {
  uint64_t id = 0;
  for (int i = 7; i >= 0; --i) id = (id << 8) | row.user_id[i];
  return id;
}

}  // namespace

void CShellFlowBase::HandleLobbySetupScreen() {
  CLobbySlots* lobby = CLobbySlots::Get();
  const LobbyLevelSlots level = LobbyLevelSlots::From(LobbyLevelRecord());
  const LocalChoice local = LocalChoiceIn(lobby, level);
  const ListState list = PageList(page);
  const int32_t factions = static_cast<int32_t>(level.factions.size());
  switch (screen) {
    case kFactionScreen: {
      const int32_t s = list.selection;
      const bool on_own = !local.spectating && local.faction != kInvalidHash && s == local.faction_index;
      SetLegendKindOf(screen, list.OnLast() ? 9 : on_own ? 17 : 16);
      if (TakeEither(kMenuAction, kMenuStart)) {
        if (s >= 0 && s < factions) {
          const uint32_t faction = level.factions[static_cast<size_t>(s)].hash;
          // The faction the local row already has changes nothing.
          if (lobby == nullptr || faction == local.faction) return;
          lobby->SelectFaction(faction);
          TakeProfilePriorities(faction);
          lobby->DeselectAllSlots();
          lobby->ApplyPriorities();
          lobby->faction_changed = 1;
          LOG_INFO("shell", "lobby: faction %d chosen", static_cast<int>(s));
        } else if (list.OnLast()) {
          choice = 0;
          result = kShellResultProceed;
        } else if (lobby != nullptr && s >= factions) {
          lobby->ToggleSpectator();
        }
        return;
      }
      if (!local.spectating && LatchButtonPress(kMenuRight)) {
        if (on_own) {
          choice = 1;
          result = kShellResultProceed;
        }
        return;
      }
      if (!local.spectating && LatchButtonPress(kMenuDelete)) {
        if (s >= 0 && s < factions) {
          TakeProfilePriorities(level.factions[static_cast<size_t>(s)].hash);
          choice = 2;
          result = kShellResultProceed;
        }
        return;
      }
      HandleLobbyTabs();
      return;
    }
    case kSlotScreen: {
      const std::vector<uint32_t>* slots =
          local.faction_index >= 0 ? &level.factions[static_cast<size_t>(local.faction_index)].slots : nullptr;
      const int32_t slot_count = slots != nullptr ? static_cast<int32_t>(slots->size()) : 0;
      if (TakeEither(kMenuAction, kMenuStart)) {
        const int32_t s = list.selection;
        if (s < 0 || s >= slot_count) {
          choice = 0;
          result = kShellResultProceed;
          return;
        }
        if (lobby == nullptr) return;
        const uint32_t hash = (*slots)[static_cast<size_t>(s)];
        const uint8_t x = CLevelSlotList::Get().IndexOf(hash);
        // Under automatic assignment the host hands out the required slots.
        if (lobby->manual_slot_selection == 0 && level.IsRequired(hash)) return;
        if (lobby->IsSlotIndexTaken(x) && !lobby->LocalHoldsSlotIndex(x)) return;
        if (lobby->LocalSessionHoldsSlot(x))
          lobby->DeselectSlot(x, false);
        else
          lobby->SelectSlot(x);
        return;
      }
      if (LatchButtonPress(kMenuLeft)) {
        choice = 3;
        result = kShellResultProceed;
        return;
      }
      HandleLobbyTabs();
      return;
    }
    case kPriorityScreen: {
      if (TakeEither(kMenuBack, kMenuBButton)) {
        result = kShellResultBack;
        return;
      }
      if (!list.OnLast() || !TakeEither(kMenuAction, kMenuStart)) return;
      // The accept row: the record goes to the profile, and to the local
      // row when it is the row's own faction.
      const SlotPriorityRecord& record = ShellMatchOptions().priorities;
      if (CProfileManager* profiles = CProfileManager::Get()) {
        profiles->SetPriorityEntry(record.ToEntry());
        profiles->Save();
      }
      if (lobby != nullptr && record.faction == local.faction) lobby->ApplyPriorities();
      result = kShellResultBack;
      return;
    }
    default:
      HandleOwnScreen();
      return;
  }
}

void CShellFlowBase::HandleLobbyPlayersScreen() {
  CLobbySlots* lobby = CLobbySlots::Get();
  CNetSession& session = CNetSession::Get();
  const bool host = session.host_flag != 0;
  const ListState list = PageList(page);
  switch (screen) {
    case kPlayersScreen: {
      SetLegendKindOf(screen, host ? 27 : 28);
      if (lobby == nullptr || lobby->GetCount() == 0) {
        HandleLobbyTabs();
        return;
      }
      // The row at the selection; the first row out of range.
      const uint32_t s = list.selection >= 0 ? static_cast<uint32_t>(list.selection) : lobby->GetCount();
      const CLobbySlot& row = lobby->GetSlot(s);
      if (COnlineManager::Get().IsSignedIn() && LatchButtonPress(kMenuDelete)) {
        // The player's entry on the board of the match's campaign.
        const CGameSetup* setup = CGameSetup::Get();
        const uint32_t campaign = setup != nullptr ? setup->CampaignId() : 0;
        CLeaderBoardView& view = CLeaderBoardView::Get();
        view.SetBoardId(campaign);
        view.SetLeaderboardId(static_cast<int32_t>(COnlineManager::LeaderboardOfCampaign(campaign)));
        CStatsBoard& stats = COnlineManager::Get().stats;
        stats.page_size = 1;
        OnlineUser pivot;
        pivot.player_id = row.player_id;
        pivot.user_id = UserIdOf(row);
        pivot.user_flags = row.user_flags;
        stats.SetPivot(pivot);
        choice = 8;
        result = kShellResultProceed;
        return;
      }
      if (host && row.player_id != lobby->GetLocalSlot().player_id && TakeEither(kMenuAction, kMenuStart)) {
        lobby->kick_player_id = row.player_id;
        std::copy(std::begin(row.user_id), std::end(row.user_id), lobby->kick_user_id);
        lobby->kick_user_flags = row.user_flags;
        choice = 7;
        result = kShellResultProceed;
      }
      // A tab or BACK pressed in the same frame overrides the kick.
      HandleLobbyTabs();
      return;
    }
    case kKickConfirmScreen:
      if (TakeEither(kMenuBack, kMenuBButton)) {
        result = kShellResultBack;
      } else if (TakeEither(kMenuAction, kMenuStart)) {
        if (list.selection == 0 || lobby == nullptr) {
          result = kShellResultBack;
        } else {
          result = kShellResultProceed;
          extra = static_cast<uintptr_t>(static_cast<uint32_t>(lobby->kick_player_id));
        }
      } else {
        HandleFriendsButton();
      }
      return;
    case kBriefingScreen:
      // UP on the last line wraps to the first.
      if (list.rows > 1 && list.OnLast() && LatchButtonPress(kMenuUp)) {
        if (CUIList* lines = CUIWidget::FindListChild(page)) CUIWidget::FocusChild(lines, 0);
        return;
      }
      HandleLobbyTabs();
      return;
    case kLobbyScreen: {
      const bool may_start = LobbyHostMayStart();
      if (TakeEither(kMenuBack, kMenuBButton)) {
        result = kShellResultBack;
      } else if (may_start && TakeEither(kMenuStart, kMenuAction)) {
        const int32_t kicked = lobby->KickPlayersWithoutSlots();
        LOG_INFO("shell", "lobby: the host starts the match (%d player(s) without a slot kicked)", kicked);
        CUIManager::Get().NoteMatchStarted();
        result = kShellResultProceed;
      }
      SetLegendKindOf(screen, may_start ? 6 : 7);
      return;
    }
    default:
      HandleOwnScreen();
      return;
  }
}
