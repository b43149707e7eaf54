#pragma once
// The combat tuning block: the 73 numbers of "rules.ini" that shape firing,
// cover, detection, suppression, the damage shield of units, grenades and
// wounds. The side relations hold one block (CSideRelations::rules); it is
// cleared and read again at every level start, each key missing from the
// file taking its default. Distances are metres, times seconds, angles
// degrees in the file; the two vertical cover angles are held in radians.
// Values of the keys ending in DOT are cosines.
#include <cstdint>

#include "core/math/math_types.h"

struct CombatTuning {
  float firing_suppression_potshottime;
  // A value no key sets: it stays 0.
  float unset_value;
  float firing_sectordot;
  float firing_friendlyrange;
  float bulletdetectionradius;
  float cover_proximitythreshold;
  float cover_anglethreshold_dot;
  float cover_protection_depth;
  float cover_protection_partialdepth;
  float cover_protection_verticalanglelow;  // radians
  float cover_protection_verticalanglemed;  // radians
  float cover_protection_propcharrad;
  float range_ldr;
  float range_curiosity;
  float range_hotmove;
  float securetimerlow_easy;
  float securetimerhigh_easy;
  float securetimerlow_hard;
  float securetimerhigh_hard;
  // ENGAGED1_UPTIME to ENGAGED4_UPTIME, and the duck times.
  float engaged_uptime[4];
  float engaged_ducktime[4];
  float suppressed_recoverytime;
  float shield_range_short;
  float shield_range_medium;
  float shield_range_long;
  float shield_damage_short;
  float shield_damage_medium;
  float shield_damage_long;
  float shield_damage_short_easy;
  float shield_damage_medium_easy;
  float shield_damage_long_easy;
  float shield_damage_partialcover;
  float shield_damage_partialcover_easy;
  float shield_damage_mult_normal;
  // SHIELD_DAMAGE_MULT_ENGAGED1 to 4 and their easy twins.
  float shield_damage_mult_engaged[4];
  float shield_damage_mult_suppressed;
  float shield_damage_mult_engaged_easy[4];
  float shield_damage_mult_suppressed_easy;
  float shield_damage_mult_potshot;
  float shield_regeneration;
  float shield_regeneration_easy;
  float grenade_max_range;
  float grenade_max_angle;
  // GRENADE_ENGAGED1_SCALE to 4.
  float grenade_engaged_scale[4];
  float grenade_suppressed_scale;
  float fow_muzzle_fade_angle_start;
  float fow_muzzle_fade_angle_end;
  float wound_duration_moderate_base;
  float wound_duration_moderate_rand;
  float wound_duration_serious_base;
  float wound_duration_serious_rand;
  float wound_duration_severe_base;
  float wound_duration_severe_rand;
  float wound_duration_unconscious_base;
  float wound_duration_unconscious_rand;
  float armor_wound_shield_level;
  float armor_wound_spacing;
  float armor_wound_multplier_max;
  float armor_wound_multplier_step;
};

// One key of "rules.ini": its name, its default and its field.
struct CombatTuningKey {
  const char* name;
  float default_value;
  float& (*field)(CombatTuning& tuning);
};

inline constexpr int kCombatTuningKeyCount = 73;
// The keys in file order.
const CombatTuningKey* CombatTuningKeys();
// The key of that name (exact case), or null.
const CombatTuningKey* FindCombatTuningKey(const char* name);

// Every field 0.
void ClearCombatTuning(CombatTuning* tuning);
