#pragma once
// The multiplayer kill feed: the line that tells every player who downed
// whom (kind 0 a shot, 2 an explosion, 3 by a vehicle) and the destroyed-tank
// line.
#include <cstdint>

class CCore;
class CGameObject;

struct KillFeedState {
  uint32_t reports = 0;
  int32_t last_kind = -1;
  uint32_t tanks_destroyed = 0;
};
KillFeedState& KillFeed();

void MPKillFeedReport(const CGameObject* attacker, int32_t kind);
void MPKillFeedReportTankDestroyed(const CGameObject* attacker, const CCore* victim);
