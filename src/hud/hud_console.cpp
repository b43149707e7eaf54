/*
 * Adds the HUD's debug-console commands, which either log HUD state or change it while the game
 * runs. Each command is a plain function that reads its arguments from the console, prints a usage
 * line when a required one is missing, and then works on the HUD's singletons. A static
 * initialiser at the end of the namespace registers them. The widget and meter commands take slots
 * from one fixed pool, which the count functions and ClearHUDConsoleElements share.
 */
#include "hud/hud_console.h"

#include <string>

#include "core/debug/console.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "core/text/whole_number.h"
#include "hud/cursor_info.h"
#include "hud/hud_draw.h"
#include "hud/hud_elements.h"
#include "hud/hud_controller.h"
#include "hud/hud_markers.h"
#include "hud/hud_state_machine.h"
#include "hud/hud_team_records.h"
#include "hud/objective_markers.h"
#include "hud/unit_roster.h"
#include "hud/unit_selection.h"
#include "hud/team_death_panel.h"
#include "hud/unit_status_panel.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

// Slots fill from index 0 upwards, so those below a count are in use and the count is also the
// index of the next free slot. Single slots are not given back; the whole pool is emptied at once.
struct ConsoleElements {
  CHUDWidget widgets[kHUDConsoleWidgets];
  CHUDMeter meters[kHUDConsoleMeters];
  int widget_count = 0;
  int meter_count = 0;
};
// A function-local static is built on the first call, so the pool does not depend on the order in
// which the program's static objects are constructed.
ConsoleElements& Elements() {
  static ConsoleElements elements;
  return elements;
}

void Show(CConsole& console, uint32_t) {
  const CHUDStateMachine& machine = CHUDStateMachine::Get();
  std::string refused;
  // The separator goes in front of each name except the first, so refused states A and B print as
  // "A, B".
  for (const CHUDState* state : machine.States())
    if (state->IsRefused()) refused += std::string(refused.empty() ? "" : ", ") + state->Name();
  console.Print("HUD: state %s, input map 0x%08X%s", machine.Current()->Name(), HUDInputMapHash(),
                machine.Locked() ? ", locked" : "");
  console.Print("HUD: refused %s", refused.empty() ? "none" : refused.c_str());
  console.Print("HUD: rings %u and %u elements, palette %d of %d entries", HUDRingCount(0), HUDRingCount(1),
                CHUDPalette::Get().Filled(), CHUDPalette::kEntries);
  const CUnitRoster& roster = CUnitRoster::Get();
  console.Print("HUD: lower-left block %s, status panel %d entries%s", roster.hidden != 0 ? "hidden" : "shown",
                CUnitStatusPanel::Get().count, CUnitStatusPanel::Get().focus != 0 ? ", focus" : "");
}

// The status callouts, the D-pad, the information bar and the CE values.
void Panels(CConsole&, uint32_t) {
  CUnitStatusPanel::Get().LogState();
  CUnitRoster::Get().LogPanels();
  CTeamDeathPanel::Get().LogState();
}

// The formation display and the objective markers.
void Markers(CConsole&, uint32_t) {
  CHUDMarkers::Get().LogState();
  CObjectiveMarkers::Get().LogState();
}

void CursorInfo(CConsole&, uint32_t) { CCursorInfo::Get().LogState(); }

// The roster's slots and selection, the controlled unit and the records of
// the teams the HUD keeps.
void Units(CConsole& console, uint32_t) {
  const CHUDController& hud = CHUDController::Get();
  const CCore* unit = hud.ControlledUnit();
  console.Print("HUD: controlled unit %s, flags 0x%04X, spectator %u", unit != nullptr ? unit->GetName() : "none",
                hud.flag_word, hud.spectator_state);
  CUnitRoster::Get().LogState();
  console.Print("HUD: %d team records", HUDTeamRecordCount());
  // Without a record for the selected team the last line is simply left out.
  const CHUDTeamRecord* record = HUDTeamRecordOf(GetSelectedTeam());
  if (record != nullptr)
    console.Print("HUD: selected team %08X, order flags %u, new-order time %.2f", record->team, record->order_flags,
                  static_cast<double>(record->new_order_timer));
}

