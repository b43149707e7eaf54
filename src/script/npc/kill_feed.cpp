#include "script/npc/kill_feed.h"

#include "core/debug/stand_in.h"

KillFeedState& KillFeed() {
  static KillFeedState state;
  return state;
}

void MPKillFeedReport(const CGameObject*, int32_t kind) {
  // The feed's lines on the players' screens come with the multiplayer HUD.
  NoteStandIn("MPKillFeedReport");
  ++KillFeed().reports;
  KillFeed().last_kind = kind;
}

void MPKillFeedReportTankDestroyed(const CGameObject*, const CCore*) {
  NoteStandIn("MPKillFeedReportTankDestroyed");
  ++KillFeed().tanks_destroyed;
}
