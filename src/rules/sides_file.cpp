// The level's side table, "Sides.csv": a header line, then one row per side
// (side 0 first, at most 32), each a name and up to 32 cells, cell c saying
// how the row's side regards side c or naming a property of the row's side:
//
//   FRIENDLY, HOSTILE, CURIOUS   relation[r][c] = 0, 1, 2; when c < r and
//                                relation[c][r] is still 3 (the default), it
//                                takes the same value
//   SLOWDEATH                    the row's side dies slowly from lethal hits
//   USRULES, OPFORRULES,         the row's rules set: 0, 1, 2
//   CIVRULES
//
// Keywords match whole cells, exactly and with case; any other cell, an empty
// one among them, changes nothing but keeps its column. A blank line or a line
// without a comma is no row. Lines are read up to 1023 characters (the rest
// comes as the next line) and only when a line feed ends them.
#include <cstring>

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/files/file_stream.h"
#include "rules/side_relations.h"

namespace {

constexpr int kLineBytes = 1024;
// The longest cell that can name a keyword.
constexpr size_t kMaxCell = 16;

enum class CellEffect { kNone, kRelation, kSlowDeath, kRulesSet };

struct Keyword {
  const char* text;
  CellEffect effect;
  int8_t value;
};

constexpr Keyword kKeywords[] = {
    {"FRIENDLY", CellEffect::kRelation, kRelationFriendly},
    {"HOSTILE", CellEffect::kRelation, kRelationHostile},
    {"CURIOUS", CellEffect::kRelation, kRelationCurious},
    {"SLOWDEATH", CellEffect::kSlowDeath, 1},
    {"USRULES", CellEffect::kRulesSet, kRulesPlayerArmy},
    {"OPFORRULES", CellEffect::kRulesSet, kRulesOpposingForce},
    {"CIVRULES", CellEffect::kRulesSet, kRulesCivilian},
};

const Keyword* MatchCell(const char* cell, size_t length) {
  if (length == 0 || length > kMaxCell) return nullptr;
  for (const Keyword& keyword : kKeywords)
    if (std::strlen(keyword.text) == length && std::memcmp(keyword.text, cell, length) == 0) return &keyword;
  return nullptr;
}

// The cells of row r, which start after the line's first comma.
void ApplyRow(CSideRelations& sides, int r, const char* cells) {
  const char* p = cells;
  for (int c = 0; c < CSideRelations::kSides; ++c) {
    if (*p == '\0') return;
    // A cell runs to the next comma or the end of the line. One longer than
    // any keyword names nothing, however long it is, so the cells after it
    // keep their columns.
    const char* end = std::strchr(p, ',');
    if (end == nullptr) end = p + std::strlen(p);
    if (const Keyword* keyword = MatchCell(p, static_cast<size_t>(end - p))) {
      switch (keyword->effect) {
        case CellEffect::kRelation:
          sides.relations[r][c] = static_cast<uint8_t>(keyword->value);
          if (c < r && sides.relations[c][r] == kRelationDefault)
            sides.relations[c][r] = static_cast<uint8_t>(keyword->value);
          break;
        case CellEffect::kSlowDeath:
          sides.slow_death[r] = 1;
          break;
        case CellEffect::kRulesSet:
          sides.rules_sets[r] = keyword->value;
          break;
        case CellEffect::kNone:
          break;
      }
    }
    if (*end == '\0') return;
    p = end + 1;
  }
}

}  // namespace

bool CSideRelations::LoadSides(const char* file_name) {
  TraceCall("CSideRelations::LoadSides");
  // Each level starts from the construction state.
  Reset();
  CFileStream stream(file_name, "rt");
  char line[kLineBytes];
  if (!stream.IsOpen() || stream.ReadLine(line, sizeof line) == nullptr) {
    stream.Close();
    LOG_INFO(kRulesLog, "%s is not in the level or has no header line: every side is hostile to every side",
             file_name);
    return false;
  }
  int r = 0;
  while (!stream.IsEOF() && r < kSides) {
    if (stream.ReadLine(line, sizeof line) == nullptr) break;
    const char* comma = std::strchr(line, ',');
    if (comma == nullptr) continue;
    LOG_DEBUG(kRulesLog, "%s: side %d: %s", file_name, r, line);
    ApplyRow(*this, r, comma + 1);
    ++r;
  }
  stream.Close();
  LOG_INFO(kRulesLog, "%s: %d rows; hostile masks of sides 0-2: 0x%08X 0x%08X 0x%08X", file_name, r,
           GetHostileMask(0), GetHostileMask(1), GetHostileMask(2));
  return true;
}
