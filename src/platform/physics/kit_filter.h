#pragma once
// The kit's group collision filter. Every body, phantom, list child and query
// carries a 32-bit filter word:
//
//   bits 0-4 layer | 5-9 subsystem id | 10-14 ignored subsystem id | 15 zero | 16-31 system group
//
// Two words with the same system group other than 0 never meet when either
// one's ignored subsystem equals the other's subsystem id (with the subsystem
// fields 0, as the game builds them, the parts of one group never meet, and a
// query carrying a body's group passes through all of that group). Otherwise,
// and in every other case, the layer table decides. One rule serves contacts,
// phantoms and rays.
#include <cstdint>

#include "platform/physics/kit_memory.h"

namespace kit {

constexpr uint32_t FilterLayer(uint32_t word) { return word & 31u; }
constexpr uint32_t FilterSubsystem(uint32_t word) { return (word >> 5) & 31u; }
constexpr uint32_t FilterIgnoredSubsystem(uint32_t word) { return (word >> 10) & 31u; }
constexpr uint32_t FilterSystemGroup(uint32_t word) { return word >> 16; }
constexpr uint32_t MakeFilterWord(uint32_t layer, uint32_t systemGroup, uint32_t subsystem = 0,
                                  uint32_t ignoredSubsystem = 0) {
  return (layer & 31u) | (subsystem & 31u) << 5 | (ignoredSubsystem & 31u) << 10 |
         (systemGroup & 0xFFFFu) << 16;
}

class GroupFilter : public ReferencedObject {
 public:
  static constexpr int kLayers = 32;

  // Every layer collides with every layer; the next free system group is 0.
  GroupFilter();

  void EnableCollisionsBetween(int layerA, int layerB);
  void DisableCollisionsBetween(int layerA, int layerB);
  // Every layer of `layersA` with every layer of `layersB`, both ways.
  void EnableCollisionsUsingBitfield(uint32_t layersA, uint32_t layersB);
  void DisableCollisionsUsingBitfield(uint32_t layersA, uint32_t layersB);
  // The row of a layer: bit j set when it collides with layer j.
  uint32_t GetLayerMask(int layer) const;

  bool IsCollisionEnabled(uint32_t wordA, uint32_t wordB) const;

  // The counter of system groups handed out: GetNewSystemGroup returns it
  // incremented (1 first).
  uint32_t GetNextFreeSystemGroup() const { return nextFreeSystemGroup_; }
  void SetNextFreeSystemGroup(uint32_t group) { nextFreeSystemGroup_ = group & 0xFFFFu; }
  uint32_t GetNewSystemGroup();

 private:
  uint32_t layers_[kLayers];
  uint32_t nextFreeSystemGroup_ = 0;
};

}  // namespace kit
