// Reads untrusted bytes as a formation record and a soldier's hand-signal
// queue, in the order a snapshot holds them, then places formations of
// every kind at untrusted points (any floats, also not finite ones) over a
// small level with walls, a doorway and a low wall: every read that is
// refused leaves the record as it was, every placement ends, and a placed
// formation keeps a kind of 0 to 9 and slot bytes of 0 or 1.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ai/ai_graph_pools.h"
#include "ai/ai_rooms.h"
#include "ai/formation.h"
#include "ai/formation_placement.h"
#include "ai/formation_plan.h"
#include "ai/hand_signals.h"
#include "ai/nav/nav_world.h"
#include "content/nav_source.h"
#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "rules/cover_segment.h"
#include "rules/side_relations.h"

namespace {

constexpr const char* kLevel = R"(
region Yard
  corner 0 0
  corner 10 0 flags 0x40 height 12 wall
  corner 10 4 flags 0x1
  corner 10 6 flags 0x40 height 12 wall
  corner 10 10 flags 0x40 height 1 wall
  corner 0 10 flags 0x40 height 12 wall
end
region Room flags 0x2
  corner 10 0 flags 0x40 height 12 wall
  corner 20 0 flags 0x40 height 12 wall
  corner 20 10 flags 0x40 height 12 wall
  corner 10 10 flags 0x40 height 12 wall
  corner 10 6 flags 0x1
  corner 10 4 flags 0x40 height 12 wall
end
)";

void BuildLevel() {
  std::vector<uint8_t> cells;
  std::vector<NavOutlineSource> outlines;
  std::string error;
  if (!CompileNavSource(kLevel, "fuzz", &cells, &outlines, &error)) __builtin_trap();
  CNavWorld* world = CNavWorld::Get();
  static std::vector<uint8_t> kept;
  kept = cells;
  world->LoadCellFileFromMemory(kept.data(), kept.size());
  CNavWorld::BuildLevelData(world);
  // The cover lines the kind-1 placement lines a team up behind.
  BuildCoverSegments(CSideRelations::Get());
  CAIRoomManager::Get().BuildRooms();
}

bool SameRecord(const CAIFormation& a, const CAIFormation& b) {
  if (a.kind != b.kind || a.owner != b.owner || a.flags != b.flags) return false;
  if (std::memcmp(&a.anchor, &b.anchor, sizeof a.anchor) != 0) return false;
  for (int slot = 0; slot < CAIFormation::kSlots; ++slot) {
    if (std::memcmp(&a.offsets[slot], &b.offsets[slot], sizeof(Vector3)) != 0 ||
        std::memcmp(&a.facings[slot], &b.facings[slot], sizeof(Vector3)) != 0 || a.assigned[slot] != b.assigned[slot] ||
        a.active[slot] != b.active[slot])
      return false;
  }
  return true;
}

void CheckPlaced(const CAIFormation& formation) {
  if (formation.kind < 0 || formation.kind > 9) __builtin_trap();
  for (int slot = 0; slot < CAIFormation::kSlots; ++slot) {
    if (formation.assigned[slot] > 1 || formation.active[slot] > 1) __builtin_trap();
  }
}

