#pragma once
// The controls file ("console_controls.ini"): named input maps, each a
// section
//
//   [InputMap]
//   Name NAME                 the map's name
//   Next NAME                 the map whose bindings follow this one's
//   CONTROL GATE KIND TAG [PARAMETER]
//
// one binding a line (KIND is DOWN, UP, HOLD or ANALOG; a gate or parameter
// of "None" is none). '#' and ';' start comment lines. A line that cannot be
// read is reported with its number and skipped; a map without a name is
// dropped.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "core/input/input_map.h"

struct ControlsFileMap {
  InputMap map;
  std::vector<DigitalBinding> digital;
  std::vector<AnalogBinding> analog;
};

struct ControlsFileMaps {
  // Addresses stay put while the set lives (maps point at each other).
  std::deque<ControlsFileMap> maps;
  InputMap* Find(uint32_t name_hash);
};

// Reads the file's maps into `out` (emptied first), links each map's next
// map, and answers the number of maps. Messages are "SOURCE:LINE: why".
size_t ParseControlsFile(std::string_view text, const std::string& source, ControlsFileMaps* out,
                         std::vector<std::string>* messages);
