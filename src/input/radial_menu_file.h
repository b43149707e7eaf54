#pragma once
// The radial menu file ("console_radials.ini"): menus of team orders, each
//
//   [radial]
//   Name NAME                         the menu's name
//   Enter|Exit|Cancel CALLBACK        the menu's callbacks (by their kind)
//   Mode Hold|Toggle                  held open, or open until a choice
//   Toggle NAME                       the menu the toggle input switches to
//   Select|SelectAlt1|SelectAlt2 Action TAG PARAMETER   one select action
//   up|down|left|right ITEM...        a direction's items:
//       Action TAG PARAMETER, Text WORD, Vis CALLBACK, Default true|false|CALLBACK,
//       Setup CALLBACK
//
// Words are split at spaces, tabs, line ends and the characters = , " ( );
// keywords are matched without regard to case. Lines before the first
// "[radial]" and lines of an unknown first word are ignored. A callback word
// of the wrong kind, or of no registered callback, leaves that callback
// empty; a tag word is kept as its hash whether or not a tag has that name.
// A line longer than 255 bytes is reported with the file's name and the
// line's number and skipped, and a text longer than 63 characters is cut.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "input/radial_callbacks.h"

inline constexpr const char* kRadialMenuFileName = "console_radials.ini";
// The longest line the reader takes, its end of line included.
inline constexpr size_t kRadialMenuLineBytes = 256;

// Reads the menus of the text into `out` (appended, in file order) and
// answers how many it read. Messages are "SOURCE:LINE: why".
size_t ParseRadialMenus(std::string_view text, const std::string& source, std::vector<RadialMenu>* out,
                        std::vector<std::string>* messages);

// Reads the file (from the mounted packages, else the disc) into the radial
// callback registry's menus list, which is emptied first; a missing file
// leaves no menus and is logged.
void LoadRadialMenus(const char* file_name);
