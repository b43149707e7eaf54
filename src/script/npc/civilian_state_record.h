#pragma once
// The state record of a civilian script: the state number and the values
// that state works with. The current state, the state to resume and every
// entry operation's argument are such records. The fields are typed: a core
// and a behaviour are pointers here, never packed into words.
#include <cstdint>

#include "core/math/math_types.h"

class CBitStream;
class CCivBehavior;
class CCore;

// The civilian states; their numbers are stored in saved games.
enum CivilianState : int32_t {
  kCivNone = 0,
  kCivInactive = 1,
  kCivBehavior = 2,
  kCivIdle = 3,
  kCivGroupIdle = 4,
  kCivHide = 5,
  kCivFlee = 6,
  kCivConverse = 7,
  kCivCellPhone = 8,
  kCivDown = 9,
  kCivMove = 10,
  kCivAnimate = 11,
  kCivSelfPreservation = 12,
  kCivMoveAway = 13,
  kCivGrenadeWait = 14,
  kCivSorrow = 15,
  kCivFollow = 16,
};
inline constexpr int32_t kCivLastState = kCivFollow;
const char* CivilianStateName(int32_t state);
// States 2 and 4 to 8: a civilian behaviour holds the civilian.
bool IsBehaviourHeldState(int32_t state);

struct CCivilianStateRecord {
  int32_t state = kCivNone;
  // Destination (5, 6, 10), threat position (12), sorrow position (15),
  // follow point (16).
  Vector3 point{0.0f, 0.0f, 0.0f};
  // End direction (5, 10), facing (11), threat direction (12), the move's
  // destination (13).
  Vector3 direction{0.0f, 0.0f, 0.0f};
  // 11: the clip's name hash; 16: the follow value.
  int32_t value7 = 0;
  // 10: the move kind (0 to 16); 11: the start pose; 12: whether the threat
  // point is given; 13: the first move argument.
  int32_t value8 = 0;
  // 15: the sorrow's end time.
  float value8_float = 0.0f;
  // 7: the partner's core; 16: the leader's core.
  CCore* core = nullptr;
  // States 2 and 4 to 8: the civilian behaviour holding the civilian.
  CCivBehavior* behavior = nullptr;
  // 10: the idle pose to end in (0 to 41); 11: the end pose; 13: the third
  // move argument.
  int32_t value9 = 0;
  // 16: the follow point is given, and the follow flag.
  uint8_t has_follow_point = 0;
  uint8_t follow_flag = 0;

  // Passes 2 / 3: the state in 8 bits, and for the behaviour-held states
  // the behaviour as an object reference (one of another class reads as
  // null). Passes 4 / 5: the values of states 10, 11, 15 and 16 (the
  // leader of 16 as an object reference, checked for a core). A read state
  // above 16 is refused: false, the record left as it was.
  bool Serialize(CBitStream& stream, int pass);
};
