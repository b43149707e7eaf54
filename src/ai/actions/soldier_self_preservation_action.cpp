// The least form of the soldier's self-preservation action. Asked by a team
// fire to keep a member where it stands (option 0x8), it ends as it starts:
// holding still needs no action, and the member's line-of-sight request,
// queued behind it by the same team fire, must run for the team's fire to
// begin. A soldier's own reaction runs the base action, as before.
#include "ai/actions/soldier_actions.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "world/game_object.h"

namespace {

constexpr uint32_t kKeepPlace = 0x8;

}  // namespace

bool CAISoldierSelfPreservationAction::Start() {
  NoteStandIn("CAISoldierSelfPreservationAction::Start");
  CAIAction::Start();
  if ((request_.options & kKeepPlace) != 0) {
    LOG_DEBUG("ai", "self-preservation: unit %u keeps its place", CSerializable::GetId(owner_unit));
    Finish(kFinishNormal);
  }
  return true;
}
