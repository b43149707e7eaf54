/*
 * Finds pad inputs by name and writes them into a gamepad state. A name resolves to a descriptor,
 * and the writing functions switch on its kind to choose the button word, an analog button or an
 * axis. They change just the field the descriptor points at, so several inputs can be laid over
 * one state in turn. The index is used as it stands and must name an existing element.
 */
#include "platform/controller/pad_inputs.h"

#include <cctype>

namespace platform {

namespace {

struct NamedInput {
  const char* name;
  PadInput input;
};

// Names must be in upper case here, since SameName raises only the name it is given. For button
// bits the index is a bit number and not a mask: LEFT has 2, which becomes the mask 4.
constexpr NamedInput kInputs[] = {
    {"UP", {PadInput::kButtonBit, 0, 0}},
    {"DOWN", {PadInput::kButtonBit, 1, 0}},
    {"LEFT", {PadInput::kButtonBit, 2, 0}},
    {"RIGHT", {PadInput::kButtonBit, 3, 0}},
    {"START", {PadInput::kButtonBit, 4, 0}},
    {"BACK", {PadInput::kButtonBit, 5, 0}},
    {"LTHUMB", {PadInput::kButtonBit, 6, 0}},
    {"RTHUMB", {PadInput::kButtonBit, 7, 0}},
    {"ACTION", {PadInput::kAnalogButton, kPadA, 0}},
    {"CANCEL", {PadInput::kAnalogButton, kPadB, 0}},
    {"X", {PadInput::kAnalogButton, kPadX, 0}},
    {"Y", {PadInput::kAnalogButton, kPadY, 0}},
    {"XTRA0", {PadInput::kAnalogButton, kPadBlack, 0}},
    {"XTRA1", {PadInput::kAnalogButton, kPadWhite, 0}},
    {"LTRIG", {PadInput::kAnalogButton, kPadLeftTrigger, 0}},
    {"RTRIG", {PadInput::kAnalogButton, kPadRightTrigger, 0}},
    {"LTRIG_A", {PadInput::kAnalogButton, kPadLeftTrigger, 0}},
    {"RTRIG_A", {PadInput::kAnalogButton, kPadRightTrigger, 0}},
    {"LSTICK_X", {PadInput::kAxis, kPadLeftX, 0}},
    {"LSTICK_Y", {PadInput::kAxis, kPadLeftY, 0}},
    {"RSTICK_X", {PadInput::kAxis, kPadRightX, 0}},
    {"RSTICK_Y", {PadInput::kAxis, kPadRightY, 0}},
    {"LSTICK_LEFT", {PadInput::kStickDirection, kPadLeftX, -1}},
    {"LSTICK_RIGHT", {PadInput::kStickDirection, kPadLeftX, 1}},
    {"LSTICK_UP", {PadInput::kStickDirection, kPadLeftY, 1}},
    {"LSTICK_DOWN", {PadInput::kStickDirection, kPadLeftY, -1}},
    {"RSTICK_LEFT", {PadInput::kStickDirection, kPadRightX, -1}},
    {"RSTICK_RIGHT", {PadInput::kStickDirection, kPadRightX, 1}},
    {"RSTICK_UP", {PadInput::kStickDirection, kPadRightY, 1}},
    {"RSTICK_DOWN", {PadInput::kStickDirection, kPadRightY, -1}},
};

// Both names must end together, so "LTRIG" does not match "LTRIG_A". The cast matters because
// toupper is undefined for negative char values.
bool SameName(std::string_view a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != b[i]) return false;
  return i == a.size() && b[i] == '\0';
}

}  // namespace

// On failure `input` keeps its old value; it may be null when only the existence of the name
// matters.
bool FindPadInput(std::string_view name, PadInput* input) {
  for (const NamedInput& entry : kInputs) {
    if (!SameName(name, entry.name)) continue;
    if (input != nullptr) *input = entry.input;
    return true;
  }
  return false;
}

void HoldPadInput(const PadInput& input, GamepadState* state) {
  switch (input.kind) {
    case PadInput::kButtonBit:
      state->buttons = static_cast<uint16_t>(state->buttons | (1u << input.index));
      break;
    case PadInput::kAnalogButton:
      state->analog_buttons[input.index] = 255;
      break;
    case PadInput::kStickDirection:
      // This overwrites the axis: with both directions held in turn, the later call wins.
      state->axes[input.index] = input.direction > 0 ? 32767 : -32768;
      break;
    case PadInput::kAxis:
      break;
  }
}

void ReleasePadInput(const PadInput& input, GamepadState* state) {
  switch (input.kind) {
    case PadInput::kButtonBit:
      state->buttons = static_cast<uint16_t>(state->buttons & ~(1u << input.index));
      break;
    case PadInput::kAnalogButton:
      state->analog_buttons[input.index] = 0;
      break;
    // The whole axis is centred whichever direction is let go, even if the opposite one was held
    // last.
    case PadInput::kStickDirection:
    case PadInput::kAxis:
      state->axes[input.index] = 0;
      break;
  }
}

// The range is checked before the narrowing cast, as 256 would otherwise wrap to 0 in an analog
// button. Nothing is written when the result is false.
bool SetPadInputValue(const PadInput& input, int32_t value, GamepadState* state) {
  if (input.kind == PadInput::kAxis) {
    if (value < -32768 || value > 32767) return false;
    state->axes[input.index] = static_cast<int16_t>(value);
    return true;
  }
  if (input.kind == PadInput::kAnalogButton) {
    if (value < 0 || value > 255) return false;
    state->analog_buttons[input.index] = static_cast<uint8_t>(value);
    return true;
  }
  return false;
}

}  // namespace platform
