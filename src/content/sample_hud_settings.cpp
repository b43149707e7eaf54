/*
 * Builds one HUD settings record from fixed values, turns it into text and hands the bytes to a
 * package writer under the name "ui.ini". The record and the writing are separate functions, so
 * the values can be had without a package.
 */
#include "content/sample_hud_settings.h"

#include <string>
#include <vector>

#include "content/package_writer.h"

HUDSettingsRecord SampleHUDSettings() {
  // A field with no line below leaves this function as the record's own construction made it.
  HUDSettingsRecord settings;
  settings.SubtitleTickerColor = HUDColour(255, 255, 255, 255);
  settings.SubtitleTickerSpeed = 40.0f;
  settings.SubtitleTickerPos = 440.0f;
  settings.SubtitleTickerSpace = 40.0f;
  settings.MessageTickerColor = HUDColour(226, 138, 12, 255);
  settings.MessageTickerSpeed = 60.0f;
  settings.MessageTickerPos = 20.0f;
  settings.MessageTickerSpace = 48.0f;
  settings.CSDObjectColor = HUDColour(255, 255, 255, 255);
  settings.CSDIconSize = 32.0f;
  settings.CSDPos = HUDPair{590.0f, 400.0f};
  // The lower-left block: the D-pad cross about (80, 404), the information
  // bar above it, the order icons to its left, the CE display to its right.
  settings.Group1Color = HUDColour(255, 255, 255, 200);
  settings.Group2Color = HUDColour(255, 255, 255, 255);
  settings.Group3Color = HUDColour(226, 138, 12, 255);
  settings.Group5Color = HUDColour(200, 200, 200, 255);
  settings.Buddy1Color = HUDColour(40, 70, 40, 200);
  settings.Buddy2Color = HUDColour(40, 50, 80, 200);
  settings.Buddy1TextColor = HUDColour(190, 255, 190, 255);
  settings.Buddy2TextColor = HUDColour(190, 210, 255, 255);
  settings.SelectedColor = HUDColour(255, 200, 40, 255);
  settings.DangerColor = HUDColour(255, 32, 32, 255);
  settings.SinglePulseTime = 1.0f;
  settings.PulseCount = 5;
  // The three order icons form one column at x -48. Their y values are 26 apart and each icon is
  // 16 high, which leaves a gap of 10.
  settings.RadioOffset = HUDPair{-48.0f, -26.0f};
  settings.RadioSize = HUDPair{16.0f, 16.0f};
  settings.AirStrikeOffset = HUDPair{-48.0f, 0.0f};
  settings.AirStrikeSize = HUDPair{16.0f, 16.0f};
  settings.C4Offset = HUDPair{-48.0f, 26.0f};
  settings.C4Size = HUDPair{16.0f, 16.0f};
  settings.WeaponOffset = HUDPair{150.0f, -22.0f};
  settings.WeaponSize = HUDPair{48.0f, 16.0f};
  settings.InfoBarLoc = HUDPair{-40.0f, -52.0f};
  settings.InfoBarCapSize = HUDPair{6.0f, 16.0f};
  settings.TeamNameFadeOutTime = 0.5f;
  settings.TeamNameFadeUpTime = 0.5f;
  settings.DPadLoc = HUDPair{80.0f, 404.0f};
  settings.DirLocSize = HUDPair{22.0f, 22.0f};
  settings.LinkDims = HUDPair{6.0f, 24.0f};
  // Negative y is up, so the four soldiers stand 24 above, right, left and below.
  settings.WholeTeamSoldier1Offset = HUDPair{0.0f, -24.0f};
  settings.WholeTeamSoldier2Offset = HUDPair{24.0f, 0.0f};
  settings.WholeTeamSoldier3Offset = HUDPair{-24.0f, 0.0f};
  settings.WholeTeamSoldier4Offset = HUDPair{0.0f, 24.0f};
  settings.BuddyTeamSize = HUDPair{14.0f, 14.0f};
  // A buddy's offset adds to its team's to reach the whole-team places: (0, -12) + (24, 12) = (24,
  // 0), soldier 2, and (0, 12) + (-24, -12) = (-24, 0), soldier 3. Move one set and the other has
  // to follow.
  settings.BuddyTeam1Offset = HUDPair{0.0f, -12.0f};
  settings.BuddyTeam1Buddy1Offset = HUDPair{0.0f, -12.0f};
  settings.BuddyTeam1Buddy2Offset = HUDPair{24.0f, 12.0f};
  settings.BuddyTeam2Offset = HUDPair{0.0f, 12.0f};
  settings.BuddyTeam2Buddy2Offset = HUDPair{0.0f, 12.0f};
  settings.BuddyTeam2Buddy1Offset = HUDPair{-24.0f, -12.0f};
  settings.BackgroundPos = HUDPair{150.0f, 412.0f};
  settings.BackgroundDims = HUDPair{56.0f, 56.0f};
  settings.BackgroundColor = HUDColour(0, 0, 0, 128);
  settings.ActionIconPos = HUDPair{-6.0f, 0.0f};
  settings.ActionIconDims = HUDPair{18.0f, 18.0f};
  settings.LeftBracketPos = HUDPair{-22.0f, 0.0f};
  settings.LeftBracketDims = HUDPair{10.0f, 44.0f};
  settings.RightBracketPos = HUDPair{26.0f, 22.0f};
  settings.RightBracketDims = HUDPair{32.0f, 44.0f};
  return settings;
}

void AddSampleHUDSettings(LevelPackageWriter& writer) {
  // The text is held in a local because both iterators below must come from the same string. The
  // bytes go in without a terminating zero.
  const std::string text = WriteHUDSettingsText(SampleHUDSettings());
  writer.AddResidentFile("ui.ini", std::vector<uint8_t>(text.begin(), text.end()));
}
