/*
 * Places render-setting objects in the shared settings slot table, makes one current, and lets
 * them go. Registering takes a reference that belongs to the slot until the release pass returns
 * it. Slots can hold other kinds of settings, so a dynamic cast picks out the ones handled here.
 */
#include "world/render_setting_object.h"

#include "core/debug/log.h"
#include "effects/settings_slot_table.h"

bool RegisterRenderSettingObject(CRenderSettingObject* object) {
  if (object == nullptr) return false;
  CSettingsSlotTable& table = CSettingsSlotTable::Get();
  SettingsSlot* slot = table.AddSlot(object->NameHash());
  // A full table returns before AddRef, so a refused object gains no reference.
  if (slot == nullptr) {
    LOG_DEBUG(logcat::kRender, "render setting 0x%08X not registered: all %u settings slots are taken",
              object->NameHash(), CSettingsSlotTable::kSlotCount);
    return false;
  }
  object->AddRef();
  slot->settings = object;
  LOG_DEBUG(logcat::kRender, "render setting 0x%08X registered in settings slot %u", object->NameHash(),
            table.Count() - 1);
  return true;
}

bool ApplyRenderSetting(SettingsSlot& slot) {
  auto* object = dynamic_cast<CRenderSettingObject*>(slot.settings);
  if (object == nullptr) return false;
  CSettingsSlotTable& table = CSettingsSlotTable::Get();
  for (uint32_t i = 0; i < table.Count(); ++i) {
    // Matched by address: the argument must be the table's own element, as a copy would never be
    // found.
    if (&table.Slot(i) != &slot) continue;
    table.Select(i);
    LOG_INFO(logcat::kRender, "render setting 0x%08X applied: settings slot %u is current", object->NameHash(), i);
    return true;
  }
  return false;
}

void ReleaseRenderSettingObjects() {
  CSettingsSlotTable& table = CSettingsSlotTable::Get();
  for (uint32_t i = 0; i < table.Count(); ++i) {
    SettingsSlot& slot = table.Slot(i);
    if (dynamic_cast<CRenderSettingObject*>(slot.settings) == nullptr) continue;
    VornUnknown* settings = slot.settings;
    // Cleared before Release, so the slot never points at an object that may just have been
    // destroyed.
    slot.settings = nullptr;
    settings->Release();
  }
}

uint32_t RenderSettingObjectCount() {
  CSettingsSlotTable& table = CSettingsSlotTable::Get();
  uint32_t n = 0;
  for (uint32_t i = 0; i < table.Count(); ++i) n += dynamic_cast<CRenderSettingObject*>(table.Slot(i).settings) != nullptr;
  return n;
}
