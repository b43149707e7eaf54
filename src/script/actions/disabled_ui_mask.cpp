/*
 * Switches parts of the player's controls off and on, and keeps the DisabledUIMask word in step
 * with them. One table links an element's hash to its bits, and both directions work from it:
 * ApplyDisabledUIElement changes one element's controls and then its bits, while
 * ApplyDisabledUIMask sets the controls from the bits and leaves the mask as it is. The mask must
 * therefore hold its final value before the second is called.
 */
#include "script/actions/disabled_ui_mask.h"

#include <iterator>

#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "hud/hud_cursor_records.h"
#include "hud/unit_roster.h"
#include "input/radial_callbacks.h"
#include "script/actions/behaviour_state.h"

namespace {

constexpr uint32_t kThirdFlagElement = 0x2E0EDD0Fu;
constexpr uint32_t kMaskOnlyElement = 0x6457EB98u;
constexpr uint32_t kRadar = CrcStringConst("Radar");
constexpr uint32_t kDPad = CrcStringConst("DPad");
// The radial entries of the table are its first nine rows.
constexpr int kRadialRows = 9;

// The order matters: a row's position decides whether it is handled as a radial menu, so the nine
// radial rows must stay in front. Equal tap and hold bits mark a one-bit element.
// ApplyDisabledUIMask repeats the bits of the later rows as literals, which must change together
// with these.
constexpr DisabledUIElement kElements[] = {
    {"TeamNoMove", CrcStringConst("TeamNoMove"), 0x1, 0x2},
    {"TeamPickCover", CrcStringConst("TeamPickCover"), 0x4, 0x8},
    {"TeamPickMove", CrcStringConst("TeamPickMove"), 0x10, 0x20},
    {"TeamPickMoveFireteams", CrcStringConst("TeamPickMoveFireteams"), 0x40, 0x80},
    {"TeamPickMoveOpFor", CrcStringConst("TeamPickMoveOpFor"), 0x100, 0x200},
    {"TeamPickFireOrder", CrcStringConst("TeamPickFireOrder"), 0x400, 0x800},
    {"TeamPickTargeting", CrcStringConst("TeamPickTargeting"), 0x1000, 0x2000},
    {"PickTeam", CrcStringConst("PickTeam"), 0x4000, 0x8000},
    {"GrenadePickTypeThrow", CrcStringConst("GrenadePickTypeThrow"), 0x10000, 0x20000},
    {nullptr, kThirdFlagElement, 0x40000, 0x40000},
    {nullptr, kMaskOnlyElement, 0x80000, 0x80000},
    {"Radar", kRadar, 0x100000, 0x200000},
    {"DPad", kDPad, 0x400000, 0x400000},
};

constexpr uint8_t kTapFlag = 0x1, kHoldFlag = 0x2, kThirdFlag = 0x4;

// Touches the given flag alone: clearing 0x1 in lock_flags 0x3 leaves 0x2. A menu that is not
// registered is skipped.
void SetRadialFlag(uint32_t menu_hash, uint8_t flag, bool on) {
  RadialMenu* menu = CRadialCallbackRegistry::Get().FindMenu(menu_hash);
  if (menu == nullptr) return;
  menu->lock_flags = static_cast<uint8_t>(on ? menu->lock_flags | flag : menu->lock_flags & ~flag);
}

bool HasBit(uint32_t bit) { return (DisabledUIMask & bit) != 0; }

}  // namespace

const DisabledUIElement* DisabledUIElements(int* count) {
  if (count != nullptr) *count = static_cast<int>(std::size(kElements));
  return kElements;
}

const DisabledUIElement* FindDisabledUIElement(uint32_t hash) {
  for (const DisabledUIElement& element : kElements)
    if (element.hash == hash) return &element;
  return nullptr;
}

uint32_t DisabledUIBits(uint32_t hash, bool tap, bool hold) {
  const DisabledUIElement* element = FindDisabledUIElement(hash);
  if (element == nullptr) return 0;
  // One-bit elements ignore tap and hold, so DPad gives 0x400000 even with both false. Radar gives
  // 0x100000 for tap and 0x300000 for both.
  if (element->tap_bit == element->hold_bit) return element->tap_bit;
  return (tap ? element->tap_bit : 0u) | (hold ? element->hold_bit : 0u);
}

void ApplyDisabledUIElement(uint32_t hash, bool tap, bool hold, bool disabled) {
  const DisabledUIElement* element = FindDisabledUIElement(hash);
  if (element == nullptr) return;
  const int row = static_cast<int>(element - kElements);
  if (row < kRadialRows) {
    if (tap) SetRadialFlag(hash, kTapFlag, disabled);
    if (hold) SetRadialFlag(hash, kHoldFlag, disabled);
  } else if (hash == kThirdFlagElement) {
    // This element has no menu of its own; its flag sits on two of the radial menus.
    SetRadialFlag(CrcStringConst("TeamPickMove"), kThirdFlag, disabled);
    SetRadialFlag(CrcStringConst("TeamPickMoveFireteams"), kThirdFlag, disabled);
  } else if (hash == kRadar) {
    if (tap) RadarSelectDisableFlags.tap = disabled ? 1 : 0;
    if (hold) RadarSelectDisableFlags.hold = disabled ? 1 : 0;
  } else if (hash == kDPad) {
    CUnitRoster::Get().selection_lock = disabled ? 1 : 0;
  }
  // kMaskOnlyElement matches no branch above, so its change shows here alone. Bits not chosen
  // stay: enabling TeamNoMove by tap turns a mask of 0x3 into 0x2.
  const uint32_t bits = DisabledUIBits(hash, tap, hold);
  DisabledUIMask = disabled ? DisabledUIMask | bits : DisabledUIMask & ~bits;
  LOG_INFO(logcat::kScript, "UI element %s %s: mask 0x%08X", element->name != nullptr ? element->name : "(by hash)",
           disabled ? "disabled" : "enabled", DisabledUIMask);
}

void ApplyDisabledUIMask() {
  // Clear bits are applied as well as set ones, so a control disabled earlier comes back on when
  // the mask no longer names it.
  for (int row = 0; row < kRadialRows; ++row) {
    const DisabledUIElement& element = kElements[row];
    SetRadialFlag(element.hash, kTapFlag, HasBit(element.tap_bit));
    SetRadialFlag(element.hash, kHoldFlag, HasBit(element.hold_bit));
  }
  SetRadialFlag(CrcStringConst("TeamPickMove"), kThirdFlag, HasBit(0x40000u));
  SetRadialFlag(CrcStringConst("TeamPickMoveFireteams"), kThirdFlag, HasBit(0x40000u));
  RadarSelectDisableFlags.tap = HasBit(0x100000u) ? 1 : 0;
  RadarSelectDisableFlags.hold = HasBit(0x200000u) ? 1 : 0;
  CUnitRoster::Get().selection_lock = HasBit(0x400000u) ? 1 : 0;
}
