// The renderer's depth-sorted draw list: what must be drawn back to front
// (sprite particles) is queued with a depth key while the level draw
// collects its work and drawn after the level's passes.
#include <algorithm>

#include "render/renderer.h"
#include "render/scene_node.h"

void CRenderer::QueueSorted(VornObject* object, uint32_t key) {
  if (object == nullptr) return;
  // The list holds a reference until the object is drawn or the list is
  // emptied.
  object->AddRef();
  sorted_list_.push_back({key, object, tint_});
}

void CRenderer::DrawSortedList() {
  std::stable_sort(sorted_list_.begin(), sorted_list_.end(),
                   [](const SortedEntry& a, const SortedEntry& b) { return a.key < b.key; });
  sorted_drawn_ = 0;
  const uint32_t saved = tint_;
  for (const SortedEntry& entry : sorted_list_) {
    tint_ = entry.tint;
    ::DrawEntry item;
    item.node = entry.object;
    item.tint = entry.tint;
    item.subset = kWholeNodeSubset;
    entry.object->DrawItem(item);
    ++sorted_drawn_;
  }
  tint_ = saved;
  EmptySortedList();
}

void CRenderer::EmptySortedList() {
  std::vector<SortedEntry> entries;
  entries.swap(sorted_list_);
  for (const SortedEntry& entry : entries) entry.object->Release();
}
