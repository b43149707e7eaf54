/*
 * Starts the player profiles and keeps the outcome in two flags, so that repeated calls to
 * BootProfiles do no further work. Damaged settings stop the start-up until RemakeProfileSettings
 * replaces them, and its outcome then becomes the answer BootProfiles gives. Both routes end by
 * selecting the current profile by name.
 */
#include "shell/profile_boot.h"

#include "core/debug/log.h"
#include "foundation/profile/profile_manager.h"

namespace {
bool g_booted = false;
bool g_boot_ok = false;

// The profile used last made current again.
void SelectCurrentProfile(CProfileManager* profiles) {
  const ProfileName name = profiles->CurrentProfileName();
  profiles->SelectProfileByName(name.Text());
  LOG_INFO(logcat::kApp, "%u player profiles", profiles->GetProfileCount());
}
}  // namespace

bool BootProfiles() {
  if (g_booted) return g_boot_ok;
  CProfileManager* profiles = CProfileManager::Get();
  // Without a manager g_booted stays false, so a later call tries again.
  if (profiles == nullptr) return false;
  g_booted = true;
  g_boot_ok = false;
  const bool ok = profiles->InitProfiles(false);
  // Damage is tested before ok, so it gets its own warning whatever InitProfiles returned.
  if (profiles->IsSettingsCorrupt()) {
    // The player is asked before anything is deleted.
    LOG_WARN(logcat::kApp, "profile settings damaged; the player is asked to make them again");
    return false;
  }
  if (!ok) {
    LOG_ERROR(logcat::kApp, "player profiles could not be set up");
    return false;
  }
  SelectCurrentProfile(profiles);
  g_boot_ok = true;
  return true;
}

bool RemakeProfileSettings() {
  CProfileManager* profiles = CProfileManager::Get();
  if (profiles == nullptr) return false;
  LOG_WARN(logcat::kApp, "profile settings damaged; making them again");
  profiles->DeleteSettingsContainer();
  profiles->CreateSettings();
  g_booted = true;
  g_boot_ok = profiles->InitProfiles(true) && !profiles->IsSettingsCorrupt();
  if (!g_boot_ok) {
    LOG_ERROR(logcat::kApp, "player profiles could not be set up");
    return false;
  }
  SelectCurrentProfile(profiles);
  return true;
}

void ResetProfileBootForTest() {
  g_booted = false;
  g_boot_ok = false;
}
