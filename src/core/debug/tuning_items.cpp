/*
 * Builds the rows of a tuning tree, turns them into text and applies steps to the floats behind
 * them. Groups list their children depth first while expanded; float items keep a pointer to the
 * caller's variable, which must stay valid as long as the item is used. Items are constructed in
 * memory from the runtime allocator, so they must end in DestroyTuningItem, which a group's
 * destructor also calls for its children.
 */
#include "core/debug/tuning_items.h"

#include <cstdio>
#include <cstring>

#include "core/memory/memory_manager.h"

CTuningItem::CTuningItem(CTuningItem* parent, const char* name) : parent_(parent) { CTuningItem::SetName(name); }

void CTuningItem::SetName(const char* name) {
  std::snprintf(name_, sizeof name_, "%s", name ? name : "");
}

void CTuningItem::Format(char* buffer, size_t size) const {
  if (buffer && size) std::snprintf(buffer, size, "%s", name_);
}

// A root gives 0, its child 10 and a grandchild 20.
int CTuningItem::GetIndent() const { return parent_ ? parent_->GetIndent() + 10 : 0; }

CTuningGroup::CTuningGroup(CTuningItem* parent, const char* name, const char* text)
    : CTuningItem(parent, name), text_(text) {
  const size_t length = std::strlen(Name());
  // Tests the stored name, so a '+' cut off by the 63-character limit does not count.
  if (length > 0 && Name()[length - 1] == '+') flags_ |= kFlagExpanded;
}

CTuningGroup::~CTuningGroup() {
  for (CTuningItem* child : children_) DestroyTuningItem(child);
}

void CTuningGroup::Format(char* buffer, size_t size) const {
  if (!buffer || !size) return;
  // Bounded: the text is the caller's and may be longer than any line.
  std::snprintf(buffer, size, "%c%s%s%s", IsExpanded() ? '-' : '+', Name(), text_ ? ": " : "", text_ ? text_ : "");
}

void CTuningGroup::CollectVisible(std::vector<CTuningItem*>& list) const {
  // A closed group hides its whole subtree, but groups inside it keep their own flags and reappear
  // as they were.
  if (!IsExpanded()) return;
  for (CTuningItem* child : children_) {
    list.push_back(child);
    child->CollectVisible(list);
  }
}

void CTuningGroup::AddChild(CTuningItem* item) {
  if (item) children_.push_back(item);
}

CTuningFloat::CTuningFloat(CTuningItem* parent, const char* name, float* value, float step)
    : CTuningItem(parent, name), value_(value), step_(step) {}

// Within the range [0, 1], stepping 0.9 by 0.25 gives 1.15, which is clamped to 1.
void CTuningFloat::Apply(float delta) {
  if (!value_) return;
  float v = *value_ + delta;
  if (ranged_) {
    if (v < minimum_) v = minimum_;
    if (v > maximum_) v = maximum_;
  }
  *value_ = v;
}

void CTuningFloat::Increase() { Apply(step_); }
void CTuningFloat::Decrease() { Apply(-step_); }

bool CTuningFloat::SetRange(float minimum, float maximum) {
  if (!(minimum <= maximum)) return false;  // also refuses NaN
  ranged_ = true;
  minimum_ = minimum;
  maximum_ = maximum;
  return true;
}

void CTuningFloat::Format(char* buffer, size_t size) const {
  if (!buffer || !size) return;
  const int written = std::snprintf(buffer, size, " %s: ", Name());
  // snprintf returns the full length it needed, so a result of `size` or more means the label was
  // cut and no room is left for the number.
  if (!value_ || written < 0 || static_cast<size_t>(written) >= size) return;
  std::snprintf(buffer + written, size - static_cast<size_t>(written), "%5.2f", static_cast<double>(*value_));
}

void* AllocTuningItem(size_t size) { return CMemoryManager::Get().RuntimeAllocator().Alloc(size, nullptr); }

void DestroyTuningItem(CTuningItem* item) {
  if (!item) return;
  // Must run before the memory goes back, since a group still reads its child list in its
  // destructor.
  item->~CTuningItem();
  CMemoryManager::Get().RuntimeAllocator().Free(item);
}
