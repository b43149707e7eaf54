// The ambient cinematic groups' frame step: the running member's time, the
// group's idle time, and the member that is asked to start when its cast
// is ready, near the player of the group's fire team, and the group has
// idled long enough.
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "app/game_status.h"
#include "cinematics/ambient_cinematic.h"
#include "cinematics/cinematic_manager.h"
#include "core/debug/log.h"
#include "core/time/game_random.h"
#include "hud/hud_controller.h"
#include "net/game_messages.h"
#include "world/core.h"

namespace {
// The name hash of the fire team of the player's controlled soldier; 0
// without one.
uint32_t PlayerTeamName() {
  CCore* player = CHUDController::Get().ControlledUnit();
  CAIActor* actor = player != nullptr ? player->GetAISoldier() : nullptr;
  CAISoldier* soldier = actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
  CAITeam* team = soldier != nullptr ? soldier->GetTeam() : nullptr;
  if (team != nullptr && team->GetFireTeam() != nullptr) team = team->GetFireTeam();
  return team != nullptr ? team->name_hash : 0;
}
}  // namespace

void CAmbientCinematicGroup::Update(float frame_seconds) {
  CCinematicManager& manager = CCinematicManager::Get();
  if (members.IsEmpty() || manager.cinematic_space_count > 0) return;
  if (current_event != -1 && manager.FindEvent(current_event) != nullptr) {
    if (running_time == 0.0f) running_time = idle_time;
    running_time = running_time + frame_seconds;
    idle_time = 0.0f;
    return;
  }
  if (running_time != 0.0f) {
    // The member has just gone: one that did not complete is no break.
    if (!manager.IsSecondFlagSet(current_event)) idle_time = running_time;
    running_time = 0.0f;
    current_event = -1;
  }
  idle_time = idle_time + frame_seconds;
  CGameRandom::Get().Generator(CGameRandom::kScripts).NextU32();
  CAmbientCinematic* candidate = nullptr;
  for (CCinematicEvent* event : members) {
    auto* member = event->IsAmbientCinematic() ? static_cast<CAmbientCinematic*>(event) : nullptr;
    if (member == nullptr) continue;
    member->UpdateSettle(frame_seconds);
    if (candidate == nullptr && member->ActorsClose(true) && member->ActorsSettled(timing[0])) candidate = member;
  }
  if (candidate == nullptr || !candidate->ActorsClose(false) || PlayerTeamName() != team_name_hash) return;
  if (idle_time > timing[1] && idle_time > candidate->gap && candidate->start_requested == 0 &&
      !CGameStatus::Get().HasPlayback()) {
    SendGameMessage29(candidate->id);
    candidate->start_requested = 1;
    LOG_INFO("cinematics", "ambient group %u: member 0x%08X (event %u) asked to start after %.2f s idle", id,
             candidate->name_hash, candidate->id, static_cast<double>(idle_time));
  }
}

void CAmbientCinematicGroup::Destroy() { CCinematicManager::DeleteEventList(members); }