void SwitchState(CConsole& console, uint32_t) {
  std::string name;
  if (!console.GetArgString(1, name)) {
    console.Print("usage: HUD.State NAME");
    return;
  }
  CHUDStateMachine& machine = CHUDStateMachine::Get();
  // The name is looked up first so that a mistyped one is reported and leaves the current state
  // alone.
  if (machine.FindState(CrcStringConst(name)) == nullptr) {
    console.Print("HUD: no state %s", name.c_str());
    return;
  }
  machine.SetStateByName(CrcStringConst(name), false);
  // Prints the state that is current after the request, not the name typed, so the output shows
  // where the machine really ended up.
  console.Print("HUD: state %s", machine.Current()->Name());
}

// Hands the HUD's control to a unit of the level by name (a soldier or a
// vehicle with an AI actor) and puts the HUD in that unit's inactive state.
void Control(CConsole& console, uint32_t) {
  std::string name;
  if (!console.GetArgString(1, name)) {
    console.Print("usage: HUD.Control UNIT");
    return;
  }
  CCore* unit = CSpawnManager::Get().FindCore(CrcString(0, name.c_str()));
  // A unit found by name but without an AI actor gets the same answer as a name nobody has.
  if (unit == nullptr || unit->GetAIActor() == nullptr) {
    console.Print("HUD.Control: no unit %s", name.c_str());
    return;
  }
  CHUDController& hud = CHUDController::Get();
  // Control is asked for without force, so RefusesControl may turn it down. The call returns
  // nothing, which is why the controlled unit is compared with the requested one afterwards.
  hud.SetControlledUnit(unit, 0, false, true, false);
  if (hud.ControlledUnit() != unit) {
    console.Print("HUD.Control: %s takes no control", name.c_str());
    return;
  }
  CHUDStateMachine& machine = CHUDStateMachine::Get();
  // SetControlledUnit leaves the state alone when the soldier was already under control, so the
  // switch is made here as well.
  machine.SetInactive();
  console.Print("HUD.Control: controlling %s (%s), state %s", name.c_str(),
                unit->GetAIVehicle() != nullptr ? "vehicle" : "soldier", machine.Current()->Name());
}

// A palette index, or the first palette entry of that texture name, or the
// texture itself.
bool SetWidgetIcon(CHUDWidget& widget, const std::string& icon) {
  int64_t index = 0;
  // Text that is a whole number counts as a palette index, even if a texture has that name. The
  // limits keep the value within 32 bits, so the cast below loses nothing.
  if (ParseWholeIntIn(icon, INT32_MIN, INT32_MAX, index)) {
    widget.SetIcon(static_cast<int32_t>(index));
    return widget.element.icon != nullptr;
  }
  // An entry whose name matches but which holds no texture is passed over, so a later entry of the
  // same name, or the direct load below, can still supply the icon.
  for (int i = 0; i < CHUDPalette::kEntries; ++i) {
    if (icon == CHUDPalette::EntryName(i) && CHUDPalette::Get().Entry(i) != nullptr) {
      widget.SetIcon(i);
      return true;
    }
  }
  return widget.element.LoadIcon(CrcStringConst(icon), false);
}

void AddWidget(CConsole& console, uint32_t) {
  ConsoleElements& elements = Elements();
  std::string icon, text;
  float x = 0.0f, y = 0.0f;
  if (!console.GetArgString(1, icon) || !console.GetArgFloat(2, x) || !console.GetArgFloat(3, y)) {
    console.Print("usage: HUD.Widget ICON X Y TEXT");
    return;
  }
  // Arguments 1 to 3 are the icon and position; the rest are joined again with single spaces. For
  // "HUD.Widget 5 10 20 Hello there", arguments 4 and 5 become the text "Hello there".
  for (int i = 4; i < console.GetArgCount(); ++i) {
    std::string word;
    console.GetArgString(i, word);
    text += (text.empty() ? "" : " ") + word;
  }
  // With 16 slots the last valid index is 15, so a count of 16 has to stop here, before the array
  // is indexed.
  if (elements.widget_count >= kHUDConsoleWidgets) {
    console.Print("HUD: all %d console widgets are in use", kHUDConsoleWidgets);
    return;
  }
  CHUDWidget& widget = elements.widgets[elements.widget_count];
  // A missing icon does not end the command: the widget is still placed and takes up a slot.
  if (!SetWidgetIcon(widget, icon)) console.Print("HUD: no icon %s; the widget shows its text only", icon.c_str());
  widget.element.x = x;
  widget.element.y = y;
  widget.element.width = widget.element.height = 32.0f;
  widget.element.alignment = 0;
  if (!text.empty()) widget.SetTextNarrow(text.c_str(), CrcStringConst("Body"));
  widget.SetVisible(true);
  // The count moves on only once the slot is set up, so the early returns above use up no slot.
  ++elements.widget_count;
  LOG_INFO(logcat::kHUD, "HUD: widget %s at (%.0f, %.0f)", icon.c_str(), static_cast<double>(x), static_cast<double>(y));
}

