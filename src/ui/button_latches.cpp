/*
 * Each menu code has a raw press, a taken mark and a pressed flag. RecordPress puts a press in,
 * LatchPressIf hands it out at most once when asked to take it, and Reset must run before that
 * code can answer again. The free functions work on the single object and report no press until
 * Create has run.
 */
#include "ui/button_latches.h"

#include <cstring>

#include "core/debug/log.h"

namespace {

// Raw presses live beside the object: the input step writes them.
uint8_t g_raw_presses[kLatchCodes] = {};
CButtonLatches* g_latches = nullptr;

bool PassesLock(uint32_t code) { return (code >= 1 && code <= 4) || code == 22 || code == 23; }

}  // namespace

CButtonLatches::CButtonLatches() = default;

CButtonLatches* CButtonLatches::Create() {
  // For the whole run, in static storage: it outlives every engine-heap reset.
  static CButtonLatches latches;
  if (g_latches == nullptr) g_latches = &latches;
  return g_latches;
}

CButtonLatches* CButtonLatches::Get() { return g_latches; }

// The lock, pointer position and typed text are left alone, so text entry carries on across
// resets.
uint32_t CButtonLatches::Reset() {
  std::memset(taken_, 0, sizeof taken_);
  std::memset(pressed_, 0, sizeof pressed_);
  std::memset(g_raw_presses, 0, sizeof g_raw_presses);
  typed_character_ = kLatchTypedCharacterReset;
  return kLatchCodes;
}

void CButtonLatches::RecordPress(uint32_t code, bool even_when_locked) {
  if (code >= kLatchCodes) return;
  if (lock_ != 0 && !even_when_locked && !PassesLock(code)) return;
  g_raw_presses[code] = 1;
}

bool CButtonLatches::HasRawPress(uint32_t code) const {
  return code < kLatchCodes && g_raw_presses[code] != 0;
}

bool CButtonLatches::LatchPressIf(uint32_t code, bool take) {
  if (code >= kLatchCodes || taken_[code] != 0) return false;
  // Marked before the press is looked at: asking about an unpressed code uses it up too, and a
  // press recorded later goes unanswered until Reset.
  if (take) taken_[code] = 1;
  const bool pressed = g_raw_presses[code] != 0;
  if (pressed) {
    pressed_[code] = 1;
    LOG_DEBUG(logcat::kUI, "menu code %u taken", code);
  }
  return pressed;
}

bool CButtonLatches::TakeAnyPress() {
  // Sets no taken mark, so a repeated call finds the same code and LatchPressIf can still take it.
  for (uint32_t code = 0; code < kLatchCodes; ++code) {
    if (g_raw_presses[code] == 0 || taken_[code] != 0) continue;
    pressed_[code] = 1;
    return true;
  }
  return false;
}

void CButtonLatches::SetPressed(uint32_t code) {
  if (code < kLatchCodes) pressed_[code] = 1;
}

bool CButtonLatches::WasPressed(uint32_t code) const { return code < kLatchCodes && pressed_[code] != 0; }

void CButtonLatches::ClearPressedFlags() { std::memset(pressed_, 0, sizeof pressed_); }

bool LatchButtonPress(uint32_t code) {
  CButtonLatches* latches = CButtonLatches::Get();
  return latches != nullptr && latches->LatchPressIf(code, true);
}

uint32_t ReadPasscodeButton() {
  struct Digit {
    uint32_t code;
    uint32_t value;
  };
  static constexpr Digit kDigits[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {7, 5}, {10, 6}, {12, 9}, {13, 10}};
  uint32_t value = 0;
  // The latch is asked first so that no code is skipped: with 3 and 7 pressed the answer is 3, and
  // 7 is used up as well.
  for (const Digit& digit : kDigits)
    if (LatchButtonPress(digit.code) && value == 0) value = digit.value;
  return value;
}

bool CButtonLatches::AppendText(char16_t character) {
  // Keeps room for the terminator: at length 62 the character goes to index 62 and the zero to 63;
  // at 63 it is refused.
  if (text_length_ + 1 >= kTextCapacity) return false;
  text_[text_length_++] = character;
  text_[text_length_] = 0;
  return true;
}

void CButtonLatches::ClearText() {
  text_length_ = 0;
  text_[0] = 0;
}
