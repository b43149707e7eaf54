// Feeds arbitrary bytes as the name typed on the profile keyboard (wide,
// the text-entry buffer's 64 code units) and as a typed match name: the
// creation page makes a profile only of a name the save storage's rules
// accept, never of a listed one in another case, and the name it makes
// ends within the profile name's field; a match name ends within its 31
// characters.
#include <cstdint>
#include <cstdlib>

#include "core/text/fixed_text_ops.h"
#include "foundation/profile/profile_manager.h"
#include "foundation/profile/save_name_rules.h"
#include "profile_fuzz_environment.h"
#include "shell/match_options.h"
#include "shell/profile_option_screens.h"
#include "shell/shell_flow.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ProfileFuzzEnvironment environment;
  environment.Renew();
  CProfileManager& profiles = *environment.manager;
  char16_t typed[kProfileNameTextCapacity] = {};
  const size_t units = size / 2 < kProfileNameTextCapacity - 1 ? size / 2 : kProfileNameTextCapacity - 1;
  for (size_t i = 0; i < units; ++i) typed[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);

  const uint32_t before = profiles.GetProfileCount();
  ProfileName first16;
  first16.Assign(typed);
  const bool listed = IsProfileNameListed(profiles, first16.Text());
  if (!profiles.PrepareNewProfile()) return 0;
  FixedTextOps<char16_t>::Assign(GetProfileNameText(), kProfileNameTextCapacity, typed);
  profiles.SetCreateRequest(true);
  CShellFlow& flow = CShellFlow::Get();
  flow.result = flow.choice = 0;
  flow.page = nullptr;
  flow.screen = 13;
  flow.HandleProfileOptionsScreen();
  if (flow.result != kShellResultProceed || profiles.IsCreateRequested()) std::abort();
  const bool made = flow.choice == 1;
  if (made != (profiles.GetProfileCount() == before + 1)) std::abort();
  if (made) {
    const ProfileName current = profiles.CurrentProfileName();
    if (listed || !IsSaveStorageName(current.Text(), kProfileNameCapacity) || !current.Equals(first16.Text()))
      std::abort();
    profiles.DeleteProfile(current);
  } else if (IsUsableProfileName(first16.Text()) && !listed && before < CProfileManager::kMaxProfiles) {
    std::abort();  // a good new name was refused
  }

  // The match name typed on its keyboard, as the options take it.
  MatchOptions options;
  options.SetGameName(typed);
  bool ended = false;
  for (uint32_t i = 0; i <= MatchOptions::kGameNameCharacters && !ended; ++i) ended = options.GameName()[i] == 0;
  if (!ended) std::abort();
  return 0;
}
