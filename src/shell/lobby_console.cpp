// Debug console commands of the multiplayer lobby and the match options:
// the rows, the local player's faction, slots and ready flag, and the match
// record with its campaign-option list.
#include <string>

#include "app/static_tables.h"
#include "core/debug/console.h"
#include "core/text/crc_string.h"
#include "net/net_session.h"
#include "net/slot_table.h"
#include "shell/campaign_options.h"
#include "shell/lobby_slots.h"
#include "shell/match_options.h"
#include "shell/player_records.h"

namespace {

// Prints the reason under the command's own name when there is no lobby table, so callers only
// need to return on null.
CLobbySlots* Lobby(CConsole& console, const char* command) {
  CLobbySlots* lobby = CLobbySlots::Get();
  if (lobby == nullptr) console.Print("%s: no lobby table", command);
  return lobby;
}

void Show(CConsole& console, uint32_t) {
  CLobbySlots* lobby = Lobby(console, "Lobby.Show");
  if (lobby == nullptr) return;
  lobby->LogRows("Lobby.Show");
  console.Print("Lobby.Show: %u row(s)", lobby->GetCount());
}

// The argument count includes the command itself, so NAME is argument 1 and at least 2 are needed.
void Faction(CConsole& console, uint32_t) {
  std::string name;
  if (console.GetArgCount() < 2 || !console.GetArgString(1, name)) {
    console.Print("usage: Lobby.Faction NAME");
    return;
  }
  CLobbySlots* lobby = Lobby(console, "Lobby.Faction");
  if (lobby == nullptr) return;
  const uint32_t hash = CrcString(0, name.c_str());
  if (hash == kSpectatorFactionHash) {
    // Spectating is a toggle, so it is flipped only while the local player is not yet a spectator;
    // repeating the command leaves the state alone. The count is checked first so that the local
    // slot is not asked for in an empty table.
    if (lobby->GetCount() > 0 && lobby->GetLocalSlot().spectator == 0) lobby->ToggleSpectator();
  } else {
    // The choice is stored and marked as changed before ApplyPriorities runs, so that it works
    // from the new faction.
    lobby->SelectFaction(hash);
    lobby->faction_changed = 1;
    lobby->ApplyPriorities();
  }
  console.Print("Lobby.Faction: %s (%08X)", name.c_str(), hash);
}

// Anything but exactly "on" or "off" prints the usage and changes nothing.
void Slot(CConsole& console, uint32_t) {
  std::string name;
  std::string state;
  if (console.GetArgCount() < 3 || !console.GetArgString(1, name) || !console.GetArgString(2, state) ||
      (state != "on" && state != "off")) {
    console.Print("usage: Lobby.Slot NAME on|off");
    return;
  }
  CLobbySlots* lobby = Lobby(console, "Lobby.Slot");
  if (lobby == nullptr) return;
  // The lobby works with slot indexes, so the name is hashed and looked up in the level's slot
  // list. An unknown name stops here, before kNoSlotIndex could be used as an index.
  const uint8_t index = CLevelSlotList::Get().IndexOf(CrcString(0, name.c_str()));
  if (index == kNoSlotIndex) {
    console.Print("Lobby.Slot: the level has no slot %s", name.c_str());
    return;
  }
  if (state == "on")
    lobby->SelectSlot(index);
  else
    lobby->DeselectSlot(index, false);
  // The held value is asked back from the lobby after the change, so it shows the actual state and
  // not just the request.
  console.Print("Lobby.Slot: %s %s, held %d", name.c_str(), state.c_str(), lobby->LocalSessionHoldsSlot(index) ? 1 : 0);
}

void Ready(CConsole& console, uint32_t) {
  CNetSession& session = CNetSession::Get();
  NetPlayerSlot* local = session.slots.GetLocalSlot();
  if (local == nullptr) {
    console.Print("Lobby.Ready: no session slot");
    return;
  }
  // The flag is set before sending so that the state sent out includes it. Other flags are kept,
  // and repeating the command sends the state again.
  local->flags |= kSlotReady;
  session.SendLocalLobbyState();
  console.Print("Lobby.Ready: player %u is ready", local->player_id);
}

void Options(CConsole& console, uint32_t) {
  LogMatchOptions("Match.Options");
  console.Print("Match.Options: %d campaign option(s)", ShellMatchOptions().options.count);
}

// The lambda runs once during static initialization and registers the handlers with the console.
// The constant only gives it a place to run.
const bool g_lobby_console_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Lobby.Show", "logs the lobby rows: name, faction, slots, rank, ready, spectator", console,
                            &Show);
  CConsole::RegisterCommand("Lobby.Faction", "chooses the local player's faction: Lobby.Faction NAME", console,
                            &Faction);
  CConsole::RegisterCommand("Lobby.Slot", "takes or gives up a faction slot: Lobby.Slot NAME on|off", console, &Slot);
  CConsole::RegisterCommand("Lobby.Ready", "marks the local player ready", console, &Ready);
  CConsole::RegisterCommand("Match.Options", "logs the match options and the campaign-option list", console,
                            &Options);
  return true;
}();

}  // namespace
