#pragma once
// Names of our own for the voice-over hashes the code compares: the events
// the game posts, the speaker-role keywords, the gesture kinds and the radio
// cues. The code knows each by its fixed hash; the sample data writes these
// names, and each name's hash is checked here against the hash the code
// uses. (A name ends in a few letters chosen so that its hash comes out as
// the code's value.)
#include <cstdint>

#include "ai/order_voice_events.h"
#include "ai/threat_voice_events.h"
#include "audio/voice_over_events.h"
#include "core/text/crc_string.h"

struct VOName {
  const char* text;
  uint32_t hash;
};

// Events.
inline constexpr VOName kVONameTakeCover{"take_cover_gmmaq4x", kVOTakeCover};
inline constexpr VOName kVONameOrderTaken{"order_taken_axc7ha5", kVOOrderTaken};
inline constexpr VOName kVONameGrenadeOut{"grenade_out_aiqakj1", kVOGrenadeOut};
inline constexpr VOName kVONameSmokeOut{"smoke_out_aahgypy", kVOSmokeOut};
// The first answer to a fire order (the team fire order's event).
inline constexpr VOName kVONameFireAck{"fire_ack_bpbbxhw", 0x97F38BC7u};
inline constexpr VOName kVONameUnderFire{"under_fire_fy1m6tz", kVOUnderFire};
inline constexpr VOName kVONameCoverOverlooked{"cover_overlooked_apfcf50", kVOCoverOverlooked};
inline constexpr VOName kVONameStackBroken{"stack_broken", kVOStackBroken};
// A peek that found nobody.
inline constexpr VOName kVONameNothingSeen{"nothing_seen_cbu36cu", 0xA6E2CC2Au};
// A soldier looking after itself: firing back, ducking; a team leader's
// fragmentation grenade.
inline constexpr VOName kVONameFiringBack{"firing_back_bvtnnhu", 0xD5F59B03u};
inline constexpr VOName kVONameDucking{"ducking_bkm9mdw", 0xEA3CC1ABu};
inline constexpr VOName kVONameFragOutLeader{"frag_out_leader_g924wuz", 0x09ADA598u};
inline constexpr VOName kVONameThreats[10] = {
    {"threat_armed_soldier_ai24bid", kVOThreatArmedSoldier},
    {"threat_heavy_tank_qdmxm2", kVOThreatHeavyTank},
    {"threat_armed_vehicle_eeby4m2", kVOThreatArmedVehicle},
    {"threat_friendly_person_apeyvpg", kVOThreatFriendlyPerson},
    {"threat_foreign_person_luyfdyx", kVOThreatForeignPerson},
    {"contact_lost_dsf66q2", kVOContactLost},
    {"suppressed_aj3hpf0", kVOSuppressed},
    {"alerted_cf7dabi", kVOAlerted},
    {"aimed_at_by_vehicle_b0t90aw", kVOAimedAtByVehicle},
    {"aimed_at_by_soldier_28wqgr", kVOAimedAtBySoldier},
};
// The event whose accumulator is the music's intensity.
inline constexpr VOName kVONameMusicIntensity{"InteractiveMusic_Intensity", 0x6F0F7415u};

// Speaker roles (after the "*" of a line's speaker column).
inline constexpr VOName kVORoleLeader{"leader_atdutk5", 0xC2D02DC0u};
inline constexpr VOName kVORoleSoldier{"soldier", 0x4BF3589Fu};
inline constexpr VOName kVORoleRifleman{"rifleman", 0x7643B11Au};
inline constexpr VOName kVORoleGrenadier{"grenadier", 0x4F4C5682u};
inline constexpr VOName kVORoleAutorifleman{"autorifleman", 0xAA90CF7Bu};
inline constexpr VOName kVORoleAlphaTeam{"alphateam", 0xCB1C8C9Bu};
inline constexpr VOName kVORoleBravoTeam{"bravoteam", 0x125E98DDu};

// Gesture kinds of a line.
inline constexpr VOName kVOKindNone{"none", 0xC9EF9119u};
inline constexpr VOName kVOKindPoint{"point", 0x5FE84C61u};
inline constexpr VOName kVOKindHold{"hold", 0xAD33767Du};
inline constexpr VOName kVOKindAside{"kind_aside_vkef03", 0xBD1AD7A1u};
inline constexpr VOName kVOKindAtPlace{"kind_at_place_db7hpmr", 0x9B62D816u};

// The cues that frame a radio line ("bank::cue").
inline constexpr VOName kVORadioOpenCue{"radio::open_kuekva", 0xA83B339Bu};
inline constexpr VOName kVORadioCloseCue{"radio::close_flcpn4u", 0x043F3DECu};

constexpr bool VONameHolds(const VOName& name) { return CrcStringConst(name.text) == name.hash; }
constexpr bool VONamesHold(const VOName* names, int count) {
  for (int i = 0; i < count; ++i)
    if (!VONameHolds(names[i])) return false;
  return true;
}
static_assert(VONameHolds(kVONameTakeCover) && VONameHolds(kVONameOrderTaken) && VONameHolds(kVONameGrenadeOut) &&
              VONameHolds(kVONameSmokeOut) && VONameHolds(kVONameFireAck) && VONameHolds(kVONameUnderFire) &&
              VONameHolds(kVONameCoverOverlooked) && VONameHolds(kVONameStackBroken) && VONamesHold(kVONameThreats, 10) &&
              VONameHolds(kVONameFiringBack) && VONameHolds(kVONameDucking) && VONameHolds(kVONameFragOutLeader) &&
              VONameHolds(kVONameNothingSeen));
static_assert(VONameHolds(kVORoleLeader) && VONameHolds(kVORoleSoldier) && VONameHolds(kVORoleRifleman) &&
              VONameHolds(kVORoleGrenadier) && VONameHolds(kVORoleAutorifleman) && VONameHolds(kVORoleAlphaTeam) &&
              VONameHolds(kVORoleBravoTeam));
static_assert(VONameHolds(kVOKindNone) && VONameHolds(kVOKindPoint) && VONameHolds(kVOKindHold) &&
              VONameHolds(kVOKindAside) && VONameHolds(kVOKindAtPlace));
static_assert(VONameHolds(kVORadioOpenCue) && VONameHolds(kVORadioCloseCue));
