#pragma once
// The AI core and navigation as the game flow sees them.
#include <cstdint>
#include <vector>

class CAITeam;
class CBitStream;

struct VornCamera;

class CAIManager {
 public:
  static CAIManager& Get();
  // Whole-world snapshot share (passes 0 to 5; even passes write, odd passes
  // read). Carries nothing until the team table, the AI action table and the unassigned unit list is built.
  void Serialize(CBitStream& stream, int pass);
  // The per-frame AI step; returns at once while the kill cam plays.
  void Update(float step_seconds);
  // Draws the actors' debug shapes.
  void DrawDebug(const VornCamera* camera);
  // Level teardown: resets the navigation world and releases the manager's
  // level data.
  void TeardownLevel();
  void ResetForLevel() { TeardownLevel(); }
  // Level start: the navigation's level data, then the AI actors of the
  // level's objects.
  void SetupLevel();
  // The fire team or buddy team with the name hash, or null. Until the squads
  // are built it looks through the level's teams below.
  CAITeam* FindTeamByName(uint32_t name_hash) const;
  void SetUpLevel() { SetupLevel(); }
  // Exclusive-or of the units' and squads' checksums; a synchronisation value.
  uint32_t ComputeChecksum() const { return checksum; }

  uint32_t updates = 0;  // steps that ran
  uint32_t actors = 0;
  uint32_t checksum = 0;
  // The level's teams (not owned); emptied by the teardown.
  std::vector<CAITeam*> teams;

 private:
  CAIManager() = default;
};

class CNavWorld;
// The navigation world's per-frame update (CNavWorld::Update).
void Cellmap(CNavWorld& world);
// The navigation world's update during the level load, while the loading
// screen shows the fraction it has done.
void LoadCellmap(CNavWorld& world, void (*progress)(float fraction));

// The AI tuning block, read from "ai.ini" at each level start.
class CAITuning {
 public:
  static CAITuning& Get();
  void Read(const char* file_name);
  // Scales the values read into the units the AI works in.
  void PostProcess();
  void PostScale() { PostProcess(); }
  uint8_t read = 0;

  // The navigation's keys of section "[AI]", with their defaults until a file
  // gives them (the collinear-wall threshold is read in degrees and held in
  // radians after PostProcess).
  float cellmap_wall_order_threshold = 2.0f;
  float cellmap_corner_order_threshold = 2.0f;
  float cellmap_collinear_wall_threshold = 225.0f * kDegreesToRadians;
  float formation_edge_selection_snap_distance = 0.5f;
  float formation_line_formation_spacing = 0.8f;

  static constexpr float kDegreesToRadians = 0.017453292f;

 private:
  CAITuning() = default;
};

class CAIActionManager {
 public:
  static CAIActionManager& Get();
  void ResetForLevel();

 private:
  CAIActionManager() = default;
};

// A "MPAT" record: the waypoints of a path (registered with the script
// manager by the path's name hash at offset 0).
void CreatePathWaypoints(const uint8_t* record, uint32_t length);

// 256 words and a use count, cleared at level start.
class AIScratchBuffer {
 public:
  static AIScratchBuffer& Get();
  void Clear();
  uint32_t words[256] = {};
  uint32_t used = 0;

 private:
  AIScratchBuffer() = default;
};

// A record of six fields built at start-up.
class AISharedRecord {
 public:
  static AISharedRecord& Get();
  int32_t first = 0;
  float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  int32_t last = 0;

 private:
  AISharedRecord() = default;
};
