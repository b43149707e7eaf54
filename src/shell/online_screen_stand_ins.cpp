#include "shell/online_screen_stand_ins.h"

#include "core/debug/stand_in.h"
#include "online/online_manager.h"

CLeaderBoardView& CLeaderBoardView::Get() {
  NoteStandIn("CLeaderBoardView");
  static CLeaderBoardView view;
  return view;
}

void CLeaderBoardView::RequestLocalRank() {
  NoteStandIn("CLeaderBoardView::RequestLocalRank");
  COnlineManager::Get().LookUpUserRank(nullptr, leaderboardId);
}

uint8_t& StatusDisplaySilent() {
  NoteStandIn("CStatusDisplay::silent");
  static uint8_t silent = 0;
  return silent;
}
