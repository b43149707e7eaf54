// Feeds arbitrary bytes to the save points' snapshot read (pass 5): a share
// that runs short or counts more than it holds is refused and leaves no
// record; one that reads holds at most 255 records, each key once, and
// writes back to the same bits.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "script/npc/group_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  CSavePointManager& manager = CSavePointManager::Get();
  manager.Begin();
  std::vector<uint8_t> bytes(data, data + size);
  CBitBuffer stream(bytes.data(), bytes.size(), false);
  if (manager.Serialize(stream, 5)) {
    const size_t count = manager.SavePoints().size();
    if (count > CSavePointManager::kMaxSaved) __builtin_trap();
    for (const CSavePointManager::SavePoint& point : manager.SavePoints())
      if (manager.FindSavePoint(point.key) != &point) __builtin_trap();
    CBitBuffer again(8 * 1024);
    manager.Serialize(again, 4);
    if (again.GetPosition() != stream.GetPosition()) __builtin_trap();
    manager.Next();
    manager.Previous();
    manager.Update(0.033f);
  } else if (!manager.SavePoints().empty()) {
    __builtin_trap();
  }
  manager.End();
  return 0;
}
