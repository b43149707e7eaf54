#pragma once
// The threat list every AI actor embeds: the units it has sensed as enemies
// or as objects of curiosity, best (lowest value) first, and its sensing
// state (the sides it regards as hostile or curious, its scan key, its
// current and assigned targets, the cones that bias its choice). Soldiers,
// vehicles and props scan the units of the AI manager on their turn of turn
// list 0; every frame each entry is refreshed and valued again
// (threat_evaluation.cpp), lost ones leave, and the list is re-sorted when its
// head is beaten. What a member senses is shared with its fire team.
//
// Entries name their owner and target by core id and look the cores up in
// the core registry on use, so an entry whose core is gone holds nothing and
// leaves at its next refresh.
#include <cstdint>

#include "core/containers/list.h"
#include "core/math/math_types.h"

class CAIActor;
class CAITeam;
class CBitStream;
class CCore;
class CGameObject;
class CNavCell;
class CAITeamThreatList;
struct ThreatClearSight;

// Entry flags.
enum AIThreatFlag : uint32_t {
  kThreatLost = 0x001,
  kThreatHidden = 0x002,
  kThreatCurious = 0x008,
  kThreatForced = 0x010,
  kThreatShared = 0x020,
  kThreatSecondaryKey = 0x080,
  kThreatTargetBusy = 0x100,
  kThreatInFrontCone = 0x200,
};

// Sensing flags of a list.
enum AISensingFlag : uint32_t {
  kSenseTrackLostExactly = 0x001,
  kSenseExclusive = 0x002,
  kSenseNoSightPenalty = 0x004,
  kSenseDirectional = 0x008,
  kSenseFrontCone = 0x010,
  kSenseUnderAttack = 0x020,
  kSensePeople = 0x040,
  kSenseVehicles = 0x080,
};

inline constexpr float kThreatHiddenValue = 1e20f;
inline constexpr float kThreatLargestFloat = 3.4028235e38f;

struct CAIThreatEntry {
  Vector3 position{0.0f, 0.0f, 0.0f};
  Vector3 last_known{0.0f, 0.0f, 0.0f};
  Vector3 last_seen{0.0f, 0.0f, 0.0f};
  Vector3 sight_eye{kThreatLargestFloat, kThreatLargestFloat, kThreatLargestFloat};
  Vector3 sight_target{kThreatLargestFloat, kThreatLargestFloat, kThreatLargestFloat};
  bool sight_result = false;
  float first_value = 0.0f;
  float lost_timer = 0.0f;
  float sight_time = 2.0f;  // what is left of the sight result's cache
  uint32_t owner_id = 0;    // the owner's core, by entity id
  uint32_t target_id = 0;   // the target's core, by entity id
  float value = 0.0f;       // lower is better; 0 is no threat
  float secondary_key = 0.0f;
  float spare = 0.0f;
  int32_t ref_count = 0;
  uint32_t flags = 0;

  // Flags 0, the cores' ids, and the three positions at the target's shot
  // origin for the owner's eye (left as they are without both actors); the
  // rest as a fresh record.
  // `clear`, when given, keeps the clear sight ray the shot origin found.
  void Init(const CCore* owner, const CCore* target, ThreatClearSight* clear = nullptr);
  CCore* OwnerCore() const;
  CCore* TargetCore() const;
  CAIActor* OwnerActor() const;
  CAIActor* TargetActor() const;
  // Same target core; or, with none here and one in the probe, positions
  // within 0.001.
  bool IsSameThreat(const CAIThreatEntry& probe) const;
  // Not curious, not hidden, its target actor present and not down.
  bool IsUsable() const;
  // The sort key: the secondary key with flag 0x080, else the value.
  float SortKey() const { return (flags & kThreatSecondaryKey) != 0 ? secondary_key : value; }

  // Valuing and sighting (threat_evaluation.cpp).
  // `clear`: a sight ray already found clear in this evaluation, if any.
  void Evaluate(bool is_new, bool no_sight_penalty, const ThreatClearSight* clear = nullptr);
  // False when the entry must go.
  bool Refresh(float dt);
  bool TestLineOfSight(const Vector3& fire_point, bool use_current, const ThreatClearSight* clear = nullptr) const;
  bool CanReachOwner() const;
  void ReportNew();
  bool IsVehicleTarget() const;
  Vector3 GetDirectionFromOwner() const;

  uint32_t GetChecksum() const;
  // Pass 2 / 3 the two cores as object references; pass 4 / 5 the values
  // (713 bits: with the sight cache's time left, so that a loaded game tests
  // the sight again when the running one does). False when a read is refused (short, or a reference that
  // names no core).
  bool Serialize(CBitStream& stream, int pass);
};
// The values of one record in passes 4 / 5.
inline constexpr uint32_t kThreatEntryValueBits = 15 * 32 + 1 + 5 * 32 + 8 + 32 + 32;
// How long a sight result stands before the sight is tested again.
inline constexpr float kThreatSightCacheSeconds = 2.0f;

