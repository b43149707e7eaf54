#pragma once
// What the profile and options screens' input handlers keep between screens
// and the rules a typed profile name must pass.
#include <cstdint>

#include "foundation/profile/profile_record.h"

class CProfileManager;

// The free save blocks a new profile needs.
inline constexpr uint32_t kNewProfileBlocks = 371;

// The profile the deletion confirmation deletes, set on the profile list.
ProfileName& PendingProfileName();

// Whether a listed profile has this name, the letters A to Z compared
// without their case.
bool IsProfileNameListed(const CProfileManager& profiles, const char16_t* name);
// Whether a typed name may name a profile's save container: not empty, no
// control character, a save-storage name of at most 16 characters, not a
// reserved name.
bool IsUsableProfileName(const char16_t* name);
