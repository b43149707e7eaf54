/*
 * Ties the text names of combat settings to the float members of CombatTuning that they stand for.
 * One constant table pairs a name with a number and a small function that answers a reference to
 * the member, so code holding a name can reach the member in whichever CombatTuning it passes.
 * CombatTuningKeys gives the table for walking through, FindCombatTuningKey finds one entry by
 * name, and ClearCombatTuning resets a tuning without using the table. Nothing here keeps a tuning
 * of its own.
 */
#include "rules/combat_tuning.h"

#include <cstring>

namespace {

// Builds one entry: #name turns the key's spelling into the string that look-ups compare, so
// renaming a key changes the text that finds it. The lambda captures nothing and works on the
// tuning it is given. Numbered keys count from 1 and the arrays from 0, so ENGAGED3_UPTIME reaches
// engaged_uptime[2]. The entries must match kCombatTuningKeyCount: one too many does not compile,
// while one too few leaves a blank entry at the end that FindCombatTuningKey would still compare.
#define KEY(name, value, member)                                      \
  {                                                                   \
#name, value, [](CombatTuning & t) -> float& { return t.member; } \
  }
// clang-format off
const CombatTuningKey kKeys[kCombatTuningKeyCount] = {
    KEY(FIRING_SUPPRESSION_POTSHOTTIME, 5.0f, firing_suppression_potshottime),
    KEY(FIRING_SECTORDOT, 0.95f, firing_sectordot),
    KEY(FIRING_FRIENDLYRANGE, 25.0f, firing_friendlyrange),
    KEY(BULLETDETECTIONRADIUS, 1.0f, bulletdetectionradius),
    KEY(COVER_PROXIMITYTHRESHOLD, 1.0f, cover_proximitythreshold),
    KEY(COVER_ANGLETHRESHOLD_DOT, 0.2f, cover_anglethreshold_dot),
    KEY(COVER_PROTECTION_DEPTH, 0.5f, cover_protection_depth),
    KEY(COVER_PROTECTION_PARTIALDEPTH, 0.375f, cover_protection_partialdepth),
    KEY(COVER_PROTECTION_VERTICALANGLELOW, 12.0f, cover_protection_verticalanglelow),
    KEY(COVER_PROTECTION_VERTICALANGLEMED, 12.0f, cover_protection_verticalanglemed),
    KEY(COVER_PROTECTION_PROPCHARRAD, 0.3f, cover_protection_propcharrad),
    KEY(RANGE_LDR, 15.0f, range_ldr),
    KEY(RANGE_CURIOSITY, 25.0f, range_curiosity),
    KEY(RANGE_HOTMOVE, 5.0f, range_hotmove),
    KEY(SECURETIMERLOW_EASY, 60.0f, securetimerlow_easy),
    KEY(SECURETIMERHIGH_EASY, 360.0f, securetimerhigh_easy),
    KEY(SECURETIMERLOW_HARD, 30.0f, securetimerlow_hard),
    KEY(SECURETIMERHIGH_HARD, 120.0f, securetimerhigh_hard),
    KEY(ENGAGED1_UPTIME, 4.0f, engaged_uptime[0]),
    KEY(ENGAGED1_DUCKTIME, 1.0f, engaged_ducktime[0]),
    KEY(ENGAGED2_UPTIME, 4.0f, engaged_uptime[1]),
    KEY(ENGAGED2_DUCKTIME, 1.0f, engaged_ducktime[1]),
    KEY(ENGAGED3_UPTIME, 4.0f, engaged_uptime[2]),
    KEY(ENGAGED3_DUCKTIME, 1.0f, engaged_ducktime[2]),
    KEY(ENGAGED4_UPTIME, 4.0f, engaged_uptime[3]),
    KEY(ENGAGED4_DUCKTIME, 1.0f, engaged_ducktime[3]),
    KEY(SUPPRESSED_RECOVERYTIME, 2.0f, suppressed_recoverytime),
    KEY(SHIELD_RANGE_SHORT, 20.0f, shield_range_short),
    KEY(SHIELD_RANGE_MEDIUM, 50.0f, shield_range_medium),
    KEY(SHIELD_RANGE_LONG, 140.0f, shield_range_long),
    KEY(SHIELD_DAMAGE_SHORT, 0.9f, shield_damage_short),
    KEY(SHIELD_DAMAGE_MEDIUM, 0.4f, shield_damage_medium),
    KEY(SHIELD_DAMAGE_LONG, 0.05f, shield_damage_long),
    KEY(SHIELD_DAMAGE_SHORT_EASY, 0.9f, shield_damage_short_easy),
    KEY(SHIELD_DAMAGE_MEDIUM_EASY, 0.4f, shield_damage_medium_easy),
    KEY(SHIELD_DAMAGE_LONG_EASY, 0.05f, shield_damage_long_easy),
    KEY(SHIELD_DAMAGE_PARTIALCOVER, 0.5f, shield_damage_partialcover),
    KEY(SHIELD_DAMAGE_PARTIALCOVER_EASY, 0.5f, shield_damage_partialcover_easy),
    KEY(SHIELD_DAMAGE_MULT_NORMAL, 1.0f, shield_damage_mult_normal),
    KEY(SHIELD_DAMAGE_MULT_ENGAGED1, 1.5f, shield_damage_mult_engaged[0]),
    KEY(SHIELD_DAMAGE_MULT_ENGAGED2, 1.5f, shield_damage_mult_engaged[1]),
    KEY(SHIELD_DAMAGE_MULT_ENGAGED3, 1.5f, shield_damage_mult_engaged[2]),
    KEY(SHIELD_DAMAGE_MULT_ENGAGED4, 1.5f, shield_damage_mult_engaged[3]),
    KEY(SHIELD_DAMAGE_MULT_SUPPRESSED, 2.0f, shield_damage_mult_suppressed),
    KEY(SHIELD_DAMAGE_MULT_ENGAGED1_EASY, 1.5f, shield_damage_mult_engaged_easy[0]),
    KEY(SHIELD_DAMAGE_MULT_ENGAGED2_EASY, 1.5f, shield_damage_mult_engaged_easy[1]),
    KEY(SHIELD_DAMAGE_MULT_ENGAGED3_EASY, 1.5f, shield_damage_mult_engaged_easy[2]),
    KEY(SHIELD_DAMAGE_MULT_ENGAGED4_EASY, 1.5f, shield_damage_mult_engaged_easy[3]),
    KEY(SHIELD_DAMAGE_MULT_SUPPRESSED_EASY, 2.0f, shield_damage_mult_suppressed_easy),
    KEY(SHIELD_DAMAGE_MULT_POTSHOT, 0.1f, shield_damage_mult_potshot),
    KEY(SHIELD_REGENERATION, 0.1f, shield_regeneration),
    KEY(SHIELD_REGENERATION_EASY, 0.1f, shield_regeneration_easy),
    KEY(GRENADE_MAX_RANGE, 10.0f, grenade_max_range),
    KEY(GRENADE_MAX_ANGLE, 85.0f, grenade_max_angle),
    KEY(GRENADE_ENGAGED1_SCALE, 0.5f, grenade_engaged_scale[0]),
    KEY(GRENADE_ENGAGED2_SCALE, 0.5f, grenade_engaged_scale[1]),
    KEY(GRENADE_ENGAGED3_SCALE, 0.5f, grenade_engaged_scale[2]),
    KEY(GRENADE_ENGAGED4_SCALE, 0.5f, grenade_engaged_scale[3]),
    KEY(GRENADE_SUPPRESSED_SCALE, 0.1f, grenade_suppressed_scale),
    KEY(FOW_MUZZLE_FADE_ANGLE_START, 0.0f, fow_muzzle_fade_angle_start),
    KEY(FOW_MUZZLE_FADE_ANGLE_END, 0.0f, fow_muzzle_fade_angle_end),
    KEY(WOUND_DURATION_MODERATE_BASE, 120.0f, wound_duration_moderate_base),
    KEY(WOUND_DURATION_MODERATE_RAND, 60.0f, wound_duration_moderate_rand),
    KEY(WOUND_DURATION_SERIOUS_BASE, 60.0f, wound_duration_serious_base),
    KEY(WOUND_DURATION_SERIOUS_RAND, 60.0f, wound_duration_serious_rand),
    KEY(WOUND_DURATION_SEVERE_BASE, 60.0f, wound_duration_severe_base),
    KEY(WOUND_DURATION_SEVERE_RAND, 60.0f, wound_duration_severe_rand),
    KEY(WOUND_DURATION_UNCONSCIOUS_BASE, 30.0f, wound_duration_unconscious_base),
    KEY(WOUND_DURATION_UNCONSCIOUS_RAND, 30.0f, wound_duration_unconscious_rand),
    KEY(ARMOR_WOUND_SHIELD_LEVEL, 0.7f, armor_wound_shield_level),
    KEY(ARMOR_WOUND_SPACING, 3.0f, armor_wound_spacing),
    KEY(ARMOR_WOUND_MULTPLIER_MAX, 2.0f, armor_wound_multplier_max),
    KEY(ARMOR_WOUND_MULTPLIER_STEP, 0.2f, armor_wound_multplier_step),
};
// clang-format on
#undef KEY

}  // namespace

// Points at the first of kCombatTuningKeyCount entries. No end mark follows the last one, so a
// caller has to stop by the count. The table is static, and the pointer stays good for the whole
// run.
const CombatTuningKey* CombatTuningKeys() { return kKeys; }

// Goes through the table from the start and compares exactly, case included: "RANGE_LDR" finds the
// entry with 15.0, "range_ldr" finds nothing. Null comes back for a null or unknown name, so test
// the answer before using it. The entry belongs to the table and must not be freed.
const CombatTuningKey* FindCombatTuningKey(const char* name) {
  if (name == nullptr) return nullptr;
  for (const CombatTuningKey& key : kKeys)
    if (std::strcmp(key.name, name) == 0) return &key;
  return nullptr;
}

// Overwrites the whole struct with a value-initialised one, so earlier changes to its members are
// lost. The numbers in kKeys are not applied here; a caller that wants them has to write them
// through the keys afterwards. The pointer must not be null.
void ClearCombatTuning(CombatTuning* tuning) { *tuning = CombatTuning{}; }
