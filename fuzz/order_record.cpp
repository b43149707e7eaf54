// Feeds arbitrary bytes to the order record's saved form: the record is read
// from them (a short form is refused), its area asked about a few points,
// and a group soldier's goal tree built from it and asked once, without a
// soldier (every goal then finds nothing to act on). The record is written
// back and read again; the two reads agree.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "script/npc/member_goal.h"
#include "script/npc/order_params.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  CBitBuffer input(const_cast<uint8_t*>(data), static_cast<uint32_t>(size), false);
  COrderParams record;
  if (!record.Serialize(input, 1)) return 0;
  for (const Vector3& point : {Vector3{0.0f, 0.0f, 0.0f}, Vector3{1.0f, 2.0f, 3.0f}}) (void)record.AreaContains(point);
  CMemberGoalRoot root;
  root.Init(nullptr, record);
  (void)root.Children().Count();
  CBitBuffer output(256);
  record.Serialize(output, 0);
  output.SetPosition(0);
  COrderParams again;
  again.Serialize(output, 1);
  if (std::memcmp(&again.orderKind, &record.orderKind, sizeof(uint32_t) * 16) != 0) __builtin_trap();
  return 0;
}
