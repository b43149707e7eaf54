#pragma once
// The HUD's map: the radar map (mode 0) and the spawn map (mode 1), opened
// from the HUD over the game, with the spawn points the player may choose
// and, for each, the unit icons its groups can still provide.
#include <cstdint>
#include <vector>

struct HUDSpawnPoint {
  uint32_t name = 0;
  // The icon image name hash of each distinct unit on offer, in order.
  std::vector<uint32_t> unit_icons;
};

class CHUDMap {
 public:
  static constexpr uint32_t kModeRadar = 0;
  static constexpr uint32_t kModeSpawn = 1;
  static CHUDMap& Get();
  // Opens the map in a mode and asks the menus for the map screen; closing
  // drops the request.
  void Open(uint32_t map_mode);
  void Close();
  // The spawn point at the selected index; null when the index lies outside
  // the table.
  const HUDSpawnPoint* GetSelectedSpawnPoint() const;
  // Level teardown: closed, radar mode, no spawn points.
  void Reset();

  uint8_t open = 0;
  uint32_t mode = kModeRadar;
  std::vector<HUDSpawnPoint> spawn_points;
  int32_t selected_spawn_point = -1;
  int32_t selected_character = 0;

 private:
  CHUDMap() = default;
};

// The units a spawn point's groups can still provide (their icons).
const std::vector<uint32_t>& ListSpawnPointUnits(const HUDSpawnPoint& point);
