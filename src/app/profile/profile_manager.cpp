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
