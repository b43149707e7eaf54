#include "input/input_map_table.h"

#include "core/debug/stand_in.h"
#include "core/text/crc_string.h"

namespace {

DigitalBinding Bind(uint16_t button, uint16_t tag) {
  DigitalBinding binding;
  binding.device_slot = kActiveControllerDeviceSlot;
  binding.button_index = button;
  binding.event_mask = kBindingOnDown;
  binding.tag_id = tag;
  return binding;
}

// "MENU_COMMON": ACTION accepts, CANCEL and BACK go back, the D-pad and the
// left stick move, START starts; the other buttons have tags of their own.
DigitalBinding g_menu_bindings[] = {
    Bind(kButtonAction, kMenuAction),
    Bind(kButtonCancel, kMenuBack),
    Bind(kButtonBack, kMenuBack),
    Bind(kButtonStart, kMenuStart),
    Bind(kButtonUp, kMenuUp),
    Bind(kButtonDown, kMenuDown),
    Bind(kButtonLeft, kMenuLeft),
    Bind(kButtonRight, kMenuRight),
    Bind(kButtonLeftStickUp, kMenuUp),
    Bind(kButtonLeftStickDown, kMenuDown),
    Bind(kButtonLeftStickLeft, kMenuLeft),
    Bind(kButtonLeftStickRight, kMenuRight),
    Bind(kButtonX, kMenuDelete),
    Bind(kButtonY, kMenuYButton),
    Bind(kButtonWhite, kMenuWhite),
    Bind(kButtonBlack, kMenuBlack),
    Bind(kButtonLeftTrigger, kMenuLeftTrigger),
    Bind(kButtonRightTrigger, kMenuRightTrigger),
    Bind(kButtonLeftThumb, kMenuLeftThumb),
    Bind(kButtonRightThumb, kMenuRightThumb),
};

InputMap MakeMenuMap() {
  InputMap map;
  map.name_hash = CrcStringConst("MENU_COMMON");
  map.digital = g_menu_bindings;
  map.digital_count = sizeof g_menu_bindings / sizeof g_menu_bindings[0];
  return map;
}
InputMap g_menu_map = MakeMenuMap();

}  // namespace

// The controls file's maps are not parsed yet: only the menus' map exists.
InputMap* CInputMapTable::Find(uint32_t name_hash) {
  NoteStandIn("CInputMapTable::Find");
  return name_hash == g_menu_map.name_hash ? &g_menu_map : nullptr;
}
