#pragma once
// A soldier's hand signals: a small queue of gestures its character plays
// one after another (weapon clips 4 to 7) beside what it says, never cutting
// another upper-body clip short. The queue is saved and checksummed with
// its soldier.
#include <cstdint>
#include <type_traits>

#include "core/containers/list.h"
#include "core/math/math_types.h"

class CAISoldier;
class CBitStream;

struct CAIHandSignalEntry {
  // Pass 2 / 3 the actor handle; pass 4 / 5 the signal id (32 bits).
  bool Serialize(CBitStream& stream, int pass);

  int32_t signal = 0;   // the gesture clip index
  uint32_t actor = 0;   // the actor the signal concerns (saved, not played)
};
static_assert(std::is_trivially_copyable_v<CAIHandSignalEntry>, "a signal entry holds plain values");

class CAIHandSignalQueue {
 public:
  // Directional signals.
  static constexpr int32_t kAhead = 4;
  static constexpr int32_t kOtherSide = 5;
  static constexpr int32_t kQuarterTurnSide = 6;
  static constexpr int32_t kBehind = 7;
  // States.
  static constexpr int32_t kIdle = 0;
  static constexpr int32_t kStarting = 1;
  static constexpr int32_t kRequested = 2;
  static constexpr int32_t kPlaying = 3;
  // The most entries a saved queue may hold.
  static constexpr uint32_t kMaxEntries = 64;

  explicit CAIHandSignalQueue(CAISoldier* owner) : owner_(owner) {}
  ~CAIHandSignalQueue() { entries.Clear(); }
  CAIHandSignalQueue(const CAIHandSignalQueue&) = delete;
  CAIHandSignalQueue& operator=(const CAIHandSignalQueue&) = delete;

  // Appends the signal and steps once at once.
  void Push(int32_t signal, uint32_t actor);
  // One step: idle -> starting when something waits; starting plays the
  // front clip once no action clip plays (a refused clip is dropped);
  // requested -> playing once an action clip plays; playing drops the front
  // entry once no action clip plays and the character moves on or rests. A
  // requested gesture whose clip is gone without playing is dropped too.
  void Update();
  // Pass 2 / 3 the owner's unit reference; pass 4 / 5 the state (32 bits);
  // then the entries (16-bit count in passes 2 / 3). False when a read is
  // refused (a state outside 0..3, too many entries, too few bits).
  bool Serialize(CBitStream& stream, int pass);
  // The owner's name hash, XOR each entry's signal XOR its actor's name hash.
  uint32_t GetSyncChecksum() const;
  void Reset();
  CAISoldier* Owner() const { return owner_; }

  CList<CAIHandSignalEntry> entries;
  int32_t state = kIdle;

 private:
  CAISoldier* owner_;
};

// The signal a soldier facing `facing` gives for a move towards `direction`
// (both horizontal): 4 ahead, 6 towards the facing's quarter turn, 7
// behind, 5 the other side.
int32_t AIMoveHandSignalFor(const Vector3& facing, const Vector3& direction);
// Pushes the directional signal for a move to the destination, unless it is
// nearer than the hand-signal distance, the soldier moves in a state that
// rules gestures out, its team has fewer than 3 members or it has a target.
void AIGiveMoveHandSignal(CAIHandSignalQueue& queue, const Vector3& destination, uint32_t actor);
