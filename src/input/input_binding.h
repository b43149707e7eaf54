#pragma once
// One binding group of a controls-file line made into a binding: the
// control's row of the button table, the tag's number in the tables of the
// binding's kind, and the gate, parameter and remap tag as name hashes.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/input/input_map.h"
#include "input/input_action_handlers.h"

struct InputBindingText {
  std::string_view control;
  std::string_view remap_tag;  // empty when the group has no "RemapTag"
  std::string_view gate;
  std::string_view kind;  // "DOWN", "UP", "HOLD" or "ANALOG"
  std::string_view tag;
  std::string_view parameter;
};

enum class InputBindingKind { kRefused, kDigital, kAnalog };

// Event masks of the digital kinds.
inline constexpr uint32_t kBindingMaskDown = 0x1;
inline constexpr uint32_t kBindingMaskUp = 0x10;
inline constexpr uint32_t kBindingMaskHold = 0x100;

// Fills `digital` or `analog` (the other is untouched) and says which. A
// control or tag that no table names, an unknown kind word, an ANALOG
// binding whose tag is not an analog tag or whose control id is above 11, and
// a digital binding whose tag is not a digital tag add no binding: the
// answer is kRefused with the reason in `why` (may be null).
InputBindingKind MakeInputBinding(const InputBindingText& text, DigitalBinding* digital, AnalogBinding* analog,
                                  std::string* why);

// The handler a game input context runs for a binding's event: the row of
// the binding's tag in the game table of its kind. A binding whose tag came
// from a debug table runs nothing in a game context.
InputTagHandler GameHandlerOfBinding(const DigitalBinding& binding);
InputTagHandler GameHandlerOfBinding(const AnalogBinding& binding);
