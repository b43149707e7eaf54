// Reads untrusted bytes as a waypoint-path record of the level file: it is
// refused with a reason, or every waypoint and link it gives lay in the
// record and every link kept names a waypoint of the path.
#include <cstdint>
#include <string>

#include "core/debug/log.h"
#include "script/waypoint_path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  CWaypointPath path;
  std::string why;
  const uint32_t length = size > 0xFFFFFFu ? 0xFFFFFFu : static_cast<uint32_t>(size);
  if (!ReadWaypointPath(data, length, &path, &why)) {
    if (why.empty() || !path.waypoints.empty()) __builtin_trap();
    return 0;
  }
  size_t links = 0;
  for (int i = 0; i < path.WaypointCount(); ++i) {
    links += static_cast<size_t>(path.GetLinkCount(i));
    // Every link kept names a waypoint of the path.
    for (int k = 0; k < path.GetLinkCount(i); ++k)
      if (path.GetLink(i, k) < 0 || path.GetLink(i, k) >= path.WaypointCount()) __builtin_trap();
  }
  if (kWaypointPathHeaderBytes + path.waypoints.size() * kWaypointRecordBytes + links * 8 > length) __builtin_trap();
  if (path.GetLink(path.WaypointCount(), 0) != -1) __builtin_trap();
  return 0;
}
