// The ambient cinematic groups' frame step: the running member's time and
// the group's idle time. Picking a member to start needs the ambient
// cinematics' casts, which come with the in-engine cinematics.
#include "cinematics/cinematic_manager.h"
#include "core/debug/stand_in.h"
#include "core/time/game_random.h"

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
  NoteStandIn("CAmbientCinematicGroup::Update (no member is picked: ambient casts are not bound)");
}

void CAmbientCinematicGroup::Destroy() { CCinematicManager::DeleteEventList(members); }
