#pragma once
// The sample data's "ui.ini": every key of the HUD settings table, written
// into each package's resident files.
#include "hud/hud_settings.h"

class LevelPackageWriter;

// The values the sample file holds: the defaults, with the tickers moving and
// the context display where the sample screens place it.
HUDSettingsRecord SampleHUDSettings();
void AddSampleHUDSettings(LevelPackageWriter& writer);
