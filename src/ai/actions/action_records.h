#pragma once
// Records that several action requests share: the per-slot position record
// of the team requests, and lists of points.
#include <cstdint>

#include "ai/actions/ai_action_request.h"
#include "core/containers/list.h"
#include "core/math/math_types.h"

class CBitStream;
class CGameObject;

// A per-formation-slot position record: a position, a facing, a third point,
// two floats, an object and a flag word (bit 0 fixed; 8 after construction).
struct CAIPositionRecord {
  Vector3 position{0.0f, 0.0f, 0.0f};
  Vector3 facing{0.0f, 0.0f, 0.0f};
  Vector3 third{0.0f, 0.0f, 0.0f};
  float first = 0.0f;
  float last = 0.0f;
  CGameObject* object = nullptr;
  uint32_t flags = 8;

  // Pass 2 / 3 the object reference; pass 4 / 5 the position, the facing,
  // the last float, the third point, the first float and the flags.
  bool Serialize(CBitStream& stream, int pass);
};

using AIPointList = CList<AIPoint>;

// Replaces `to` with a copy of each point of `from`, in order.
void CopyPointList(AIPointList& to, const AIPointList& from);
// Passes 4 / 5: a 16-bit count and three floats per point. False when a read
// is refused.
bool SerializePointList(AIPointList& list, CBitStream& stream, int pass);
// Unlinks the first point (from the head) equal to `point` in x, y and z;
// true when one was removed.
bool RemovePointFromList(AIPointList& list, const AIPoint& point);
