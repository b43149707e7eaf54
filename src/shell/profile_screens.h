#pragma once
// The profile screens' named callbacks: the profile list with its rows, the
// new-profile menu and name entry, the create request and the deletion
// confirmation.
#include <cstdint>

class CUIWidget;

// Publishes "ProfileName%d" for each listed profile, makes the listed
// profile at the signed-in profile's index current when their names differ,
// and focuses its row (row 0 being the new-profile entry).
void PublishProfileNames(CUIWidget* list);

void ProfileListUpdate(uint32_t, CUIWidget* widget, bool, uint32_t count);
void ProfileNameSelectorUpdate(uint32_t, CUIWidget* widget, bool, uint32_t count);
void NewProfileMenuUpdate(uint32_t, CUIWidget* widget, bool, uint32_t count);
void DestructiveActionUpdate(uint32_t, CUIWidget* widget, bool, uint32_t count);
void AddProfileAction();
