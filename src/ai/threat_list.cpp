#include "ai/threat_list.h"

#include <cstring>

#include "ai/actions/ai_action_manager.h"
#include "ai/ai_actor.h"
#include "ai/ai_stream.h"
#include "core/debug/stand_in.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "rules/rules_services.h"
#include "world/game_object.h"

namespace {

// An entry's values in passes 4 / 5: three points, the timer, the value and
// the flags.
constexpr uint32_t kEntryValueBits = 9 * 32 + 3 * 32;
// No list senses more units than the world holds AI actors.
constexpr uint32_t kMaxEntries = 256;

}  // namespace

CAIActor* CAIThreatEntry::TargetActor() const { return target != nullptr ? target->GetAIActor() : nullptr; }

void CAIThreatList::Init(uint32_t side, bool takes_scan_ticket) {
  SetSide(side);
  if (takes_scan_ticket) scan_ticket = CAIActionManager::Get().TakeTicket(0);
}

void CAIThreatList::SetSide(uint32_t side) {
  hostile_mask = CSideRelations::Get().GetHostileMask(side);
  curious_mask = CSideRelations::Get().GetCuriousMask(side);
}

void CAIThreatList::Update(float, bool, bool) {
  // The scanner that senses units and refreshes the entries comes with the
  // soldier's scanning; the list keeps what it holds meanwhile.
  NoteStandIn("CAIThreatList::Update");
}

CAIThreatEntry* CAIThreatList::GetPrimaryTarget() {
  for (CAIThreatEntry& entry : entries_) {
    if ((entry.flags & (kThreatLost | kThreatHidden)) == (kThreatLost | kThreatHidden)) continue;
    CAIActor* actor = entry.TargetActor();
    if (actor != nullptr && actor->IsDown()) continue;
    return &entry;
  }
  return nullptr;
}

CAIThreatEntry* CAIThreatList::FindEntryForActor(const CAIActor* actor) {
  if (actor == nullptr) return nullptr;
  for (CAIThreatEntry& entry : entries_) {
    if (entry.TargetActor() == actor) return &entry;
  }
  return nullptr;
}

CAIThreatEntry& CAIThreatList::Add(const CAIThreatEntry& entry) { return entries_.PushBack(entry)->value; }

uint32_t CAIThreatList::Checksum() const {
  uint32_t sum = hostile_mask ^ curious_mask ^ scan_ticket;
  for (const CAIThreatEntry& entry : entries_) {
    sum ^= FloatBits(entry.position.x) ^ FloatBits(entry.position.y) ^ FloatBits(entry.position.z) ^
           FloatBits(entry.timer) ^ FloatBits(entry.value) ^ entry.flags;
  }
  return sum;
}

bool CAIThreatList::Serialize(CBitStream& stream, int pass) {
  switch (pass) {
    case 2:
      stream.WriteBits(static_cast<uint32_t>(entries_.Count()) & 0xFFFF, 16);
      for (const CAIThreatEntry& entry : entries_) WriteObjectRef(stream, entry.target);
      return true;
    case 3: {
      entries_.Clear();
      const uint32_t count = stream.ReadBits(16);
      if (count > kMaxEntries || count > StreamBitsLeft(stream)) return false;
      for (uint32_t i = 0; i < count; ++i) {
        CAIThreatEntry entry;
        entry.target = ReadObjectRefAs<CGameObject>(stream);
        entries_.PushBack(entry);
      }
      return true;
    }
    case 4:
      stream.WriteBits(scan_ticket, 32);
      stream.WriteBits(hostile_mask, 32);
      stream.WriteBits(curious_mask, 32);
      for (const CAIThreatEntry& entry : entries_) {
        for (const Vector3* point : {&entry.position, &entry.last_seen, &entry.threat_point}) {
          stream.WriteFloat(point->x);
          stream.WriteFloat(point->y);
          stream.WriteFloat(point->z);
        }
        stream.WriteFloat(entry.timer);
        stream.WriteFloat(entry.value);
        stream.WriteBits(entry.flags, 32);
      }
      return true;
    case 5: {
      if (96 + uint64_t{static_cast<uint32_t>(entries_.Count())} * kEntryValueBits > StreamBitsLeft(stream))
        return false;
      scan_ticket = stream.ReadBits(32);
      hostile_mask = stream.ReadBits(32);
      curious_mask = stream.ReadBits(32);
      for (CAIThreatEntry& entry : entries_) {
        for (Vector3* point : {&entry.position, &entry.last_seen, &entry.threat_point}) {
          point->x = stream.ReadFloat();
          point->y = stream.ReadFloat();
          point->z = stream.ReadFloat();
        }
        entry.timer = stream.ReadFloat();
        entry.value = stream.ReadFloat();
        entry.flags = stream.ReadBits(32);
      }
      return true;
    }
    default:
      return true;
  }
}
