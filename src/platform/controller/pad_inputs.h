#pragma once
// The names of a pad's inputs as the controller scripts and the keyboard map
// write them: the controller button names of the controls file. Names are
// matched without regard to case.
//
//   UP DOWN LEFT RIGHT START BACK LTHUMB RTHUMB      the bits of the button word
//   ACTION CANCEL X Y XTRA0 XTRA1 LTRIG RTRIG         the analog buttons (A, B, X,
//                                                     Y, black, white, triggers)
//   LTRIG_A RTRIG_A                                   the triggers, as axes
//   LSTICK_X LSTICK_Y RSTICK_X RSTICK_Y               the stick axes
//   LSTICK_LEFT ... RSTICK_DOWN                       a stick pushed fully one way
#include <cstdint>
#include <string_view>

#include "platform/controller/controller_devices.h"

namespace platform {

struct PadInput {
  enum Kind : uint8_t { kButtonBit, kAnalogButton, kAxis, kStickDirection };
  Kind kind = kButtonBit;
  uint8_t index = 0;     // the bit number, the analog button or the axis
  int8_t direction = 0;  // a stick direction: +1 or -1 along its axis
};

// False for a name that names no input.
bool FindPadInput(std::string_view name, PadInput* input);

// Holds the input down in `state`: the bit set, the analog button at 255, the
// stick at full deflection (an axis input alone has no "down").
void HoldPadInput(const PadInput& input, GamepadState* state);
// Lets it go: the bit clear, the analog button at 0, the stick centred.
void ReleasePadInput(const PadInput& input, GamepadState* state);
// Sets an axis (-32768 to 32767) or an analog button (0 to 255) to a value;
// false when the input has no value of its own or the value is out of range.
bool SetPadInputValue(const PadInput& input, int32_t value, GamepadState* state);

}  // namespace platform
