#pragma once
// The threat list every AI actor embeds: the units it has sensed as enemies
// or as objects of curiosity, best first, and its sensing state (the sides
// it regards as hostile or curious, its scan ticket). The queries the AI
// actions make read it; the sensing that fills it comes with the soldier's
// scanner.
#include <cstdint>

#include "core/containers/list.h"
#include "core/math/math_types.h"

class CAIActor;
class CBitStream;
class CGameObject;

// Entry flags.
enum AIThreatFlag : uint32_t {
  kThreatLost = 0x001,
  kThreatHidden = 0x002,
  kThreatCurious = 0x008,
  kThreatQueryMark = 0x010,
  kThreatPositionOnly = 0x200,
};

struct CAIThreatEntry {
  Vector3 position{0.0f, 0.0f, 0.0f};  // the last known position
  Vector3 last_seen{0.0f, 0.0f, 0.0f};
  Vector3 threat_point{0.0f, 0.0f, 0.0f};
  CGameObject* target = nullptr;  // the target unit
  float timer = 0.0f;             // 0 while the entry is current
  float value = 0.0f;             // above 0 for an active threat
  uint32_t flags = 0;

  // The AI actor of the target unit, or null.
  CAIActor* TargetActor() const;
  // The timer is 0 and the entry is current.
  bool IsIdle() const { return timer == 0.0f && (flags & kThreatLost) == 0; }
};

class CAIThreatList {
 public:
  explicit CAIThreatList(CAIActor* owner) : owner_(owner) {}
  ~CAIThreatList() { entries_.Clear(); }
  CAIThreatList(const CAIThreatList&) = delete;
  CAIThreatList& operator=(const CAIThreatList&) = delete;

  // Takes the owner's masks from the side relations; an actor that is
  // neither a team nor a squad also takes a ticket in turn list 0 (the scan
  // list) of the action table.
  void Init(uint32_t side, bool takes_scan_ticket);
  // The masks again, for a new side.
  void SetSide(uint32_t side);
  // Refreshes the entries from the owner's eye.
  void Update(float dt, bool full, bool flag);
  // Empties the list.
  void Clear() { entries_.Clear(); }

  // The first entry whose target is not down and not marked lost and hidden,
  // or null.
  CAIThreatEntry* GetPrimaryTarget();
  // The entry whose target is that actor, or null.
  CAIThreatEntry* FindEntryForActor(const CAIActor* actor);
  // Appends an entry (the sensing adds them this way).
  CAIThreatEntry& Add(const CAIThreatEntry& entry);
  int32_t Count() const { return entries_.Count(); }
  CList<CAIThreatEntry>& Entries() { return entries_; }

  uint32_t Checksum() const;
  // Pass 2 / 3 the entry count (16 bits) and each target as an object
  // reference; pass 4 / 5 the scan ticket, the masks and each entry's
  // values. False when a read is refused.
  bool Serialize(CBitStream& stream, int pass);

  uint32_t hostile_mask = 0;
  uint32_t curious_mask = 0;
  uint32_t scan_ticket = 0;

 private:
  CAIActor* owner_;
  CList<CAIThreatEntry> entries_;
};
