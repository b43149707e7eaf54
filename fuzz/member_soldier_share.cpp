// Reads untrusted bytes as a group soldier's share of a snapshot: the
// member's own passes after the group member's (the six reaction triggers
// by reference, then the two action handles, the triggers-ready bit, the
// condition byte, the target unit and the kept goal actions). The scene is
// the same on every run: a spawned core whose "CMemberSoldier" is bound to
// its soldier in control mode 1, with a plain order. After the read the
// member decides once, as the first decision after a load does (its
// triggers and tree set up again where the read left them missing), and is
// written again; a second write equals the first.
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "script/npc/member_soldier.h"
#include "unit_script_scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzUnitScriptScene scene(CrcStringConst("fuzzed_soldier"), CrcStringConst("CMemberSoldier"));
  auto* member = dynamic_cast<CMemberSoldier*>(scene.script);
  if (member == nullptr) __builtin_trap();
  std::unique_ptr<uint8_t[]> bytes(size > 0 ? new uint8_t[size] : nullptr);
  if (size > 0) std::memcpy(bytes.get(), data, size);
  CBitBuffer stream(bytes.get(), static_cast<uint32_t>(size), false);
  member->Serialize(stream, 3);
  TakeScriptLoadFault();
  member->Serialize(stream, 5);
  TakeScriptLoadFault();
  if (stream.GetPosition() > stream.GetSize()) __builtin_trap();
  // What the load read is written back unchanged, twice alike.
  CBitBuffer first(4096);
  member->Serialize(first, 2);
  member->Serialize(first, 4);
  CBitBuffer second(4096);
  member->Serialize(second, 2);
  member->Serialize(second, 4);
  if (first.GetPosition() != second.GetPosition() ||
      std::memcmp(first.Data(), second.Data(), (first.GetPosition() + 7) / 8) != 0)
    __builtin_trap();
  member->UpdateGoal();
  CBitBuffer after(4096);
  member->Serialize(after, 2);
  member->Serialize(after, 4);
  return 0;
}
