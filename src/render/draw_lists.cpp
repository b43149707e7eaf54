/*
 * Collects draws into keyed lists, sorts them and plays them back in the current render mode. A
 * list holds small key and index pairs, while the full entries sit in one pool shared by the
 * lists, so sorting moves just the pairs. Queueing copies the renderer's current tint, plane
 * value, distance and light set into the entry; playback looks up mesh, primitive and material
 * again through the stored node pointer, so nodes must outlive the lists that name them.
 * ResetLightSets has to run before the light sets of a frame are added. Lists and pool must be
 * emptied together, since list items refer to the pool by index.
 */
#include "render/draw_lists.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "core/memory/mem_alloc.h"
#include "render/geometry_buffer.h"
#include "render/render_primitive.h"
#include "render/renderer.h"
#include "render/scene_node.h"

namespace {

// Counts and entry indices are stored as int16_t, whose largest value this is.
constexpr int32_t kMaxCount = 32767;

// Works for steps that are not powers of two as well: 513 with a step of 512 gives (513 + 511) /
// 512 * 512 = 1024.
uint32_t RoundUp(uint32_t n, uint32_t step) { return (n + step - 1) / step * step; }

// Grows a {pointer, count, capacity} array to hold `needed` elements, in
// steps of `step`, copying what it holds. False when it cannot.
template <class T>
bool Grow(T** data, uint16_t* capacity, int32_t count, int32_t needed, uint32_t step) {
  // Nothing moves while the capacity suffices. Once it does not, the array gets a new address, and
  // pointers into the old one are dead.
  if (needed <= *capacity) return true;
  if (needed > kMaxCount) return false;
  uint32_t size = RoundUp(static_cast<uint32_t>(needed), step);
  // Keeps the size within what the uint16_t capacity can hold.
  if (size > 0xFFFFu) size = 0xFFFFu;
  auto* grown = static_cast<T*>(MemAlloc(sizeof(T) * size));
  // A failed allocation leaves the old array, its count and its capacity as they were.
  if (!grown) return false;
  if (*data && count > 0)
    std::memcpy(static_cast<void*>(grown), *data, sizeof(T) * static_cast<size_t>(count));
  MemFree(*data);
  *data = grown;
  *capacity = static_cast<uint16_t>(size);
  return true;
}

}  // namespace

// Records a pool index for reuse; false means the free list could not grow and the index was not
// recorded.
bool PushFreeEntry(DrawEntryPool* pool, int16_t index) {
  if (!Grow(&pool->free, &pool->freeCapacity, pool->freeCount, pool->freeCount + 1, 512)) return false;
  pool->free[pool->freeCount++] = index;
  return true;
}

// Returns a cleared entry tied to a new list item, or null when the list or the pool cannot grow.
// The pointer holds until a later append makes the pool grow and move, so fill the entry in before
// appending again.
DrawEntry* DrawListAppend(DrawList* list, DrawEntryPool* pool, uint32_t key) {
  // Room in the list is secured before an entry is taken, so a failure here does not use up a pool
  // slot.
  if (!Grow(&list->items, &list->capacity, list->count, list->count + 1, 256)) return nullptr;
  int16_t index;
  if (pool->freeCount > 0) {
    // The index freed last is reused first; the pool's count rises just when the free list is
    // empty.
    index = pool->free[--pool->freeCount];
  } else {
    if (!Grow(&pool->entries, &pool->capacity, pool->count, pool->count + 1, 512)) return nullptr;
    index = pool->count++;
  }
  // A recycled slot still holds its former draw, hence the reset before use.
  DrawEntry* entry = &pool->entries[index];
  *entry = DrawEntry{};
  list->items[list->count++] = DrawListItem{key, index};
  return entry;
}

// Frees the item storage and does not hand the pool indices back; ReleaseListEntries does that
// beforehand.
void FreeDrawList(DrawList* list) {
  MemFree(list->items);
  *list = DrawList{};
}

