/*
 * Turns the words of one controls-file group into a digital or analog binding, and later finds the
 * handler for it. MakeInputBinding resolves the control, then the kind, then the tag, because the
 * kind decides which tag tables are searched. The output is written only after these checks, so a
 * refused group leaves it as it was.
 */
#include "input/input_binding.h"

#include "core/text/crc_string.h"
#include "input/input_tag_tables.h"

namespace {

// Only the first word is folded to upper case, so the second must be given in capitals: "Down"
// matches "DOWN" ('o' is 111, and 111 - 32 = 79 is 'O'), but nothing matches a lower-case second
// word.
bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const char x = (a[i] >= 'a' && a[i] <= 'z') ? static_cast<char>(a[i] - 32) : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

uint32_t WordHash(std::string_view word) { return CrcStringConst(word); }

InputBindingKind Refuse(std::string* why, std::string text) {
  if (why != nullptr) *why = std::move(text);
  return InputBindingKind::kRefused;
}

}  // namespace

InputBindingKind MakeInputBinding(const InputBindingText& text, DigitalBinding* digital, AnalogBinding* analog,
                                  std::string* why) {
  const ControllerButtonRow* row = FindControllerButton(WordHash(text.control));
  if (row == nullptr) return Refuse(why, "unknown control '" + std::string(text.control) + "'");
  uint32_t mask = 0;
  bool is_analog = false;
  if (SameWord(text.kind, "ANALOG"))
    is_analog = true;
  else if (SameWord(text.kind, "DOWN"))
    mask = kBindingMaskDown;
  else if (SameWord(text.kind, "UP"))
    mask = kBindingMaskUp;
  else if (SameWord(text.kind, "HOLD"))
    mask = kBindingMaskHold;
  else
    return Refuse(why, "unknown kind '" + std::string(text.kind) + "'");
  uint8_t table = 0;
  const int32_t tag = FindInputTagIdOfKind(WordHash(text.tag), is_analog, &table);
  if (tag < 0) {
    bool debug = false;
    // This second search covers tags of either kind and serves only the message: it tells a
    // misspelt tag from a real one used with the wrong kind.
    const bool known = FindInputTagId(WordHash(text.tag), &debug) >= 0;
    return Refuse(why, (known ? (is_analog ? "not an analog tag '" : "not a digital tag '") : "unknown tag '") +
                           std::string(text.tag) + "'");
  }
  if (is_analog) {
    // The controller state holds 12 analog values.
    if (row->control_id > kHighestAnalogControl)
      return Refuse(why, "control '" + std::string(text.control) + "' has no analog value");
    if (analog == nullptr) return InputBindingKind::kRefused;
    *analog = AnalogBinding{};
    analog->device_slot = row->port;
    analog->tag_table = table;
    analog->axis_index = row->control_id;
    analog->tag_id = static_cast<uint16_t>(tag);
    analog->kind_hash = WordHash(text.kind);
    analog->gate_hash = WordHash(text.gate);
    analog->parameter_hash = WordHash(text.parameter);
    analog->remap_hash = WordHash(text.remap_tag);
    return InputBindingKind::kAnalog;
  }
  if (digital == nullptr) return InputBindingKind::kRefused;
  *digital = DigitalBinding{};
  digital->device_slot = row->port;
  digital->tag_table = table;
  digital->button_index = row->control_id;
  digital->event_mask = mask;
  digital->gate_hash = WordHash(text.gate);
  digital->tag_id = static_cast<uint16_t>(tag);
  digital->parameter_hash = WordHash(text.parameter);
  digital->remap_hash = WordHash(text.remap_tag);
  return InputBindingKind::kDigital;
}

InputTagHandler GameHandlerOfBinding(const DigitalBinding& binding) {
  // Tag numbers count rows within one table, so a number from a debug table would pick an
  // unrelated row of the game table.
  if (binding.tag_table != kDigitalTagTable) return nullptr;
  return GetInputTagHandler(binding.tag_id, false, false);
}

InputTagHandler GameHandlerOfBinding(const AnalogBinding& binding) {
  if (binding.tag_table != kAnalogTagTable) return nullptr;
  return GetInputTagHandler(binding.tag_id, true, false);
}
