/*
 * Pins the tables that turn control and tag names into numbers and handlers, and the step that
 * builds bindings from them. Names are looked up by hash, a tag's number is its row in its own
 * table, and the same number can occur in several tables, so a binding carries its table along
 * with the tag. MakeInputBinding() uses the kind word to choose between button and axis and to
 * pick the tables searched, and GameHandlerOfBinding() leads from the finished binding to the
 * action. The last test follows the same names through the menus' built-in map.
 */
#include "input/input_tag_tables.h"

#include <gtest/gtest.h>

#include <string>

#include "core/text/crc_string.h"
#include "input/input_binding.h"
#include "input/input_map_table.h"

namespace {

// The hash does not depend on case: "fire_sector" and "lstick_x" below find rows that other lines
// spell in capitals.
uint32_t H(const char* name) { return CrcString(0, name); }

// Counts the rows that have an action. A tag without one is still valid and can be bound.
int Handlers(std::span<const InputTagRow> table) {
  int n = 0;
  for (const InputTagRow& row : table) n += row.handler != nullptr;
  return n;
}

TEST(InputTagTables, HoldTheirRowsNumberedByPositionWithTheirHandlers) {
  EXPECT_EQ(ControllerButtonTable().size(), 38u);
  EXPECT_EQ(DigitalInputTagTable().size(), 87u);
  EXPECT_EQ(DebugDigitalInputTagTable().size(), 24u);
  EXPECT_EQ(AnalogInputTagTable().size(), 18u);
  EXPECT_EQ(DebugAnalogInputTagTable().size(), 9u);
  EXPECT_EQ(Handlers(DigitalInputTagTable()), 56);
  EXPECT_EQ(Handlers(AnalogInputTagTable()), 11);
  EXPECT_EQ(Handlers(DebugDigitalInputTagTable()) + Handlers(DebugAnalogInputTagTable()), 0);
  // Relies on the four table numbers being consecutive. Bindings store tags by number, so a row
  // put in the middle of a table renumbers all tags after it.
  for (uint8_t table = kDigitalTagTable; table <= kDebugAnalogTagTable; ++table)
    for (size_t i = 0; i < InputTagTable(table).size(); ++i) EXPECT_EQ(InputTagTable(table)[i].tag_id, i);
  // FIRE_SECTOR and FIRE_ORDER reach one handler.
  EXPECT_EQ(DigitalInputTagTable()[64].handler, &InputActionTeamFireOrder);
  EXPECT_EQ(DigitalInputTagTable()[73].handler, &InputActionTeamFireOrder);
  EXPECT_EQ(FindInputTagHandler(H("fire_sector")), &InputActionTeamFireOrder);
  EXPECT_EQ(FindInputTagHandler(H("MOVE_ORDER")), &InputActionTeamMoveOrder);
  EXPECT_EQ(FindInputTagHandler(H("RADIAL_HELD_BUTTON")), nullptr);
  // The same number gives different results by table: 71 is MOVE_ORDER among the digital tags, but
  // the analog table ends at 17.
  EXPECT_EQ(GetInputTagHandler(0, true, false), &InputActionCameraAxis);
  EXPECT_EQ(GetInputTagHandler(71, true, false), nullptr);  // beyond the analog table
  // Tag 8 has a handler in the analog game table. The debug table has a row 8 too, but no
  // handlers.
  EXPECT_EQ(GetInputTagHandler(8, true, true), nullptr);
}

// The debug mark has three outcomes: a debug tag sets it, a game tag leaves it alone, and an
// unknown name clears it. It therefore starts set, which shows the difference between "left alone"
// and "cleared".
TEST(InputTagTables, NamesResolveByTheirTablesSearchOrder) {
  struct Case {
    const char* name;
    int32_t tag;
    bool debug_after;  // the mark, which starts set for the game tables' case
    uint8_t table;
  };
  const Case cases[] = {
      {"START_00", 22, true, kDigitalTagTable},       // the mark is left as it was
      {"camera", 0, true, kAnalogTagTable},
      {"DEBUG_A", 8, true, kDebugDigitalTagTable},     // the number MENU_WHITE has too
      {"DEBUG_MOUSE_WHEEL", 8, true, kDebugAnalogTagTable},
      {"NO_SUCH_TAG", -1, false, 0},
  };
  for (const Case& c : cases) {
    bool mark = true;
    uint8_t table = 0;
    EXPECT_EQ(FindInputTagId(H(c.name), &mark, &table), c.tag) << c.name;
    EXPECT_EQ(mark, c.debug_after) << c.name;
    if (c.tag >= 0) {
      EXPECT_EQ(table, c.table) << c.name;
    }
  }
  bool mark = false;
  EXPECT_EQ(FindInputTagId(H("DEBUG_A"), &mark), 8);
  EXPECT_TRUE(mark);
  // The mark is still set from DEBUG_A although MENU_WHITE is a game tag, so a caller has to clear
  // it before each search if it wants to rely on it.
  EXPECT_EQ(FindInputTagId(H("MENU_WHITE"), &mark), 8);

  const ControllerButtonRow* start = FindControllerButton(H("START_00"));
  ASSERT_NE(start, nullptr);
  // The row is not the control's number: START_00 is row 24 with control 4 on port 0, while
  // control 4 on port 10 is row 4. A search by number therefore needs the port as well.
  EXPECT_EQ(start - ControllerButtonTable().data(), 24);
  EXPECT_EQ(start->control_id, 4);
  EXPECT_EQ(start->port, 0);
  EXPECT_EQ(FindControllerButton(H("lstick_x"))->is_analog, 1);
  EXPECT_EQ(FindControllerButton(H("NOPE")), nullptr);
  EXPECT_EQ(FindControllerButtonById(4, 10), ControllerButtonTable().data() + 4);
  EXPECT_EQ(FindControllerButtonById(8, 10), ControllerButtonTable().data() + 6);  // ACTION, not LSTICK_X
  EXPECT_EQ(FindControllerButtonById(8, 7), nullptr);
  EXPECT_EQ(ControllerButtonName(start), "START_00");
  EXPECT_EQ(InputTagName(kDebugDigitalTagTable, 8), "DEBUG_A");
}

// Ordinary ports divide by 32767 and do not clamp, so -32768 gives slightly less than -1 and users
// of the value must allow for that. The port kScaledAnalogPort multiplies by 0.008 instead, so 100
// gives 0.8.
TEST(InputTagTables, AxisValuesAreScaledByTheirPort) {
  EXPECT_EQ(AnalogInputValue(32767, 10), 1.0f);
  EXPECT_EQ(AnalogInputValue(-32768, 0), -1.0000305f);
  EXPECT_EQ(AnalogInputValue(0, 10), 0.0f);
  EXPECT_EQ(AnalogInputValue(100, kScaledAnalogPort), 100 * 0.008f);
}

TEST(InputBindings, TheKindWordDecidesAndTagsComeFromTheTablesOfTheKind) {
  struct Case {
    InputBindingText text;
    InputBindingKind kind;
    uint16_t control;  // button or axis
    // The kind word sets this: DOWN gives 1, UP 0x10 and HOLD 0x100, in either case of letters.
    // Analog bindings have no mask, so their rows hold 0.
    uint32_t mask;
    uint16_t tag;
    uint8_t table;
  };
  const Case cases[] = {
      // A stick axis bound as a button: the A button's byte.
      {{"LSTICK_X", "", "TeamAction", "DOWN", "MOVE_ORDER", "tight"}, InputBindingKind::kDigital, 8, 1, 71,
       kDigitalTagTable},
      {{"ACTION", "", "Action", "up", "FIRE_ORDER", ""}, InputBindingKind::kDigital, 8, 0x10, 73, kDigitalTagTable},
      {{"X", "", "Action", "HOLD", "DEBUG_X", ""}, InputBindingKind::kDigital, 10, 0x100, 10,
       kDebugDigitalTagTable},
      {{"RSTICK_Y", "", "Action", "ANALOG", "CAMERA", ""}, InputBindingKind::kAnalog, 11, 0, 0, kAnalogTagTable},
      {{"LTRIG_A", "", "Action", "ANALOG", "DEBUG_LTRIG", ""}, InputBindingKind::kAnalog, 6, 0, 4,
       kDebugAnalogTagTable},
      // Refused: a digital tag on an analog binding, an analog tag on a
      // digital one, a control without an analog value, unknown words.
      {{"LSTICK_X", "", "Action", "ANALOG", "MOVE_ORDER", ""}, InputBindingKind::kRefused, 0, 0, 0, 0},
      {{"ACTION", "", "Action", "DOWN", "CAMERA", ""}, InputBindingKind::kRefused, 0, 0, 0, 0},
      {{"RSTICK_DOWN", "", "Action", "ANALOG", "CAMERA", ""}, InputBindingKind::kRefused, 0, 0, 0, 0},
      {{"PEDAL", "", "Action", "DOWN", "MOVE_ORDER", ""}, InputBindingKind::kRefused, 0, 0, 0, 0},
      {{"ACTION", "", "Action", "DOWN", "FLY", ""}, InputBindingKind::kRefused, 0, 0, 0, 0},
      {{"ACTION", "", "Action", "TWICE", "MOVE_ORDER", ""}, InputBindingKind::kRefused, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    DigitalBinding digital;
    // A number outside every table. If it is still there after a refusal, the binding was not
    // written to.
    digital.tag_id = 999;
    AnalogBinding analog;
    analog.tag_id = 999;
    std::string why;
    const InputBindingKind kind = MakeInputBinding(c.text, &digital, &analog, &why);
    const std::string what = std::string(c.text.control) + " " + std::string(c.text.tag);
    ASSERT_EQ(kind, c.kind) << what;
    if (kind == InputBindingKind::kRefused) {
      // A refusal has to give a reason besides leaving both bindings untouched.
      EXPECT_FALSE(why.empty()) << what;
      EXPECT_EQ(digital.tag_id, 999) << what;
      EXPECT_EQ(analog.tag_id, 999) << what;
    } else if (kind == InputBindingKind::kDigital) {
      EXPECT_EQ(digital.button_index, c.control) << what;
      EXPECT_EQ(digital.event_mask, c.mask) << what;
      EXPECT_EQ(digital.tag_id, c.tag) << what;
      EXPECT_EQ(digital.tag_table, c.table) << what;
      EXPECT_EQ(digital.device_slot, 10) << what;
      // The gate is stored as a hash and not checked here. A binding with an unknown gate is built
      // all the same, and the gate matters only when input is dispatched.
      EXPECT_EQ(digital.gate_hash, CrcStringConst(c.text.gate)) << what;
      EXPECT_EQ(digital.parameter_hash, CrcStringConst(c.text.parameter)) << what;
    } else {
      EXPECT_EQ(analog.axis_index, c.control) << what;
      EXPECT_EQ(analog.tag_id, c.tag) << what;
      EXPECT_EQ(analog.tag_table, c.table) << what;
    }
  }
}

// DEBUG_A is tag 8 of its own table, a number the game's digital table uses too. The handler
// lookup has to heed tag_table, or a debug binding could run the action of an unrelated game tag.
TEST(InputBindings, ADebugBindingRunsNoGameHandler) {
  DigitalBinding debug;
  // The binding of the other kind and the reason may be null when the caller does not want them.
  ASSERT_EQ(MakeInputBinding({"ACTION", "", "Action", "DOWN", "DEBUG_A", ""}, &debug, nullptr, nullptr),
            InputBindingKind::kDigital);
  DigitalBinding game;
  ASSERT_EQ(MakeInputBinding({"ACTION", "", "Action", "DOWN", "RADAR_ZOOM", ""}, &game, nullptr, nullptr),
            InputBindingKind::kDigital);
  EXPECT_EQ(GameHandlerOfBinding(debug), nullptr);
  EXPECT_EQ(GameHandlerOfBinding(game), &InputActionRadarZoom);
  AnalogBinding debug_axis;
  ASSERT_EQ(MakeInputBinding({"LSTICK_X", "", "Action", "ANALOG", "DEBUG_LSTICK_X", ""}, nullptr, &debug_axis,
                             nullptr),
            InputBindingKind::kAnalog);
  // Tag 0 of the debug analog table shares its number with CAMERA.
  EXPECT_EQ(debug_axis.tag_id, 0);
  // Looked up by number alone, this would return the camera's axis handler.
  EXPECT_EQ(GameHandlerOfBinding(debug_axis), nullptr);
}

// The map is found by name without a controls text being loaded here.
TEST(InputBindings, TheMenusBuiltInMapResolvesItsNamesThroughTheTables) {
  InputMap* map = CInputMapTable::Find(CrcStringConst("MENU_COMMON"));
  ASSERT_NE(map, nullptr);
  // Stops the test if the count is off, because the lines below index bindings up to 14.
  ASSERT_EQ(map->digital_count, 20u);
  EXPECT_EQ(map->digital[0].button_index, kButtonAction);
  EXPECT_EQ(map->digital[0].tag_id, kMenuAction);
  EXPECT_EQ(map->digital[3].tag_id, kMenuStart);
  EXPECT_EQ(map->digital[14].button_index, kButtonWhite);
  EXPECT_EQ(map->digital[14].tag_id, kMenuWhite);
  // All of the menu's bindings follow whichever controller is active and fire on the press, not on
  // the release or while held.
  for (uint32_t i = 0; i < map->digital_count; ++i) {
    EXPECT_EQ(map->digital[i].device_slot, kActiveControllerDeviceSlot);
    EXPECT_EQ(map->digital[i].event_mask, kBindingOnDown);
  }
}

}  // namespace
