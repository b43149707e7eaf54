#include "input/input_map_table.h"

#include <vector>

#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "core/text/crc_string.h"
#include "input/input_binding.h"

namespace {

// "MENU_COMMON": ACTION accepts, CANCEL and BACK go back, the D-pad and the
// left stick move, START starts; the other buttons have tags of their own.
// Written as a controls file names them, and resolved through the tables.
struct MenuBindingText {
  const char* control;
  const char* tag;
};
constexpr MenuBindingText kMenuBindings[] = {
    {"ACTION", "MENU_ACTION"},        {"CANCEL", "MENU_BACK"},         {"BACK", "MENU_BACK"},
    {"START", "MENU_START"},          {"UP", "MENU_UP"},               {"DOWN", "MENU_DOWN"},
    {"LEFT", "MENU_LEFT"},            {"RIGHT", "MENU_RIGHT"},         {"LSTICK_UP", "MENU_UP"},
    {"LSTICK_DOWN", "MENU_DOWN"},     {"LSTICK_LEFT", "MENU_LEFT"},    {"LSTICK_RIGHT", "MENU_RIGHT"},
    {"X", "MENU_DELETE"},             {"Y", "MENU_YBUTTON"},           {"XTRA1", "MENU_WHITE"},
    {"XTRA0", "MENU_BLACK"},          {"LTRIG", "MENU_LEFTTRIGGER"},   {"RTRIG", "MENU_RIGHTTRIGGER"},
    {"LTHUMB", "MENU_LTHUMB"},        {"RTHUMB", "MENU_RTHUMB"},
};

InputMap& MenuMap() {
  static std::vector<DigitalBinding> bindings;
  static InputMap map;
  if (map.name_hash == 0) {
    for (const MenuBindingText& text : kMenuBindings) {
      DigitalBinding binding;
      std::string why;
      if (MakeInputBinding(InputBindingText{text.control, "", "", "DOWN", text.tag, ""}, &binding, nullptr, &why) ==
          InputBindingKind::kDigital)
        bindings.push_back(binding);
      else
        LOG_ERROR(logcat::kInput, "MENU_COMMON: %s", why.c_str());
    }
    map.name_hash = CrcStringConst("MENU_COMMON");
    map.digital = bindings.data();
    map.digital_count = static_cast<uint32_t>(bindings.size());
  }
  return map;
}

}  // namespace

// The controls file's maps are not parsed yet: only the menus' map exists.
InputMap* CInputMapTable::Find(uint32_t name_hash) {
  NoteStandIn("CInputMapTable::Find");
  InputMap& menu = MenuMap();
  return name_hash == menu.name_hash ? &menu : nullptr;
}
