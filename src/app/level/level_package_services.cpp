/*
 * Keeps one service table, created on first use and handed out by reference.
 */
#include "app/level/level_package_services.h"

LevelPackageServices& GetLevelPackageServices() {
  static LevelPackageServices services;
  return services;
}

LevelPackageServices SetLevelPackageServices(const LevelPackageServices& services) {
  // Must be a copy, since the assignment below overwrites the shared table.
  LevelPackageServices previous = GetLevelPackageServices();
  GetLevelPackageServices() = services;
  return previous;
}