// Keeps the memory for the next frame. Indices still held by lists no longer refer to valid
// entries afterwards, so the lists have to be emptied at the same time.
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
  // The index stops at 511: later sets of the frame are not made, and the
  // fixed sets 0 to 2 are never written over.
  if (light_set_index_ >= kLightSetCount - 1) return;
  // Later entries pick this set up through light_set_index_ when they are queued.
  ++light_set_index_;
  LightSet& set = light_sets_[light_set_index_];
  set.count = 0;
  for (int i = 0; i < 4; ++i) {
    set.lights[i] = lights[i];
    // Null lights keep their position and are not counted: {A, null, B, null} gives a count of 2
    // with B still at index 2.
    if (lights[i]) ++set.count;
  }
}

// Starting at 2 makes the default rig set 3, the first one after the fixed sets. Forgetting the
// current set matters because set numbers are reused with new contents, and SelectLightSet would
// otherwise skip a set with the same number.
void CRenderer::ResetLightSets() {
  light_set_index_ = 2;
  current_light_set_ = kNoLightSet;
  AddLightSet(default_rig_);
}

void CRenderer::SelectLightSet(uint16_t set) {
  if (set == current_light_set_) return;
  current_light_set_ = set;
  // Marks the state that depends on the light set for renewal; the early return above saves this
  // when the set has not changed.
  dirty_flags_ |= 0x3E;
}

const DrawEntry* CRenderer::ListEntry(int list, int item) const {
  // The leading :: is needed because inside the class the plain name DrawList finds the method,
  // not the struct.
  const ::DrawList& l = GetDrawList(list);
  if (item < 0 || item >= l.count) return nullptr;
  const int16_t index = l.items[item].entry;
  // Checking the index against the pool's count turns an item left over from before the pool was
  // emptied into null.
  return index >= 0 && index < entry_pool_.count ? &entry_pool_.entries[index] : nullptr;
}

// Turns projected depth into a 32-bit key in which a smaller z/w gives a larger key, so an
// ascending sort puts the greatest z/w first. With z/w = 0.75, d is 0.25 and the key 1073741824.
// The point's own w is not read; it is taken as 1.
uint32_t CRenderer::DistanceKey(const Vector4& point) const {
  const float* c = view_state_.combinedMatrix.m;
  const float z = c[8] * point.x + c[9] * point.y + c[10] * point.z + c[11];
  const float w = c[12] * point.x + c[13] * point.y + c[14] * point.z + c[15];
  float d = 1.0f - z / std::fabs(w);
  if (!(w > 0.0f) || !std::isfinite(d)) return 0;  // behind the eye, on its plane, or not a number
  if (d < 0.0f) d = 0.0f;
  // At d = 1 the scaled value would be 2^32, which does not fit uint32_t and makes the conversion
  // undefined.
  if (d > 0.9999f) d = 0.9999f;
  const float scaled = d * 4294967296.0f;
  return static_cast<uint32_t>(std::nearbyint(scaled));
}

::DrawEntry* CRenderer::AppendEntry(int list, uint32_t key) {
  ::DrawEntry* entry = DrawListAppend(&draw_lists_[list & (kDrawListCount - 1)], &entry_pool_, key);
  if (!entry) {
    // The counter goes up on each refusal but the message appears just for the first, so a full
    // list does not flood the log.
    if (refused_appends_++ == 0)
      LOG_ERROR(logcat::kRender, "draw list %d or the entry pool is full (32,767); draws skipped this frame", list);
  }
  return entry;
}