// The node's key is greater than the record's (insert before it).
bool CompareThreatValue(const CAIThreatEntry& node, const CAIThreatEntry& record);

class CThreatEntryList : public CList<CAIThreatEntry> {
 public:
  // Stable insertion by CompareThreatValue: before the first node whose key
  // is greater, else at the end.
  Node* InsertSorted(const CAIThreatEntry& record);
  Node* FindSame(const CAIThreatEntry& probe) const;
  // When some entry behind the head has a smaller value than the head,
  // inserts every entry again from a reversed copy (true); else nothing.
  bool ResortIfHeadBeaten();
  // Passes 2 / 4 write the count (16 bits, unless records only) and each
  // record; 3 / 5 read them (records only: in place; else the list anew).
  bool Serialize(CBitStream& stream, int pass, bool records_only);
};

class CAIThreatList {
 public:
  explicit CAIThreatList(CAIActor* owner) : owner_(owner) {}
  ~CAIThreatList() { Clear(); }
  CAIThreatList(const CAIThreatList&) = delete;
  CAIThreatList& operator=(const CAIThreatList&) = delete;

  // Sensing state back to its start (flags 0xC0); an actor that is neither a
  // team nor a squad takes a scan key and pushes it at the front of turn
  // list 0; the masks of the side.
  void Init(uint32_t side, bool takes_scan_ticket);
  // The masks again, for a new side.
  void SetSide(uint32_t side);
  // The per-frame cycle: scan on the list's turn (or when forced), refresh
  // and drop entries, re-sort when the head is beaten.
  void Update(float dt, bool force_scan, bool mark_forced);
  void ForceUpdate(const Vector3& point, const Vector3& direction);
  // Releases the shared references and empties the list; the shared list is
  // forgotten.
  void Clear();

  // The head after every downed target before it left, when usable.
  CAIThreatEntry* GetPrimaryTarget();
  // The same, accepting a hidden head.
  CAIThreatEntry* GetPrimaryTargetAny();
  CAIThreatEntry* GetCuriousTarget();
  CAIThreatEntry* FindEntryForActor(const CAIActor* actor);
  bool Contains(const CAIThreatEntry& probe) const { return entries_.FindSame(probe) != nullptr; }
  CAIThreatEntry* FindFirstHostile();
  // The first entry that is neither hidden nor curious, whose target is not
  // down and against whose target the owner's cover is neither full nor
  // nothing to evaluate: the threat that exposes the owner.
  CAIThreatEntry* FindExposingThreat();
  // The primary target while the rules' line of sight from the owner's eye
  // reaches it, else null.
  CAIThreatEntry* GetPrimaryTargetInRange();
  CAIThreatEntry* FindFirstUsable();
  CAIActor* GetCurrentTargetActor() const;
  void SetCurrentTarget(const CCore* core, float seconds);
  void SetAssignedTarget(bool exclusive, const CCore* core);
  void SetAttentionPoint(const Vector3& point, float cosine);
  void SetFrontCone(const Vector3& direction, float cosine);
  void ClearForcedMarks();
  void RemoveForced();
  void MarkTargetLost(const CAIActor* actor);
  void ReleaseShared(const CAIThreatEntry& entry);
  // Copies the entry to the recipient (true when the recipient is the owner
  // or did not know it).
  bool ShareWith(CAIActor* recipient, const CAIThreatEntry& entry);
  // Copies the entry to every other soldier of the owner's team; true when
  // none knew it.
  bool ShareWithTeam(const CAIThreatEntry& entry);
  void InsertAndShare(const CAIThreatEntry& entry);
  CAIThreatEntry* FindLeastAlignedTarget(const Vector3& direction, CAIActor* other);
  bool AreAllTargetsSuppressed() const;
  Vector3 GetMeanThreatDirection() const;
  CAIThreatEntry* FindAheadOfCell(const CNavCell* cell, bool expected);

  // Target searches (target_choice.cpp).
  CAIThreatEntry* FindBestTarget(float threshold, const Vector3* direction, const Vector3* point, bool hostile_only,
                                 bool check_heights);
  CAIThreatEntry* FindBestTargetOfTwo(float threshold, const Vector3* direction, CAIActor* other,
                                      const Vector3* point, bool check_heights);
  static CAIThreatEntry* FindBestTargetInTeam(CAITeam* team, CAIThreatList& list, float threshold,
                                              const Vector3* direction, const Vector3* point);
  static CAIThreatEntry* FindBestTargetForTeam(CAITeam* team, CAIThreatList& list, float threshold,
                                               const Vector3* direction, const Vector3* point);
  CAIThreatEntry* FindTargetInCone(float threshold, const Vector3* direction, const Vector3* point);
  CAIThreatEntry* GetVisiblePrimaryTarget();
  CAIThreatEntry* GetSlotOrPrimaryTarget();
  CAIThreatEntry* GetSlotOrBestTarget(bool allow_search, float threshold, const Vector3* direction,
                                      const Vector3* point);
  CAIThreatEntry* FindCoveringThreat();

