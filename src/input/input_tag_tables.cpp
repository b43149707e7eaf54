/*
 * Turns name hashes from the controls data into tag numbers, handlers and pad controls, and turns
 * those back into names for display. Rows are written once as readable source arrays, and the
 * compiler hashes them into constant tables in the same order, so one index is valid in both a
 * source array and its table. Lookups by name scan the hashed tables from the front, while lookups
 * by tag number index them directly. The only data is constant and built at compile time, so there
 * is no set-up call, and the spans and row pointers handed out stay valid for the whole run.
 */
#include "input/input_tag_tables.h"

#include <array>

#include "core/text/crc_string.h"

namespace {

// A tag as written by hand. It has no number field because BuildTagTable takes the number from the
// row's position, so inserting or moving a row renumbers the rows after it.
struct InputTagSource {
  const char* name;
  InputTagHandler handler;
};
// A pad control as written by hand. Its id and port are explicit, so row order carries no meaning
// here beyond which match a search finds first.
struct ButtonSource {
  const char* name;
  uint16_t control_id;
  uint8_t port;
  uint8_t is_analog;
};

// The rows in table order; a row's number is its position.
constexpr InputTagSource kDigitalSource[] = {
    {"MENU_ACTION", nullptr},
    {"MENU_UP", nullptr},
    {"MENU_DOWN", nullptr},
    {"MENU_LEFT", nullptr},
    {"MENU_RIGHT", nullptr},
    {"MENU_BACK", nullptr},
    {"MENU_START", nullptr},
    {"MENU_DELETE", nullptr},
    {"MENU_WHITE", nullptr},
    {"MENU_BLACK", nullptr},
    {"MENU_YBUTTON", nullptr},
    {"MENU_BBUTTON", nullptr},
    {"MENU_LEFTTRIGGER", nullptr},
    {"MENU_RIGHTTRIGGER", nullptr},
    {"MENU_LTHUMB", nullptr},
    {"MENU_RTHUMB", nullptr},
    {"MENU_KEYBOARD", nullptr},
    {"MENU_MOUSECLICK", nullptr},
    {"MENU_MOUSEDOUBLECLICK", nullptr},
    {"MENU_MOUSELDOWN", nullptr},
    {"MENU_DMOUSEMOVE", nullptr},
    {"MENU_REFRESH", nullptr},
    {"START_00", nullptr},
    {"START_01", nullptr},
    {"START_02", nullptr},
    {"START_03", nullptr},
    {"SKIP_VIDEO", nullptr},
    {"REPLAY_PLAY_PAUSE", &InputActionReplayPlayPause},
    {"REPLAY_CAMERA", &InputActionReplayCamera},
    {"REPLAY_CHANGE_SPEED", &InputActionReplayChangeSpeed},
    {"REPLAY_OPEN_MENU", &InputActionReplayOpenMenu},
    {"REPLAY_VIEW_NEXT_SOLDIER", &InputActionReplayViewNextSoldier},
    {"REPLAY_TOGGLE_FULLSCREEN", &InputActionReplayToggleFullscreen},
    {"REPLAY_PLAY", &InputActionReplayPlay},
    {"REPLAY_PAUSE", &InputActionReplayPause},
    {"REPLAY_RESTART", &InputActionReplayRestart},
    {"REPLAY_ZOOM", &InputActionReplayZoom},
    {"REPLAY_JUMPTIME_OFF", &InputActionReplayJumpTimeOff},
    {"REPLAY_JUMPTIME_ON", &InputActionReplayJumpTimeOn},
    {"REPLAY_QUIT", &InputActionReplayQuit},
    {"REPLAY_OPEN_RADAR", &InputActionReplayOpenRadar},
    {"REPLAY_CLOSE_RADAR", &InputActionReplayCloseRadar},
    {"REPLAY_RADAR_SELECT", &InputActionReplayRadarSelect},
    {"GPS_REQUEST_RECON", &InputActionRequestRecon},
    {"RADIAL_MENU", &InputActionRadialMenu},
    {"RADIAL_DIRECTION", &InputActionRadialSelectDirection},
    {"RADIAL_SELECT", &InputActionRadialSelect},
    {"RADIAL_TOGGLE", &InputActionRadialToggle},
    {"RADIAL_CANCEL", &InputActionRadialCancel},
    {"RADIAL_HELD_BUTTON", nullptr},
    {"RADAR_CHANGE_MODE", &InputActionRadarChangeMode},
    {"RADAR_CHANGE_FACTION", &InputActionRadarChangeFaction},
    {"RADAR_SELECT", &InputActionRadarSelect},
    {"RADAR_SELECT_CHARACTER", &InputActionRadarSelectCharacter},
    {"RADAR_ZOOM", &InputActionRadarZoom},
    {"VEHICLE_MOVE_ORDER", &InputActionVehicleMoveOrder},
    {"VEHICLE_FIRE_ORDER", &InputActionVehicleFireOrder},
    {"SEND_PING", &InputActionSendPing},
    {"SELECT_GRENADE", &InputActionSelectGrenadeType},
    {"GRENADE_LINE_DRIVE", nullptr},
    {"GRENADE_TOGGLE_AXIS", &InputActionGrenadeCursorToggleAxis},
    {"GRENADE_THROW", &InputActionThrowGrenade},
    {"PRECISION_TAKE_SHOT", &InputActionPrecisionFireShot},
    {"SWITCH_TEAM", &InputActionSelectTeam},
    {"FIRE_SECTOR", &InputActionTeamFireOrder},
    {"SELECT_SOLDIER", &InputActionSelectDPadDirection},
    {"ZOOM", &InputActionCameraZoom},
    {"CANCEL_ORDER", &InputActionCancelOrder},
    {"TAKE_COVER", &InputActionTakeCover},
    {"SET_FALLBACK", &InputActionSetFallBackPos},
    {"FALLBACK", &InputActionFallBack},
    {"MOVE_ORDER", &InputActionTeamMoveOrder},
    {"SWITCH_MOVE_TEAM", &InputActionSelectTeamForMove},
    {"FIRE_ORDER", &InputActionTeamFireOrder},
    {"STATE_CHANGE", &InputActionSetHUDState},
    {"SET_INPUT_MAP", &InputActionSetInputMap},
    {"FACE_DIRECTION", &InputActionFaceDirection},
    {"RELOAD", &InputActionForceReload},
    {"OPEN_CURSOR_AT_SOLDIER", &InputActionOpenCursorAtSoldier},
    {"SPLIT_TEAM", &InputActionSplitTeam},
    {"REGROUP_TEAM", &InputActionRegroupTeam},
    {"TOGGLE_IN_GROUP", &InputActionToggleInGroup},
    {"TOGGLE_POSSE_ORDER", &InputActionTogglePosseOrder},
    {"CLEAR_BUTTON_STATUS", &InputActionClearButtonStatus},
    {"COMMON_PAUSE_MENU", &InputActionCommonPauseMenu},
    {"COMMON_REPORTING_MENU", nullptr},
    {"COMMON_CHAT", nullptr},
};
// Numbering restarts at 0 in each table: CAMERA is analog tag 0 while MENU_ACTION is digital tag
// 0. A tag number therefore means nothing without its table.
constexpr InputTagSource kAnalogSource[] = {
    {"CAMERA", &InputActionCameraAxis},
    {"CAMERA_ZOOM_ANALOG", &InputActionCameraZoomAnalog},
    {"GPS_ZOOM", &InputActionGPSZoom},
    {"GPS_PAN", &InputActionGPSPan},
    {"MENU_X", nullptr},
    {"MENU_Y", nullptr},
    {"MENU_Z", nullptr},
    {"RADAR_AXIS", &InputActionRadarAxis},
    {"TARGET_CURSOR_AXIS", &InputActionTargetCursorAxis},
    {"MOVE_CURSOR_AXIS", &InputActionMoveCursorAxis},
    {"GRENADE_CURSOR_AXIS", &InputActionGrenadeCursorAxis},
    {"GRENADE_CURSOR_SECONDARY_AXIS", &InputActionGrenadeCursorSecondaryAxis},
    {"PRECISION_CURSOR_AXIS", &InputActionPrecisionCursorAxis},
    {"VEHICLE_MOVE_CURSOR_AXIS", &InputActionVehicleMoveCursorAxis},
    {"MENU_MOUSEMOVE", nullptr},
    {"MOUSE_X", nullptr},
    {"MOUSE_Y", nullptr},
    {"MOUSE_WHEEL", nullptr},
};
// These rows have no handlers, so a handler lookup that lands here gives null even though the name
// is known.
constexpr InputTagSource kDebugDigitalSource[] = {
    {"DEBUG_UP", nullptr},
    {"DEBUG_DOWN", nullptr},
    {"DEBUG_LEFT", nullptr},
    {"DEBUG_RIGHT", nullptr},
    {"DEBUG_START", nullptr},
    {"DEBUG_BACK", nullptr},
    {"DEBUG_LTHUMB", nullptr},
    {"DEBUG_RTHUMB", nullptr},
    {"DEBUG_A", nullptr},
    {"DEBUG_B", nullptr},
    {"DEBUG_X", nullptr},
    {"DEBUG_Y", nullptr},
    {"DEBUG_BLACK", nullptr},
    {"DEBUG_WHITE", nullptr},
    {"DEBUG_STICK2_LEFT", nullptr},
    {"DEBUG_STICK2_RIGHT", nullptr},
    {"DEBUG_STICK2_UP", nullptr},
    {"DEBUG_STICK2_DOWN", nullptr},
    {"DEBUG_CONTROLS_COMBO_0", nullptr},
    {"DEBUG_CONTROLS_COMBO_1", nullptr},
    {"DEBUG_CONTROLS_DEBUG_CAMERA", nullptr},
    {"DEBUG_CONTROLS_DEBUG_DISPLAY", nullptr},
    {"DEBUG_DISPLAY_FOCUS", nullptr},
    {"DEBUG_CONTROLS_GOD_MODE", nullptr},
};
constexpr InputTagSource kDebugAnalogSource[] = {
    {"DEBUG_LSTICK_X", nullptr},
    {"DEBUG_LSTICK_Y", nullptr},
    {"DEBUG_RSTICK_X", nullptr},
    {"DEBUG_RSTICK_Y", nullptr},
    {"DEBUG_LTRIG", nullptr},
    {"DEBUG_RTRIG", nullptr},
    {"DEBUG_MOUSE_X", nullptr},
    {"DEBUG_MOUSE_Y", nullptr},
    {"DEBUG_MOUSE_WHEEL", nullptr},
};
// Buttons and axes number their controls separately, so ids repeat: ACTION is button 8 and
// LSTICK_X is axis 8, both on port 10, told apart only by the last column. START_00 to START_03
// and ACTION_00 to ACTION_03 name the same two buttons on one fixed port each.
constexpr ButtonSource kButtonSource[] = {
    {"UP", 0, 10, 0},
    {"DOWN", 1, 10, 0},
    {"LEFT", 2, 10, 0},
    {"RIGHT", 3, 10, 0},
    {"START", 4, 10, 0},
    {"BACK", 5, 10, 0},
    {"ACTION", 8, 10, 0},
    {"CANCEL", 9, 10, 0},
    {"X", 10, 10, 0},
    {"Y", 11, 10, 0},
    {"LTRIG", 14, 10, 0},
    {"RTRIG", 15, 10, 0},
    {"XTRA0", 12, 10, 0},
    {"XTRA1", 13, 10, 0},
    {"LTHUMB", 6, 10, 0},
    {"RTHUMB", 7, 10, 0},
    {"LSTICK_LEFT", 16, 10, 0},
    {"LSTICK_RIGHT", 17, 10, 0},
    {"LSTICK_UP", 18, 10, 0},
    {"LSTICK_DOWN", 19, 10, 0},
    {"RSTICK_LEFT", 20, 10, 0},
    {"RSTICK_RIGHT", 21, 10, 0},
    {"RSTICK_UP", 22, 10, 0},
    {"RSTICK_DOWN", 23, 10, 0},
    {"START_00", 4, 0, 0},
    {"START_01", 4, 1, 0},
    {"START_02", 4, 2, 0},
    {"START_03", 4, 3, 0},
    {"ACTION_00", 8, 0, 0},
    {"ACTION_01", 8, 1, 0},
    {"ACTION_02", 8, 2, 0},
    {"ACTION_03", 8, 3, 0},
    {"LSTICK_X", 8, 10, 1},
    {"LSTICK_Y", 9, 10, 1},
    {"RSTICK_X", 10, 10, 1},
    {"RSTICK_Y", 11, 10, 1},
    {"LTRIG_A", 6, 10, 1},
    {"RTRIG_A", 7, 10, 1},
};

// The array reference lets N be deduced, so the table always has exactly as many rows as its
// source.
template <size_t N>
constexpr std::array<InputTagRow, N> BuildTagTable(const InputTagSource (&source)[N]) {
  std::array<InputTagRow, N> rows{};
  for (size_t i = 0; i < N; ++i)
    rows[i] = InputTagRow{CrcStringConst(source[i].name), static_cast<uint32_t>(i), source[i].handler};
  return rows;
}

// The size 38 is written out here and has to change together with kButtonSource. With fewer source
// rows the constant evaluation would index past the array and fail to compile; further rows would
// not reach the table.
constexpr std::array<ControllerButtonRow, 38> BuildControllerButtonTable() {
  std::array<ControllerButtonRow, 38> rows{};
  for (size_t i = 0; i < rows.size(); ++i) {
    const ButtonSource& b = kButtonSource[i];
    rows[i] = ControllerButtonRow{CrcStringConst(b.name), b.control_id, b.port, b.is_analog};
  }
  return rows;
}

// Being constexpr, the tables are ready before any run-time initialiser, so other static objects
// may query them.
constexpr auto kDigitalTable = BuildTagTable(kDigitalSource);
constexpr auto kAnalogTable = BuildTagTable(kAnalogSource);
constexpr auto kDebugDigitalTable = BuildTagTable(kDebugDigitalSource);
constexpr auto kDebugAnalogTable = BuildTagTable(kDebugAnalogSource);
constexpr auto kButtonTable = BuildControllerButtonTable();
// Pins the row counts, so adding or dropping a tag needs a deliberate edit here. It does not
// notice reordering, which would silently break numbers fixed elsewhere, such as
// kTagRadialHeldButton (49) and kTagCommonPauseMenu (84).
static_assert(kDigitalTable.size() == 87 && kAnalogTable.size() == 18 && kDebugDigitalTable.size() == 24 &&
              kDebugAnalogTable.size() == 9);

// Linear search in which the first match wins; -1 can mark a miss because tag numbers start at 0.
int32_t FindIn(std::span<const InputTagRow> table, uint32_t name_hash) {
  for (const InputTagRow& row : table)
    if (row.name_hash == name_hash) return static_cast<int32_t>(row.tag_id);
  return -1;
}

// Pairs each table id with its source array and must stay in step with InputTagTable, since
// InputTagName checks the bound on one and reads the other.
const InputTagSource* SourceOf(uint8_t table) {
  switch (table) {
    case kDigitalTagTable: return kDigitalSource;
    case kAnalogTagTable: return kAnalogSource;
    case kDebugDigitalTagTable: return kDebugDigitalSource;
    case kDebugAnalogTagTable: return kDebugAnalogSource;
    default: return nullptr;
  }
}

}  // namespace

