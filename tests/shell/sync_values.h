#pragma once
// The synchronisation values a program run logged, to compare a recording
// with its playback.
#include <gtest/gtest.h>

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

// Every value the live run's recording wrote before it was stored (the
// debug console's "Net.SaveRecording") is met again by the replay, in order
// and at the same game time; the replay meets no value the live run did not
// write.
inline void ExpectRecordedSyncValuesMet(const std::string& live_log, const std::string& replay_log) {
  const std::string before_save = live_log.substr(0, live_log.find("Net.SaveRecording: "));
  const std::vector<std::string> written = SyncValues(before_save, "sync record");
  const std::vector<std::string> all_written = SyncValues(live_log, "sync record");
  const std::vector<std::string> met = SyncValues(replay_log, "replay sync record");
  ASSERT_GT(written.size(), 10u);
  ASSERT_GE(met.size(), written.size()) << replay_log;
  ASSERT_LE(met.size(), all_written.size());
  for (size_t i = 0; i < met.size(); ++i) EXPECT_EQ(met[i], all_written[i]) << "sync record " << i;
}
