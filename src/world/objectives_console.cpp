// Debug-console commands of the mission objectives.
//
//   Objective.Add KEY [secondary]   adds an active generic objective for every
//                                   unit whose long and short texts are the
//                                   text key KEY, at the player's unit
//   Objective.List                  lists the objectives with their texts
//   Objective.Select first|next|previous
//                                   steps the selection as the objectives
//                                   screen does
//
// The console owns the objectives it adds; the level's teardown frees them
// after the manager has let them go.
#include <memory>
#include <string>
#include <vector>

#include "core/debug/console.h"
#include "core/debug/log.h"
#include "core/locale/localized_text.h"
#include "world/game_object.h"
#include "world/objectives.h"

namespace {

// The manager holds raw pointers to these objectives. Holding each through a unique_ptr keeps its
// address fixed when the vector grows.
std::vector<std::unique_ptr<CGenericObjective>>& Owned() {
  static std::vector<std::unique_ptr<CGenericObjective>> owned;
  return owned;
}

// Each UTF-16 unit of 0x80 or above becomes one '?', so a surrogate pair prints two. Null text
// gives an empty string.
std::string Narrow(const char16_t* text) {
  std::string out;
  for (; text != nullptr && *text != 0; ++text) out += *text < 0x80 ? static_cast<char>(*text) : '?';
  return out;
}

void AddObjective(CConsole& console, uint32_t) {
  std::string key;
  if (console.GetArgCount() < 2 || !console.GetArgString(1, key)) {
    console.Print("usage: Objective.Add KEY [secondary]");
    return;
  }
  std::string second;
  // The second argument is optional and must match exactly; any other word is ignored and the
  // objective is added as a primary one.
  const bool secondary = console.GetArgCount() > 2 && console.GetArgString(2, second) && second == "secondary";
  auto objective = std::make_unique<CGenericObjective>();
  objective->description = objective->short_description = CrcString(0, key.c_str());
  objective->secondary = secondary ? 1 : 0;
  // Without a player unit the objective stays at the origin, its default position.
  if (const CGameObject* unit = CObjectiveManager::PlayerUnit()) objective->position = unit->WorldPosition();
  objective->SetActive(true);
  // The manager gets the raw pointer while the local variable still owns the objective. The move
  // into Owned() at the end transfers ownership without changing the address, so the listed
  // pointer stays valid.
  CObjectiveManager::Get().Add(objective.get());
  LOG_INFO(logcat::kApp, "objective added: 0x%08X \"%s\"%s", objective->GetName(), key.c_str(),
           secondary ? " (secondary)" : "");
  console.Print("objective 0x%08X: %s", objective->GetName(),
                Narrow(GetLocalizedText(objective->GetDescription())).c_str());
  Owned().push_back(std::move(objective));
}

void ListObjectives(CConsole& console, uint32_t) {
  CObjectiveManager& manager = CObjectiveManager::Get();
  for (int32_t i = 0; i < manager.Count(); ++i) {
    const CObjective* objective = manager.At(i);
    // Positions print from 1, in step with the numbers of the ObjectiveText variables, while
    // current_index counts from 0. The star marks the selected entry.
    console.Print("%c%d 0x%08X %s%s: %s", i == manager.current_index ? '*' : ' ', i + 1, objective->GetName(),
                  objective->IsActive() ? "active" : "inactive", objective->IsSecondary() ? ", secondary" : "",
                  Narrow(GetLocalizedText(objective->GetDescription())).c_str());
  }
  console.Print("%d objectives, %d active", manager.Count(), manager.CountFlagged());
}

void SelectObjective(CConsole& console, uint32_t) {
  std::string how;
  CObjectiveManager& manager = CObjectiveManager::Get();
  // A missing argument falls through to the usage line, just as an unknown word does.
  if (console.GetArgCount() < 2 || !console.GetArgString(1, how)) how.clear();
  if (how == "first") {
    manager.SelectFirst();
  } else if (how == "next") {
    manager.SelectNext();
  } else if (how == "previous") {
    manager.SelectPrevious();
  } else {
    console.Print("usage: Objective.Select first|next|previous");
    return;
  }
  // Prints 0 when nothing is selected, since the index is then -1.
  console.Print("current objective %d", manager.current_index + 1);
}

// The lambda runs while this constant is initialized, which registers the commands without an
// explicit call from elsewhere. The stored value only gives the initializer a result.
const bool g_objectives_console_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Objective.Add", "adds an objective by its text key: Objective.Add KEY [secondary]",
                            console, &AddObjective);
  CConsole::RegisterCommand("Objective.List", "lists the mission objectives", console, &ListObjectives);
  CConsole::RegisterCommand("Objective.Select", "steps the objective selection: first, next or previous", console,
                            &SelectObjective);
  return true;
}();

}  // namespace

void ReleaseConsoleObjectives() {
  // Each objective is unlinked before any is freed, so the manager is not left with dangling
  // pointers. When Reset calls this the list is already empty and the removals find nothing. A
  // repeated call has nothing left to free.
  for (auto& objective : Owned()) CObjectiveManager::Get().Remove(objective.get());
  Owned().clear();
}
