#pragma once
// The match set-up screens' callbacks: the create-match settings (the four
// match flags and the rows that lead on), the lobby's campaign-option rows
// the host steps or flips, and the predicates that show the flags, the
// versus or co-op texts and the campaign selector.
#include <cstdint>
#include <vector>

#include "shell/campaign_options.h"

class MatchOptions;

// A choice option's value after a LEFT (the previous, from the first to the
// last) or a RIGHT (the next, from the last to the first); LEFT wins when
// both are given. The value unchanged without a press.
uint32_t StepCampaignOptionValue(const CampaignOptionRecord& option, uint32_t value, bool left, bool right);

// Steps the choice holding `value` and puts the new value, on, into the
// list in place of the old one. False, with nothing changed, when no option
// of the table holds the value or nothing was pressed.
bool StepLobbySetting(MatchOptions& options, const std::vector<CampaignOptionRecord>& table, uint32_t value, bool left,
                      bool right, uint32_t* stepped);

// The create-match settings' press on `row`: 0 to 2 flip spectators, manual
// slot selection and recycling; 3 sets the private flag to the opposite of
// `IsMatchPrivate` and confirms; 4 to 6 confirm (the screen's input leads
// on from the confirmed row).
void CreateMatchSettingsPress(int32_t row);

// The create-match screen's first look: the stored match options, the game
// name (the online account's when signed in, else the profile's), the level
// chosen last and its texts.
void OpenCreateMatchSettings();

// The game-name keyboard's accept: sets the game-name flag and stores the
// name, the match flags and the search and level words in the signed-in
// profile's copy.
void SaveGameNameToProfile();