  // Inserts a copy in order (the scans, sharing and outside callers).
  CAIThreatEntry& Add(const CAIThreatEntry& entry) { return entries_.InsertSorted(entry)->value; }
  int32_t Count() const { return entries_.Count(); }
  CThreatEntryList& Entries() { return entries_; }
  const CThreatEntryList& Entries() const { return entries_; }
  CAIActor* Owner() const { return owner_; }
  // The shared list of the team the list shares with (by the team's handle,
  // so a team that goes takes its list along), or null.
  CAITeamThreatList* SharedList() const;
  void SetSharedTeam(uint32_t team_handle) { shared_team_ = team_handle; }
  // The list has its scan turn (turn list 0 stands on its key).
  bool HasTurn() const;

  uint32_t Checksum() const;
  // The entries, then pass 2 / 3 the owner, current and assigned targets as
  // references; pass 4 / 5 the sensing state. False when a read is refused.
  bool Serialize(CBitStream& stream, int pass);

  uint32_t hostile_mask = 0;
  uint32_t curious_mask = 0;
  uint32_t scan_ticket = 0;
  uint32_t current_target_id = 0;
  float current_target_time = 0.0f;
  uint32_t assigned_target_id = 0;
  Vector3 guard_direction{0.0f, 0.0f, 0.0f};
  Vector3 front_direction{0.0f, 0.0f, 0.0f};
  float front_cosine = 0.0f;
  Vector3 attention_point{0.0f, 0.0f, 0.0f};
  Vector3 attention_direction{0.0f, 0.0f, 0.0f};
  float attention_cosine = 0.0f;
  uint32_t sensing_flags = kSensePeople | kSenseVehicles;

 private:
  // Scans the units of the AI manager once.
  void Scan(bool mark_forced);
  // Inserts a copy for the member and hands it to the member's team.
  void InsertFor(CAIActor* member, const CAIThreatEntry& copy);

  CAIActor* owner_;
  CThreatEntryList entries_;
  uint32_t shared_team_ = 0;
};

// What a fire team or buddy team knows: the threats of its members, each
// held with a count of the members that know it, and which entry each slot
// works on.
class CAITeamThreatList {
 public:
  CAITeamThreatList() = default;
  ~CAITeamThreatList() { Destroy(); }
  CAITeamThreatList(const CAITeamThreatList&) = delete;
  CAITeamThreatList& operator=(const CAITeamThreatList&) = delete;

  CAIThreatEntry* Find(const CAIThreatEntry& probe);
  void AddReference(const CAIThreatEntry& entry);
  void Release(const CAIThreatEntry& entry);
  void UpdateEntry(const CAIThreatEntry& member_entry);
  // Empties the list and adds a reference for every entry of every
  // registered slot's member, by ascending slot.
  void Rebuild();
  void RegisterSlot(int32_t slot);
  void UnregisterSlot(int32_t slot);
  CAIThreatEntry* GetSlotEntry(int32_t slot) const;
  void SetSlotEntry(int32_t slot, CAIThreatEntry* entry);
  void SetCone(bool enable, float cosine, const Vector3& apex, const Vector3& direction);
  bool IsInCone(const CAIThreatEntry& entry, const CAIActor* viewer) const;
  // The cone cleared, the changed flag set, the owning team stored.
  void Reset(uint32_t team_handle);
  void ClearChanged() {
    if ((flags & kKeepChanged) == 0) flags &= ~kChanged;
  }
  bool HasFreshUnseenEntry() const;
  void Destroy();
  int32_t Count() const { return entries_.Count(); }
  CThreatEntryList& Entries() { return entries_; }
  const CThreatEntryList& Entries() const { return entries_; }
  // The registered slots (0 to 5), ascending.
  int32_t SlotCount() const;

  static constexpr uint32_t kChanged = 0x1;
  static constexpr uint32_t kConeEnabled = 0x2;
  static constexpr uint32_t kKeepChanged = 0x4;
  static constexpr int32_t kSlots = 6;

  uint32_t team_handle = 0;
  Vector3 cone_direction{0.0f, 0.0f, 0.0f};
  Vector3 cone_apex{0.0f, 0.0f, 0.0f};
  float cone_cosine = 0.0f;
  uint32_t flags = 0;

 private:
  CThreatEntryList entries_;
  // The slot map: registered slots and the shared entry each works on.
  bool registered_[kSlots] = {};
  CAIThreatEntry* slot_entries_[kSlots] = {};
};

// The team's shared list, or null for an actor that is not a team.
CAITeamThreatList* TeamSharedThreats(CAIActor* team);
