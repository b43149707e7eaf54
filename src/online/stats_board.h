#pragma once
// Statistics uploads and leaderboard pages. Not built yet: no request
// runs (each operation says once at --verbose that it stands in).
#include <cstdint>

class CStatsBoard {
 public:
  void StartLeaderboardRequest();
  bool IsLeaderboardRequestRunning() const { return false; }
  void StartStatisticsUpload();
  bool IsStatisticsUploadRunning() const { return false; }
  uint32_t page_size = 16;
};
