/*
 * Undoes what a casualty move set on its carrier and casualty, then lowers the team's running
 * count by one, so a second call for the same action would lower it twice.
 */
#include "ai/actions/casualty_marks.h"

#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/carry_planning.h"
#include "characters/soldier.h"

namespace {

constexpr int32_t kReleasePoseStand = 0;
constexpr int32_t kReleasePoseKneelCarry = 23;

}  // namespace

void AIReleaseCasualtyMarks(CAITeam* team, const AICasualtyMarks& marks) {
  if (CAISoldier* carrier = marks.carrier) {
    if (marks.reset_pose) {
      if (CSoldier* body = carrier->SoldierCharacter()) {
        // The wanted pose is saved first, since the next line overwrites it.
        carrier->recorded_pose = body->WantedPose();
        body->SetWantedPose(AICarriesSoldier(carrier) ? kReleasePoseKneelCarry : kReleasePoseStand);
      }
    }
    carrier->flag_a &= ~marks.carrier_flags_a;
    carrier->flag_b |= marks.carrier_free_b;
  }
  if (marks.casualty != nullptr) marks.casualty->flag_b |= marks.casualty_free_b;
  if (team != nullptr) --team->running_count;
}
