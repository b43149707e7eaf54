#include "input/input_console.h"

#include <string>

#include "core/debug/console.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "core/text/crc_string.h"
#include "input/input_action_registry.h"
#include "input/input_tag_tables.h"
#include "input/radial_callbacks.h"

namespace {

constexpr const char* kGateNames[] = {"Action",        "ActionNoBlock",      "CineractiveAction",
                                      "CursorAction",  "UnitCursorAction",   "UnitAction",
                                      "UnitActionNoBlock", "TeamAction",     "VehicleAction",
                                      "SquadAction",   "OpForAction",        "MultiplayerAction",
                                      "SoloAction",    "PermanentSpectatorAction"};

void Gates(CConsole& console, uint32_t) {
  const CInputActionRegistry& registry = CInputActionRegistry::Get();
  for (const char* name : kGateNames) {
    const InputContextGate gate = registry.FindGate(CrcString(0, name));
    console.Print("%s: %s", name, gate == nullptr ? "not registered" : (gate() ? "open" : "closed"));
  }
}

void Name(CConsole& console, uint32_t) {
  std::string name;
  if (!console.GetArgString(1, name)) {
    console.Print("usage: Input.Name NAME (a control or an input tag)");
    return;
  }
  const uint32_t hash = CrcString(0, name.c_str());
  bool found = false;
  if (const ControllerButtonRow* row = FindControllerButton(hash)) {
    console.Print("control %s: row %d, %s %u, port %u", name.c_str(), static_cast<int>(row - ControllerButtonTable().data()),
                  row->is_analog ? "axis" : "button", row->control_id, row->port);
    found = true;
  }
  bool debug = false;
  uint8_t table = 0;
  const int32_t tag = FindInputTagId(hash, &debug, &table);
  if (tag >= 0) {
    static constexpr const char* kTables[] = {"digital", "analog", "debug digital", "debug analog"};
    console.Print("tag %s: %d in the %s table%s", name.c_str(), tag, kTables[table],
                  InputTagTable(table)[static_cast<size_t>(tag)].handler != nullptr ? ", with a handler" : "");
    found = true;
  }
  if (!found) console.Print("%s names no control and no tag", name.c_str());
}

}  // namespace

void RegisterInputConsoleCommands() {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Input.Gates", "the 14 context gates of the controls file, open or closed", console,
                            Gates);
  CConsole::RegisterCommand("Input.Name", "a control or input tag name through the tables: Input.Name NAME",
                            console, Name);
}

void LogInputRegistries() {
  // The registered handlers and most radial callbacks wait for the
  // player-input code: their names are real, their bodies take no event.
  NoteStandIn("InputAction handlers");
  NoteStandIn("radial-menu callbacks");
  int gates = 0;
  for (const InputActionEntry& entry : CInputActionRegistry::Get().Entries())
    gates += entry.kind == InputActionEntry::kGate;
  LOG_INFO(logcat::kInput,
           "%zu input actions (%d gates), %zu radial callbacks, tags %zu/%zu/%zu/%zu, %zu controls",
           CInputActionRegistry::Get().Count(), gates, CRadialCallbackRegistry::Get().Count(),
           DigitalInputTagTable().size(), AnalogInputTagTable().size(), DebugDigitalInputTagTable().size(),
           DebugAnalogInputTagTable().size(), ControllerButtonTable().size());
}
