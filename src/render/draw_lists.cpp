#include "render/draw_lists.h"

#include <cmath>
#include <cstring>

#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "core/memory/mem_alloc.h"
#include "render/renderer.h"
#include "render/scene_node.h"

namespace {

constexpr int32_t kMaxCount = 32767;

uint32_t RoundUp(uint32_t n, uint32_t step) { return (n + step - 1) / step * step; }

// Grows a {pointer, count, capacity} array to hold `needed` elements, in
// steps of `step`, copying what it holds. False when it cannot.
template <class T>
bool Grow(T** data, uint16_t* capacity, int32_t count, int32_t needed, uint32_t step) {
  if (needed <= *capacity) return true;
  if (needed > kMaxCount) return false;
  uint32_t size = RoundUp(static_cast<uint32_t>(needed), step);
  if (size > 0xFFFFu) size = 0xFFFFu;
  auto* grown = static_cast<T*>(MemAlloc(sizeof(T) * size));
  if (!grown) return false;
  if (*data && count > 0)
    std::memcpy(static_cast<void*>(grown), *data, sizeof(T) * static_cast<size_t>(count));
  MemFree(*data);
  *data = grown;
  *capacity = static_cast<uint16_t>(size);
  return true;
}

}  // namespace

DrawEntry* DrawListAppend(DrawList* list, DrawEntryPool* pool, uint32_t key) {
  if (!Grow(&list->items, &list->capacity, list->count, list->count + 1, 256)) {
    LOG_ERROR(logcat::kRender, "draw list full (%d items); entry dropped", list->count);
    return nullptr;
  }
  int16_t index;
  if (pool->freeCount > 0) {
    index = pool->free[--pool->freeCount];
  } else {
    if (!Grow(&pool->entries, &pool->capacity, pool->count, pool->count + 1, 512)) {
      LOG_ERROR(logcat::kRender, "draw entry pool full (%d entries); entry dropped", pool->count);
      return nullptr;
    }
    index = pool->count++;
  }
  DrawEntry* entry = &pool->entries[index];
  *entry = DrawEntry{};
  list->items[list->count++] = DrawListItem{key, index};
  return entry;
}

void FreeDrawList(DrawList* list) {
  MemFree(list->items);
  *list = DrawList{};
}

void EmptyEntryPool(DrawEntryPool* pool) {
  pool->count = 0;
  pool->freeCount = 0;
}

void FreeEntryPool(DrawEntryPool* pool) {
  MemFree(pool->entries);
  MemFree(pool->free);
  *pool = DrawEntryPool{};
}

// ---- The renderer's light sets and queue ------------------------------------------

void CRenderer::AddLightSet(const LightRecord* const lights[4]) {
  ++light_set_index_;
  if (light_set_index_ >= kLightSetCount) {
    light_set_index_ = 0;
    return;
  }
  LightSet& set = light_sets_[light_set_index_];
  set.count = 0;
  for (int i = 0; i < 4; ++i) {
    set.lights[i] = lights[i];
    if (lights[i]) ++set.count;
  }
}

void CRenderer::ResetLightSets() {
  light_set_index_ = 2;
  current_light_set_ = kNoLightSet;
  AddLightSet(default_rig_);
}

void CRenderer::SelectLightSet(uint16_t set) {
  if (set == current_light_set_) return;
  current_light_set_ = set;
  dirty_flags_ |= 0x3E;
}

const DrawEntry* CRenderer::ListEntry(int list, int item) const {
  const DrawList& l = GetDrawList(list);
  if (item < 0 || item >= l.count) return nullptr;
  const int16_t index = l.items[item].entry;
  return index >= 0 && index < entry_pool_.count ? &entry_pool_.entries[index] : nullptr;
}

uint32_t CRenderer::DistanceKey(const Vector4& point) const {
  const float* c = view_state_.combinedMatrix.m;
  const float z = c[8] * point.x + c[9] * point.y + c[10] * point.z + c[11];
  const float w = c[12] * point.x + c[13] * point.y + c[14] * point.z + c[15];
  float d = 1.0f - z / std::fabs(w);
  if (!(d >= 0.0f)) d = 0.0f;  // also a point on the eye's plane (w = 0)
  if (d > 0.9999f) d = 0.9999f;
  const float scaled = d * 4294967296.0f;
  return static_cast<uint32_t>(std::nearbyint(scaled));
}

void CRenderer::QueueMeshSubset(VornObject* node, int32_t subset) {
  // The subset goes to the list its material names, keyed by the material;
  // until materials exist it goes to list 0 with key 0.
  NoteStandIn("CRenderer::QueueMeshSubset");
  const int list = force_list_ ? static_cast<int>(forced_list_ & (kDrawListCount - 1)) : 0;
  DrawEntry* entry = DrawListAppend(&draw_lists_[list], &entry_pool_, 0);
  if (!entry) return;
  entry->node = node;
  entry->subset = static_cast<int16_t>(subset);
  entry->tint = tint_;
  entry->planeValue = plane_value_;
  for (int i = 0; i < 3; ++i) entry->lightDirection[i] = light_direction_[i];
  entry->distance = entry_distance_;
  entry->colour = secondary_colour_;
  entry->lightSet = light_set_index_;
}

void CConsoleRenderer::QueueObject(VornObject* node, uint32_t) {
  if (!node) return;
  const Vector4 position{node->world.m[12], node->world.m[13], node->world.m[14], 1.0f};
  DrawEntry* entry = DrawListAppend(&draw_lists_[kWholeNodeList], &entry_pool_, DistanceKey(position));
  if (!entry) return;
  entry->node = node;
  entry->subset = kWholeNodeSubset;
  entry->tint = tint_;
  entry->lightSet = light_set_index_;
  entry->planeValue = plane_value_;
  entry->distance = entry_distance_;
}
