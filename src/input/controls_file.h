#pragma once
// The controls file ("console_controls.ini"): named input maps, each a
// section
//
//   [InputMap]
//   Name NAME                 the map's name
//   NextMap NAME              the map whose bindings follow this one's
//   BUTTON [RemapTag TAG] GATE KIND TAG PARAMETER [...]
//
// Words are split at spaces, tabs, line ends and the characters = , " ( );
// keywords are matched without regard to case. A button line holds one or
// more bindings of the button (KIND is DOWN, UP, HOLD or ANALOG); a trailing
// group short of its parameter is dropped. Lines starting with '#' or ';'
// are comments. A line that cannot be used (before the first "[InputMap]",
// longer than 255 bytes, an unknown button, kind or tag) is reported with
// the file's name and the line's number and skipped.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "core/input/input_map.h"

// The longest line the reader takes, its end of line included.
inline constexpr size_t kControlsFileLineBytes = 256;

struct ControlsFileMap {
  InputMap map;
  std::vector<DigitalBinding> digital;
  std::vector<AnalogBinding> analog;
};

// The maps as read, in file order (the reading list).
struct ControlsFileMaps {
  // Addresses stay put while the set lives (maps point at each other).
  std::deque<ControlsFileMap> maps;
  // The first map with that name hash, or null.
  InputMap* Find(uint32_t name_hash);
  size_t DigitalCount() const;
  size_t AnalogCount() const;
};

// Reads the file's maps into `out` (emptied first), points each map at its
// bindings and at its next map (a chain stops before the first map it would
// repeat), and answers the number of maps. Messages are "SOURCE:LINE: why".
size_t ParseControlsFile(std::string_view text, const std::string& source, ControlsFileMaps* out,
                         std::vector<std::string>* messages);
