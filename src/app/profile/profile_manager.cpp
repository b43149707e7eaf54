#include "app/profile/profile_manager.h"

namespace {
CProfileManager* g_profiles = nullptr;
}

CProfileManager* CreateProfileManager() {
  static CProfileManager manager;
  g_profiles = &manager;
  return g_profiles;
}

CProfileManager* CProfileManager::Get() { return g_profiles; }

void CProfileManager::AddProfile(const std::u16string& name) { names_.push_back(name); }

bool CProfileManager::SelectProfileByName(const char16_t* name) {
  for (size_t i = 0; i < names_.size(); ++i) {
    if (names_[i] == name) {
      current_ = static_cast<uint32_t>(i);
      return true;
    }
  }
  return false;
}

void CProfileManager::RecordProgress(uint32_t campaign_id, uint32_t level_id, bool save) {
  progress.push_back({campaign_id, level_id, save});
}

void CProfileManager::ResetForTest() {
  names_.clear();
  current_ = 0;
  last_campaign = last_level = last_match_campaign = last_match_level = 0;
  progress.clear();
  save_done = true;
  save_ok = false;
}
