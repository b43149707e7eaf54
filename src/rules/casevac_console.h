#pragma once
// The casualty-evacuation points' debug console commands:
//   Casevac.Points                         lists the points: id, faction,
//                                          place, service, kind, whether they
//                                          restock and heal, their stock
//   Casevac.Drops                          lists the drops: id, faction,
//                                          place, service, uses, medic,
//                                          supply, casualties, ammunition
//   Casevac.AddPoint FACTION X Y Z RADIUS [KIND:COUNT]...
//                                          lists an always-stocked, self-
//                                          healing point of the faction in
//                                          service, with those stock counts
//                                          (each its own maximum)
//   Casevac.Restock TEAM ID                the point restocks the fire team's
//                                          shared ammunition pool
//   Casevac.Medic DROP MEDIC X Y Z         the soldier becomes the drop's
//                                          medic, carrying the wounded to
//                                          the point
//   Casevac.HandOver DROP CASUALTY         the wounded soldier is handed to
//                                          the drop's medic, who is sent
// FACTION and TEAM are names or hashes written as 0x and eight hex digits.
// The combat rules register them with their own commands.
class CConsole;
void RegisterCasevacConsoleCommands(CConsole& console);
