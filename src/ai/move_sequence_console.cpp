// The debug console's view of a team's move sequence: "AI.Sequence TEAM"
// prints the running sequence of the team's line-of-sight action or move in
// formation, each record's soldier, score and destination, and whether he
// may go now or whom he waits for. The answer is worked out on a copy, so
// asking never changes what the sequence has seen.
#include <string>

#include "ai/ai_manager.h"
#include "ai/ai_move_sequencer.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "core/debug/console.h"
#include "core/text/crc_string.h"

namespace {

void PrintMoveSequence(CConsole& console, uint32_t) {
  std::string name;
  if (!console.GetArgString(1, name)) {
    console.Print("usage: AI.Sequence TEAM");
    return;
  }
  CAITeam* team = CAIManager::Get().FindTeamByName(CrcString(0, name.c_str()));
  if (team == nullptr) {
    console.Print("AI.Sequence: no team %s", name.c_str());
    return;
  }
  uint8_t built = 0;
  const CAIMoveSequencer* running = team->GetActionMoveSequencer(&built);
  if (running == nullptr) {
    console.Print("AI.Sequence: team %08X runs no move sequence", team->name_hash);
    return;
  }
  CAIMoveSequencer copy = *running;
  console.Print("AI.Sequence: team %08X, %zu records, %s, elapsed %.2f", team->name_hash, copy.records.size(),
                built != 0 ? "built" : "not built", static_cast<double>(copy.elapsed));
  for (size_t i = 0; i < copy.records.size(); ++i) {
    const CAIMoveRecord& record = copy.records[i];
    const CAISoldier* soldier = AIMoveSequenceSoldier(record.core_id);
    int blocking = -1;
    const bool may = soldier != nullptr && copy.MayProceed(soldier, &blocking);
    std::string answer = "may go";
    if (soldier == nullptr)
      answer = "gone";
    else if (!may)
      answer = blocking >= 0 ? "waits for " + std::to_string(blocking) : "waits";
    console.Print("  record %zu: soldier %08X score %.2f to (%.2f, %.2f, %.2f), %zu before him: %s", i,
                  soldier != nullptr ? soldier->name_hash : 0u, static_cast<double>(record.score),
                  static_cast<double>(record.destination.x), static_cast<double>(record.destination.y),
                  static_cast<double>(record.destination.z), record.predecessors.size(), answer.c_str());
  }
}

const bool g_move_sequence_registered = [] {
  CConsole::RegisterCommand("AI.Sequence", "prints a team's move sequence and who may go: AI.Sequence TEAM",
                            CConsole::Get(), &PrintMoveSequence);
  return true;
}();

}  // namespace
