/*
 * Sends a soldier to his formation slot and queues a use-cover action that watches a point out
 * from the target cell. Start does the queuing once: a resumed start leaves the queued actions
 * alone, and the not-started bit, which is saved, tells the two cases apart. That bit also holds
 * off Finish until Start has run. Update only watches the walk's handle to release the no-cancel
 * flag. The standing point worked out from the soldier's current cell is stored and saved, but the
 * walk itself goes to the formation's slot point.
 */
#include "ai/actions/soldier_cover_window_action.h"

#include "ai/actions/segment_probe.h"
#include "ai/actions/soldier_fire_action.h"
#include "ai/actions/soldier_path_action.h"
#include "ai/actions/soldier_use_cover_action.h"
#include "ai/ai_soldier.h"
#include "ai/ai_stream.h"
#include "ai/ai_tuning.h"
#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_world.h"
#include "core/debug/log.h"
#include "core/math/vector3_arith.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "world/game_object.h"

namespace {

// Cell flags of the window point's choice.
constexpr uint16_t kCellWindow = 0x20;
// The four bits together are 0x115. The test asks for any of them, so a single mark is enough to
// choose the second branch in ComputeWindowPoint.
constexpr uint16_t kCellEndMarks = 0x100 | 0x01 | 0x04 | 0x10;

}  // namespace

// The cast is unchecked and relies on the owner of this action being a CAISoldier. A missing owner
// gives null, which the callers test.
CAISoldier* CAISoldierCoverWindowAction::Soldier() const {
  CAIActor* actor = GetOwnerSoldier();
  return actor != nullptr ? static_cast<CAISoldier*>(actor) : nullptr;
}

bool CAISoldierCoverWindowAction::ComputeWindowPoint(const CAISoldier* soldier, Vector3& point, CNavCell*& cell) {
  CNavCell* e = soldier != nullptr ? soldier->nav_cell : nullptr;
  if (e == nullptr) return false;
  const Vector3 p = soldier->GetPosition();
  // On a window cell the soldier's own position is already the point, so no corner is chosen and
  // no offset is added.
  if ((e->CellFlags() & kCellWindow) != 0) {
    point = p;
    cell = e;
    return true;
  }
  const Vector3& a = e->A();
  const Vector3& b = e->B();
  Vector3 corner;
  Vector3 direction;
  cell = e;
  if ((e->CellFlags() & kCellEndMarks) == 0) {
    // The nearer end is the corner, and a tie goes to B. The direction runs from that corner
    // towards the other end, so the offset stays along the wall. With A at x = 0, B at x = 4 and
    // the soldier at x = 1, the corner is A and the direction +x.
    const bool at_b = vec3::DistanceSquared(p, b) <= vec3::DistanceSquared(p, a);
    corner = at_b ? b : a;
    direction = vec3::Unit(at_b ? vec3::Sub(a, b) : vec3::Sub(b, a));
    // The wall next to this one beyond the corner.
    if (CNavCell* next = CNavCell::StepEdge(CNavWorld::Get(), at_b, e->GetRegion(nullptr), e)) cell = next;
  } else {
    // On a marked cell the direction points away from the wall, past the nearer end. With A at x =
    // 0, B at x = 4 and the soldier at x = 1, the middle is 2 and the dot product 1, so the corner
    // is A and the direction -x. From exactly the middle the product is 0 and A is chosen.
    const Vector3 u = vec3::Unit(vec3::Sub(b, a));
    const Vector3 middle = vec3::Scale(vec3::Add(a, b), 0.5f);
    if (vec3::Dot(u, vec3::Sub(middle, p)) >= 0.0f) {
      corner = a;
      direction = vec3::Scale(u, -1.0f);
    } else {
      corner = b;
      direction = u;
    }
  }
  const CAITuning& tuning = CAITuning::Get();
  const float spacing = tuning.Float(kAITuningFormationLineFormationSpacing);
  const float snap = tuning.Float(kAITuningFormationEdgeSelectionSnapDistance);
  // The point lies half a line spacing along the direction and the snap distance along the side of
  // the soldier's own cell. It is measured from that cell even when the neighbouring wall was
  // returned as the cell.
  point = vec3::Add(vec3::Add(corner, vec3::Scale(direction, 0.5f * spacing)),
                    vec3::Scale(SegmentSideDirection(e), snap));
  return true;
}

bool CAISoldierCoverWindowAction::IsSettled() const {
  const CAISoldier* soldier = Soldier();
  if (soldier == nullptr) return true;
  // Both conditions are needed: no path action found for him and the busy flag clear. A missing
  // soldier counts as settled, so a caller does not wait for him.
  return FindSoldierPathAction(soldier) == nullptr && (soldier->flag_a & kSoldierBusy) == 0;
}