std::span<const InputTagRow> DigitalInputTagTable() { return kDigitalTable; }
std::span<const InputTagRow> AnalogInputTagTable() { return kAnalogTable; }
std::span<const InputTagRow> DebugDigitalInputTagTable() { return kDebugDigitalTable; }
std::span<const InputTagRow> DebugAnalogInputTagTable() { return kDebugAnalogTable; }
std::span<const ControllerButtonRow> ControllerButtonTable() { return kButtonTable; }

// An unknown table id gives an empty span, so searches find nothing and every index fails the
// bounds check.
std::span<const InputTagRow> InputTagTable(uint8_t table) {
  switch (table) {
    case kDigitalTagTable: return kDigitalTable;
    case kAnalogTagTable: return kAnalogTable;
    case kDebugDigitalTagTable: return kDebugDigitalTable;
    case kDebugAnalogTagTable: return kDebugAnalogTable;
    default: return {};
  }
}

// For example, DEBUG_UP returns 0 with the mark true and `table` 2, whereas MENU_ACTION also
// returns 0 but leaves the mark alone. Callers must therefore initialise the mark themselves
// before the call.
int32_t FindInputTagId(uint32_t name_hash, bool* debug_mark, uint8_t* table) {
  static constexpr uint8_t kOrder[4] = {kDigitalTagTable, kAnalogTagTable, kDebugDigitalTagTable,
                                        kDebugAnalogTagTable};
  for (uint8_t which : kOrder) {
    const int32_t tag = FindIn(InputTagTable(which), name_hash);
    if (tag < 0) continue;
    if (IsDebugTagTable(which) && debug_mark != nullptr) *debug_mark = true;
    if (table != nullptr) *table = which;
    return tag;
  }
  // On a miss only the mark is written; `table` keeps whatever the caller had in it.
  if (debug_mark != nullptr) *debug_mark = false;
  return -1;
}

