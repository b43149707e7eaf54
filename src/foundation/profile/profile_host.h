#pragma once
// What the profile manager needs from the rest of the game: the localisation's
// regional defaults, the network session's game type, the side relations'
// difficulty word, the game-setup record's campaign and level, the campaign
// list, the front end and the score keeper. The default host forwards to the
// game's subsystems (app/game_profile_host.h, which also defines ProfileHost);
// this base class answers as a game without them would, and tests derive
// their own hosts from it.
#include <cstddef>
#include <cstdint>
#include <vector>

class ProfileRecord;

// One faction of a level, as the campaign file lists it: its hash and its
// slots (a slot whose closed byte is 0 is open).
struct LevelFactionInfo {
  uint32_t hash = 0;
  struct Slot {
    uint32_t hash = 0;
    uint8_t closed = 0;
  };
  std::vector<Slot> slots;
};

// The score keeper's result for the local player at the end of a level.
struct LevelResult {
  int32_t rating = 0;
  uint8_t featCounts[32] = {};
  uint32_t awards[8] = {};
};

class IProfileHost {
 public:
  virtual ~IProfileHost() = default;

  // Localisation: defaults of the subtitles, gore and profanity options.
  virtual bool SubtitlesDefault() { return false; }
  virtual bool GoreAllowed() { return true; }
  virtual bool ProfanityDefault() { return true; }

  // Network session: game type (3, 4 and 6 are network games).
  virtual uint32_t NetworkGameType() { return 0; }
  // Side relations: the difficulty word.
  virtual void SetSideDifficulty(uint32_t difficulty) { side_difficulty_ = difficulty; }
  virtual uint32_t SideDifficulty() { return side_difficulty_; }

  // Game-setup record: campaign and level ids; selecting a campaign; the
  // level (also the front end's current level).
  virtual uint32_t SetupCampaignId() { return setup_campaign_; }
  virtual uint32_t SetupLevelId() { return setup_level_; }
  virtual void SelectCampaign(uint32_t campaignId) { setup_campaign_ = campaignId; }
  virtual void SetSetupLevel(uint32_t levelId) { setup_level_ = levelId; }

  // Campaign list.
  virtual bool ContainsCampaign(uint32_t /*campaignId*/) { return true; }
  // The game-setup record's campaign is a separate single-chapter campaign.
  virtual bool IsCurrentCampaignFlagged() { return false; }
  // Position of the level in the campaign's level array; 0 when absent.
  virtual uint32_t LevelIndex(uint32_t /*campaignId*/, uint32_t /*levelId*/) { return 0; }
  // The campaign holding the level; the level id itself when none does.
  virtual uint32_t CampaignOfLevel(uint32_t levelId) { return levelId; }
  // The campaign's saved-game file name (narrow, NUL-terminated, cut to fit);
  // false when there is no campaign to save.
  virtual bool CampaignFileName(uint32_t /*campaignId*/, char* out, size_t capacity) {
    if (capacity) out[0] = 0;
    return false;
  }
  // The factions of a level of a campaign, in the level's order.
  virtual std::vector<LevelFactionInfo> LevelFactions(uint32_t /*campaignId*/, uint32_t /*levelId*/) {
    return {};
  }
  // The campaign's localised text whose key is `key` (empty when absent).
  virtual void CampaignText(uint32_t /*campaignId*/, uint32_t /*key*/, char16_t* out, size_t capacity) {
    if (capacity) out[0] = 0;
  }

  // Front end: number of items of the bonus table; whether level scores are
  // not recorded now; hands a selected profile's options to the option screens.
  virtual uint32_t BonusItemCount() { return 0; }
  virtual bool LevelScoreSuppressed() { return false; }
  virtual void ApplyProfileOptions(const ProfileRecord& /*record*/) {}

  // Score keeper: finishes the level's feat counts and gives the local
  // player's result; false without a local player.
  virtual bool LocalPlayerResult(LevelResult* /*result*/) { return false; }

  // Game status: saves the current recording as a replay.
  virtual bool SaveCurrentRecording() { return false; }

 private:
  uint32_t side_difficulty_ = 0;
  uint32_t setup_campaign_ = 0;
  uint32_t setup_level_ = 0;
};

// The host in use; never null.
IProfileHost& ProfileHost();
// Installs `host` (not owned) and returns the previous one (null for the
// default); null restores the default.
IProfileHost* SetProfileHost(IProfileHost* host);
