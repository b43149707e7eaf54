#pragma once
// The rows of the medal lists: one row a feat held (its name centred, the
// kind's icon left of it and the feat's own image right of it) and one a
// ribbon. Both medal screens build their lists with them.
#include <cstdint>

#include "rules/feats.h"

class CUIWidget;

// Appends a copy of the template row: child 1 takes the name key, child 0
// moves left by half the name's width + 5 and shows `icon`, and, unless the
// image is 0 or "<NONE>", child 2 moves right by as much, shows it and takes
// the colour. The row shows in the medal list's window.
void AddMedalRow(CUIWidget* list, const CUIWidget* row_template, uint32_t name_key, uint32_t icon, uint32_t image,
                 uint32_t colour);
// One medal row for every time each feat 0..31 is counted; the rows added.
int AddFeatMedalRows(CUIWidget* list, const CUIWidget* row_template, const FeatTable& table,
                     const uint32_t (&counts)[kFeatTableSize]);
// The icons and images of the list's rows whose texture the loaded packages
// hold.
int CountMedalPictures(const CUIWidget* list);

// The front end's medal screen of the profile: the selected level's medals
// and the totals of its campaign.
inline constexpr uint32_t kProfileMedalsScreen = 43;
// Its update callback (on the first call after the screen is shown).
void MedalsUpdate(uint32_t name, CUIWidget* screen, bool focused, uint32_t count);
// The campaign's ribbon total as the last update of that screen read it.
int32_t MedalScreenCampaignRibbons();
// A performance as the screen writes it: cut to an integer, "%d%%"; a value
// out of the integer range (a damaged score file) is written as 0%.
void FormatMedalPerformance(char16_t* out, uint32_t capacity, float performance);
