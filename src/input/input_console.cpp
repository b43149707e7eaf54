/*
 * Implements the debug console's view of the input system: gate states, name lookups, packed maps,
 * context stacks and recent events. NoteInputEvent writes events into a ring of eight slots, and
 * the "input" command reads the ring back from oldest to newest. The other commands keep no state
 * and query the registries and tables each time they run. RegisterInputConsoleCommands connects
 * the functions to their command names.
 */
#include "input/input_console.h"

#include <string>

#include "core/debug/console.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "input/controller_input.h"
#include "input/input_action_registry.h"
#include "input/input_map_table.h"
#include "input/input_tag_tables.h"
#include "input/radial_callbacks.h"
#include "input/radial_console.h"

namespace {

constexpr const char* kGateNames[] = {"Action",        "ActionNoBlock",      "CineractiveAction",
                                      "CursorAction",  "UnitCursorAction",   "UnitAction",
                                      "UnitActionNoBlock", "TeamAction",     "VehicleAction",
                                      "SquadAction",   "OpForAction",        "MultiplayerAction",
                                      "SoloAction",    "PermanentSpectatorAction"};

void Gates(CConsole& console, uint32_t) {
  const CInputActionRegistry& registry = CInputActionRegistry::Get();
  for (const char* name : kGateNames) {
    // The gate is looked up and called on every run of the command, so the output shows the state
    // at that moment. The null test keeps an unregistered name from being called.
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
    // Subtracting the start of the table from the row pointer gives the row's index, which works
    // because FindControllerButton returns a pointer into that same table. A name may be both a
    // control and a tag, so the search goes on after a match.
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

struct NotedEvent {
  uint32_t tag = 0;
  bool analog = false;
  uint32_t parameter = 0;
  uint32_t count = 0;
};
constexpr size_t kNotedEvents = 8;
// A ring: g_next_event is the slot to be written next, and so holds the oldest event once all
// slots are used. A count of 0 marks a slot that was never filled.
NotedEvent g_events[kNotedEvents];
size_t g_next_event = 0;

void PrintContext(CConsole& console, const char* stack, const CInputContext* context) {
  const InputMap* map = context != nullptr ? context->GetInputMap() : nullptr;
  console.Print("%s top: %s, map %08X", stack, context == nullptr ? "none" : (context->IsActive() ? "active" : "inactive"),
                map != nullptr ? map->name_hash : 0u);
}

void Input(CConsole& console, uint32_t) {
  const CInputMapTable& table = CInputMapTable::Get();
  console.Print("input maps: %u packed in %llu bytes", table.Count(), static_cast<unsigned long long>(table.BlockBytes()));
  for (uint32_t i = 0; i < table.Count(); ++i) {
    const InputMap* map = table.MapAt(i);
    console.Print("  map %08X: %u button, %u axis bindings, next %08X", map->name_hash, map->digital_count,
                  map->analog_count, map->next_map != nullptr ? map->next_map->name_hash : 0u);
  }
  InputContextStacks& stacks = CInputSystem::Get().Stacks();
  PrintContext(console, "main", stacks.main.Top());
  PrintContext(console, "overlay", stacks.overlay.Top());
  for (size_t n = 0; n < kNotedEvents; ++n) {
    // Starting at the next slot to be written gives oldest first. With g_next_event at 3 the order
    // is 3, 4, 5, 6, 7, 0, 1, 2; before the ring has filled, the empty slots come up first and are
    // skipped.
    const NotedEvent& e = g_events[(g_next_event + n) % kNotedEvents];
    if (e.count == 0) continue;
    const std::string_view name = InputTagName(e.analog ? kAnalogTagTable : kDigitalTagTable, e.tag);
    // A string_view need not end in a zero byte, so its length is passed as the precision.
    console.Print("event %u: %.*s, parameter %08X", e.count, static_cast<int>(name.size()), name.data(), e.parameter);
  }
}

uint32_t g_event_count = 0;

}  // namespace

void NoteInputEvent(uint32_t tag, bool analog, uint32_t parameter_hash) {
  // Axes report every frame; only their changes of parameter are kept.
  const NotedEvent& last = g_events[(g_next_event + kNotedEvents - 1) % kNotedEvents];
  // The comparison is with the newest event only, found at slot 7 when g_next_event is 0. One axis
  // repeating is kept once, but two axes reporting in turn (A, B, A, B) are kept four times and
  // push out older events.
  if (analog && last.count != 0 && last.analog && last.tag == tag && last.parameter == parameter_hash) return;
  // The counter is raised before it is stored, so the first event gets 1 and is not taken for an
  // empty slot.
  g_events[g_next_event] = NotedEvent{tag, analog, parameter_hash, ++g_event_count};
  g_next_event = (g_next_event + 1) % kNotedEvents;
}

void RegisterInputConsoleCommands() {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Input.Gates", "the 14 context gates of the controls file, open or closed", console,
                            Gates);
  CConsole::RegisterCommand("Input.Name", "a control or input tag name through the tables: Input.Name NAME",
                            console, Name);
  CConsole::RegisterCommand("input", "the packed input maps, the contexts on top and the last input events", console,
                            Input);
  RegisterRadialConsoleCommands();
}

void LogInputRegistries() {
  int gates = 0;
  for (const InputActionEntry& entry : CInputActionRegistry::Get().Entries())
    gates += entry.kind == InputActionEntry::kGate;
  LOG_INFO(logcat::kInput,
           "%zu input actions (%d gates), %zu radial callbacks, tags %zu/%zu/%zu/%zu, %zu controls",
           CInputActionRegistry::Get().Count(), gates, CRadialCallbackRegistry::Get().Count(),
           DigitalInputTagTable().size(), AnalogInputTagTable().size(), DebugDigitalInputTagTable().size(),
           DebugAnalogInputTagTable().size(), ControllerButtonTable().size());
}
