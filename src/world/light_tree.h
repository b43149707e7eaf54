#pragma once
// The level's light tree ("level.ltr"): a two-dimensional k-d tree over the
// boxes of the level's point lights, split alternately along x and z. The
// level render loads it once per level and asks it, for each lit object,
// which lights reach the object; the tree keeps the lights any query found
// this frame so that the next frame can mark them as used.
//
// File (little-endian): "LGT2"; i16 N; N items of 29 bytes {u32 light, one
// byte not read, min x, max x, min y, max y, min z, max z}; i16 M; M nodes
// {u32 flags, f32 split, then for a leaf (flags bit 2) ((flags >> 3) &
// 0xFFFFF) i16 item indices, else two i16 child indices: below, then above}.
// Flags bit 0: the split is along x (else z).
//
// A light is named by its position among the level package's point lights,
// counted from 1 (0 names none), never by an address. The loader refuses a
// file with negative counts, counts past its end, an item index at or past
// N, a child index at or past M or not above its parent's index (so the
// tree has no cycles), and bytes left over; the tree then stays empty.
#include <cstdint>
#include <string>
#include <vector>

#include "core/math/math_types.h"

inline constexpr uint32_t kLightTreeMagic = 0x3254474Cu;  // "LGT2"
inline constexpr uint32_t kLightTreeFoundSlots = 512;
// Bit 31 of a light's flag word: found by the running query.
inline constexpr uint32_t kLightFoundInQuery = 0x80000000u;
// Bits 17 to 30: the use mark that the frame start sets to 1.
inline constexpr uint32_t kLightUseMarkMask = 0x7FFE0000u;
inline constexpr uint32_t kLightUseMarkOne = 0x00020000u;

struct LightTreeItem {
  uint32_t light = 0;
  float min_x = 0, max_x = 0, min_y = 0, max_y = 0, min_z = 0, max_z = 0;
};

struct LightTreeNode {
  uint32_t flags = 0;
  float split = 0.0f;
  // Inner node: the two children by node index.
  int32_t below = -1;
  int32_t above = -1;
  // Leaf: its items, a run of the tree's item references.
  uint32_t first_ref = 0;
  uint32_t ref_count = 0;
  bool IsLeaf() const { return (flags & 4u) != 0; }
  bool SplitsOnX() const { return (flags & 1u) != 0; }
};

// What the level render holds of a loaded light tree. Its arrays are
// allocated with MemAlloc and freed by CLightTree::Free.
struct LightTreeHolder {
  int32_t item_count = 0;
  LightTreeItem* items = nullptr;
  int32_t node_count = 0;
  LightTreeNode* nodes = nullptr;
  uint32_t ref_count = 0;
  uint16_t* refs = nullptr;  // item indices of the leaves, leaf after leaf
  // The flag word of each light the items name, by light reference.
  uint32_t light_count = 0;
  uint32_t* light_flags = nullptr;
  bool loaded = false;
};
using CLightTreeData = LightTreeHolder;

class CLightTree {
 public:
  // Reads a "level.ltr" image into the (empty) tree. False, the tree left
  // empty, for no data, another magic or a file the checks above refuse;
  // `why` then says what was wrong.
  static bool Load(LightTreeHolder* tree, const uint8_t* data, uint32_t size, std::string* why = nullptr);
  // Frees the tree's arrays (the caller frees the holder).
  static void Free(LightTreeHolder* tree);
  static void Release(LightTreeHolder* tree) { Free(tree); }
  // The lights whose boxes reach the sphere, from `node` down: appended to
  // `out` (at most `capacity`, `count` in and out), each marked found in its
  // flag word and entered into the frame's found set. True when a leaf with
  // items was visited.
  static bool Query(const LightTreeHolder& tree, int32_t node, const LightTreeItem** out, int32_t capacity,
                    int32_t* count, const Vector3& point, float radius);
  // The frame start: every light found last frame gets use mark 1; the
  // found set and list are emptied.
  static void BeginFrame(LightTreeHolder* tree);
  // Empties the frame's found set and list.
  static void ClearFrameTables();
  // Lights found since the last frame start.
  static uint32_t TouchedCount();
  // The found set's first probe slot for a light.
  static uint32_t FoundSlot(uint32_t light);
  // Enters a light into the found set; true when it was not there yet (a
  // full set answers true without storing it).
  static bool InsertFound(uint32_t light);
  // The flag word of a light, or null for a reference the tree has none for.
  static uint32_t* LightFlags(const LightTreeHolder& tree, uint32_t light);
};

// The "level.ltr" of a level's point lights (boxes of half size `range`
// about each position), built by splitting the lights alternately along x
// and z at their median until a leaf holds at most `leaf_size`. Used by the
// data tool; references count from 1 in the order given.
struct LightTreeSourceLight {
  float position[3];
  float range;
};
std::vector<uint8_t> BuildLightTreeFile(const std::vector<LightTreeSourceLight>& lights, int leaf_size = 2);