// Adds one mesh subset to the list its material chooses. A missing node, mesh, primitive or
// material means nothing is queued.
void CRenderer::QueueMeshSubset(VornObject* node, int32_t subset) {
  VornMesh* mesh = node ? node->Renderable() : nullptr;
  CRenderPrimitive* item = mesh ? mesh->GetPrimitive(subset) : nullptr;
  CMaterial* material = mesh ? mesh->GetMaterial(subset) : nullptr;
  if (!item || !material) return;
  int list = 0;
  const uint32_t key = material->GetSortKey(node, &list);
  // Forcing replaces the list alone; the sort key still comes from the material.
  if (force_list_) list = static_cast<int>(forced_list_);
  ::DrawEntry* entry = AppendEntry(list, key);
  if (!entry) return;
  entry->node = node;
  entry->subset = static_cast<int16_t>(subset);
  entry->tint = tint_;
  entry->planeValue = plane_value_;
  for (int i = 0; i < 3; ++i) entry->lightDirection[i] = light_direction_[i];
  entry->distance = entry_distance_;
  // The secondary colour wins when it is non-zero and the material's colour is not 0xFFFFFFFF;
  // otherwise the material's colour is kept.
  entry->colour = secondary_colour_ != 0 && material->colour != 0xFFFFFFFFu ? secondary_colour_ : material->colour;
  const uint32_t field = item->LightSetField();
  // Values below 3 mean the primitive has no set of its own, so the latest set is used. The field
  // goes back to 1 afterwards, so a choice such as 7 applies to one queueing and must be made
  // again for the next.
  entry->lightSet = field >= 3 ? static_cast<uint16_t>(field) : light_set_index_;
  item->SetLightSetField(1);
}

// Queues a node as a single item, keyed by the depth of its world position. The subset value
// kWholeNodeSubset makes DrawEntry call the node's own DrawItem instead of looking up a mesh
// subset.
void CConsoleRenderer::QueueObject(VornObject* node, uint32_t) {
  if (!node) return;
  const Vector4 position{node->world.m[12], node->world.m[13], node->world.m[14], 1.0f};
  ::DrawEntry* entry = AppendEntry(kWholeNodeList, DistanceKey(position));
  if (!entry) return;
  entry->node = node;
  entry->subset = kWholeNodeSubset;
  entry->tint = tint_;
  entry->lightSet = light_set_index_;
  entry->planeValue = plane_value_;
  entry->distance = entry_distance_;
}

// ---- Sorting and playback -------------------------------------------------------

namespace {

void SortItems(DrawListItem* a, int32_t count) {
  int32_t n = count - 1;
  // Median-of-three quicksort down to runs of at most 5, then one insertion
  // pass; equal keys within the short runs keep their order.
  int32_t lo = 0;
  struct Range {
    int32_t lo, hi;
  };
  // The ranges still to sort, last in first out: the first 64 in place,
  // any beyond them on the heap.
  struct RangeStack {
    // The left part is pushed whatever its size, so uneven splits can stack up more ranges than
    // log2 of the count, which is why there is a heap part. `size` counts both parts together.
    Range held[64];
    std::vector<Range> more;
    int32_t size = 0;
    bool empty() const { return size == 0; }
    void push_back(Range r) {
      if (size < 64) {
        held[size] = r;
      } else {
        more.push_back(r);
      }
      ++size;
    }
    Range back() const { return size <= 64 ? held[size - 1] : more.back(); }
    void pop_back() {
      if (size > 64) more.pop_back();
      --size;
    }
  } stack;
  int32_t hi = n;
  while (true) {
    while (hi - lo > 4) {
      const int32_t mid = lo + (hi - lo) / 2;
      // These three swaps order the samples: keys 7, 2, 5 at lo, mid and hi become 2, 5, 7, and
      // the pivot is 5.
      if (a[mid].key < a[lo].key) std::swap(a[mid], a[lo]);
      if (a[hi].key < a[lo].key) std::swap(a[hi], a[lo]);
      if (a[hi].key < a[mid].key) std::swap(a[hi], a[mid]);
      // Parking the pivot at hi - 1 gives the scans their stops: i halts there at the latest and j
      // at a[lo], so neither needs a bounds test. Both also halt on equal keys, which splits long
      // runs of duplicates evenly but may reorder them.
      std::swap(a[mid], a[hi - 1]);
      const uint32_t pivot = a[hi - 1].key;
      int32_t i = lo, j = hi - 1;
      while (true) {
        while (a[++i].key < pivot) {
        }
        while (pivot < a[--j].key) {
        }
        if (i >= j) break;
        std::swap(a[i], a[j]);
      }
      // Moves the pivot to its final place, so the two parts leave it out.
      std::swap(a[i], a[hi - 1]);
      // Recurse into the left part, loop on the right.
      if (i - 1 - lo > 4) stack.push_back({lo, i - 1});
      lo = i + 1;
    }
    if (stack.empty()) break;
    lo = stack.back().lo;
    hi = stack.back().hi;
    stack.pop_back();
  }
  // Each item is now within its own short run, so it moves a few places at most.
  for (int32_t i = 1; i < count; ++i) {
    const DrawListItem item = a[i];
    int32_t j = i - 1;
    while (j >= 0 && a[j].key > item.key) {
      a[j + 1] = a[j];
      --j;
    }
    a[j + 1] = item;
  }
}

}  // namespace

