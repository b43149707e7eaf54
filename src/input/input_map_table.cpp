#include "input/input_map_table.h"

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "input/controller_input.h"
#include "input/controls_file.h"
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

struct ParsedFile {
  std::string text;
  ControlsFileMaps maps;
};
// Each distinct controls file read in this run keeps its maps for the rest
// of the run (contexts hold map pointers across changes of state); the
// current one is that of the maps packed now.
std::deque<ParsedFile>& ParsedFiles() {
  static std::deque<ParsedFile> files;
  return files;
}
ParsedFile*& CurrentFile() {
  static ParsedFile* current = nullptr;
  return current;
}

InputMap* FileMap(uint32_t name_hash) {
  ParsedFile* current = CurrentFile();
  return current != nullptr ? current->maps.Find(name_hash) : nullptr;
}

}  // namespace

// "MENU_COMMON" is built in; the other maps come from the controls file.
InputMap* CInputMapTable::Find(uint32_t name_hash) {
  InputMap& menu = MenuMap();
  if (name_hash == menu.name_hash) return &menu;
  return FileMap(name_hash);
}

void SetControlsFileText(std::string_view text) {
  ParsedFile*& current = CurrentFile();
  current = nullptr;
  if (text.empty()) return;
  for (ParsedFile& file : ParsedFiles())
    if (file.text == text) current = &file;
  if (current != nullptr) return;
  current = &ParsedFiles().emplace_back();
  current->text = std::string(text);
  std::vector<std::string> messages;
  const size_t maps = ParseControlsFile(current->text, kControlsFileName, &current->maps, &messages);
  for (const std::string& message : messages) LOG_WARN(logcat::kInput, "%s", message.c_str());
  LOG_INFO(logcat::kInput, "%s: %zu input maps", kControlsFileName, maps);
}
