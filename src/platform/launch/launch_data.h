#pragma once
// The console's launch record: how the title was started and the data handed
// to it. The headless backend takes it from the command line.
#include <cstdint>
#include <string>

namespace platform {

inline constexpr uint32_t kLaunchDataSize = 3072;
inline constexpr uint32_t kLaunchFromTitle = 0;        // started by another title
inline constexpr uint32_t kLaunchWithCommandLine = 3;  // data is a 0-terminated text

struct LaunchRecord {
  uint32_t type = 0;
  uint8_t data[kLaunchDataSize] = {};
  // Started by the downloader title: its marker "10ld" opens the data.
  bool FromDownloader() const {
    return type == kLaunchFromTitle && data[0] == '1' && data[1] == '0' && data[2] == 'l' && data[3] == 'd';
  }
};

class ILaunchData {
 public:
  virtual ~ILaunchData() = default;
  // Fills `record` and returns 0 when launch data exist; another value when none.
  virtual uint32_t QueryLaunchInfo(LaunchRecord& record) = 0;
};

// Launch data fixed at construction (headless backend and tests).
class FixedLaunchData final : public ILaunchData {
 public:
  FixedLaunchData() = default;  // no launch data
  // A launch with a command line (type 3).
  static FixedLaunchData CommandLine(const std::string& text);
  // A launch by another title with raw data (type 0).
  static FixedLaunchData FromTitle(const std::string& bytes);
  // Any type and data; the data is cut to the record's size.
  static FixedLaunchData Raw(uint32_t type, const std::string& bytes);

  uint32_t QueryLaunchInfo(LaunchRecord& record) override;

 private:
  bool present_ = false;
  LaunchRecord record_{};
};

ILaunchData& LaunchData();
ILaunchData* SetLaunchData(ILaunchData* backend);

}  // namespace platform
