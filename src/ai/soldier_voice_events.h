#pragma once
// The voice-over events of the soldier and fire-team updates and of the
// health states, by the name hashes of their rows in the AI voice-over table
// ("VOAI.csv"). The names are ours (a few letters at the end make each
// name's hash the row's); the sample data writes these names.
#include <cstdint>

#include "core/text/crc_string.h"

struct SoldierVOEvent {
  const char* name;
  uint32_t hash;
};

// The soldier update (6.121).
inline constexpr SoldierVOEvent kVOFactionDownLine{"faction_down_e8797ve", 0xB2C491D8u};
inline constexpr SoldierVOEvent kVOInCover{"in_cover_csm4cys", 0xA02B05A5u};
inline constexpr SoldierVOEvent kVOOutOfAmmo{"out_of_ammo_btihdkz", 0x458C10F0u};
inline constexpr SoldierVOEvent kVOLowAmmo{"low_ammo_ay8dkc2", 0x704D85EEu};
inline constexpr SoldierVOEvent kVOSmokeNear{"smoke_near_bh9mgar", 0xB90F6A24u};
inline constexpr SoldierVOEvent kVOGrenadeNear{"grenade_near_avpx20o", 0xBC2759B0u};
inline constexpr SoldierVOEvent kVOCarrying{"carrying_fbjczzp", 0xB3108D2Eu};
// The health states (6.122).
inline constexpr SoldierVOEvent kVODown{"man_down_bsqtkfq", 0x3EEF3C37u};
inline constexpr SoldierVOEvent kVODead{"man_dead_bwu0rpr", 0x5E156FB4u};
inline constexpr SoldierVOEvent kVOFriendlyFire{"friendly_fire_kab1eux", 0x380CAC79u};
inline constexpr SoldierVOEvent kVOFriendDown{"friend_down_ddfz2zw", 0x20A54F25u};
inline constexpr SoldierVOEvent kVOCasualtyRules0{"casualty_kf35ry0", 0xF0973549u};
inline constexpr SoldierVOEvent kVOCasualtyOther{"casualty_other_bcelgn0", 0xD43A92E6u};
// The team update (6.132): the first contact with another team, and a fire
// team (Alpha to Delta) back in contact after a minute apart.
inline constexpr SoldierVOEvent kVOFirstContact{"first_contact_awd8cxt", 0xD14F42D0u};
inline constexpr SoldierVOEvent kVORejoined[4] = {{"rejoined_alpha_abe1t4l", 0x439A0C63u},
                                                  {"rejoined_bravo_ji3mzsx", 0x098FD69Bu},
                                                  {"rejoined_charlie_fqxkwkt", 0xCA8F5BDDu},
                                                  {"rejoined_delta_auyf4gg", 0xC4F40D6Cu}};

// Every event above, in that order (the sample table has a row for each).
inline constexpr SoldierVOEvent kSoldierVOEvents[] = {
    kVOFactionDownLine, kVOInCover,      kVOOutOfAmmo,   kVOLowAmmo,      kVOSmokeNear,   kVOGrenadeNear,
    kVOCarrying,        kVODown,         kVODead,        kVOFriendlyFire, kVOFriendDown,  kVOCasualtyRules0,
    kVOCasualtyOther,   kVOFirstContact, kVORejoined[0], kVORejoined[1],  kVORejoined[2], kVORejoined[3]};

constexpr bool SoldierVOEventsHold() {
  for (const SoldierVOEvent& e : kSoldierVOEvents)
    if (CrcStringConst(e.name) != e.hash) return false;
  return true;
}
static_assert(SoldierVOEventsHold(), "a soldier voice-over name does not give its hash");