void AddMeter(CConsole& console, uint32_t) {
  ConsoleElements& elements = Elements();
  float x = 0.0f, y = 0.0f, fill = 0.0f;
  if (!console.GetArgFloat(1, x) || !console.GetArgFloat(2, y) || !console.GetArgFloat(3, fill)) {
    console.Print("usage: HUD.Meter X Y FILL");
    return;
  }
  // The same limit as for widgets, with 8 slots. The arguments are checked first, so a faulty
  // command prints its usage even when the pool is full.
  if (elements.meter_count >= kHUDConsoleMeters) {
    console.Print("HUD: all %d console meters are in use", kHUDConsoleMeters);
    return;
  }
  CHUDMeter& meter = elements.meters[elements.meter_count];
  const CHUDPalette& palette = CHUDPalette::Get();
  // The fill over the frame's background, the frame on top.
  meter.layers[0].icon = palette.Entry(67);
  meter.layers[1].icon = palette.Entry(23);
  meter.layers[2].icon = palette.Entry(22);
  // These numbers, not the array order, decide what covers what: layers[1] at 0 lies lowest,
  // layers[0] at 1 covers it, and layers[2] at 2 comes last.
  meter.layers[0].SetLayer(1);
  meter.layers[1].SetLayer(0);
  meter.layers[2].SetLayer(2);
  meter.x = x;
  meter.y = y;
  meter.width = 128.0f;
  meter.height = 16.0f;
  meter.alignment = 0;
  meter.direction = 3;
  meter.SetFill(fill);
  meter.AddToRing(0);
  ++elements.meter_count;
  // Logs the fill the meter holds after SetFill, not the argument as typed.
  LOG_INFO(logcat::kHUD, "HUD: meter at (%.0f, %.0f) filled %.2f", static_cast<double>(x), static_cast<double>(y),
           static_cast<double>(meter.fill));
}

// The variable exists only so that its initialiser runs once during static initialisation; its
// value carries no information. A new command needs its own line here to be reachable.
const bool g_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("HUD.Show", "logs the HUD state, refused states, ring counts and palette", console,
                            &Show);
  CConsole::RegisterCommand("HUD.Units", "logs the roster's slots, the controlled unit and the team records",
                            console, &Units);
  CConsole::RegisterCommand("HUD.Panels", "logs the status callouts, the D-pad, the information bar, the CE values and the team-death panel",
                            console, &Panels);
  CConsole::RegisterCommand("HUD.Markers", "logs the formation display and the objective markers", console,
                            &Markers);
  CConsole::RegisterCommand("HUD.CursorInfo", "logs the cursor information's icons, objective, timer and draws",
                            console, &CursorInfo);
  CConsole::RegisterCommand("HUD.State", "switches the HUD state: HUD.State NAME", console, &SwitchState);
  CConsole::RegisterCommand("HUD.Control", "gives the HUD control of a unit: HUD.Control UNIT", console, &Control);
  CConsole::RegisterCommand("HUD.Widget", "adds a HUD widget: HUD.Widget ICON X Y TEXT", console, &AddWidget);
  CConsole::RegisterCommand("HUD.Meter", "adds a HUD meter: HUD.Meter X Y FILL", console, &AddMeter);
  return true;
}();

}  // namespace

int HUDConsoleWidgetCount() { return Elements().widget_count; }
int HUDConsoleMeterCount() { return Elements().meter_count; }

// Goes over all the slots, used or not, and then sets both counts to 0, so the next widget or
// meter starts again at index 0.
void ClearHUDConsoleElements() {
  ConsoleElements& elements = Elements();
  for (CHUDWidget& widget : elements.widgets) widget.Clear();
  for (CHUDMeter& meter : elements.meters) meter.Reset();
  elements.widget_count = elements.meter_count = 0;
}
