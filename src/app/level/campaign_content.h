#pragma once
// The verification of a downloaded campaign's files before one of its levels
// is played (the front end's content-verification screen): the texture pack,
// the wave bank and each level's package and cinematic file are checked
// against the content directory's stored signatures, and the result is kept
// for every level of the campaign for the rest of the run.
#include <cstdint>

// Size of the level content status table (indexed by a level's content index).
inline constexpr uint32_t kLevelContentStatusCount = 256;

// Level content status bytes.
inline constexpr uint8_t kContentNotVerified = 0;
inline constexpr uint8_t kContentGood = 1;
inline constexpr uint8_t kContentBad = 0xFF;

// Verifies every other file of the downloaded campaign holding the level
// (texture pack, wave bank, each level's package and cinematic) and stores
// the result as the status of all the campaign's levels.
bool VerifyCampaignContent(uint32_t levelId);
// -1 when no campaign holds the level (or its content index is outside the
// table); otherwise 0 (not verified), 1 (good) or -1 (bad).
int8_t GetLevelContentStatus(uint32_t levelId);
// Forgets every level's status (a new run).
void ResetLevelContentStatus();
