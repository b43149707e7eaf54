// Drives the command cursor's lists with arbitrary operations: script areas
// of every list added and removed (boxes of any numbers, NaN and infinities
// included), area queries, path slots allocated and found, pending paths of
// any length copied into slots, talk targets, special-action targets (point
// and area targets of a few owners, matched, found and triggered for an
// actor anywhere), held sticks and modes. The
// lists never pass their capacity, a path never holds more than five points,
// and the level reset empties everything.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ai/ai_actor.h"
#include "core/debug/log.h"
#include "input/order_cursors.h"
#include "world/core.h"

namespace {

// Once the bytes run out each read yields zero, so an operation begun near the end still
// completes, with zeros for its missing arguments.
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool Empty() const { return at >= size; }
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  // Puts the four bytes together lowest first, so an input means the same value whatever the
  // host's byte order: 00 00 80 3F gives 1.0. No bit pattern is filtered out, which is how NaN and
  // infinities reach the lists.
  float Float() {
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(Byte()) << (8 * i);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  // Braces evaluate their elements left to right, so x, y and z are taken in that order.
  Vector3 Point() { return Vector3{Float(), Float(), Float()}; }
};

// Answers ready to every query, so readiness never hides a target; only the position, set before
// each target search, varies.
class FuzzActor final : public CAIActor {
 public:
  FuzzActor() : CAIActor(0u) {}
  bool IsReady(uint32_t) const override { return true; }
  Vector3 GetPosition() const override { return at; }
  Vector3 at{0.0f, 0.0f, 0.0f};
};

// Of the four owners made below, ids 0 and 2 apply to any non-null core and 1 and 3 to none. Their
// priorities are 0, 1, 2 and 0, so owners 0 and 3 tie.
class FuzzTarget final : public CCursorTargetOwner {
 public:
  explicit FuzzTarget(int32_t id) : id_(id) {}
  bool TargetAppliesTo(const CCore* owner) const override { return owner != nullptr && (id_ & 1) == 0; }
  int32_t TargetId() const override { return id_; }
  int32_t TargetPriority() const override { return id_ % 3; }
  uint32_t TargetKind() const override { return static_cast<uint32_t>(id_) * 5u; }
  uint32_t TargetText(const CCore*) const override { return static_cast<uint32_t>(id_); }
  void ActivateTarget(CCore*) override { ++activations; }
  uint32_t activations = 0;

