// Dispatches arbitrary controller states through a gameplay input context on
// the sample level's "GAMEPLAY_COMMON" (no level loaded): each 12 bytes of
// input are one frame's 24 pad buttons (3 bytes of bits), the four stick
// axes (8 bytes) and the frame's milliseconds (1 byte).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/text/crc_string.h"
#include "input/controller_input.h"
#include "input/input_context.h"
#include "input/input_dispatch.h"
#include "input/input_map_table.h"

namespace {
// After the map's name, each line gives a control and then groups of four words: action class,
// trigger, command and argument. XTRA1, LTRIG and RTRIG carry two groups, one for DOWN and one for
// UP.
constexpr const char* kMaps =
    "[InputMap]\nName GAMEPLAY_COMMON\n"
    "LSTICK_X CursorAction ANALOG MOVE_CURSOR_AXIS X_AXIS\nLSTICK_Y CursorAction ANALOG MOVE_CURSOR_AXIS Y_AXIS\n"
    "RSTICK_X CineractiveAction ANALOG CAMERA X_AXIS\nRSTICK_Y CineractiveAction ANALOG CAMERA Y_AXIS\n"
    "ACTION TeamAction DOWN MOVE_ORDER tight\nX TeamAction DOWN FIRE_ORDER bothbuddies\n"
    "Y TeamAction DOWN TAKE_COVER none\nCANCEL TeamAction DOWN CANCEL_ORDER none\n"
    "XTRA0 TeamAction DOWN FACE_DIRECTION none\nUP SquadAction DOWN SWITCH_TEAM US_A\n"
    "RIGHT CineractiveAction HOLD SWITCH_TEAM US_X\nLEFT CineractiveAction DOWN CLEAR_BUTTON_STATUS none\n"
    "XTRA1 SquadAction DOWN SWITCH_MOVE_TEAM BuddyTeam2 SquadAction UP SWITCH_MOVE_TEAM BuddyTeamNone\n"
    "START ActionNoBlock DOWN COMMON_PAUSE_MENU none\nBACK ActionNoBlock UP COMMON_REPORTING_MENU none\n"
    "DOWN TeamAction DOWN FALLBACK none\nLTHUMB TeamAction DOWN SET_FALLBACK none\n"
    "RTHUMB TeamAction DOWN PRECISION_TAKE_SHOT none\n"
    "LTRIG SquadAction DOWN OPEN_CURSOR_AT_SOLDIER none SquadAction UP TOGGLE_IN_GROUP none\n"
    "RTRIG TeamAction DOWN VEHICLE_FIRE_ORDER smoke TeamAction UP SEND_PING none\n"
    "LSTICK_UP TeamAction DOWN VEHICLE_MOVE_ORDER none\n";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CInputSystem& input = CInputSystem::Get();
  // The input system is shared by all runs in the process, so only a run that finds its slots not
  // ready sets it up.
  if (!input.SlotsReady()) input.Init();
  CInputMapTable& table = CInputMapTable::Get();
  table.Reset();
  LoadControlsText(kMaps, "console_controls.ini");
  // The size comes from the table, so the text must be loaded first.
  std::vector<uint8_t> block(static_cast<size_t>(table.GetPackedSize()));
  if (!table.Build(block.data(), block.size())) return 0;
  input.SetActiveControllerSlot(0);
  CInputContext context;
  context.Init(CrcStringConst("GAMEPLAY_COMMON"), &GameplayDigitalInputHandler, nullptr, &GameplayAnalogInputHandler);
  // The stack is handed the address of a local, so the context must be removed before the function
  // returns.
  input.Stacks().main.Push(&context);
  InputDeviceRecord& pad = input.Record(0);
  // A tail shorter than 12 bytes is ignored: 30 bytes give two frames and leave 6 unread.
  for (size_t at = 0; at + 12 <= size; at += 12) {
    const uint8_t* f = data + at;
    // Button b is bit b % 8 of byte b / 8, so button 10 is bit 2 of f[1].
    for (uint32_t b = 0; b < pad.digital.count && b < 24; ++b)
      pad.digital.data[b] = (f[b / 8] >> (b % 8)) & 1 ? 0x80 : 0;
    // Each axis is a signed little-endian word: axis 1 comes from f[5] and f[6], and bytes 00 80
    // give -32768.
    for (uint32_t a = 0; a < 4; ++a)
      pad.analog.data[8 + a] = static_cast<int16_t>(f[3 + 2 * a] | f[4 + 2 * a] << 8);
    ProcessInputContext(&context, &input, f[11]);
  }
  input.Stacks().main.Remove(&context);
  // Undoes the shared state, so that the next input does not start with this one's buttons or
  // slot.
  input.SetActiveControllerSlot(-1);
  input.ClearState();
  table.Reset();
  return 0;
}