void CRenderer::SortDrawList(int list) {
  ::DrawList& l = draw_lists_[list & (kDrawListCount - 1)];
  if (l.count > 1) SortItems(l.items, l.count);
}

::DrawEntry* CRenderer::EntryAt(int list, int item) {
  return const_cast<::DrawEntry*>(ListEntry(list, item));
}

void CRenderer::EmptyAllLists() {
  EmptyDrawLists();
  EmptyEntryPool(&entry_pool_);
}

// Hands the indices back one by one, which leaves the entries of other lists in place. The list's
// storage is freed too, so the next append allocates it anew.
void CRenderer::ReleaseListEntries(int list) {
  ::DrawList& l = draw_lists_[list & (kDrawListCount - 1)];
  for (int16_t i = 0; i < l.count; ++i) PushFreeEntry(&entry_pool_, l.items[i].entry);
  FreeDrawList(&l);
}

// Plays one list. Flag 0x01 sorts first, 0x08 draws modes 0 and 4 with no lights, and 0x10 takes
// the clipped path whatever the render mode. Afterwards 0x04 empties all lists and the pool, and
// otherwise 0x02 releases this list; these two act even when the list has no items.
void CRenderer::DrawList(int list, uint32_t flags) {
  ::DrawList& l = draw_lists_[list & (kDrawListCount - 1)];
  if (l.count > 0) {
    if (flags & 0x01) SortDrawList(list);
    // The entry methods overwrite tint_ with each entry's tint, so the caller's value is put back
    // after the loop.
    const uint32_t savedTint = tint_;
    if (fixed_function_) SetFixedFunction(false);
    UploadCameraConstants();
    if (flags & 0x10) {
      for (int16_t i = 0; i < l.count; ++i) DrawEntryClipped(entry_pool_.entries[l.items[i].entry]);
    } else {
      switch (render_mode_) {
        case 0:
        case 4:
          for (int16_t i = 0; i < l.count; ++i) {
            const ::DrawEntry& e = entry_pool_.entries[l.items[i].entry];
            // The mask keeps the set number inside the array and relies on kLightSetCount being a
            // power of two.
            DrawEntry(e, (flags & 0x08) ? 0 : light_sets_[e.lightSet & (kLightSetCount - 1)].count);
          }
          break;
        case 1:
        case 3:
        case 6:
          for (int16_t i = 0; i < l.count; ++i) DrawEntry(entry_pool_.entries[l.items[i].entry], 0);
          break;
        case 2:
          for (int16_t i = 0; i < l.count; ++i) DrawEntryLightPass(entry_pool_.entries[l.items[i].entry]);
          break;
        case 5: DrawShadowPass(l); break;
        default: break;
      }
    }
    tint_ = savedTint;
  }
  if (flags & 0x04) {
    EmptyAllLists();
  } else if (flags & 0x02) {
    ReleaseListEntries(list);
  }
}

