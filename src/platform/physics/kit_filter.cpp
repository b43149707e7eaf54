/*
 * Decides whether two filter words may meet: the system group rule can only refuse, and where it
 * does not, the layer table answers. The table starts with all bits set, and each edit writes the
 * rows of both sides, so it stays symmetric and the order of the two words does not matter. Edits
 * that pass their range check also call NoteWorldChange.
 */
#include "platform/physics/kit_filter.h"

#include "platform/physics/kit_change_count.h"

namespace kit {

GroupFilter::GroupFilter() {
  for (uint32_t& row : layers_) row = 0xFFFFFFFFu;
}

void GroupFilter::EnableCollisionsBetween(int layerA, int layerB) {
  if (layerA < 0 || layerA >= kLayers || layerB < 0 || layerB >= kLayers) return;
  layers_[layerA] |= 1u << layerB;
  layers_[layerB] |= 1u << layerA;
  NoteWorldChange();
}

void GroupFilter::DisableCollisionsBetween(int layerA, int layerB) {
  if (layerA < 0 || layerA >= kLayers || layerB < 0 || layerB >= kLayers) return;
  layers_[layerA] &= ~(1u << layerB);
  layers_[layerB] &= ~(1u << layerA);
  NoteWorldChange();
}

void GroupFilter::EnableCollisionsUsingBitfield(uint32_t layersA, uint32_t layersB) {
  for (int i = 0; i < kLayers; ++i) {
    // With masks 1 and 2 (layers 0 and 1), row 0 gains bit 1 and row 1 gains bit 0.
    if ((layersA >> i) & 1u) layers_[i] |= layersB;
    if ((layersB >> i) & 1u) layers_[i] |= layersA;
  }
  NoteWorldChange();
}

void GroupFilter::DisableCollisionsUsingBitfield(uint32_t layersA, uint32_t layersB) {
  for (int i = 0; i < kLayers; ++i) {
    if ((layersA >> i) & 1u) layers_[i] &= ~layersB;
    if ((layersB >> i) & 1u) layers_[i] &= ~layersA;
  }
  NoteWorldChange();
}

uint32_t GroupFilter::GetLayerMask(int layer) const {
  return layer >= 0 && layer < kLayers ? layers_[layer] : 0u;
}

bool GroupFilter::IsCollisionEnabled(uint32_t wordA, uint32_t wordB) const {
  const uint32_t group = FilterSystemGroup(wordA);
  if (group != 0 && group == FilterSystemGroup(wordB)) {
    if (FilterIgnoredSubsystem(wordA) == FilterSubsystem(wordB)) return false;
    if (FilterIgnoredSubsystem(wordB) == FilterSubsystem(wordA)) return false;
  }
  // FilterLayer masks to 5 bits, so index and shift stay in 0..31 for any word.
  return ((layers_[FilterLayer(wordA)] >> FilterLayer(wordB)) & 1u) != 0;
}

uint32_t GroupFilter::GetNewSystemGroup() {
  nextFreeSystemGroup_ = (nextFreeSystemGroup_ + 1) & 0xFFFFu;
  return nextFreeSystemGroup_;
}

}  // namespace kit
