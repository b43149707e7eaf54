#pragma once
// The order in which a fire team steps off into a new formation. Every
// member is told at once where to go, but a soldier leaves only once the
// team-mates ahead of him in the order have started and got out of his way.
// The sequencer is a plain value kept inside the team actions that move the
// team (move in formation, fire, get a line of sight): built on the action's
// first update, its clock advanced on each update, saved with the action,
// and asked per soldier before his move leaves.
//
// Records and their predecessors name soldiers by their cores' object ids,
// so a soldier that goes never leaves a pointer behind; a predecessor finds
// its record again through a field of its own.
#include <cstdint>
#include <vector>

#include "ai/formation.h"
#include "core/math/math_types.h"

class CAIAction;
class CAISoldier;
class CBitStream;

// A soldier the record's soldier waits for.
struct CAIMovePredecessor {
  // The predecessor's core.
  uint32_t core_id = 0;
  // The owning record's start position.
  Vector3 position{0.0f, 0.0f, 0.0f};
  // The list's sort key: 0 for every entry, so entries keep their order.
  float key = 0.0f;
  // The core of the predecessor's record, and that record's place in the
  // sequencer's list (-1 when it has none).
  uint32_t record_core_id = 0;
  int32_t record = -1;
  // Latched once the predecessor was seen moving.
  uint8_t started = 0;

  // Passes 2 / 3: the two core references; 4 / 5: position, key, started.
  bool Serialize(CBitStream& stream, int pass);
};

struct CAIMoveRecord {
  static constexpr uint32_t kMade = 0x1;
  // The score base of a soldier at a doorway and of one in the open.
  static constexpr float kDoorwayBase = 10000.0f;
  static constexpr float kOpenBase = 1000.0f;

  // Fills the score: soldiers by a doorway first (nearer the end of the
  // opening they leave by first), then the others nearest the target first;
  // a soldier marked to go last scores 0.
  void ComputeScore();
  // Passes 2 / 3: the predecessors' references, then the core; 4 / 5 the
  // predecessors' values, then the record's vectors, score, start time and
  // flags. A refused read names the record and leaves its list empty.
  bool Serialize(CBitStream& stream, int pass);

  uint32_t core_id = 0;
  Vector3 destination{0.0f, 0.0f, 0.0f};
  Vector3 slot_facing{0.0f, 0.0f, 0.0f};
  Vector3 target{0.0f, 0.0f, 0.0f};
  Vector3 start_position{0.0f, 0.0f, 0.0f};
  float score = 0.0f;
  float start_time = 0.0f;
  std::vector<CAIMovePredecessor> predecessors;
  uint32_t flags = 0;
};

class CAIMoveSequencer {
 public:
  // A predecessor near-only sequence looks only at predecessors this close
  // to the asking soldier.
  static constexpr float kNearOnly = 0.5f;
  // A soldier this close to the target point may always go.
  static constexpr float kFreeZone = 5.0f;
  // A predecessor this close (horizontally; kArrivedHeight vertically) to
  // its own destination has arrived and holds nobody back.
  static constexpr float kArrived = 2.0f;
  static constexpr float kArrivedHeight = 1.5f;
  // A predecessor whose place along the asking soldier's way lies within
  // this of the soldier still stands in his way.
  static constexpr float kCorridor = 0.5f;
  // The most records a saved sequence may hold (a fire team's soldiers).
  static constexpr uint32_t kMaxRecords = CAIFormation::kSlots;

  // Builds the order of the team's able members whose formation slot is
  // active in the placement: records sorted by score (equal scores keep the
  // members' order), each waiting for every record before it. The owning
  // action and the hand-over flag name the action whose members' own moves
  // would take the predecessors' places as watch points.
  void Build(uint32_t team_handle, const Vector3& target_point, const CAIFormation& formation, CAIAction* owner,
             bool hand_over, bool near_only_flag);
  // Whether the soldier may start now. When it may not and a predecessor
  // holds it back, that predecessor's record index goes to `blocking` (-1
  // when only the start time does).
  bool MayProceed(const CAISoldier* soldier, int* blocking = nullptr);
  // The record of the core and its place in the list; null when absent.
  CAIMoveRecord* FindRecord(uint32_t core_id, int* out_index = nullptr);
  const CAIMoveRecord* FindRecord(uint32_t core_id, int* out_index = nullptr) const {
    return const_cast<CAIMoveSequencer*>(this)->FindRecord(core_id, out_index);
  }
  void AdvanceTime(float seconds) { elapsed += seconds; }
  // Empties the records and clears built.
  void Clear();
  // The placement first, then the records (pass 2 writes a 16-bit count,
  // pass 3 reads it against the bits left), then the team handle (2 / 3),
  // and target point, built, near only and elapsed (4 / 5). False, the
  // sequencer left empty, when a read is refused.
  bool Serialize(CBitStream& stream, int pass);

  uint32_t team = 0;
  Vector3 target{0.0f, 0.0f, 0.0f};
  CAIFormation placement;
  uint8_t built = 0;
  uint8_t near_only = 0;
  std::vector<CAIMoveRecord> records;
  float elapsed = 0.0f;
};

// The soldier of a core id: its core's AI actor when that is a soldier.
CAISoldier* AIMoveSequenceSoldier(uint32_t core_id);