// Sets up stencil-only drawing: colour and depth writes are off, so the volumes leave their mark
// in the stencil alone. The states are locked for the whole pass and unlocked at the end.
void CRenderer::DrawShadowPass(const ::DrawList& l) {
  using namespace render_state;
  LockState(kBackBufferMultisample, 2);
  LockState(kDepthTest, 1);
  LockState(kDepthWrite, 0);
  LockState(kDepthFunction, 0x203);
  LockState(kAlphaBlend, 0);
  LockState(kColourWrite, 0);
  LockState(kStencil, 1);
  LockState(kStencilFunction, 0x207);
  LockState(kStencilReference, 0);
  LockState(kStencilPass, 0x1E00);
  LockState(kStencilFail, 0x1E00);
  for (int16_t i = 0; i < l.count; ++i) DrawShadowVolume(entry_pool_.entries[l.items[i].entry]);
  // kCullMode is locked inside DrawShadowVolume and left locked there, so it has to be unlocked
  // here along with the states locked above.
  for (uint32_t s : {kCullMode, kStencilDepthFail, kStencilFail, kStencilPass, kStencilReference, kStencilFunction,
                     kStencil, kColourWrite, kAlphaBlend, kDepthFunction, kDepthWrite, kDepthTest,
                     kBackBufferMultisample})
    UnlockState(s);
}

void CRenderer::DrawEntry(const ::DrawEntry& e, uint32_t lights) {
  if (e.subset == kWholeNodeSubset) {
    SelectLightSet(e.lightSet);
    if (e.node) e.node->DrawItem(e);
    return;
  }
  VornMesh* mesh = e.node ? e.node->Renderable() : nullptr;
  CRenderPrimitive* item = mesh ? mesh->GetPrimitive(e.subset) : nullptr;
  CMaterial* material = mesh ? mesh->GetMaterial(e.subset) : nullptr;
  if (!item || !material) return;
  CShader* shader = material->GetShader(render_mode_, lights);
  // A missing shader is accepted when the material can be drawn by the fixed-function path.
  if (!shader && !material->FixedFunction()) return;
  SetEntryConstants(e, lights, item, material);
  if (material->materialFlags & CMaterial::kDrawsItself) {
    material->Draw(*item);
  } else {
    DrawItemGeometry(*item);
  }
}

// Draws an entry with the lights of its set and skips it when the set is empty. The entry is not
// const because its light set is changed at the end.
void CRenderer::DrawEntryLightPass(::DrawEntry& e) {
  const LightSet& set = light_sets_[e.lightSet & (kLightSetCount - 1)];
  if (set.count == 0) return;
  VornMesh* mesh = e.node ? e.node->Renderable() : nullptr;
  CRenderPrimitive* item = mesh ? mesh->GetPrimitive(e.subset) : nullptr;
  CMaterial* material = mesh ? mesh->GetMaterial(e.subset) : nullptr;
  if (!item || !material) return;
  if (!material->GetShader(2, set.count) && !material->FixedFunction()) return;
  SetEntryConstants(e, set.count, item, material);
  if (material->materialFlags & CMaterial::kDrawsItself) {
    material->Draw(*item);
  } else {
    DrawItemGeometry(*item);
  }
  // Later playback of the same entry then refers to fixed set 1 instead of the set just drawn.
  e.lightSet = 1;
}

void CRenderer::DrawEntryDirect(const ::DrawEntry& e) {
  if (e.subset == kWholeNodeSubset) return;
  // DrawList uploads these once per list; an entry drawn on its own has to do it here.
  UploadCameraConstants();
  DrawEntry(e, 0);
}

void CRenderer::DrawEntryMasked(const ::DrawEntry& e) {
  VornMesh* mesh = e.node ? e.node->Renderable() : nullptr;
  CRenderPrimitive* item = mesh ? mesh->GetPrimitive(e.subset) : nullptr;
  CMaterial* material = mesh ? mesh->GetMaterial(e.subset) : nullptr;
  if (!item || !material || !(material->options & CMaterial::kOptionMasked)) return;
  if (built_in_shaders_[2] != current_shader_)
    SelectShader(built_in_shaders_[2], item->geometry ? item->geometry->attributeTable : nullptr);
  UploadCameraConstants();
  // Runs of subsets from one node call DrawItem once, for the first of them.
  if (e.node != last_node_drawn_) {
    last_node_drawn_ = e.node;
    e.node->DrawItem(e);
  }
  tint_ = e.tint;
  ApplyMaterialConstants(material, item->shaderSelectors, 0);
  DrawItemGeometry(*item);
}

