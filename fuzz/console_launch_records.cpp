// Reads arbitrary bytes as the launch record another title handed to this
// one (the first byte chooses the launch type, the rest is its data): the
// downloader's port check of the start-up sign-in, and the same bytes as a
// dashboard record described word by word.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/launch/launch_data.h"
#include "platform/system/system_library.h"
#include "ui/console_records.h"

namespace {
volatile size_t g_sink = 0;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  platform::FixedLaunchData launch = platform::FixedLaunchData::Raw(data[0] & 3u, bytes);
  platform::LaunchRecord record;
  if (launch.QueryLaunchInfo(record) == 0) {
    const int port = DownloaderLaunchPort(record);
    if (port < -1 || port > 3) __builtin_trap();
    platform::DashboardRecord dashboard = {};
    std::memcpy(dashboard.data(), record.data, dashboard.size());
    g_sink = g_sink + platform::DescribeRecordWords(dashboard).size() + static_cast<size_t>(port + 1);
  }
  return 0;
}
