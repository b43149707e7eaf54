#pragma once
// The soldier clips' animation events by the name hashes the clips carry.
// "RELOAD" is the clips' own name; the others are known only by their hash,
// and the names here are ours.
#include <cstdint>

#include "core/text/crc_string.h"

struct SoldierEventHash {
  const char* name;
  uint32_t hash;
};

inline constexpr SoldierEventHash kEventReload{"RELOAD", 0x654D5405u};
inline constexpr SoldierEventHash kEventShowWeaponPart{"show weapon part", 0x0E6DEF4Du};
inline constexpr SoldierEventHash kEventHideWeaponPart{"hide weapon part", 0xF3DADB60u};
inline constexpr SoldierEventHash kEventUnitDown{"unit down", 0x8A77B2F1u};
inline constexpr SoldierEventHash kEventGrenadeToss{"Grenade_Toss", 0xD556A2CAu};
inline constexpr SoldierEventHash kEventTakeGrenade[2] = {{"take grenade", 0x04BBEC4Cu},
                                                         {"take grenade again", 0x395D990Au}};
inline constexpr SoldierEventHash kEventVoice{"voice", 0x01DFE8F4u};
inline constexpr SoldierEventHash kEventTakeRoundInGrip{"take round in grip", 0x53A670D6u};
inline constexpr SoldierEventHash kEventLoadRoundFromGrip{"load round from grip", 0xBD0A83D8u};
inline constexpr SoldierEventHash kEventLoadWeapon{"load weapon", 0xCDE0079Fu};
inline constexpr SoldierEventHash kEventLeftHandOnWeapon{"left hand on weapon", 0xA4053D82u};
inline constexpr SoldierEventHash kEventPartToRightHand{"part to right hand", 0x837076FFu};
inline constexpr SoldierEventHash kEventPartToLeftHand{"part to left hand", 0x384D8228u};
inline constexpr SoldierEventHash kEventRightHandPartBack{"right hand part back", 0x36BC4584u};
inline constexpr SoldierEventHash kEventLeftHandPartBack{"left hand part back", 0x8F5B37C6u};
inline constexpr SoldierEventHash kEventFireHeldWeapon{"fire held weapon", 0xA8609D7Du};
inline constexpr SoldierEventHash kEventWeaponToHand{"weapon to hand", 0x33416F8Du};
inline constexpr SoldierEventHash kEventWeaponToBack{"weapon to back", 0x41B300BFu};
inline constexpr SoldierEventHash kEventHideSlungWeapon{"hide slung weapon", 0x86EC540Du};
inline constexpr SoldierEventHash kEventShowSlungWeapon{"show slung weapon", 0xB9FD9EE9u};
inline constexpr SoldierEventHash kEventWeaponToWorld{"weapon to world", 0x8013F4DBu};
inline constexpr SoldierEventHash kEventManGun{"man gun", 0x2F63F36Bu};
inline constexpr SoldierEventHash kEventManGunHidingWeapon{"man gun hiding weapon", 0xBA91E4D1u};
inline constexpr SoldierEventHash kEventLeaveGun[2] = {{"leave gun", 0xE2BF2560u}, {"leave gun again", 0xE81F4B9Fu}};
inline constexpr SoldierEventHash kEventLeftHandOnDrawer{"left hand on drawer", 0xE05EDB1Au};
inline constexpr SoldierEventHash kEventCameraToHand{"camera to hand", 0x3720E3E8u};
inline constexpr SoldierEventHash kEventHideHead{"hide head", 0xFEDDF456u};

inline constexpr SoldierEventHash kEventClearOrderMarker{"clear order marker", 0xBEC3F5C1u};
inline constexpr SoldierEventHash kEventRefreshOrderMarker{"refresh order marker", 0xD2C9A1BBu};
// The dragger's clips: taking hold of the wounded and letting go (the drag
// action's own numbering of the two).
inline constexpr SoldierEventHash kEventDragGrab{"drag grab", 0xF5CE21EDu};
inline constexpr SoldierEventHash kEventDragRelease{"drag release", 0xBFB48F69u};
// The stair-breach clips' strike.
inline constexpr SoldierEventHash kEventStairStrike[4] = {
    {"stair strike", 0x4761F6C3u},
    {"stair strike 2", 0x76A34C27u},
    {"stair strike 3", 0x8E0050A6u},
    {"stair strike 4", 0xCB24710Fu},
};

// The vehicle door events: the door node and its swing in degrees (turned
// into radians where the door is opened).
struct SoldierDoorEvent {
  uint32_t hash;
  const char* door;
  float degrees;
};
inline constexpr SoldierDoorEvent kDoorEvents[10] = {
    {0x1F03CE0Fu, "RB_Door_Locator", 45.0f},
    {0x6E41FC51u, "RB_Door_Locator", -45.0f},
    {0x3633A4C5u, "humvee_detailed_RL_door_sel2", 45.0f},
    {0xE21CFE9Bu, "humvee_detailed_RL_door_sel2", -45.0f},
    {0x81B28184u, "humvee_detailed_RL_door_sel3", 45.0f},
    {0x50904DC5u, "humvee_detailed_RL_door_sel3", -45.0f},
    {0x88ED582Du, "humvee_detailed_FL_door_sel2", 45.0f},
    {0xCA72DFFFu, "humvee_detailed_FL_door_sel2", -45.0f},
    {0x43D840E1u, "humvee_detailed_FL_door_sel2", 15.0f},
    {0xE778F446u, "humvee_detailed_FL_door_sel2", -15.0f},
};
inline constexpr float kDoorEventSpeed = 1.57f;

// The voice cues of a soldier lying wounded, by wound stage 0..4 (0: none).
inline constexpr SoldierEventHash kWoundedVoiceCues[5] = {
    {"no cue", 0u}, {"wounded moan", 0x245E1653u}, {"wounded cry", 0xB9F61586u}, {"wounded gasp", 0x581B2656u},
    {"no cue", 0u}};

// Known to the clips and ignored.
inline constexpr SoldierEventHash kEventsIgnored[6] = {
    {"ignored 1", 0x26586072u}, {"ignored 2", 0x3BF780D1u}, {"ignored 3", 0x81276DF9u},
    {"ignored 4", 0xA820E4D7u}, {"ignored 5", 0xB3AD66D1u}, {"ignored 6", 0xF685680Bu}};

static_assert(CrcStringConst("RELOAD") == 0x654D5405u, "the reload event's name gives its hash");
static_assert(CrcStringConst("Grenade_Toss") == 0xD556A2CAu, "the toss event's name gives its hash");
