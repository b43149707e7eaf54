// The score screens' named variables: every one bound to its slot in the
// score keeper, so what the keeper writes is what the screen shows.
#include <cstdio>

#include "core/text/crc_string.h"
#include "rules/score_keeper.h"
#include "ui/ui_registry.h"

namespace {

// The format must take exactly one int. Formatting happens before hashing, so "Score%d" with n = 3
// registers under the hash of "Score3".
uint32_t VariableHash(const char* format, int n) {
  char name[48];
  std::snprintf(name, sizeof name, format, n);
  return CrcString(0, name);
}

void BindText(uint32_t hash, char16_t* text, uint32_t capacity) {
  CUIRegistry& registry = CUIRegistry::Get();
  // Only an entry the registry accepted is counted, so a null result from Add leaves the text
  // variable count alone.
  if (registry.Add(CUIRegistry::kTextVariables, hash, CUIValue(text, capacity)) != nullptr)
    registry.CountTextVariable();
}

void BindNumber(uint32_t hash, int32_t* value) {
  CUIRegistry::Get().Add(CUIRegistry::kNumberVariables, hash, CUIValue(static_cast<void*>(value)));
}

}  // namespace

// Binds addresses of the keeper's own members, so the keeper must stay in place while the registry
// uses them. The names count from 1 and the arrays from 0, hence the n - 1 in the indexes.
void CScoreKeeper::RegisterScoreScreenVariables() {
  // A one-letter string with its terminator, which is why it is bound with a capacity of 2.
  x_text[0] = u'x';
  x_text[1] = 0;
  number_one = 1;
  BindText(CrcString(0, "x"), x_text, 2);
  BindNumber(CrcString(0, "Number1"), &number_one);
  for (int n = 1; n <= kFactionStatCount; ++n) {
    BindText(VariableHash("ScoreText%d", n), statistic_names[n - 1], kNameChars);
    BindNumber(VariableHash("Score%d", n), &line_values[n - 1]);
    BindNumber(VariableHash("ScoreWeight%d", n), &stat_weights[n - 1]);
  }
  for (int n = 1; n <= kObjectiveRecords; ++n) {
    BindText(VariableHash("ObjectiveText%d", n), objectives[n - 1].text, CObjectiveScore::kTextChars);
    BindNumber(VariableHash("Objective%d", n), &objectives[n - 1].points);
  }
  for (int n = 1; n <= kGameCounters; ++n) {
    // The counters' labels share the statistic_names table and start at index 26 for n = 1, so the
    // table must hold at least 26 + kGameCounters entries.
    BindText(VariableHash("PlayerText%d", n), statistic_names[25 + n], kNameChars);
    BindNumber(VariableHash("Player%d", n), &game_counters[n - 1]);
  }
  for (int n = 1; n <= kFactionRecords; ++n) {
    BindText(VariableHash("TotalScoreText%d", n), factions[n - 1].name, CFactionScore::kNameChars);
    BindNumber(VariableHash("TotalScore%d", n), &factions[n - 1].total);
  }
}
