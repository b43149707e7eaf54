#pragma once
// The faction manager's debug console command "Factions.List": each faction
// (squad interface, fire teams, reserves and slots), each slot (tickets,
// groups, status flags), the default and the local player's faction.
// The combat rules register it with their own commands.
class CConsole;
void RegisterFactionConsoleCommands(CConsole& console);
// The lines the command prints, also the level start's verbose log.
void LogFactions();