// Keeping to one kind stops a button binding from picking up an axis's tag number: CAMERA is found
// with `analog` true and gives -1 with it false. `table` is untouched on a miss.
int32_t FindInputTagIdOfKind(uint32_t name_hash, bool analog, uint8_t* table) {
  const uint8_t game = analog ? kAnalogTagTable : kDigitalTagTable;
  const uint8_t debug = analog ? kDebugAnalogTagTable : kDebugDigitalTagTable;
  for (uint8_t which : {game, debug}) {
    const int32_t tag = FindIn(InputTagTable(which), name_hash);
    if (tag < 0) continue;
    if (table != nullptr) *table = which;
    return tag;
  }
  return -1;
}

// The first row with the name ends the search even when its handler is null, so a null answer does
// not show whether the name exists.
InputTagHandler FindInputTagHandler(uint32_t name_hash) {
  // Counting through the ids relies on the enum running without gaps from the digital table to the
  // debug analog one.
  for (uint8_t which = kDigitalTagTable; which <= kDebugAnalogTagTable; ++which)
    for (const InputTagRow& row : InputTagTable(which))
      if (row.name_hash == name_hash) return row.handler;
  return nullptr;
}

// Indexes directly, which works because a row's tag number equals its position: digital tag 27
// gives REPLAY_PLAY_PAUSE's handler.
InputTagHandler GetInputTagHandler(uint32_t tag, bool analog, bool debug) {
  const uint8_t which = debug ? (analog ? kDebugAnalogTagTable : kDebugDigitalTagTable)
                              : (analog ? kAnalogTagTable : kDigitalTagTable);
  const std::span<const InputTagRow> table = InputTagTable(which);
  return tag < table.size() ? table[tag].handler : nullptr;
}

