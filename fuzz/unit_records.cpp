// The readers of a unit's outside data. The first byte picks one: a 'SLDR',
// 'CIVL' or 'VHCL' record body (the rest of the input), the value and
// reference passes of a soldier or civilian core, or the team table's
// passes, read from the rest of the input as a bit stream. Bad input gives a
// refused record or changed values only: names stay terminated inside their
// fields, nothing is read past the end, and no unit or team is made from
// ids that are taken or out of range.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "ai/ai_actor.h"
#include "ai/core_registry.h"
#include "ai/team_table.h"
#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "foundation/level/package_format.h"
#include "physics/vehicle.h"
#include "world/core.h"

namespace {

bool Terminated(const char* text, size_t size) { return std::memchr(text, 0, size) != nullptr; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  if (size == 0) return 0;
  CSerializableIdsOff ids_off;
  const uint8_t selector = data[0] % 6;
  ++data;
  --size;
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[size + 1]);
  if (size > 0) std::memcpy(bytes.get(), data, size);
  const auto length = static_cast<uint32_t>(size > 0xFFFFFu ? 0xFFFFFu : size);
  switch (selector) {
    case 0: {
      CSoldierCore core;
      if (core.FillFromRecord(bytes.get(), length) != (length >= core_record::kSoldierNames)) __builtin_trap();
      if (!Terminated(core.first_name, sizeof core.first_name) ||
          !Terminated(core.second_name, sizeof core.second_name))
        __builtin_trap();
      if (core.placed_at_start != 0 && core.spawn_weight >= 1) __builtin_trap();
      break;
    }
    case 1: {
      CCivilianCore core;
      if (core.FillFromRecord(bytes.get(), length) != (length >= core_record::kCivilianNames)) __builtin_trap();
      if (!Terminated(core.first_name, sizeof core.first_name) ||
          !Terminated(core.second_name, sizeof core.second_name))
        __builtin_trap();
      break;
    }
    case 2: {
      // A whole record of the registered type would make a vehicle with its
      // AI in the running level; only the refusals are fuzzed here.
      if (length >= kVehicleFullRecordBytes &&
          FindVehicleType(LoadLE32(bytes.get() + core_record::kVehicleType)) != nullptr)
        break;
      CVehicleCore core;
      if (core.FillFromRecord(bytes.get(), length) || core.GetAIActor() != nullptr) __builtin_trap();
      break;
    }
    case 3:
    case 4: {
      std::unique_ptr<CCore> core;
      if (selector == 3) {
        core = std::make_unique<CSoldierCore>();
      } else {
        core = std::make_unique<CCivilianCore>();
      }
      CBitBuffer stream(bytes.get(), length, false);
      for (int pass = 1; pass <= 5; pass += 2) core->Serialize(stream, pass);
      if (core->GetAIActor() != nullptr && CSerializable::FindById(CSerializable::GetId(core->GetAIActor())) == nullptr)
        __builtin_trap();
      if (core->spawn_state > kCoreInWorld) __builtin_trap();
      break;
    }
    default: {
      auto table = std::make_unique<CTeamTable>();
      CBitBuffer stream(bytes.get(), length, false);
      for (int pass = 1; pass <= 3; pass += 2)
        if (!table->Serialize(stream, pass)) break;
      if (table->TeamCount() > CTeamTable::kSlots) __builtin_trap();
      table->DeleteAll();
      break;
    }
  }
  CCoreRegistry::Reset();
  return 0;
}
