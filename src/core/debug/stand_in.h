#pragma once
// Functions whose subsystem is not built yet stand in with the least work
// their callers need. Each says so once per run in the verbose log
// ("stand-in: CSoundSystem::Refresh"), so a run lists what is still missing.
#include <string>
#include <vector>

// Logs "stand-in: `name`" at debug level the first time `name` is seen in this
// run (`name` is a string literal naming the function, "Class::Method").
void NoteStandIn(const char* name);

// The names noted so far in this run, in the order first seen.
const std::vector<std::string>& StandInsNoted();
void ClearStandInsNoted();
