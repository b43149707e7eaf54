/*
 * Gives the debug console commands that query the combat rules and end a mission. One registration
 * call binds the handlers here and then pulls in the faction, casualty evacuation, report and
 * score commands. Each handler parses its own arguments, prints a usage line and stops when they
 * do not fit, and otherwise works on the live rule objects. The sight and cover commands share one
 * parser for their two points.
 */
#include "rules/rules_console.h"

#include <string>

#include "core/debug/console.h"
#include "rules/casevac_console.h"
#include "rules/cover_evaluation.h"
#include "rules/cover_segment.h"
#include "rules/faction_console.h"
#include "rules/line_of_sight.h"
#include "rules/rules_services.h"
#include "rules/score_console.h"
#include "rules/side_relations.h"
#include "rules/unit_reporting.h"
#include "script/npc/default_script.h"
#include "shell/shell_services.h"

namespace {

// Arguments count from 1, so the first point takes 1 to 3 and the second 4 to 6. Neither output is
// written unless all six are numbers, and both points get 1 as their fourth component.
bool ReadPoints(CConsole& console, Vector4* a, Vector4* b) {
  float v[6];
  for (int i = 0; i < 6; ++i)
    if (!console.GetArgFloat(i + 1, v[i])) return false;
  *a = Vector4{v[0], v[1], v[2], 1.0f};
  *b = Vector4{v[3], v[4], v[5], 1.0f};
  return true;
}

double D(float value) { return static_cast<double>(value); }

void Sides(CConsole& console, uint32_t) {
  const CSideRelations& rules = CSideRelations::Get();
  for (uint32_t side = 0; side < 3; ++side)
    console.Print("side %u: hostile 0x%08X, curious 0x%08X, rules set %d%s", side, rules.GetHostileMask(side),
                  rules.GetCuriousMask(side), rules.GetRulesSet(side),
                  rules.HasSlowDeath(side) ? ", slow death" : "");
  console.Print("difficulty %d, %d cover segments, reach %g", rules.difficulty, rules.cover_segments.Count(),
                D(rules.rules.range_ldr));
}

void Sight(CConsole& console, uint32_t) {
  Vector4 a, b;
  if (!ReadPoints(console, &a, &b)) {
    console.Print("usage: Rules.Sight X Y Z X Y Z");
    return;
  }
  // The first point is the one passed as the viewer's side of the test, so swapping the points
  // asks a different question.
  const bool sensed = CheckLineOfSight(&a, CSideRelations::Get(), &b);
  console.Print("Rules.Sight (%g, %g, %g) to (%g, %g, %g): %s", D(a.x), D(a.y), D(a.z), D(b.x), D(b.y),
                D(b.z), sensed ? "sensed" : "not sensed");
}

void Cover(CConsole& console, uint32_t) {
  Vector4 point, threat;
  if (!ReadPoints(console, &point, &threat)) {
    console.Print("usage: Rules.Cover X Y Z X Y Z (the point, then the threat)");
    return;
  }
  // Starts as null and is filled by the evaluation when a segment gives the cover. That is what
  // picks between the two output lines below; the level is printed in both.
  CCoverSegment* segment = nullptr;
  const int32_t level =
      EvaluatePointExposure(&point, CSideRelations::Get(), &threat, nullptr, &segment, false, true);
  if (segment == nullptr) {
    console.Print("Rules.Cover (%g, %g, %g) from (%g, %g, %g): level %d", D(point.x), D(point.y), D(point.z),
                  D(threat.x), D(threat.y), D(threat.z), level);
    return;
  }
  console.Print(
      "Rules.Cover (%g, %g, %g) from (%g, %g, %g): level %d behind the segment (%.2f, %.2f) to (%.2f, %.2f)",
      D(point.x), D(point.y), D(point.z), D(threat.x), D(threat.y), D(threat.z), level, D(segment->start.x),
      D(segment->start.z), D(segment->end.x), D(segment->end.z));
}

// Ends the mission as won by the local player's faction or lost. A victory
// in a level ends through its default script, as the mission's own win does
// (its end-of-mission step saves the campaign roster).
void MissionEnd(CConsole& console, uint32_t) {
  std::string outcome;
  // The words must match exactly, including lower case. A missing argument and an unknown word
  // both end in the usage line.
  if (!console.GetArgString(1, outcome) || (outcome != "victory" && outcome != "defeat")) {
    console.Print("usage: Mission.End victory|defeat");
    return;
  }
  const uint32_t player_faction = CPlayerManager::Get().current_faction;
  CDefaultScript* mission = CDefaultScript::Find();
  // Only a victory with a default script that is not yet over takes this way. A defeat, a missing
  // script or a mission that has already ended goes straight to the score keeper, which gets the
  // player's faction for a victory and kNoWinner for a defeat.
  if (outcome == "victory" && mission != nullptr && !mission->MissionOver())
    mission->EndGame(0, 0, 0.0f, 0, false, {player_faction});
  else
    CScoreKeeper::Get().EndMission(outcome == "victory" ? player_faction : CScoreKeeper::kNoWinner);
  console.Print("Mission.End: %s", outcome.c_str());
}

}  // namespace

// The console is passed along as the owner of the commands registered here. A new handler needs
// its line in this function before it can be typed.
void RegisterRulesConsoleCommands() {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Rules.Sides", "masks of sides 0 to 2, cover segments and reach", console, Sides);
  CConsole::RegisterCommand("Rules.Sight", "short-range sighting test: Rules.Sight X Y Z X Y Z", console,
                            Sight);
  CConsole::RegisterCommand("Rules.Cover", "cover level of a point against a threat: Rules.Cover X Y Z X Y Z",
                            console, Cover);
  CConsole::RegisterCommand("Mission.End", "ends the mission: Mission.End victory|defeat", console, MissionEnd);
  RegisterFactionConsoleCommands(console);
  RegisterCasevacConsoleCommands(console);
  RegisterReportConsoleCommands();
  RegisterScoreConsoleCommands(console);
}
