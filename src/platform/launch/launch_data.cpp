/*
 * Keeps a launch record fixed at construction and hands out the current launch data backend
 * through a replaceable slot, whose default reports no launch data.
 */
#include "platform/launch/launch_data.h"

#include <algorithm>
#include <cstring>

#include "platform/service_slot.h"

namespace platform {

FixedLaunchData FixedLaunchData::Raw(uint32_t type, const std::string& bytes) {
  FixedLaunchData launch;
  launch.present_ = true;
  launch.record_.type = type;
  // Shorter input leaves the record's zeroes behind it; input of 4000 bytes is cut to 3072.
  std::memcpy(launch.record_.data, bytes.data(), std::min<size_t>(bytes.size(), kLaunchDataSize));
  return launch;
}

FixedLaunchData FixedLaunchData::CommandLine(const std::string& text) {
  // Keep room for the terminating 0 byte.
  return Raw(kLaunchWithCommandLine, text.substr(0, kLaunchDataSize - 1));
}

FixedLaunchData FixedLaunchData::FromTitle(const std::string& bytes) { return Raw(kLaunchFromTitle, bytes); }

uint32_t FixedLaunchData::QueryLaunchInfo(LaunchRecord& record) {
  if (!present_) return 1;
  record = record_;
  return 0;
}

namespace {
// Local statics are built on first use, so start-up order between source files does not matter;
// `none` comes first because the slot points at it.
ServiceSlot<ILaunchData>& Slot() {
  static FixedLaunchData none;
  static ServiceSlot<ILaunchData> slot(&none);
  return slot;
}
}  // namespace

ILaunchData& LaunchData() { return Slot().Get(); }
ILaunchData* SetLaunchData(ILaunchData* backend) { return Slot().Set(backend); }

}  // namespace platform
