#pragma once
// Device state caching: state descriptions and state blocks, interned in
// resident and transient caches, and the renderer's table of every state it
// manages (default, applied and wanted values, change lists, locks).
//
// A description is a list of {renderer index, value} pairs ended by index 0,
// sorted by index with duplicates kept in their order, and without pairs
// that restate a default. Interning gives equal lists one pointer, so a
// block is applied with pointer comparisons alone. Descriptions and blocks
// made while the transient switch is off (engine start-up) live for the
// whole run on the runtime heap; those made after it live in engine memory
// until CRenderer::ReleaseLevelStateCaches, which the teardown between two
// application states runs before the engine heap is reset.
#include <cstdint>

#include "render/state_tables.h"

// Four textures bound to stages 0 to 3 together, interned by the renderer.
// Up to four textures, interned: each set holds one reference on each of its
// textures; its index is its place in its table.
struct TextureSet {
  const void* textures[kStateStages] = {};
  int32_t count = 0;
  int16_t index = 0;
};

struct StatePair {
  uint32_t index;
  uint32_t value;
};

// The two empty descriptions: a single terminator each.
extern const StatePair kEmptyRenderDescription[1];
extern const StatePair kEmptyStageDescription[1];

// An interned combination of a render-state description and four
// texture-stage descriptions; its number is its position in its cache.
struct StateBlock {
  uint32_t number;
  const StatePair* render;
  const StatePair* stages[kStateStages];
};

// Block flags of FindStateBlock.
namespace block_flag {
inline constexpr uint8_t kOwnStates = 0x08;    // the description's 2, 7, 13 and 20 count
inline constexpr uint8_t kBlend = 0x10;        // (13, 1)
inline constexpr uint8_t kNoCull = 0x20;       // (2, 0)
inline constexpr uint8_t kNoFog = 0x40;        // (20, 0)
inline constexpr uint8_t kNoDepthWrite = 0x80; // (7, 0)
}  // namespace block_flag

// One managed state.
struct StateEntry {
  bool listed = false;  // in its change list
  bool locked = false;  // a pass holds it
  uint32_t defaultValue = 0;
  uint32_t applied = 0;
  uint32_t wanted = 0;
  uint32_t device = kUnloadedDeviceState;
};

struct StateTables {
  StateEntry render[kRenderStateIndices];
  StateEntry stage[kStateStages][kStageStateIndices];
  uint8_t renderList[kRenderStateIndices] = {};
  uint32_t renderListCount = 0;
  uint8_t stageList[kStateStages][kStageStateIndices] = {};
  uint32_t stageListCount[kStateStages] = {};
  // The blend enable, depth write and cull mode the last applied block
  // wanted, and the values drawn with while fading.
  uint32_t lastBlend = 0;
  uint32_t lastDepthWrite = 1;
  uint32_t lastCull = 0x900;
  uint32_t fadeDepthWrite = 1;
  uint32_t fadeCull = 0;
  uint8_t fading = 0;
  // Bit i set while render state i (1 to 63) is locked, kept with the
  // entries' `locked`.
  uint64_t lockedBits = 0;
};

// The six caches: descriptions of render states, of texture stages, and
// blocks, each resident and transient.
enum class StateCacheKind : uint8_t { kRender = 0, kStage = 1, kBlock = 2 };
int32_t StateCacheCount(StateCacheKind kind, bool transient);
// Interning without a renderer: the list of `description` (null is empty)
// as the flags ask, found in or added to the cache the switch selects.
const StatePair* InternRenderDescription(uint8_t flags, const StatePair* description, bool transient, bool* found);
const StatePair* InternStageDescription(uint32_t stage, const StatePair* description, bool transient, bool* found);
// The block of these five interned descriptions, found or made.
const StateBlock* InternStateBlock(const StatePair* render, const StatePair* const stages[kStateStages],
                                   bool allFound, bool transient);
// Frees the transient blocks, then the transient render and stage
// descriptions, and their arrays.
void FreeTransientStateCaches();
// Pairs before the terminator.
uint32_t DescriptionLength(const StatePair* description);
