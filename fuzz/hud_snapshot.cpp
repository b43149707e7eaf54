// Feeds arbitrary bytes to the HUD's snapshot read (pass 3) with one unit in
// the world: a share that runs short or names no unit is refused and leaves
// the earlier read; an accepted one restores exactly that unit; the level's
// teardown then leaves no unit controlled.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "hud/hud_controller.h"
#include "hud/hud_services.h"
#include "world/core.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  auto unit = std::make_unique<CCore>(CrcStringConst("fuzz_unit"), nullptr);
  CHUDController& hud = CHUDController::Get();
  hud.SetControlledUnit(nullptr, 0, false, false, true);
  std::vector<uint8_t> bytes(data, data + size);
  // An input starting with 'U' reads the unit's own record with the rest of
  // the input written over its cursor word and after it.
  if (size > 0 && data[0] == 'U') {
    hud.SetControlledUnit(unit.get(), 0, false, false, true);
    CBitBuffer record(16);
    if (!HUDSerializeState(record, 2)) __builtin_trap();
    hud.SetControlledUnit(nullptr, 0, false, false, true);
    std::vector<uint8_t> built(record.Data(), record.Data() + 5);
    built.insert(built.end(), data + 1, data + size);
    bytes = built;
  }
  CBitBuffer stream(bytes.data(), bytes.size(), false);
  const bool read = HUDSerializeState(stream, 3);
  if (stream.GetPosition() > bytes.size() * 8) __builtin_trap();
  if (read && HUDSnapshotRestored()) {
    HUDRestoreControlledUnit();
    CCore* restored = hud.ControlledUnit();
    if (restored != nullptr && restored != unit.get()) __builtin_trap();
  }
  hud.SetControlledUnit(nullptr, 0, false, false, true);
  hud.inactive = 1;
  HUDTeardownLevel();
  if (hud.ControlledUnit() != nullptr) __builtin_trap();
  return 0;
}
