#pragma once
// The bonus screens' callbacks: the unlocked bonus movies and their
// description, the battle drills and theirs, the battle-drill option and
// the cheat entry's verdict.
#include <cstdint>

class CUIWidget;

// The profile's bonus unlock mask (0 without a signed-in profile).
uint32_t ProfileBonusMask();

void BonusMoviesUpdate(uint32_t frame_time, CUIWidget* widget, bool focused, uint32_t count);
void BattleDrillsListUpdate(uint32_t frame_time, CUIWidget* widget, bool focused, uint32_t count);
// The drill selected when the drills screen was last left (0 at start-up).
uint32_t RememberedBattleDrill();
