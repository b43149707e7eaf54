#pragma once
// The front end's first step with the player profiles: find them in the save
// storage, read or create the settings container, make sure "Default"
// exists, and select the profile used last.

// Runs the profile start-up once per program; later calls give the first
// call's answer. False when the save storage could not be read or written,
// and when the settings container is damaged: the damaged settings stay as
// they are (the manager reports them unreadable) until the player confirms
// on the global-settings screen that they are made again
// (RemakeProfileSettings).
bool BootProfiles();
// Deletes the damaged settings container "Profile-Settings", writes new
// settings, reads the settings and the profile list again and selects the
// current profile. False when the profiles still cannot be set up.
bool RemakeProfileSettings();
// Test support: the next BootProfiles runs again.
void ResetProfileBootForTest();
