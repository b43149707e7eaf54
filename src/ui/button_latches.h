#pragma once
// The 24 one-shot menu latches through which widgets and screens read the
// controller. The front end's menu input records each press of a menu code
// (0 to 23) during the input step; during the frame the first one to ask
// for a code takes its press and every later question about that code gets
// a plain no. Taking a press raises the code's pressed flag, which the menu
// sounds turn into a confirm or select beep. Everything is reset at the end
// of each frame and whenever a new page is shown.
//
// While the latches are locked for text entry only the navigation codes 1 to
// 4 and the keyboard's codes 22 (a typed character) and 23 (backspace) are
// recorded.
#include <cstdint>

inline constexpr uint32_t kLatchCodes = 24;
// The typed character after construction and every reset: the digit 0.
inline constexpr char16_t kLatchTypedCharacterReset = u'0';

class CButtonLatches {
 public:
  // Creates the object once (a second call does nothing) and answers it.
  static CButtonLatches* Create();
  // The object, or null before it is created.
  static CButtonLatches* Get();

  // Clears the taken and pressed flags and the raw presses; the typed
  // character becomes '0'. Answers the number of codes.
  uint32_t Reset();
  // A raw press of the code (ignored for codes of 24 and above, and while
  // locked for all but 1 to 4, 22 and 23 unless `even_when_locked`).
  void RecordPress(uint32_t code, bool even_when_locked = false);
  // As LatchButtonPress; the code becomes taken only when `take` is set.
  bool LatchPressIf(uint32_t code, bool take);
  // The first code with a raw press that is not taken gets its pressed flag;
  // true when there was one.
  bool TakeAnyPress();
  void SetPressed(uint32_t code);
  bool WasPressed(uint32_t code) const;
  void ClearPressedFlags();
  bool IsTaken(uint32_t code) const { return code < kLatchCodes && taken_[code] != 0; }
  bool HasRawPress(uint32_t code) const;

  // The pointer position of the last pointer selection (code 17).
  void GetPosition(uint32_t* x, uint32_t* y) const {
    *x = position_[0];
    *y = position_[1];
  }
  void SetPosition(uint32_t x, uint32_t y) {
    position_[0] = x;
    position_[1] = y;
  }
  // The text typed since the buffer was last emptied (at most
  // kTextCapacity - 1 characters; later ones are dropped).
  static constexpr uint32_t kTextCapacity = 64;
  bool AppendText(char16_t character);
  const char16_t* Text() const { return text_; }
  uint32_t TextLength() const { return text_length_; }
  void ClearText();
  char16_t TypedCharacter() const { return typed_character_; }
  void SetTypedCharacter(char16_t character) { typed_character_ = character; }
  // The text-entry lock.
  bool Locked() const { return lock_ != 0; }
  void SetLocked(bool locked) { lock_ = locked ? 1 : 0; }

 private:
  CButtonLatches();
  uint8_t taken_[kLatchCodes] = {};
  uint8_t pressed_[kLatchCodes] = {};
  char16_t typed_character_ = kLatchTypedCharacterReset;
  uint32_t position_[2] = {0, 0};
  uint8_t lock_ = 0;
  char16_t text_[kTextCapacity] = {};
  uint32_t text_length_ = 0;
};
using CUIButtonLatches = CButtonLatches;

// When the code was already taken since the last reset, false; otherwise
// the code becomes taken and the answer is its raw press, and a press so
// taken raises the code's pressed flag. Codes of 24 and above answer false.
bool LatchButtonPress(uint32_t code);
// The passcode digit of the first new press among the codes asked in the
// order 1, 2, 3, 4, 7, 10, 12, 13 (giving 1, 2, 3, 4, 5, 6, 9, 10); 0 when
// none. All eight codes are asked, so each becomes taken, pressed or not.
uint32_t ReadPasscodeButton();
