#pragma once
// The names of the controls and of the input tags: the controller button
// table, which names each control of a pad, and the four tag tables, whose
// row numbers are the tag numbers that bindings store and events carry. The
// controls file binds a control named here to a tag named here; a tag row's
// handler is what the game's input contexts and the radial menus' actions
// run. Names match without regard to case (their CrcString, seed 0).
#include <cstdint>
#include <span>
#include <string_view>

#include "input/input_action_handlers.h"

struct InputTagRow {
  uint32_t name_hash = 0;
  uint32_t tag_id = 0;  // the row's number in its table
  InputTagHandler handler = nullptr;
};

struct ControllerButtonRow {
  uint32_t name_hash = 0;
  // A button's byte index (0 to 23), or an axis's analog index (0 to 11).
  uint16_t control_id = 0;
  // 0 to 3 a port, 10 the active controller.
  uint8_t port = 0;
  uint8_t is_analog = 0;
};

// The four tag tables; a binding keeps which one its tag number came from.
enum InputTagTableId : uint8_t {
  kDigitalTagTable = 0,
  kAnalogTagTable = 1,
  kDebugDigitalTagTable = 2,
  kDebugAnalogTagTable = 3,
};
inline bool IsDebugTagTable(uint8_t table) { return table == kDebugDigitalTagTable || table == kDebugAnalogTagTable; }
inline bool IsAnalogTagTable(uint8_t table) { return table == kAnalogTagTable || table == kDebugAnalogTagTable; }

std::span<const InputTagRow> DigitalInputTagTable();       // 87 rows, 55 with a handler
std::span<const InputTagRow> AnalogInputTagTable();        // 18 rows, 11 with a handler
std::span<const InputTagRow> DebugDigitalInputTagTable();  // 24 rows
std::span<const InputTagRow> DebugAnalogInputTagTable();   // 9 rows
std::span<const InputTagRow> InputTagTable(uint8_t table);
std::span<const ControllerButtonRow> ControllerButtonTable();  // 38 rows

// Tag numbers the input code names.
inline constexpr uint32_t kTagRadialHeldButton = 49;
inline constexpr uint32_t kTagCommonPauseMenu = 84;
inline constexpr uint32_t kTagCommonReportingMenu = 85;
inline constexpr uint32_t kTagCommonChat = 86;
// Analog values: raw times 1/32767, or times 0.008 for events of port 9.
inline constexpr uint32_t kScaledAnalogPort = 9;
inline constexpr uint32_t kHighestAnalogControl = 11;

// The tag number of the name: the digital, then the analog table, leaving
// `debug_mark` as it was; failing both, the mark is set and the debug
// digital, then the debug analog table are searched; failing all four the
// mark is cleared and the answer is -1. `table` (may be null) receives the
// table of the row found.
int32_t FindInputTagId(uint32_t name_hash, bool* debug_mark, uint8_t* table = nullptr);
// The same search limited to the digital tables (digital, then debug
// digital) or to the analog tables (analog, then debug analog): a binding's
// tag comes from the tables of its kind. -1 when none holds the name.
int32_t FindInputTagIdOfKind(uint32_t name_hash, bool analog, uint8_t* table);
// The handler of the row with the name in any table; null when no row has
// it or the row has none.
InputTagHandler FindInputTagHandler(uint32_t name_hash);
// The handler of row `tag` of the table the flags choose; null for a row
// outside the table.
InputTagHandler GetInputTagHandler(uint32_t tag, bool analog, bool debug);
// The first button row with the name; null when none.
const ControllerButtonRow* FindControllerButton(uint32_t name_hash);
// The first button row (not an axis) with that control id and port.
const ControllerButtonRow* FindControllerButtonById(uint32_t control_id, uint32_t port);
// An axis's raw value as the analog handlers see it.
float AnalogInputValue(int32_t raw, uint32_t port);

// The name of a tag or control, for logs and the console ("" when none).
std::string_view InputTagName(uint8_t table, uint32_t tag);
std::string_view ControllerButtonName(const ControllerButtonRow* row);
