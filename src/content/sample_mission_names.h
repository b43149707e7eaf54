#pragma once
// The data tool's checks and rewrites of a level's mission source before it
// is compiled:
//   - a record of the spawn, node, objective, mission-end, post, movement,
//     unit and group-order kinds whose key names a node, encounter, group,
//     faction, unit, point, path, box, trigger or script
//     must name something the level has (a "hash" name of its object
//     source, or a script, trigger or box of the mission source); "<None>"
//     and "none" name nothing on purpose
//   - "Limit = N" of a "[CSetSpawnCountLimitDescriptor]" record becomes the
//     "Code" line the game reads (the limit coded with the level id)
#include <cstdint>
#include <string>

// False, with a message naming the file, the record and the key, when a
// checked key names nothing.
bool CheckMissionNames(const std::string& mission_text, const std::string& objects_text, const std::string& file,
                       std::string* error);
// The source with every spawn count limit written as its code.
std::string EncodeMissionCountLimits(const std::string& mission_text, uint32_t level_id);
