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
#include <vector>

#include "content/mission_source.h"

// False, with a message naming the file, the record and the key, when a
// checked key names nothing.
bool CheckMissionNames(const std::string& mission_text, const std::string& objects_text, const std::string& file,
                       std::string* error);
// The source with every spawn count limit written as its code.
std::string EncodeMissionCountLimits(const std::string& mission_text, uint32_t level_id);
// The level's mission source as the data tool compiles it: the names
// checked against the level's object source, the count limits coded with
// the level id, then compiled into records. False with the message of the
// step that refused it.
bool CompileLevelMission(const std::string& mission_text, const std::string& objects_text, uint32_t level_id,
                         const std::string& file, std::vector<MissionChunk>* chunks, std::string* error);