void CRenderer::DrawEntryClipped(const ::DrawEntry& e) {
  VornMesh* mesh = e.node ? e.node->Renderable() : nullptr;
  CRenderPrimitive* item = mesh ? mesh->GetPrimitive(e.subset) : nullptr;
  CMaterial* material = mesh ? mesh->GetMaterial(e.subset) : nullptr;
  if (!item || !material) return;
  const bool masked = (material->options & CMaterial::kOptionMasked) != 0;
  // Unmasked materials are drawn when the node has flag 0x80000; masked ones are drawn regardless
  // of it.
  if (!masked && !(e.node->flags & 0x80000u)) return;
  CShader* shader = built_in_shaders_[masked ? 1 : 0];
  if (shader != current_shader_) SelectShader(shader, item->geometry ? item->geometry->attributeTable : nullptr);
  if (e.node != last_node_drawn_) {
    last_node_drawn_ = e.node;
    e.node->DrawItem(e);
  }
  tint_ = e.tint;
  water_plane_[0] = 2.0f;
  // Read again for each entry, so a height assigned through WaterHeight reaches the next draw.
  water_plane_[1] = WaterHeight();
  const float plane[4] = {water_plane_[0], water_plane_[1], water_plane_[2], water_plane_[3]};
  platform::GraphicsDevice().SetVertexConstants(183, plane, 1);
  ApplyMaterialConstants(material, item->shaderSelectors, 0);
  DrawItemGeometry(*item);
}

void CRenderer::DrawShadowVolume(const ::DrawEntry& e) {
  using namespace render_state;
  VornMesh* mesh = e.node ? e.node->Renderable() : nullptr;
  CRenderPrimitive* item = mesh ? mesh->GetPrimitive(e.subset) : nullptr;
  if (!item) return;
  // Shaders lie in pairs: with shadow_pair_ 1, a format word containing 0x20000 picks index 2 and
  // one without it index 3.
  CShader* shader = shadow_shaders_[shadow_pair_ * 2 + ((item->formatWord & 0x20000u) ? 0 : 1)];
  // A null shader equals a null current_shader_, so the second test is what still lets
  // SelectShader run when fixed function is not yet on.
  if (shader != current_shader_ || (!shader && !fixed_function_))
    SelectShader(shader, item->geometry ? item->geometry->attributeTable : nullptr);
  if (e.node != last_node_drawn_) {
    last_node_drawn_ = e.node;
    e.node->DrawItem(e);
  }
  UploadStagedConstants(false);
  if (item->shaderSelectors != shader_selector_word_)
    SetShaderSelectors(item->shaderSelectors ^ shader_selector_word_, item->shaderSelectors);
  bool sun = true;
  // The light counts as the sun when each component is within 0.01 of the sun's direction; other
  // lights get a length of 1.
  for (int i = 0; i < 3; ++i) sun = sun && std::fabs(e.lightDirection[i] - sun_direction_[i]) <= 0.01f;
  const float length = sun ? ShadowExtrusion() : 1.0f;
  platform::IGraphicsDevice& device = platform::GraphicsDevice();
  // The fourth component is the node's height less the length: height 10 and length 1 give 9.
  const float height[4] = {0.0f, 0.0f, 0.0f, e.node->world.m[13] - length};
  device.SetVertexConstants(147, height, 1);
  const float direction[4] = {e.lightDirection[0], e.lightDirection[1], e.lightDirection[2], 1.0f};
  device.SetVertexConstants(145, direction, 1);
  // The volume is drawn twice, with the cull mode and the depth-fail action both changed in
  // between, so each pass updates the stencil in its own way.
  LockState(kStencilDepthFail, 0x1E02);
  LockState(kCullMode, 0x900);
  DrawItemGeometry(*item);
  LockState(kStencilDepthFail, 0x1E03);
  LockState(kCullMode, 0x901);
  DrawItemGeometry(*item);
  UnlockState(kStencilDepthFail);
}

// Returns a reference so that callers can set the height by assignment. The value is one static
// shared by all renderers, starting at 0.
float& CRenderer::WaterHeight() {
  static float height = 0.0f;
  return height;
}
