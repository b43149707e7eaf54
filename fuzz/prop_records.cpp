// The readers of the props' outside data: the 'PROP', 'SWPN' and 'APRP'
// record decoders (the first byte picks one, the rest is the record body)
// and the saved passes of a prop, an animated prop's animation state and a
// gate, read from the rest of the input into objects without a level. Bad
// input changes values only: nothing is read past the end, no count runs
// past the bits left.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "world/anim_prop.h"
#include "world/prop.h"
#include "world/prop_record.h"
#include "world/world_services.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  if (size == 0) return 0;
  CSerializableIdsOff ids_off;
  const uint8_t selector = data[0];
  ++data;
  --size;
  std::unique_ptr<uint8_t[]> bytes(size > 0 ? new uint8_t[size] : nullptr);
  if (size > 0) std::memcpy(bytes.get(), data, size);
  const auto length = static_cast<uint32_t>(size > 0xFFFFFFu ? 0xFFFFFFu : size);

  switch (selector % 6) {
    case 0: {
      PropRecord r;
      if (DecodePropRecord(bytes.get(), length, &r) != (length >= kPropRecordBytes)) __builtin_trap();
      PropFadeDistance(r.fade_distance);
      TruncateToInt16Range(r.health_percent);
      break;
    }
    case 1: {
      PropRecord r;
      if (DecodeWeaponPropRecord(bytes.get(), length, &r) != (length >= kWeaponPropRecordBytes)) __builtin_trap();
      break;
    }
    case 2: {
      AnimPropRecord r;
      if (DecodeAnimPropRecord(bytes.get(), length, &r) != (length >= kAnimPropRecordBytes)) __builtin_trap();
      break;
    }
    case 3: {
      CBitBuffer stream(bytes.get(), length, false);
      auto* prop = new CProp;
      prop->Serialize(stream, 5);
      if (prop->Swings().Count() != 0) __builtin_trap();  // the prop has no nodes to swing
      prop->Release();
      CWorldRegistry::Get().Clear();
      break;
    }
    case 4: {
      CBitBuffer stream(bytes.get(), length, false);
      auto* prop = new CAnimProp;
      prop->SerializeAnimation(stream, 5);
      if (prop->CurrentTrack() != nullptr) __builtin_trap();  // no animation set to find a track in
      prop->Release();
      break;
    }
    default: {
      CBitBuffer stream(bytes.get(), length, false);
      auto* gate = new CAnimGate;
      gate->Serialize(stream, 3);
      gate->Serialize(stream, 5);
      if (gate->GetState() < 0 || gate->GetState() > 4) __builtin_trap();
      gate->Release();
      break;
    }
  }
  return 0;
}
