#pragma once
// The synchronisation values a program run logged, to compare a recording
// with its playback.
#include <regex>
#include <string>
#include <vector>

// "GAME-TIME VALUE" of each line of the log that starts with the prefix
// ("sync record" as recorded, "replay sync record" as met again).
inline std::vector<std::string> SyncValues(const std::string& log, const std::string& prefix) {
  std::vector<std::string> values;
  const std::regex line(prefix + R"( at game time (\d+): ([0-9A-F]{8}))");
  for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it)
    values.push_back((*it)[1].str() + " " + (*it)[2].str());
  return values;
}
