#pragma once
// The front end's first step with the player profiles: find them in the save
// storage, read or create the settings container, make sure "Default"
// exists, and select the profile used last.

// Runs the profile start-up once per program; later calls do nothing.
// False when the save storage could not be read or written.
bool BootProfiles();
// Test support: the next BootProfiles runs again.
void ResetProfileBootForTest();
