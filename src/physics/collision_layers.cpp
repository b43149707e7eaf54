/*
 * Fills the filter's table of which layers meet. It starts with every pair on, then goes down a
 * list that switches single pairs off or isolates a layer. The calls overwrite one another, so
 * their order is part of the result.
 */
#include "physics/collision_layers.h"

#include <initializer_list>
#include <utility>

#include "platform/physics/kit_filter.h"

namespace {

// Layer `layer` against every layer but 0, then back on against `keep`.
void Isolate(kit::GroupFilter& filter, int layer, std::initializer_list<int> keep) {
  filter.DisableCollisionsUsingBitfield(1u << layer, 0xFFFFFFFEu);
  for (int other : keep) filter.EnableCollisionsBetween(layer, other);
}

void DisablePairs(kit::GroupFilter& filter, std::initializer_list<std::pair<int, int>> pairs) {
  for (const auto& [a, b] : pairs) filter.DisableCollisionsBetween(a, b);
}

}  // namespace

void ApplyCollisionLayerTable(kit::GroupFilter& filter) {
  // The mask has bits 0 to 19 set, one for each of twenty layers.
  filter.EnableCollisionsUsingBitfield(0xFFFFFu, 0xFFFFFu);
  DisablePairs(filter, {{1, 16}, {1, 17}, {2, 17}, {3, 16}, {3, 17}});
  Isolate(filter, 4, {14, 9});
  Isolate(filter, 5, {3, 10});
  DisablePairs(filter, {{6, 6},  {6, 1},  {6, 2},  {6, 7},  {6, 10},  {6, 16},  {6, 17}, {8, 10}, {8, 17},
                        {8, 6},  {7, 10}, {7, 16}, {7, 17}, {9, 16},  {9, 17},  {10, 2}, {10, 3}, {10, 17},
                        {11, 3}, {11, 8}, {11, 6}, {11, 9}, {11, 10}, {11, 16}, {11, 17}});
  Isolate(filter, 12, {1});
  Isolate(filter, 13, {6, 8});
  DisablePairs(filter, {{14, 16}, {14, 17}, {15, 8}, {15, 6}, {15, 9}, {15, 10}, {15, 16}});
  Isolate(filter, 18, {2, 3, 7, 8, 10});
  // This must follow the isolation of 4 and 5, which switched their pairs with 19 off; the keep
  // list switches them on again.
  Isolate(filter, 19, {1, 17, 4, 5});
}
