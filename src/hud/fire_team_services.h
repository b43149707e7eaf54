#pragma once
// The HUD's small services of the player's fire teams: the handles of the
// local player's four fire teams, whether a team stands ready for an order,
// and whether the command cursor's move is a special one.
#include <cstdint>

class CAISoldier;
class CAITeam;
class CCommandCursor;
class CCore;
class CGameObject;
class CFaction;
class CFactionManager;
struct CHUDTeamRecord;

// The local player's faction, else the faction "FirstFaction"; null when
// neither exists.
const CFaction* LocalOrFirstFaction(const CFactionManager& factions);
// The name hash of the local player's fire team Alpha (Bravo, Charlie,
// Delta) by the faction of the local player's record, else the faction
// "FirstFaction"; 0 when neither exists. The answer is also written out.
uint32_t GetPlayerFireTeamAlpha(uint32_t* out, const CFactionManager& factions);
uint32_t GetPlayerFireTeamBravo(uint32_t* out, const CFactionManager& factions);
uint32_t GetPlayerFireTeamCharlie(uint32_t* out, const CFactionManager& factions);
uint32_t GetPlayerFireTeamDelta(uint32_t* out, const CFactionManager& factions);

// The record's team (still alive) runs no action, counting its buddy
// teams and members, and the record's flag 0x8 is clear.
bool FireTeamReady(const CHUDTeamRecord& record);
// Also no member of the team or its buddy teams walks (a front animation
// command of kind 4 to 7).
bool FireTeamReadyAndIdle(const CHUDTeamRecord& record);

// The cursor's move is a special one: it aims at a drop (hover kinds 13 to
// 15: evacuation, supplies, both).
bool IsMoveModeSpecial(const CCommandCursor& cursor);

// The AI soldier of a unit (null when its AI actor is none or no soldier).
CAISoldier* AISoldierOf(const CCore* unit);
CAISoldier* AISoldierOfObject(const CGameObject* unit);
// The unit's name hash, by which the HUD holds units; 0 for none.
uint32_t UnitKeyOf(const CCore* unit);
// The position 0 to 3 of the fire team among the local faction's (else
// "FirstFaction"'s) Alpha to Delta; 4 when none.
int32_t LocalFireTeamPosition(const CAITeam* fire_team);
