/*
 * Keeps the level's side tables and answers combat questions from them: which sides one side is
 * hostile to or curious about, its rules set, and how a lethal hit turns out. The tables are reset
 * while the single instance is built. A lethal hit takes two steps: GetLethalWoundLevel gives the
 * level, and PickLethalHitZone turns that level and one random draw into a zone.
 */
#include "rules/side_relations.h"

#include <cstring>

#include "ai/ai_actor.h"
#include "core/debug/call_trace.h"
#include "core/math/vector_ops.h"
#include "core/time/game_random.h"
#include "rules/cover_segment.h"
#include "rules/line_of_sight.h"
#include "rules/rules_console.h"
#include "world/game_object.h"

CSideRelations& CSideRelations::Get() {
  static CSideRelations relations;
  return relations;
}

CSideRelations::CSideRelations() {
  Reset();
  ResetPointRegionCaches();
  RegisterRulesConsoleCommands();
}

CSideRelations::~CSideRelations() {
  // The level teardown destroys the segments; at exit only links can be left.
  cover_segments.Clear();
}

// Filling by bytes works because every element is one byte wide. With each relation at 3, both
// masks of a side come out as 0xFFFFFFFF, its own bit included.
void CSideRelations::Reset() {
  std::memset(relations, kRelationDefault, sizeof relations);
  std::memset(slow_death, 0, sizeof slow_death);
  std::memset(rules_sets, kRulesOpposingForce, sizeof rules_sets);
}

namespace {
// The sides toward which a side's relation row has the bit.
uint32_t RelationMask(const uint8_t (&row)[CSideRelations::kSides], uint8_t bit) {
  uint32_t mask = 0;
  for (uint32_t other = 0; other < CSideRelations::kSides; ++other) {
    // A row with the bit set for sides 0 and 3 gives 1 + 8 = 9. The unsigned 1 keeps the shift for
    // side 31 defined.
    if ((row[other] & bit) != 0) mask |= 1u << other;
  }
  return mask;
}
}  // namespace

uint32_t CSideRelations::GetHostileMask(uint32_t side) const {
  return side < kSides ? RelationMask(relations[side], kRelationHostile) : 0;
}

uint32_t CSideRelations::GetCuriousMask(uint32_t side) const {
  return side < kSides ? RelationMask(relations[side], kRelationCurious) : 0;
}

uint32_t CSideRelations::GetSideBit(uint32_t side) { return side < kSides ? 1u << side : 0; }

int32_t CSideRelations::GetRulesSet(uint32_t side) const {
  return side < kSides ? rules_sets[side] : static_cast<int8_t>(kRulesOpposingForce);
}

// The bounds are cumulative and the first one above x wins. At level 4, x = 0.1 gives zone 0 and x
// = 0.65 gives zone 3; at other levels these two zones trade places.
int32_t LethalHitZoneFor(int32_t level, float x) {
  static constexpr float kBounds[] = {0.2f, 0.3f, 0.4f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f};
  static constexpr int32_t kLevel4Zones[] = {0, 1, 4, 2, 3, 5, 6, 8};
  static constexpr int32_t kOtherZones[] = {3, 1, 4, 2, 0, 5, 6, 8};
  const int32_t* zones = level == 4 ? kLevel4Zones : kOtherZones;
  for (int i = 0; i < 8; ++i)
    if (x < kBounds[i]) return zones[i];
  // A draw that rounded up to 1.0 takes the last row.
  return zones[7];
}

int32_t CSideRelations::PickLethalHitZone(int32_t level) const {
  const float x = CGameRandom::Get().Generator(CGameRandom::kAI).NextFloat();
  return LethalHitZoneFor(level, x);
}

int32_t CSideRelations::GetLethalWoundLevel(const CAIActor* actor) const {
  const CAIActor* soldier = actor != nullptr ? actor->AsSoldier() : nullptr;
  if (soldier == nullptr) return 4;
  const CGameObject* character = soldier->GetUnit();
  return HasSlowDeath(soldier->side) && character != nullptr && character->AsSoldier() != nullptr ? 2 : 4;
}

void CSideRelations::DeleteOwned() {
  TraceCall("CSideRelations::DeleteOwned");
  // The list holds plain pointers, so the segments must be deleted before the links to them are
  // dropped.
  for (CCoverSegment* segment : cover_segments) delete segment;
  cover_segments.Clear();
}

// Dropping the height before normalising keeps the result at full length on a slope: an offset of
// (3, 10, 4) gives (0.6, 0, 0.8).
void HorizontalDirection(const Vector4* start, const Vector4* end, Vector4* out) {
  const Vector4 along{end->x - start->x, 0.0f, end->z - start->z, 1.0f};
  Vec3FlatUnitVector(out, &along);
}
