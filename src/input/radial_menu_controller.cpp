#include "input/radial_menu_controller.h"

#include "core/debug/log.h"
#include "hud/hud_tint.h"
#include "input/radial_callbacks.h"

CRadialMenuController& CRadialMenuController::Get() {
  static CRadialMenuController controller;
  return controller;
}

RadialMenu* CRadialMenuController::Current() const {
  return current_hash_ != 0 ? CRadialCallbackRegistry::Get().FindMenu(current_hash_) : nullptr;
}

void CRadialMenuController::SetOpen(bool open) {
  if ((open_ != 0) == open && switching_ == 0) return;
  const uint8_t switching = switching_;
  open_ = open ? 1 : 0;
  switching_ = 0;
  RadialMenu* menu = Current();
  if (open) {
    if (menu != nullptr && menu->enter != nullptr && !menu->enter(*menu)) {
      SetOpen(false);
    } else if (menu != nullptr) {
      menu->open = 1;
    }
  } else {
    SetHUDElementsHidden(false, false);
    if (menu != nullptr) {
      menu->open = 0;
      if (menu->exit != nullptr) menu->exit(*menu);
    }
  }
  switching_ = switching;
}

void CRadialMenuController::Reset() {
  if (RadialMenu* menu = Current()) menu->open = 0;
  current_hash_ = 0;
  open_ = 0;
  switching_ = 0;
}

void OpenRadialMenu(uint32_t name_hash) {
  RadialMenu* menu = CRadialCallbackRegistry::Get().FindMenu(name_hash);
  if (menu == nullptr) {
    LOG_INFO(logcat::kInput, "radial menu %08X: no menu of that name is loaded", name_hash);
    return;
  }
  CRadialMenuController& controller = CRadialMenuController::Get();
  if (controller.IsOpen()) controller.switching_ = 1;
  controller.current_hash_ = name_hash;
  controller.SetOpen(true);
  controller.switching_ = 0;
  LOG_INFO(logcat::kInput, "radial menu %08X %s", name_hash, controller.IsOpen() ? "opened" : "refused");
}

void CloseRadialMenu() {
  CRadialMenuController& controller = CRadialMenuController::Get();
  if (controller.IsOpen()) controller.SetOpen(false);
}

bool IsRadialMenuOpen(uint32_t name_hash) {
  const CRadialMenuController& controller = CRadialMenuController::Get();
  return controller.IsOpen() && controller.Current() != nullptr && controller.Current()->name_hash == name_hash;
}
