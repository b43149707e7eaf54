#include "shell/profile_boot.h"

#include "app/profile/profile_manager.h"
#include "core/debug/log.h"

namespace {
bool g_booted = false;
}

bool BootProfiles() {
  if (g_booted) return true;
  CProfileManager* profiles = CProfileManager::Get();
  if (profiles == nullptr) return false;
  g_booted = true;
  bool ok = profiles->InitProfiles(false);
  if (profiles->IsSettingsCorrupt()) {
    // The settings file failed its checks: make it again and look once more.
    LOG_WARN(logcat::kApp, "profile settings damaged; making them again");
    profiles->DeleteSettingsContainer();
    profiles->CreateSettings();
    ok = profiles->InitProfiles(true);
  }
  if (!ok) {
    LOG_ERROR(logcat::kApp, "player profiles could not be set up");
    return false;
  }
  const ProfileName name = profiles->CurrentProfileName();
  profiles->SelectProfileByName(name.Text());
  LOG_INFO(logcat::kApp, "%u player profiles", profiles->GetProfileCount());
  return true;
}

void ResetProfileBootForTest() { g_booted = false; }