const ControllerButtonRow* FindControllerButton(uint32_t name_hash) {
  for (const ControllerButtonRow& row : kButtonTable)
    if (row.name_hash == name_hash) return &row;
  return nullptr;
}

// The port must match exactly, with no fallback to the active controller: control 8 on port 0
// gives ACTION_00 and on port 10 ACTION, but control 10 on port 0 gives null because X is listed
// for port 10 only.
const ControllerButtonRow* FindControllerButtonById(uint32_t control_id, uint32_t port) {
  for (const ControllerButtonRow& row : kButtonTable)
    if (row.is_analog == 0 && row.port == port && row.control_id == control_id) return &row;
  return nullptr;
}

float AnalogInputValue(int32_t raw, uint32_t port) {
  // Full deflection of 32767 becomes 1.0, and on the scaled port 125 does. Nothing is clamped, so
  // -32768 comes out slightly below -1.
  const float scale = port == kScaledAnalogPort ? 0.008f : 1.0f / 32767.0f;
  return static_cast<float>(raw) * scale;
}

// Rows hold only hashes, so the text comes from the source array at the same index. The view
// points at a string literal and never dangles.
std::string_view InputTagName(uint8_t table, uint32_t tag) {
  const InputTagSource* source = SourceOf(table);
  return source != nullptr && tag < InputTagTable(table).size() ? source[tag].name : "";
}

std::string_view ControllerButtonName(const ControllerButtonRow* row) {
  // The row's index is worked out from its address, so the pointer must be one into kButtonTable,
  // as the Find functions return. A copied row lies outside that range and gives "".
  if (row == nullptr || row < kButtonTable.data() || row >= kButtonTable.data() + kButtonTable.size()) return "";
  return kButtonSource[row - kButtonTable.data()].name;
}
