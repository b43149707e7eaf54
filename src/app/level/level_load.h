#pragma once
// The level loading sequence: CGameState::InitLevel brings every game
// subsystem from nothing loaded to a level ready to run, in one fixed order,
// while the loading screen advances from 44 to 100 percent. A level whose
// objects cannot be set up raises the fatal exception "Mission load failed".
#include <cstddef>
#include <cstdint>
#include <string>

// What a missing or damaged level object file does. Start-up installs
// RaiseMissionLoadFailed, which raises the fatal exception with the message
// and does not return; tests install a handler that returns, after which the
// initialisation stops there. Null installs RaiseMissionLoadFailed.
using MissionLoadFailedHandler = void (*)(const char* message);
MissionLoadFailedHandler SetMissionLoadFailedHandler(MissionLoadFailedHandler handler);
MissionLoadFailedHandler GetMissionLoadFailedHandler();
[[noreturn]] void RaiseMissionLoadFailed(const char* message);
inline constexpr const char* kMissionLoadFailed = "Mission load failed";

// The path of a campaign's own streamed wave bank: "<directory>\campaign.xwb"
// for a downloaded campaign (directory set), else "<data root>Audio\" + the
// campaign file's name without directory and extension + "-HD.xwb".
std::string CampaignWaveBankPath(const char* downloadDirectory, const char* dataRoot, const char* campaignFilePath);

// The temporary copy of a restored snapshot on the utility drive.
inline constexpr const char* kTemporaryReplayPath = "Z:\\TEMPREPLAY";

// Streaming parameters of the level's wave banks.
inline constexpr uint32_t kMusicBankStreaming = 1000;
inline constexpr uint32_t kLevelBankStreaming = 250;
// Seconds over which the sound categories fade in when the level is ready.
inline constexpr float kLevelSoundFadeSeconds = 5.0f;
// The spawn manager's death delay in a separate (flagged) campaign.
inline constexpr float kFlaggedCampaignDeathDelay = 30.0f;
