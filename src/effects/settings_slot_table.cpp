/*
 * Keeps keyed settings in a fixed array filled from the front, so lookups and ApplyAll walk just
 * the first count_ slots. Clear sets the count back to 0 for the next fill.
 */
#include "effects/settings_slot_table.h"

#include "effects/effects_services.h"
#include "render/scene_node.h"
#include "world/render_services.h"

CSettingsSlotTable& CSettingsSlotTable::Get() {
  static CSettingsSlotTable table;
  return table;
}

SettingsSlot* CSettingsSlotTable::AddSlot(uint32_t key) {
  if (count_ >= kSlotCount) return nullptr;
  SettingsSlot& slot = slots_[count_++];
  slot.key = key;
  return &slot;
}

uint32_t CSettingsSlotTable::Add(uint32_t key) { return AddSlot(key) ? key : kSlotCount; }

SettingsSlot* CSettingsSlotTable::Find(uint32_t key) {
  for (uint32_t i = 0; i < count_; ++i)
    if (slots_[i].key == key) return &slots_[i];
  return nullptr;
}

void CSettingsSlotTable::Select(uint32_t index) {
  if (index < kSlotCount) current_ = index;
}

void CSettingsSlotTable::ApplyAll() {
  for (uint32_t i = 0; i < count_; ++i) ApplySettingsSlot(slots_[i]);
}

void CSettingsSlotTable::Clear() {
  for (uint32_t i = 0; i < count_; ++i) {
    VornUnknown* settings = slots_[i].settings;
    // The slot lets go of the pointer before the release, so code run by the object's destruction
    // cannot reach it through the table.
    slots_[i].settings = nullptr;
    if (settings) settings->Release();
  }
  count_ = 0;
  CVoxelEffect::Get().Reset();
  EffectsSettingsWord = 0;
}
