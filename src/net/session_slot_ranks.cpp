// The players' leaderboard ranks in an online session: asked of the online
// manager one slot at a time, without waiting on the service; the answer is
// written into the slot when it comes, and the lobby shows it.
#include <cstring>

#include "app/profile/campaign_list.h"
#include "core/debug/log.h"
#include "net/net_session.h"
#include "online/online_manager.h"
#include "ui/ui_manager.h"

void CNetSession::StepSlotRanks() {
  COnlineManager& online = COnlineManager::Get();
  CStatsBoard& stats = online.stats;
  if (rank_player >= 0) {
    // The look-up runs in the manager's frame step until it answers.
    if (stats.owner == CStatsBoard::kLookUp) return;
    const int32_t rank = stats.LookedUpRank();
    if (NetPlayerSlot* slot = slots.FindById(static_cast<uint32_t>(rank_player))) {
      slot->online_value = rank;
      LOG_INFO("net", "lobby: player %d's rank is %d", rank_player, rank);
    }
    rank_player = -1;
    return;
  }
  // A local-link match has no leaderboard ranks.
  if (CUIManager::Get().IsLanMode() || !online.IsSignedIn() || stats.IsBusy()) return;
  for (int i = 0; i < CNetSlotTable::kSlots; ++i) {
    NetPlayerSlot& slot = slots.slots[i];
    if (!slot.IsUsed()) {
      rank_asked_for[i] = 0;
      continue;
    }
    if (rank_asked_for[i] == slot.player_id + 1) continue;
    OnlineUser user;
    std::memcpy(&user.user_id, slot.user_id, sizeof user.user_id);
    user.user_flags = slot.user_flags;
    const uint32_t campaign = CCampaignList::Get().FindCampaignOfLevel(selected_level);
    const uint32_t board = COnlineManager::LeaderboardOfCampaign(campaign);
    if (!online.LookUpUserRank(&user, board)) return;
    rank_asked_for[i] = slot.player_id + 1;
    rank_player = static_cast<int32_t>(slot.player_id);
    LOG_INFO("net", "lobby: player %u's rank asked on leaderboard %u", slot.player_id, board);
    return;
  }
}
