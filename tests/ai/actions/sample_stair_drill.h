#pragma once
// Alpha's stair drill on "outpost": the team ordered through the console's
// doorway order (a move order, whose doorway step queues the cover) onto
// the field's stair opening,
// which it covers, stacking beside it and climbing to the tower. The
// fixture finds the drill's cover and climb on the team.
#include "ai/actions/sample_delta_team.h"
#include "ai/actions/team_actions.h"
#include "core/debug/console.h"

inline constexpr uint32_t kAlpha = CrcStringConst("Alpha");

class SampleStairDrillTest : public SampleDeltaTeamTest {
 protected:
  // The outpost entered (the program started first when `start_up`), the
  // yard gate open, Alpha kept from stopping to fight the guards or clear
  // the garrison's area, and ordered onto the stair opening; the team, or
  // null when the order queued no cover.
  CAITeam* OrderAlphaOntoTheStairs(bool start_up = true) {
    if (start_up) StartUp();
    EnterGame("outpost");
    CAITeam* alpha = CAIManager::Get().FindTeamByName(kAlpha);
    if (alpha == nullptr) return nullptr;
    for (const char* line : {"Gate.Open yard_gate", "AI.SelfPreservation Alpha off", "AI.FireReaction Alpha off"})
      if (!ExecuteConsoleCommand(line)) return nullptr;
    for (int frame = 0; frame < 10; ++frame) Frame(33);
    // The order goes out as a move order and reaches the AI manager a turn
    // or two later.
    if (!ExecuteConsoleCommand("AI.Portal Alpha 19.5 0 -16")) return nullptr;
    for (int frame = 0; frame < 30 && Cover(alpha) == nullptr; ++frame) Frame(33);
    return Cover(alpha) != nullptr ? alpha : nullptr;
  }
  static CAITeamCoverPortalAction* Cover(const CAITeam* team) { return FirstAction<CAITeamCoverPortalAction>(team); }
  static CAITeamClimbStairsAction* Climb(const CAITeam* team) { return FirstAction<CAITeamClimbStairsAction>(team); }
  // Frames until the team's climb holds the stair region (at most `limit`);
  // the climb, or null.
  CAITeamClimbStairsAction* RunUntilTheStairsAreHeld(const CAITeam* team, int limit) {
    for (int frame = 0; frame < limit; ++frame) {
      CAITeamClimbStairsAction* climb = Climb(team);
      if (climb != nullptr && (climb->state & CAITeamClimbStairsAction::kRegionReserved) != 0) return climb;
      Frame(33);
    }
    return nullptr;
  }
  // Frames until the cover ends (at most `limit`); true when it has.
  bool RunUntilTheCoverEnds(const CAITeam* team, int limit) {
    for (int frame = 0; frame < limit; ++frame) {
      if (Cover(team) == nullptr) return true;
      Frame(33);
    }
    return Cover(team) == nullptr;
  }
};
