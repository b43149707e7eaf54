/*
 * Guards and rewrites a level's mission source before it is compiled. CompileLevelMission drives
 * it: CheckMissionNames first gathers the hashes of the names the level declares, then walks the
 * source again and stops at the first checked key whose value is not among them. Only then does
 * EncodeMissionCountLimits produce a rewritten copy, which goes to the compiler. Names are
 * compared as 32-bit hashes, so a name and its written-out hash are interchangeable. No state
 * outlives a call; the passes share only the texts handed in.
 */
#include "content/sample_mission_names.h"

#include <strings.h>

#include <cstdlib>
#include <iterator>
#include <set>
#include <sstream>
#include <vector>

#include "core/text/crc_string.h"
#include "script/actions/spawn_encounter_behaviours.h"

namespace {

// The keys of each kind that must name something of the level.
struct NamedKey {
  // Spelled with its brackets, because it is compared whole with the second word of a "script"
  // line.
  const char* header;
  const char* key;
};
// A header and key pair missing from this table is passed over without a message, so a new
// descriptor whose keys name level things needs its rows here. Trigger-list keys do not belong in
// it: CheckMissionNames handles them before it looks here, whatever the header.
constexpr NamedKey kNamedKeys[] = {
    {"[CCreateSpawnEncounterDescriptor]", "GenericString"},
    {"[CCreateSpawnEncounterDescriptor]", "Group"},
    {"[CCreateSpawnEncounterDescriptor]", "AreaActivator"},
    {"[CCreateSpawnEncounterDescriptor]", "PoolAtZeroTrigger"},
    {"[CActivateSpawnEncounterDescriptor]", "Encounter"},
    {"[CDeactivateSpawnEncounterDescriptor]", "Encounter"},
    {"[CRequestSpawnDescriptor]", "Encounter"},
    {"[CAlterSpawnPoolSizeDescriptor]", "Encounter"},
    {"[CChangeMaxSpawnDescriptor]", "Encounter"},
    {"[CSpawnCharactersDescriptor]", "GenericString"},
    {"[CDespawnCharactersDescriptor]", "GenericString"},
    {"[CAddSpawnNodeDescriptor]", "Node"},
    {"[CAddSpawnNodeDescriptor]", "Encounter"},
    {"[CRemoveSpawnNodeDescriptor]", "Node"},
    {"[CRemoveSpawnNodeDescriptor]", "Encounter"},
    {"[CMultiAddSpawnNodeDescriptor]", "Node"},
    {"[CMultiAddSpawnNodeDescriptor]", "GenericString"},
    {"[CMultiRemoveSpawnNodeDescriptor]", "Node"},
    {"[CMultiRemoveSpawnNodeDescriptor]", "GenericString"},
    {"[CActivateSpawnNodeDescriptor]", "Node"},
    {"[CDeactivateSpawnNodeDescriptor]", "Node"},
    {"[CSetDestructableSpawnNodesDescriptor]", "GenericString"},
    {"[CCreateCapturableSpawnNodeDescriptor]", "SpawnNode"},
    {"[CCreateCapturableSpawnNodeDescriptor]", "CaptureArea"},
    {"[CCreateCapturableSpawnNodeDescriptor]", "CaptureGroup"},
    {"[CCreateCapturableSpawnNodeDescriptor]", "Prop"},
    {"[CPickupDescriptor]", "Unit"},
    {"[CPickupDescriptor]", "Target"},
    {"[CPickupDescriptor]", "Location"},
    {"[CPickupDescriptor]", "FinishedScript"},
    {"[CDeadBehaviorDescriptor]", "Unit"},
    {"[CDeadBehaviorDescriptor]", "TargetPoint"},
    {"[CEnterExitBehaviorDescriptor]", "Unit"},
    {"[CEnterExitBehaviorDescriptor]", "Vehicle"},
    {"[CEnterExitBehaviorDescriptor]", "CursorBox"},
    {"[CSetDefaultMoveDescriptor]", "Faction"},
    {"[CDeactivateDescriptor]", "Unit"},
    {"[CActivateBehaviorsDescriptor]", "GenericString"},
    {"[CChangeDescriptor]", "Unit"},
    {"[CChangeDescriptor]", "NewScript"},
    {"[CChangeDescriptor]", "GenericString"},
    {"[CChangeDescriptor]", "Behavior"},
    {"[CActivateGroupAIDescriptor]", "Unit"},
    {"[CVehStaticDescriptor]", "Unit"},
    {"[CVehicleMoveToPointDescriptor]", "Unit"},
    {"[CVehicleMoveToPointDescriptor]", "Destination"},
    {"[CVehicleStopDescriptor]", "Unit"},
    {"[CVehicleBMPDescriptor]", "Unit"},
    {"[CVehicleDisableAutofireDescriptor]", "Unit"},
    {"[CActivateGroupAIVehicleDescriptor]", "Unit"},
    {"[CVehicleChangeDescriptor]", "Unit"},
    {"[CVehicleChangeDescriptor]", "NewScript"},
    {"[CVehicleSetTurretDescriptor]", "Unit"},
    {"[CVehicleDisabledDescriptor]", "VehicleName"},
    {"[CCivRockThrowersDescriptor]", "Unit"},
    {"[CCivRockThrowersDescriptor]", "Targets"},
    {"[CActivateCasevacDescriptor]", "Location"},
    {"[CActivateCasevacDescriptor]", "AmmoBox"},
    {"[CCASEVACedDescriptor]", "Aided"},
    {"[CCASEVACHereDescriptor]", "Medic"},
    {"[CGroupOrderScriptDescriptor]", "Group"},
    {"[CGroupOrderScriptDescriptor]", "AreaOfControl"},
    {"[CGroupOrderScriptExDescriptor]", "Group"},
    {"[CGroupOrderScriptExDescriptor]", "AreaOfControl"},
    {"[CCustomOrderDescriptor]", "Group"},
    {"[CCustomOrderDescriptor]", "AreaOfControl"},
    {"[CCustomOrderDescriptor]", "Path"},
    {"[CCustomOrderDescriptor]", "IdlePath"},
    {"[CCustomOrderDescriptor]", "HostileLocator"},
    {"[COrderHoldStrictDescriptor]", "Group"},
    {"[COrderDespawnDescriptor]", "Group"},
    {"[CSetLevelGlobalsDescriptor]", "SinglePlayerFaction"},
    {"[CActivateObjectiveDescriptor]", "Objective"},
    {"[CActivateObjectiveDescriptor]", "GenericString"},
    {"[CAddObjectivePointsDescriptor]", "ObjectiveName"},
    {"[CAddObjectivePointsDescriptor]", "Faction"},
    {"[CWinBehaviorDescriptor]", "Watch"},
    {"[CWinBehaviorDescriptor]", "GenericString"},
    {"[CSetParDescriptor]", "Faction"},
    {"[CReplacementsDescriptor]", "Faction"},
    {"[CStaticDescriptor]", "Unit"},
    {"[CStaticDescriptor]", "Target"},
    {"[CStaticDescriptor]", "Locator"},
    {"[CStaticDescriptor]", "OutOfAmmo"},
    {"[CMoveAlongPathDescriptor]", "Unit"},
    {"[CMoveAlongPathDescriptor]", "Target"},
    {"[CMoveAlongPathDescriptor]", "Path"},
    {"[CMoveAlongPathDescriptor]", "NewScript"},
    {"[CMoveAlongPathDescriptor]", "FinishedScript"},
    {"[CMoveAndFireDescriptor]", "Unit"},
    {"[CMoveAndFireDescriptor]", "Target"},
    {"[CMoveAndFireDescriptor]", "Locator"},
    {"[CMoveAndFireDescriptor]", "RScript"},
    {"[CMoveAndFireDescriptor]", "FinishedScript"},
    {"[CMoveToPointDescriptor]", "Unit"},
    {"[CMoveToPointDescriptor]", "PointName"},
    {"[CMoveToPointDescriptor]", "Script"},
    {"[CTeleportDescriptor]", "Unit"},
    {"[CTeleportDescriptor]", "PointName"},
    {"[CTeleportDescriptor]", "Script"},
};

// Header and key must match in the same row, ignoring letter case. "GenericString" is thus checked
// under "[CSpawnCharactersDescriptor]" but is free text under a header that has no such row.
bool IsNamedKey(const std::string& header, const std::string& key) {
  for (const NamedKey& entry : kNamedKeys)
    if (strcasecmp(header.c_str(), entry.header) == 0 && strcasecmp(key.c_str(), entry.key) == 0) return true;
  return false;
}

// Gives the hash that names are compared by. Text of exactly ten characters starting with "0x" is
// taken as a hash already written out: "0x0000002A" gives 42. Anything else, such as the shorter
// "0x2A", is hashed as an ordinary name. Declarations and references must both go through here, or
// they would not meet.
uint32_t HashOfName(const std::string& text) {
  if (text.size() == 10 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    return static_cast<uint32_t>(std::strtoul(text.c_str() + 2, nullptr, 16));
  return CrcString(0, text.c_str());
}

// Every "hash NAME" of the object source, and every script, trigger and box
// name of the mission source.
std::set<uint32_t> LevelNames(const std::string& mission_text, const std::string& objects_text) {
  std::set<uint32_t> names;
  // The object source is read as a plain run of words, so line breaks do not matter: whichever
  // word follows "hash" is a name.
  std::istringstream objects(objects_text);
  std::string word, previous;
  while (objects >> word) {
    if (previous == "hash") names.insert(HashOfName(word));
    previous = word;
  }
  std::istringstream lines(mission_text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::string keyword, first, second;
    in >> keyword >> first >> second;
    // The name is the third word in both forms: "script HEADER NAME" and "trigger KIND NAME" (or
    // "box KIND NAME"). The second word is read only to step over it.
    if (keyword == "script") names.insert(HashOfName(second));
    if (keyword == "trigger" || keyword == "box") names.insert(HashOfName(second));
  }
  return names;
}

// Every trigger and box name of the mission source: what a trigger list may
// name.
std::set<uint32_t> LevelTriggerNames(const std::string& mission_text) {
  std::set<uint32_t> names;
  std::istringstream lines(mission_text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::string keyword, kind, name;
    in >> keyword >> kind >> name;
    if (keyword == "trigger" || keyword == "box") names.insert(HashOfName(name));
  }
  return names;
}

// Tells the keys checked against triggers and boxes alone, under any header and in any letter
// case.
bool IsTriggerListKey(const std::string& key) {
  return strcasecmp(key.c_str(), "Trigger") == 0 || strcasecmp(key.c_str(), "TriggerList") == 0;
}

}  // namespace

// The names are collected in full before the first line is checked, so a record may refer to a
// script or trigger declared further down. A null error is allowed here and only drops the
// message.
bool CheckMissionNames(const std::string& mission_text, const std::string& objects_text, const std::string& file,
                       std::string* error) {
  const std::set<uint32_t> names = LevelNames(mission_text, objects_text);
  // Kept apart from the wider set, which also holds scripts and object hashes: a trigger list that
  // names an existing script is still refused.
  const std::set<uint32_t> triggers = LevelTriggerNames(mission_text);
  std::istringstream lines(mission_text);
  std::string line, header, record;
  int number = 0;
  while (std::getline(lines, line)) {
    // Counted before blank and comment lines are skipped, so the number in a message is the line's
    // place in the source, starting from 1.
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream in(line);
    std::string keyword, equals, value;
    in >> keyword;
    if (keyword.empty() || keyword[0] == '#') continue;
    // Opens a record: the header selects which keys are checked until "end", and the record name
    // serves the messages.
    if (keyword == "script") {
      in >> header >> record;
      continue;
    }
    if (keyword == "end") {
      // An empty header marks being outside a record. Lines there, such as "trigger" and "box"
      // declarations, are then not taken for keys.
      header.clear();
      continue;
    }
    // Only "KEY = VALUE" with spaces around the sign is examined. Other shapes, including a key
    // with no value, pass through this check unjudged.
    if (header.empty() || !(in >> equals >> value) || equals != "=") continue;
    // A trigger-list entry must name a level trigger or box: a misspelt one
    // would never be true.
    if (IsTriggerListKey(keyword) && !value.empty() && value[0] != '"') {
      if (triggers.count(HashOfName(value)) != 0) continue;
      if (error != nullptr)
        *error = file + ":" + std::to_string(number) + ": record '" + record + "' " + header + ": \"" + keyword +
                 "\" names '" + value + "', which is no trigger or box of the level";
      return false;
    }
    if (!IsNamedKey(header, keyword)) continue;
    if (strcasecmp(value.c_str(), "<None>") == 0 || strcasecmp(value.c_str(), "none") == 0) continue;
    if (names.count(HashOfName(value)) != 0) continue;
    if (error != nullptr)
      *error = file + ":" + std::to_string(number) + ": record '" + record + "' " + header + ": \"" + keyword +
               "\" names '" + value + "', which the level does not have";
    return false;
  }
  return true;
}

// Writes one output line for each input line, so line numbers counted in the result still fit the
// source. Lines that are not limits are copied as they stand, and the last line gains a line break
// if it had none.
std::string EncodeMissionCountLimits(const std::string& mission_text, uint32_t level_id) {
  std::istringstream lines(mission_text);
  std::string line, out, header;
  while (std::getline(lines, line)) {
    // Words are taken from a stream over the line, leaving the line itself whole for copying.
    std::istringstream in(line);
    std::string keyword, equals;
    int64_t limit = 0;
    in >> keyword;
    if (keyword == "script") in >> header;
    if (keyword == "end") header.clear();
    // The header is compared without regard to case, but "Limit" must be spelled exactly so. The
    // number is read only once header and key match; if it or the "=" is missing, the line stays
    // unchanged.
    if (strcasecmp(header.c_str(), "[CSetSpawnCountLimitDescriptor]") == 0 && keyword == "Limit" &&
        (in >> equals >> limit) && equals == "=") {
      // The whole line is replaced, key included: "Limit = 12" turns into "Code = " and the value
      // EncodeSpawnCountLimit gives for 12 and this level id. The same limit must therefore be
      // encoded again for each level.
      line = "  Code = " + std::to_string(EncodeSpawnCountLimit(static_cast<int32_t>(limit), level_id));
    }
    out += line;
    out += '\n';
  }
  return out;
}

// The names are checked on the source as written, before any limit is replaced. If that check
// fails, the compiler is not called and chunks is left untouched.
bool CompileLevelMission(const std::string& mission_text, const std::string& objects_text, uint32_t level_id,
                         const std::string& file, std::vector<MissionChunk>* chunks, std::string* error) {
  if (!CheckMissionNames(mission_text, objects_text, file, error)) return false;
  return CompileMissionSource(EncodeMissionCountLimits(mission_text, level_id), file, chunks, error);
}
