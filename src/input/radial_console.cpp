/*
 * Lists the registered radial menus on the debug console and opens one by name. Menus hold plain
 * function pointers and tag hashes, so the listing turns pointers back into callback name hashes
 * by searching the registry, and tag hashes into names through the input tag tables. The open
 * command goes through OpenRadialMenu, so the menu's locks and its enter callback apply here too.
 */
#include "input/radial_console.h"

#include <string>
#include <string_view>

#include "core/debug/console.h"
#include "core/text/crc_string.h"
#include "input/input_tag_tables.h"
#include "input/radial_callbacks.h"
#include "input/radial_menu_controller.h"

namespace {

// The registered name hash of a bound callback, or 0 for an empty one.
template <class Fn>
uint32_t CallbackName(Fn fn, Fn RadialCallback::* field) {
  // Without this test an empty pointer would match the first entry whose own field is empty, and
  // that entry's hash would be printed.
  if (fn == nullptr) return 0;
  // Entries are compared by function address, so when two of them share a function the first one's
  // hash is returned.
  for (const RadialCallbackEntry& entry : CRadialCallbackRegistry::Get().Entries())
    if (entry.callback.*field == fn) return entry.name_hash;
  return 0;
}

std::string TagName(uint32_t hash) {
  uint8_t table = kDigitalTagTable;
  // The lookup takes the table by address, so the name below is asked from whatever table it left
  // there.
  const int32_t id = FindInputTagIdOfKind(hash, false, &table);
  if (id < 0) return "?";
  return std::string(InputTagName(table, static_cast<uint32_t>(id)));
}

// TagName's temporary string lives until Print returns, which keeps its c_str pointer valid for
// the call.
void PrintActions(CConsole& console, const char* what, const RadialActionPair* actions) {
  for (int i = 0; i < kRadialActionPairs; ++i)
    if (actions[i].action != 0)
      console.Print("    %s action %s %08X", what, TagName(actions[i].action).c_str(), actions[i].parameter);
}

void Radials(CConsole& console, uint32_t) {
  static constexpr const char* kDirections[kRadialDirections] = {"up", "down", "left", "right"};
  const CRadialCallbackRegistry& registry = CRadialCallbackRegistry::Get();
  console.Print("%zu radial menus, %zu callbacks", registry.MenuCount(), registry.Count());
  for (const RadialMenu& menu : registry.Menus()) {
    console.Print("menu %08X: %s, enter %08X, exit %08X, cancel %08X, toggle %08X, locks %u", menu.name_hash,
                  menu.mode == RadialMenu::kModeToggle ? "toggle" : "hold",
                  CallbackName(menu.enter, &RadialCallback::test), CallbackName(menu.exit, &RadialCallback::action),
                  CallbackName(menu.cancel, &RadialCallback::action), menu.toggle_hash, menu.lock_flags);
    static constexpr const char* kSets[RadialMenu::kSelectSets] = {"Select", "Alt1", "Alt2"};
    // The sets are indexed as in CRadialMenuController::Select: 0 Select, 1 Alt1, 2 Alt2.
    for (int set = 0; set < RadialMenu::kSelectSets; ++set) PrintActions(console, kSets[set], menu.select_actions[set]);
    for (int d = 0; d < kRadialDirections; ++d) {
      const RadialDirection& direction = menu.directions[d];
      console.Print("  %s \"%s\": vis %08X, text %08X, default %08X, setup %08X", kDirections[d], direction.label_key,
                    CallbackName(direction.visible, &RadialCallback::test),
                    CallbackName(direction.text, &RadialCallback::text),
                    CallbackName(direction.default_test, &RadialCallback::test),
                    CallbackName(direction.setup, &RadialCallback::setup));
      PrintActions(console, kDirections[d], direction.actions);
    }
  }
}

void Radial(CConsole& console, uint32_t) {
  std::string name;
  if (!console.GetArgString(1, name)) {
    console.Print("usage: Input.Radial NAME (a menu of the radial menu file)");
    return;
  }
  const uint32_t hash = CrcString(0, name.c_str());
  if (CRadialCallbackRegistry::Get().FindMenu(hash) == nullptr) {
    console.Print("no radial menu %s", name.c_str());
    return;
  }
  // While this bit is set, the next RadialInputFrameCallback clears it and returns without testing
  // the held button, so a hold-mode menu is not selected in its first frame.
  CRadialMenuController::Get().flags |= CRadialMenuController::kOpeningFrame;
  OpenRadialMenu(hash);
  // OpenRadialMenu returns nothing, so the outcome is read back from the controller.
  console.Print("radial menu %s %s", name.c_str(), CRadialMenuController::Get().IsOpen() ? "open" : "refused");
}

}  // namespace

void RegisterRadialConsoleCommands() {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Input.Radials", "the radial menus read, their directions, actions and callbacks",
                            console, Radials);
  CConsole::RegisterCommand("Input.Radial", "opens a radial menu by name: Input.Radial NAME", console, Radial);
}