 private:
  int32_t id_;
};

// Traps instead of using assert, so the check also holds in builds that define NDEBUG.
void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void CheckLimits(const CCommandCursor& c) {
  for (const std::vector<CursorArea>* list :
       {&c.exit_areas, &c.temporary_no_go, &c.permanent_no_go, &c.zones, &c.strike_areas, &c.area_chain})
    Check(list->size() <= CCommandCursor::kMaxAreas);
  Check(c.talk_targets.size() <= CCommandCursor::kMaxAreas);
  Check(c.pending_path.count <= CursorPath::kPoints);
  for (const CursorPath& slot : c.path_slots) Check(slot.count <= CursorPath::kPoints);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  CCommandCursor& c = CCommandCursor::Get();
  // The cursor is a single shared object that outlives one call, so it is emptied first; otherwise
  // a result would depend on earlier inputs.
  c.ResetLevelState();
  Reader in{data, size};
  // Keeps a copy of each area built, from which the removal and target operations pick.
  std::vector<CursorArea> made;
  FuzzTarget owners[4] = {FuzzTarget(0), FuzzTarget(1), FuzzTarget(2), FuzzTarget(3)};
  FuzzActor actor;
  CCore core(1u, &actor);
  actor.core = &core;
  while (!in.Empty()) {
    const uint8_t op = in.Byte();
    // Values 0 and 1 both add areas, which doubles their share; 13 has no case and reaches the
    // default, so a byte of 30 (30 % 17 = 13) steers the facing.
    switch (op % 17) {
      case 0:
      case 1: {
        CursorArea area;
        area.min = in.Point();
        area.max = in.Point();
        area.cinematic_hash = in.Byte();
        area.event_flag = in.Byte();
        area.value = in.Byte();
        made.push_back(area);
        const uint8_t list = in.Byte();
        // Adds the same area 1 to 120 times, so a few bytes are enough to pile up duplicates and
        // press on the capacity; a byte of 125 gives 1 + 5 = 6 additions.
        const int times = 1 + in.Byte() % 120;
        for (int i = 0; i < times; ++i) {
          switch (list % 6) {
            case 0:
              c.AddExitArea(area);
              break;
            case 1:
              c.AddTemporaryNoGo(area);
              break;
            case 2:
              c.AddPermanentNoGo(area);
              break;
            case 3:
              c.AddZone(area);
              break;
            case 4:
              c.AddStrikeArea(area);
              break;
            default:
              c.AddToAreaChain(area);
              break;
          }
        }
        break;
      }
      case 2: {
        // Without an area the modulo below would divide by zero.
        if (made.empty()) break;
        const CursorArea& area = made[in.Byte() % made.size()];
        // The list is chosen independently of where the area was added, so a removal may name an
        // area that list never held.
        switch (in.Byte() % 5) {
          case 0:
            c.RemoveExitArea(area);
            break;
          case 1:
            c.RemoveTemporaryNoGo(area);
            break;
          case 2:
            c.RemovePermanentNoGo(area);
            break;
          case 3:
            c.RemoveZone(area);
            break;
          default:
            c.RemoveStrikeArea(area);
            break;
        }
        break;
      }
      case 3: {
        const Vector3 point = in.Point();
        CursorAreaHit hit;
        uint32_t value = 0;
        c.IsInAnyZone(point);
        c.FindTemporaryNoGo(point, &hit, nullptr);
        c.FindPermanentNoGo(point, &hit, nullptr);
        c.FindZoneAt(point, &value, nullptr);
        c.IsInAreaChain(point, nullptr);
        break;
      }
      case 4:
        c.FireAreaChainEvents(in.Point(), nullptr);
        break;
      case 5: {
        CursorPath* slot = c.AllocPathRecord(in.Byte(), static_cast<int8_t>(in.Byte()));
        Check(slot != nullptr);
        // The modulo by kPoints + 1 allows an empty and a completely full path, but nothing
        // longer.
        slot->count = static_cast<uint8_t>(in.Byte() % (CursorPath::kPoints + 1));
        break;
      }
      case 6:
        c.FindPathRecord(in.Byte(), static_cast<int8_t>(in.Byte()));
        break;
      case 7: {
        // The count is signed on purpose of range: a byte of 200 becomes -56. The buffer keeps at
        // least one point, so zero and negative counts still come with a valid pointer.
        const int count = static_cast<int8_t>(in.Byte());
        std::vector<Vector3> points(count > 0 ? static_cast<size_t>(count) : 1u);
        for (Vector3& p : points) p = in.Point();
        c.SetPendingPath(points.data(), count);
        break;
      }
      case 8:
        c.CopyPendingPath(in.Byte(), static_cast<int8_t>(in.Byte()));
        break;
      case 9: {
        const char labels[3][8] = {"", "talk.a", "talk.b"};
        const uint8_t pick = in.Byte();
        c.AddTalkTarget(labels[pick % 3], nullptr, pick);
        // One byte drives both calls: 4 adds and removes "talk.a", while 7 adds "talk.a" and then
        // asks for the removal of a null label.
        c.RemoveTalkTarget(pick % 4 == 3 ? nullptr : labels[pick % 3]);
        break;
      }
      case 10: {
        // Read into a local first, because the order in which call arguments are evaluated is
        // unspecified.
        const float x = in.Float();
        c.ApplyStickInput(x, in.Float());
        break;
      }
      case 11:
        c.SetMode(in.Byte() % 5, in.Point());
        break;
      case 12:
        c.UpdateHint();
        break;
      case 14: {
        FuzzTarget& owner = owners[in.Byte() % 4];
        const Vector3 point = in.Point();
        const float reach = in.Float();
        c.AddTargetAt(&owner, point, reach, in.Float(), (in.Byte() & 1) != 0);
        break;
      }
      case 15: {
        FuzzTarget& owner = owners[in.Byte() % 4];
        const uint8_t pick = in.Byte();
        // An empty list must take this branch too, since the picks below divide by its size.
        // Otherwise the low bits of the same byte choose the arguments: 5 passes a unit area and
        // false, 7 passes a unit area and true.
        if (made.empty() || pick % 3 == 0) {
          c.RemoveTargetsWithKey(&owner);
          break;
        }
        const CursorArea& target = made[pick % made.size()];
        const CursorArea& unit = made[in.Byte() % made.size()];
        c.AddTarget(&owner, &target, (pick & 1) != 0 ? &unit : nullptr, (pick & 2) != 0);
        break;
      }
      case 16: {
        actor.at = in.Point();
        const Vector3 point = in.Point();
        const int32_t best = c.FindBestTarget(point, &actor);
        // An id of -1 means no target. Any other id must lead to an object, and the yes-or-no
        // query must agree with the search for the same actor and point.
        Check(best == -1 || c.FindTargetObject(best) != nullptr);
        Check(c.IsUnitAtAnyTarget(&actor, point) == (best != -1));
        std::vector<const CursorTargetEntry*> found;
        c.CollectTargets(point, &actor, &found);
        Check(found.size() <= c.targets.size());
        // No target is added or removed since the search, so the id it gave must still trigger.
        if (best != -1) Check(c.TriggerTarget(&actor, static_cast<uint32_t>(best), point));
        break;
      }
      default:
        c.SteerFacing(in.Float(), in.Float());
        break;
    }
    // Checking after every operation makes a trap point at the operation that broke a limit.
    CheckLimits(c);
  }
  // The targets were registered with owners that live on this stack frame, while the cursor lives
  // on, so the lists must be emptied before returning.
  c.ResetLevelState();
  // The core is declared after the actor and so is destroyed first; clearing the link keeps the
  // actor from pointing at a dead core during its own destruction.
  actor.core = nullptr;
  Check(c.exit_areas.empty() && c.temporary_no_go.empty() && c.area_chain.empty() && c.talk_targets.empty() &&
        c.targets.empty());
  // A free slot has both no points and the key -1.
  for (const CursorPath& slot : c.path_slots) Check(slot.count == 0 && slot.key == -1);
  Check(c.pending_path.count == 0);
  return 0;
}
