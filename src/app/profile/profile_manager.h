#pragma once
// The player profiles: the list of profile names and the current profile.
#include <cstdint>

class CProfileManager {
 public:
  static CProfileManager* Get();
  uint32_t ProfileCount() const { return count_; }

 private:
  friend CProfileManager* CreateProfileManager();
  CProfileManager() = default;
  uint32_t count_ = 0;
};

// Creates the profile manager (once) and returns it.
CProfileManager* CreateProfileManager();
