// Reads untrusted bytes as the casualty-evacuation manager's snapshot share
// (pass 5: the next drop id, the evacuation points' count and each point)
// into a manager holding one point of its own. A refused read leaves that
// point as it was; an accepted one gives points placed where numbers are,
// whose share written again reads back to the same bits, and the look-ups
// and the frame's update run over them without a fault.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "core/serial/serializable.h"
#include "rules/casevac_point.h"
#include "rules/rules_services.h"

namespace {

std::vector<uint8_t> WrittenShare(CCasevacManager& manager) {
  std::vector<uint8_t> bytes(1 << 16, 0);
  CBitBuffer out(bytes.data(), bytes.size(), false);
  if (!manager.Serialize(out, 4)) __builtin_trap();
  bytes.resize((out.GetPosition() + 7) / 8);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 15)) return 0;
  SetLogLevel(LogLevel::Off);
  CSerializable::ResetIds();
  CCasevacManager& manager = CCasevacManager::Get();
  manager.SetUpLevel();
  CCasevacPoint own;
  own.id = 77;
  own.radius = 3.0f;
  own.always_stocked = 1;
  manager.AddPoint(own);
  std::unique_ptr<uint8_t[]> bytes(size > 0 ? new uint8_t[size] : nullptr);
  if (size > 0) std::memcpy(bytes.get(), data, size);
  CBitBuffer stream(bytes.get(), size, false);
  if (!manager.Serialize(stream, 5)) {
    if (manager.PointCount() != 1 || manager.PointAt(0)->id != 77 || manager.PointAt(0)->radius != 3.0f)
      __builtin_trap();
    manager.ResetLevel();
    return 0;
  }
  if (manager.PointCount() > CCasevacManager::kMaxPoints) __builtin_trap();
  for (int i = 0; i < manager.PointCount(); ++i) {
    const CCasevacPoint* point = manager.PointAt(i);
    if (!std::isfinite(point->position.x) || !std::isfinite(point->radius) || point->fade < 0.0f ||
        point->fade > 1.0f || point->wounded.size() > CCasevacPoint::kMaxWounded)
      __builtin_trap();
  }
  const std::vector<uint8_t> first = WrittenShare(manager);
  std::vector<uint8_t> copy = first;
  CBitBuffer again(copy.data(), copy.size(), false);
  if (!manager.Serialize(again, 5)) __builtin_trap();
  if (WrittenShare(manager) != first) __builtin_trap();
  // The look-ups and the frame's update over what was read.
  if (manager.PointCount() > 0) {
    const CCasevacPoint* point = manager.PointAt(0);
    manager.FindPointAt(point->faction, point->position);
    manager.FindNearestHealPoint(point->faction, point->position);
    manager.FindPoint(point->id);
  }
  manager.UpdatePoints(0.033f);
  for (int i = 0; i < manager.PointCount(); ++i)
    if (!(manager.PointAt(i)->fade >= 0.0f && manager.PointAt(i)->fade <= 1.0f)) __builtin_trap();
  manager.ResetLevel();
  return 0;
}
