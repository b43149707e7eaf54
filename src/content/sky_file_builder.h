#pragma once
// The data tool's making of a level's "level.sky": a short source in the
// sky file's own syntax (only what differs from the defaults) read by the
// game's reader, written back whole through the game's writers, and read
// once more to check that the file gives the same settings.
#include <string>

// The text of "level.sky" from `source` (named `where` in messages); false
// with `error` set when the source does not read cleanly or the written file
// does not read back to the same text. The sky's stores are left at their
// defaults.
bool BuildLevelSkyFile(const std::string& source, const std::string& where, std::string* out, std::string* error);
