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
// Known to the clips and ignored.
inline constexpr SoldierEventHash kEventsIgnored[6] = {
    {"ignored 1", 0x26586072u}, {"ignored 2", 0x3BF780D1u}, {"ignored 3", 0x81276DF9u},
    {"ignored 4", 0xA820E4D7u}, {"ignored 5", 0xB3AD66D1u}, {"ignored 6", 0xF685680Bu}};

static_assert(CrcStringConst("RELOAD") == 0x654D5405u, "the reload event's name gives its hash");
static_assert(CrcStringConst("Grenade_Toss") == 0xD556A2CAu, "the toss event's name gives its hash");
