/*
 * Answers the HUD's questions about fire teams, units and the cursor from the player, faction and
 * AI managers, keeping no state of its own. Teams and units are named by hash, with 0 for none,
 * and a team is looked up again by that hash when its state is needed. The readiness tests build
 * on each other: the idle test first asks for the plain one.
 */
#include "hud/fire_team_services.h"

#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "core/text/crc_string.h"
#include "hud/hud_team_records.h"
#include "input/order_cursors.h"
#include "rules/faction_manager.h"
#include "shell/shell_services.h"
#include "world/core.h"
#include "world/game_object.h"

const CFaction* LocalOrFirstFaction(const CFactionManager& factions) {
  const CPlayerRecord* local = CPlayerManager::Get().GetLocalPlayer();
  if (local != nullptr) {
    // A local player whose faction the manager does not know falls through to the named faction
    // too.
    if (const CFaction* faction = factions.FindFaction(local->faction)) return faction;
  }
  return factions.FindFaction(CrcStringConst("FirstFaction"));
}

namespace {

uint32_t FireTeamOf(uint32_t* out, const CFactionManager& factions, int index) {
  const CFaction* faction = LocalOrFirstFaction(factions);
  // The index is not checked here; the four callers pass 0 to 3.
  const uint32_t handle = faction != nullptr ? faction->fire_teams[index] : 0u;
  if (out != nullptr) *out = handle;
  return handle;
}

// The flag of a team record that holds off its readiness.
constexpr uint32_t kRecordNotReady = 0x8;

}  // namespace

uint32_t GetPlayerFireTeamAlpha(uint32_t* out, const CFactionManager& factions) { return FireTeamOf(out, factions, 0); }
uint32_t GetPlayerFireTeamBravo(uint32_t* out, const CFactionManager& factions) { return FireTeamOf(out, factions, 1); }
uint32_t GetPlayerFireTeamCharlie(uint32_t* out, const CFactionManager& factions) {
  return FireTeamOf(out, factions, 2);
}
uint32_t GetPlayerFireTeamDelta(uint32_t* out, const CFactionManager& factions) { return FireTeamOf(out, factions, 3); }

bool FireTeamReady(const CHUDTeamRecord& record) {
  // An empty or held-off record is turned down before any team lookup.
  if (record.team == 0 || (record.order_flags & kRecordNotReady) != 0) return false;
  CAITeam* team = CAIManager::Get().FindTeamByName(record.team);
  return team != nullptr && !team->HasActiveActionAnywhere();
}

bool FireTeamReadyAndIdle(const CHUDTeamRecord& record) {
  if (!FireTeamReady(record)) return false;
  // Needs no null test, because FireTeamReady has just found the team by the same name.
  const CAITeam* team = CAIManager::Get().FindTeamByName(record.team);
  return !team->AnyMemberActionKind4to7();
}

bool IsMoveModeSpecial(const CCommandCursor& cursor) {
  return cursor.hover_kind == CCommandCursor::kHoverEvacuationDrop ||
         cursor.hover_kind == CCommandCursor::kHoverSupplyDrop || cursor.hover_kind == CCommandCursor::kHoverDropBoth;
}

CAISoldier* AISoldierOf(const CCore* unit) {
  CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
  // The cast keeps a null from AsSoldier null, so an actor that is no soldier gives null.
  return actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
}
CAISoldier* AISoldierOfObject(const CGameObject* unit) {
  CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
  return actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
}

uint32_t UnitKeyOf(const CCore* unit) { return unit != nullptr ? unit->GetNameHash() : 0; }

int32_t LocalFireTeamPosition(const CAITeam* fire_team) {
  const CFaction* faction = LocalOrFirstFaction(CFactionManager::Get());
  if (fire_team == nullptr || faction == nullptr) return 4;
  // Empty slots hold 0 and are skipped, so a team whose hash is 0 cannot match one. The 4 returned
  // for no match is one past the last slot and must not be used as an index.
  for (int32_t i = 0; i < 4; ++i)
    if (faction->fire_teams[i] != 0 && faction->fire_teams[i] == fire_team->name_hash) return i;
  return 4;
}
