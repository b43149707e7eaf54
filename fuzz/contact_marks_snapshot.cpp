// Feeds arbitrary bytes to the contact tracker's snapshot read (pass 3): a
// share that counts more than 64 marks or runs short is refused and leaves
// the table as it was; whatever is read leaves at most 64 marks, each found
// again by its unit.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "core/serial/serializable.h"
#include "hud/contact_tracker.h"
#include "world/core.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  CContactTracker& tracker = CContactTracker::Get();
  tracker.Clear();
  tracker.marks[0] = ContactMark{Vector3{1.0f, 2.0f, 3.0f}, 0};
  tracker.mark_count = 1;
  std::vector<uint8_t> bytes(data, data + size);
  CBitBuffer stream(bytes.data(), bytes.size(), false);
  const bool read = tracker.Serialize(stream, 3);
  if (tracker.mark_count > CContactTracker::kMaxMarks) __builtin_trap();
  if (!read && (tracker.mark_count != 1 || tracker.marks[0].position.y != 2.0f)) __builtin_trap();
  for (uint32_t i = 0; i < tracker.mark_count; ++i) {
    const CCore* unit = dynamic_cast<const CCore*>(CSerializable::FindById(tracker.marks[i].unit_id));
    if (unit != nullptr && tracker.FindMark(unit) == nullptr) __builtin_trap();
  }
  tracker.Clear();
  return 0;
}