float FloatAt(const uint8_t* data, size_t size, size_t offset) {
  float value = 0.0f;
  if (offset + 4 <= size) std::memcpy(&value, data + offset, 4);
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  static const bool built = [] {
    CAIGraphPools::Get().CreateForLevel(0);
    BuildLevel();
    // The level lives for the whole run; its cover lines go at the end.
    std::atexit([] {
      CSideRelations::Get().DeleteOwned();
      CAIRoomManager::Get().Clear();
    });
    return true;
  }();
  (void)built;

  // The saved records: the formation's values, then the queue's references
  // and values.
  std::unique_ptr<uint8_t[]> bytes(size > 0 ? new uint8_t[size] : nullptr);
  if (size > 0) std::memcpy(bytes.get(), data, size);
  CBitBuffer stream(bytes.get(), size, false);
  CAIFormation record;
  const CAIFormation before = record;
  if (!record.Serialize(stream, 5) && !SameRecord(record, before)) __builtin_trap();
  if (record.kind < 0 || record.kind > 9) __builtin_trap();
  CAIHandSignalQueue queue(nullptr);
  if (queue.Serialize(stream, 3)) (void)queue.Serialize(stream, 5);
  if (stream.GetPosition() > stream.GetSize()) __builtin_trap();
  if (queue.state < CAIHandSignalQueue::kIdle || queue.state > CAIHandSignalQueue::kPlaying ||
      queue.entries.Count() > static_cast<int>(CAIHandSignalQueue::kMaxEntries))
    __builtin_trap();
  for (int step = 0; step < 3; ++step) queue.Update();
  queue.Reset();

  // Placements at the untrusted point, heading and facing, by the kind the
  // input names, then by each placement of its own.
  const Vector3 point{FloatAt(data, size, 0), FloatAt(data, size, 4), FloatAt(data, size, 8)};
  const Vector3 facing{FloatAt(data, size, 12), FloatAt(data, size, 16), FloatAt(data, size, 20)};
  const float standoff = FloatAt(data, size, 24);
  const uint8_t options = size > 28 ? data[28] : 0;
  const int32_t kind = size > 29 ? static_cast<int8_t>(data[29]) : 0;
  const bool given_facing = (options & 1) != 0;

  CNavWorld* world = CNavWorld::Get();
  const Vector4 at{point.x, point.y, point.z, 1.0f};
  CNavCell* edge = nullptr;
  (void)CNavWorld::FindNearestPoint(world, nullptr, &at, nullptr, nullptr, nullptr, nullptr, &edge, nullptr, nullptr,
                                    nullptr);

  CAIFormation placed;
  placed.Setup((options & 2) != 0, false, 0, kind >= 0 && kind <= 9 ? kind : 4, facing, facing);
  (void)AIComputeFormationAtPoint(placed, 0, point, (options & 4) != 0 ? &facing : nullptr,
                                  (options & 8) != 0 ? &kind : nullptr, (options & 16) != 0 ? edge : nullptr, false);
  CheckPlaced(placed);

  const int32_t own_kinds[] = {4, 7, 5, 2, 3, 6, 1, 9};
  for (const int32_t own : own_kinds) {
    CAIFormation formation;
    formation.Setup((options & 2) != 0, false, 0, own, facing, facing);
    Vector3 where = point;
    switch (own) {
      case 4: (void)AIFormationPlaceKind4(formation, point, facing); break;
      case 7: (void)AIFormationPlaceKind7(formation, point, facing); break;
      case 5: AIFormationPlaceKind5(formation, point, edge); break;
      case 2:
        if (edge != nullptr)
          (void)AIFormationPlaceKind2(formation, point, facing, facing, standoff, given_facing, (options & 32) != 0, edge);
        break;
      case 3:
        if (edge != nullptr) (void)AIFormationPlaceKind3(formation, point, facing, facing, standoff, given_facing, edge);
        break;
      case 6:
        if (edge != nullptr)
          AIFormationPlaceKind6(formation, point, facing, facing, standoff, given_facing, (options & 32) != 0, edge);
        break;
      case 1:
        if (edge != nullptr) {
          // The edge's own cover line, else one along the edge.
          const CCoverSegment along(edge->A(), edge->B(), 0);
          const CCoverSegment* line = edge->CoverSegment() != nullptr ? edge->CoverSegment() : &along;
          (void)AIFormationPlaceKind1(formation, edge, line, facing, facing, given_facing, (options & 32) != 0, where);
        }
        break;
      default: AIFormationPlaceKind9(formation, point); break;
    }
    CheckPlaced(formation);
  }
  AIInvalidateFormationPlans();
  return 0;
}
