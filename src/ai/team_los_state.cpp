#include "ai/team_los_state.h"

#include "ai/ai_stream.h"
#include "core/debug/stand_in.h"
#include "core/serial/bit_stream.h"

void CAITeamLOSState::Recompute(const CAITeam* team, const Vector3& corner, const CAIFormation& formation) {
  (void)team;
  (void)corner;
  (void)formation;
  // The lanes come with the team's line-of-sight work; until then every lane
  // counts as clear once worked out.
  NoteStandIn("CAITeamLOSState::Recompute");
  ready = 1;
}

bool CAITeamLOSState::IsLaneClear(const CGameObject* unit) const {
  (void)unit;
  return true;
}

bool CAITeamLOSState::Serialize(CBitStream& stream, int pass) {
  if (pass == 4) {
    stream.WriteBits(ready, 8);
    stream.WriteFloat(elapsed);
  } else if (pass == 5) {
    if (StreamBitsLeft(stream) < 40) return false;
    ready = static_cast<uint8_t>(stream.ReadBits(8));
    elapsed = stream.ReadFloat();
  }
  return true;
}