bool CAISoldierCoverWindowAction::Start() {
  // Read before the base Start runs, so it tells how things stood before this call.
  const bool resumed = !IsFirstStart();
  CAIAction::Start();
  // A start after a resume leaves the walk and the use of cover it queued
  // the first time running.
  if (resumed && (window_bits & kNotStarted) == 0) return true;
  // Cleared ahead of the checks below, so that even a start that queues nothing leaves an action
  // whose Finish reaches the base class.
  window_bits &= ~kNotStarted;
  CAISoldier* soldier = Soldier();
  const CNavCell* target_cell = request_.target.cell;
  if (soldier == nullptr || target_cell == nullptr ||
      !ComputeWindowPoint(soldier, window_point, window_cell)) {
    LOG_DEBUG("ai", "cover window: unit %u has no cell to cover from", owner_unit != nullptr ? CSerializable::GetId(owner_unit) : 0u);
    CAIAction::Finish(kFinishInterrupted);
    return true;
  }
  // An order word outside the formation's slots falls back to slot 0, which keeps the index into
  // facings in range.
  const int slot = soldier->order_word < CAIFormation::kSlots ? soldier->order_word : 0;
  const Vector3 destination = formation.SlotPoint(slot);
  const Vector3 facing = formation.facings[slot];
  CAISoldierPathActionRequest walk(soldier, destination, facing, soldier->ChooseLocomotionMode(request_.target),
                                   kArrivalPose, 0, nullptr, nullptr, 0, 0, 0, 0, 0, 0, nullptr, 0.0f);
  // The handle is kept because Update looks the walk up by it.
  path = CAISoldierPathAction::Queue(walk);
  int list = soldier->AddAction(path, kChannelSoldier, nullptr, false);
  // The use of cover should go into the list that took the walk. When AddAction names no list, the
  // soldier channel is used instead.
  if (list == kNoActionList) list = kChannelSoldier;
  const Vector3 middle = vec3::Scale(vec3::Add(target_cell->A(), target_cell->B()), 0.5f);
  // The watched point lies against the side direction of the target cell. With the middle at (5,
  // 0, 0) and a side direction of (0, 0, 1), it is (5, 0, -20).
  const Vector3 watch = vec3::Sub(middle, vec3::Scale(SegmentSideDirection(target_cell), kWatchDistance));
  // Of the options only no_take_cover is set, besides the valid point; the shot count is -1.
  CAISoldierUseCoverActionRequest cover(soldier, &watch, kUseCoverKind, 0, 0, 1, 0, 0, 0, -1);
  soldier->AddAction(CAISoldierUseCoverAction::Queue(cover), list, this, false);
  LOG_DEBUG("ai", "cover window: unit %u walks to slot %d", CSerializable::GetId(owner_unit), slot);
  return true;
}

bool CAISoldierCoverWindowAction::Update(float dt) {
  if (!CAIAction::Update(dt)) return false;
  // The flag is dropped as soon as the manager no longer finds the walk, which also covers a
  // handle that never led to one.
  if (HasFlag(kActionNoCancel) && CAIActionManager::Get().Find(path) == nullptr) flags &= ~kActionNoCancel;
  return true;
}

bool CAISoldierCoverWindowAction::Finish(int interrupted) {
  if ((window_bits & kNotStarted) != 0) return true;
  return CAIAction::Finish(interrupted);
}

bool CAISoldierCoverWindowAction::SerializeOwn(CBitStream& stream, int pass) {
  // The formation sees every pass and comes before this action's own fields, on writing as on
  // reading.
  if (!formation.Serialize(stream, pass)) return false;
  switch (pass) {
    case 2:
      WriteObjectRef(stream, exchange_unit);
      return true;
    case 3:
      exchange_unit = ReadObjectRefAs<CGameObject>(stream);
      return true;
    case 4:
      path.Serialize(stream, 4);
      WritePoint(stream, window_point);
      // The cell pointer is saved as the cell's id, with 0 standing for no cell.
      stream.WriteBits(window_cell != nullptr ? window_cell->Id() : 0u, 32);
      stream.WriteBits(window_bits, 32);
      return true;
    case 5: {
      CAIActionHandle read_path;
      if (!CAIActionHandle::ReadChecked(stream, read_path)) return false;
      // After the handle come three floats, the cell id and the window bits: five words.
      if (StreamBitsLeft(stream) < 5 * 32) return false;
      const Vector3 point = ReadPoint(stream);
      const uint32_t cell_id = stream.ReadBits(32);
      const uint32_t bits = stream.ReadBits(32);
      if (!vec3::IsFinite(point) || (bits & ~kNotStarted) != 0) return false;
      path = read_path;
      window_point = point;
      // A cell that is no longer in the navigation world reads as none.
      window_cell = CNavWorld::FindCellById(CNavWorld::Get(), cell_id);
      // A restored not-started bit makes the next Start queue the walk and the use of cover; with
      // the bit clear, a resumed start leaves them alone.
      window_bits = bits;
      return true;
    }
    default:
      return true;
  }
}
