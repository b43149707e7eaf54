#pragma once
// The player profiles: the list of profile names and the current profile.
// What the game setup reads of the current profile is here: its last
// campaign and level (single player and match), its progress records and
// the restart permission.
#include <cstdint>
#include <string>
#include <vector>

class CProfileManager {
 public:
  static CProfileManager* Get();
  uint32_t ProfileCount() const { return static_cast<uint32_t>(names_.size()); }
  // Index of the current profile; not below the count when none is current.
  uint32_t GetCurrentIndex() const { return current_; }
  bool HasCurrentProfile() const { return current_ < names_.size(); }

  // Appends a profile name; the first added becomes current.
  void AddProfile(const std::u16string& name);
  // Makes the profile of that name current; false when there is none.
  bool SelectProfileByName(const char16_t* name);
  const std::u16string* CurrentName() const { return HasCurrentProfile() ? &names_[current_] : nullptr; }

  // The current profile's last campaign and level (0 without a profile).
  uint32_t GetLastCampaign() const { return HasCurrentProfile() ? last_campaign : 0; }
  uint32_t GetLastLevel() const { return HasCurrentProfile() ? last_level : 0; }
  uint32_t GetLastMatchCampaign() const { return HasCurrentProfile() ? last_match_campaign : 0; }
  uint32_t GetLastMatchLevel() const { return HasCurrentProfile() ? last_match_level : 0; }
  // Records that the profile reached the level; saves the profile when asked.
  void RecordProgress(uint32_t campaign_id, uint32_t level_id, bool save);
  // A restart is allowed whatever the level test gives.
  bool CanRestartLevel() const { return true; }

  uint32_t last_campaign = 0;
  uint32_t last_level = 0;
  uint32_t last_match_campaign = 0;
  uint32_t last_match_level = 0;
  struct Progress {
    uint32_t campaign_id;
    uint32_t level_id;
    bool saved;
  };
  std::vector<Progress> progress;
  // How the last save went, read by the front end.
  bool save_done = true;
  bool save_ok = false;

  // Test support: forgets every profile and record.
  void ResetForTest();

 private:
  friend CProfileManager* CreateProfileManager();
  CProfileManager() = default;
  std::vector<std::u16string> names_;
  uint32_t current_ = 0;
};

// Creates the profile manager (once) and returns it.
CProfileManager* CreateProfileManager();
