#pragma once
// Requests: the parameters from which a class's Queue builds an action. A
// request is a value on its caller's stack; the action keeps a copy and saves
// it with itself. Every class request derives from CAIActionRequest.
#include <cstdint>

#include "ai/actions/ai_action_handle.h"
#include "core/math/math_types.h"

class CAIActor;
class CBitStream;
class CGameObject;
class CNavCell;

class CAIActionRequest {
 public:
  CAIActionRequest() = default;
  // For a team owner: the team's handle in the AI manager's actor table (0
  // when the table holds it nowhere) and no unit; otherwise the actor's unit
  // and team 0. Id 0, not local.
  explicit CAIActionRequest(const CAIActor* owner);
  virtual ~CAIActionRequest() = default;
  CAIActionRequest(const CAIActionRequest&) = default;
  CAIActionRequest& operator=(const CAIActionRequest&) = default;

  // Pass 2 the owner team handle (presence bit and 8-bit slot), then the
  // owner unit (object reference); pass 3 reads them; pass 4 the id (32) and
  // the local flag (1 bit); pass 5 reads them. False when a read is refused.
  virtual bool Serialize(CBitStream& stream, int pass);

  CGameObject* owner_unit = nullptr;
  uint32_t owner_team = 0;
  uint32_t id = 0;
  bool local = false;
};

// The target flags of CAITarget.
enum AITargetFlag : uint32_t {
  kTargetUnderFire = 0x1,
  kTargetLocal = 0x8,
  kTargetOrderFlag = 0x10,
  kTargetCasevac = 0x20,
  kTargetKeepBuddySplit = 0x40,
  kTargetKeepHold = 0x80,
  kTargetNoCancel = 0x100,
  kTargetThirdPoint = 0x200,
  kTargetReset400 = 0x400,
  kTargetReset800 = 0x800,
};

// The goal block of an order, embedded whole in requests and actions.
struct CAITarget {
  // Built at the reset values.
  CAITarget() = default;
  // Word A 0, B 1, C 0, points 0, kind 2, no cells, side 0, no objects,
  // index -1, D 0, no handle slot, flags exactly 0xC00.
  void Reset();
  // Pass 2 the object and the second object as references (3 reads them);
  // pass 4 words A to C, the point, the kind, the two cell ids (0 for none),
  // the side byte (1 bit), the second and third points, the index and the
  // flags (5 reads them and finds the cells again through the navigation
  // world). Words D and E are not saved. False when a read is refused.
  bool Serialize(CBitStream& stream, int pass);
  bool IsLocal() const { return (flags & kTargetLocal) != 0; }

  uint32_t word_a = 0;  // 1 asks for a bounding move
  uint32_t word_b = 1;
  uint32_t word_c = 0;
  Vector3 point{0.0f, 0.0f, 0.0f};
  int32_t kind = 2;  // target kind 0..7
  CNavCell* cell = nullptr;
  CNavCell* second_cell = nullptr;
  uint8_t side = 0;
  CGameObject* object = nullptr;
  Vector3 second_point{0.0f, 0.0f, 0.0f};
  Vector3 third_point{0.0f, 0.0f, 0.0f};  // valid with kTargetThirdPoint
  int32_t index = -1;                     // buddy team: -1 the whole fire team, 0 or 1
  uint32_t word_d = 0;
  CGameObject* second_object = nullptr;
  // Where the order wants the new action's handle instead of adding it to
  // the team (never saved).
  CAIActionHandle* handle_slot = nullptr;
  uint32_t flags = kTargetReset400 | kTargetReset800;
};

// The target's flag word (its low 16 bits) has 0x100 or any of 0x15.
bool AITargetFlagsTest(const CAITarget& target);

// The points of a request's point list, as the requests save them: a 16-bit
// count, then x, y and z of each point as 32-bit floats.
struct AIPoint {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  bool operator==(const AIPoint&) const = default;
};

// Saved form of a point: three 32-bit floats.
void WritePoint(CBitStream& stream, const Vector3& point);
Vector3 ReadPoint(CBitStream& stream);
