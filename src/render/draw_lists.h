#pragma once
// Light sets, draw lists and draw entries: what the renderer queues during a
// frame and plays back in the level draw's passes.
//
// Every queued entry names a light set, the up-to-four lights that light it.
// Sets 0, 1 and 2 are fixed (0 unlit, 1 the sun's colour, 2 unused); the
// first set made in a frame is set 3, the default rig. Entries live in one
// pool shared by the sixteen draw lists; a list item is a sort key and the
// index of its entry. All of it lives for one frame.
#include <cstdint>

class VornObject;

inline constexpr int kLightSetCount = 512;
// The current light set when none is on the device.
inline constexpr uint16_t kNoLightSet = 513;
inline constexpr int kDrawListCount = 16;
// The list that takes whole nodes (CRenderer::QueueObject).
inline constexpr int kWholeNodeList = 6;
// An entry's subset when it draws a whole node.
inline constexpr int16_t kWholeNodeSubset = -1;

// A light: a position (or a direction, fourth float 0) and a colour.
struct LightRecord {
  float position[4];
  float colour[4];
};

struct LightSet {
  uint32_t count = 0;
  const LightRecord* lights[4] = {};
  float colour[4] = {0, 0, 0, 0};
};

struct DrawEntry {
  VornObject* node = nullptr;
  uint32_t tint = 0;
  uint32_t colour = 0;
  float lightDirection[3] = {0.707f, -0.707f, 0.0f};
  int16_t subset = 0;
  uint16_t lightSet = 0;
  float distance = 3.4028235e38f;
  float planeValue = 1.0f;
};

struct DrawListItem {
  uint32_t key;
  int16_t entry;
};

// Items in engine memory, grown in steps of 256.
struct DrawList {
  DrawListItem* items = nullptr;
  int16_t count = 0;
  uint16_t capacity = 0;
};

// The entry pool and its stack of free indices, grown in steps of 512. Both
// keep their storage over a frame's end; the release of a level frees them.
struct DrawEntryPool {
  DrawEntry* entries = nullptr;
  int16_t count = 0;
  uint16_t capacity = 0;
  int16_t* free = nullptr;
  int16_t freeCount = 0;
  uint16_t freeCapacity = 0;
};

// Appends {key, entry} to the list and returns the entry, a fresh one from
// the free stack or the pool; null (nothing appended) when the list or the
// pool would pass its 16-bit count.
DrawEntry* DrawListAppend(DrawList* list, DrawEntryPool* pool, uint32_t key);
// Pushes an entry index onto the free stack (grown in steps of 512).
bool PushFreeEntry(DrawEntryPool* pool, int16_t index);
// Empties the list and frees its items.
void FreeDrawList(DrawList* list);
// Empties the pool and the free stack, keeping their storage.
void EmptyEntryPool(DrawEntryPool* pool);
// Frees the pool's and the free stack's storage.
void FreeEntryPool(DrawEntryPool* pool);
