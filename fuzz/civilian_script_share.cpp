// Reads untrusted bytes as a civilian's or a medic's script share of a
// snapshot (the first byte's low bit picks the medic): its reference pass
// (the group member's binding, both state records with their behaviours,
// the source core, the shared event, the four triggers) and its value pass
// (the group member's values, the records' per-state values, the flags and
// the follow action; a medic's post). The scene is the same on every run:
// ids on from a fresh start, a spawned core whose script is bound to its
// soldier in control mode 1. A reference to an object of another class
// reads as null; a state number above 16 or a post cut short refuses the
// load and names the script; the state read is written again.
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "script/npc/civilian_script.h"
#include "script/npc/entity_script.h"
#include "script/npc/medic_script.h"
#include "unit_script_scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool medic = (data[0] & 1u) != 0;
  {
    FuzzUnitScriptScene scene(CrcStringConst("fuzzed_civilian"),
                              medic ? CrcStringConst("CMedicScript") : CrcStringConst("CCivilianScript"));
    auto* civilian = dynamic_cast<CCivilianScript*>(scene.script);
    if (civilian == nullptr) __builtin_trap();
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size - 1 > 0 ? size - 1 : 1]);
    if (size > 1) std::memcpy(bytes.get(), data + 1, size - 1);
    CBitBuffer stream(bytes.get(), static_cast<uint32_t>(size - 1), false);
    civilian->Serialize(stream, 3);
    TakeScriptLoadFault();
    // Nothing of another class: no behaviour lives in the scene, and the
    // only core is the scene's.
    if (civilian->State().behavior != nullptr || civilian->Resume().behavior != nullptr) __builtin_trap();
    if (civilian->Source() != nullptr && civilian->Source() != &scene.core) __builtin_trap();
    civilian->Serialize(stream, 5);
    TakeScriptLoadFault();
    if (stream.GetPosition() > stream.GetSize()) __builtin_trap();
    if (civilian->State().state < 0 || civilian->Resume().state < 0) __builtin_trap();
    if (civilian->Resume().core != nullptr && civilian->Resume().core != &scene.core) __builtin_trap();
    CBitBuffer again(4096);
    civilian->Serialize(again, 2);
    civilian->Serialize(again, 4);
  }
  return 0;
}
