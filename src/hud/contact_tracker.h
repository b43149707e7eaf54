#pragma once
// The contact tracker: the HUD's memory of the units the local player's side
// knows about, where each was last seen, by which of the player's teams and
// how long ago. One record per tracked unit, from a fixed pool of 64: the
// player's own units (always seen), a network game's team mates of the same
// faction, and every unit that is a current sighting in the threat list of
// one of the player's units. A record forgets its unit 15 seconds after the
// last sighting, and a unit that goes down keeps its record 5 seconds more.
// The tracker also keeps a table of position marks, saved with the world.
//
// Records and marks hold their units by object id and look them up on use,
// so a unit that goes first leaves nothing dangling.
#include <cstdint>

#include "core/math/math_types.h"
#include "hud/contact_status_label.h"

class CAIActor;
class CBitStream;
class CCore;

// The HUD's fixed display constants of the tracker.
struct HUDDisplayConstants {
  static constexpr float ContactMemorySeconds = 15.0f;
  static constexpr float ContactDownDelaySeconds = 5.0f;
  // A label whose unit has not been seen for a second fades out over this
  // time: the tracker's memory, so the label is gone as the record goes.
  static constexpr float ContactFadeSeconds = 15.0f;
};

struct ContactObservation {
  Vector3 last_seen{0.0f, 0.0f, 0.0f};
  // The slot's timer does not age while this is set.
  uint8_t held = 0;
  // 1,000,000 reads as never seen.
  float time_since_seen = 0.0f;
  // The seen soldier's cover level against the observing team.
  int32_t cover_level = 0;
};

class CContactRecord {
 public:
  static constexpr int kSlots = 14;
  static constexpr float kNeverSeen = 1000000.0f;
  // Kinds: a unit that carries a script, a vehicle, anything else.
  static constexpr uint32_t kKindScripted = 1;
  static constexpr uint32_t kKindVehicle = 4;

  // The slot (1 to 13) whose time since seen is the smallest; ties keep the
  // lower slot.
  int GetLatestObserver() const;
  // The unit of the record, looked up by its object id; null for a free
  // entry or a unit that is gone.
  CCore* Unit() const;

  uint32_t sighting_word = 0;
  uint8_t going_down = 0;
  float down_countdown = 0.0f;
  // Slot 0 is never written or aged.
  ContactObservation observations[kSlots];
  uint32_t kind = 0;
  // The unit's object id, 0 while the pool entry is free.
  uint32_t unit_id = 0;
  CContactRecord* next = nullptr;
  CContactRecord* previous = nullptr;
  // Set while the record is in the list.
  uint8_t linked = 0;
  // The friendly path of the label shows the unit's lines only with this.
  uint8_t labels_on = 0;
  // The record's status label, initialised when the record is filled and
  // reset when it is cleared.
  CContactStatusLabel label;
};

struct ContactMark {
  Vector3 position{0.0f, 0.0f, 0.0f};
  // The unit's object id, 0 for none.
  uint32_t unit_id = 0;
};

class CContactTracker {
 public:
  static constexpr int kPoolSize = 64;
  static constexpr uint32_t kMaxMarks = 64;
  // The fewest bits whose range exceeds 64.
  static constexpr uint32_t kMarkCountBits = 7;
  static constexpr int kPairPlaces = 64;

  static CContactTracker& Get();

  // The frame step, from the HUD update: the held flags cleared, the own
  // units, a network game's team mates, the threat lists' sightings, then
  // the ageing.
  void FrameUpdate(float dt);
  // Empties the record list and the mark table (level start and teardown).
  void Clear();
  // Unlinks and resets one record; a null record does nothing.
  void RemoveRecord(CContactRecord* record);
  // The record of a unit that leaves the world goes with its mark.
  void RemoveUnit(const CCore* unit);
  // Records whose unit is hostile to the controlled soldier's side, in list
  // order; null at the end.
  CContactRecord* FirstHostileContact();
  CContactRecord* NextHostileContact(CContactRecord* record);

  // Whole-world snapshot share: pass 2 writes the mark table (a 7-bit count,
  // then each mark's position as raw float bits and its unit as an object
  // reference), pass 3 reads it. A count above 64, or a share that runs
  // short, is refused with a message and the table stays as it was (false).
  // Other passes carry nothing; the records are not saved.
  bool Serialize(CBitStream& stream, int pass);

  // --- the frame steps, by name ---
  void ClearSightings();
  void TrackOwnUnits();
  void TrackTeamMateUnits();
  void CollectThreatSightings();
  void Update(float dt);
  // A sighting of the actor's unit by the observer (a team's name hash, 0
  // for the player's own units and team mates).
  void Observe(CAIActor* actor, uint32_t observer_hash);
  void RecordSighting(CContactRecord* record, uint32_t observer_hash);
  // A record for the unit at the head of the list; null when the unit is
  // null or not spawned, or no unlinked pool entry is left.
  CContactRecord* AddRecord(CCore* unit);
  void ResetRecord(CContactRecord* record);
  // The first record of the list whose unit is the unit.
  CContactRecord* FindRecord(const CCore* unit);

  // --- the mark table ---
  ContactMark* FindMark(const CCore* unit);
  void AddMark(const CCore* unit);
  void RemoveMark(ContactMark* mark);
  void UpdateMark(const CCore* unit);

  // The per-frame step of the status label of the contact-th record in
  // list order; nothing past the end of the list.
  void UpdateContactStatusLabel(uint32_t contact, float step_seconds);
  void UpdateContact(uint32_t contact, float step_seconds) { UpdateContactStatusLabel(contact, step_seconds); }

  CContactRecord* head = nullptr;
  CContactRecord pool[kPoolSize];
  // The number of records in the list.
  uint32_t contacts = 0;
  ContactMark marks[kMaxMarks];
  uint32_t mark_count = 0;
  uint32_t label_updates = 0;

 private:
  CContactTracker();
  void Unlink(CContactRecord* record);
  void TrackUnitOf(uint32_t entity_id);
};

// The observer slot of a team name hash: 2 to 13 for the four fire teams of
// the local player's faction (Alpha 2, Bravo 5, Charlie 8, Delta 11) and
// their buddy teams (+1, +2); 1 for every other observer.
int GetObserverSlot(uint32_t team_hash);

// The set of (actor, observer) pairs sighted in one frame: 64 places, open
// addressing; a probe never runs past all 64 places, so a full set ends.
class ContactPairSet {
 public:
  // True when the pair was added; false when it was there already or the
  // set is full.
  bool Insert(const CAIActor* actor, uint32_t observer_hash);
  bool Contains(const CAIActor* actor, uint32_t observer_hash) const;
  int Count() const { return count_; }

 private:
  struct Place {
    const CAIActor* actor = nullptr;
    uint32_t observer = 0;
  };
  static uint32_t Start(const CAIActor* actor, uint32_t observer_hash);
  Place places_[CContactTracker::kPairPlaces];
  int count_ = 0;
};
