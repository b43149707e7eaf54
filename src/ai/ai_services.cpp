#include "ai/ai_services.h"

#include "ai/ai_team.h"
#include "ai/nav/nav_world.h"

#include "cinematics/cinematic_manager.h"
#include "core/debug/call_trace.h"
#include "core/debug/stand_in.h"
#include "core/files/file_stream.h"
#include "core/files/ini_reader.h"
#include "script/script_manager.h"

CAIManager& CAIManager::Get() {
  static CAIManager manager;
  return manager;
}

void CAIManager::Update(float) {
  TraceCall("CAIManager::Update");
  // The kill cam freezes the AI while it plays.
  if (CCinematicManager::Get().kill_cam_play_count > 0) return;
  ++updates;
}

void CAIManager::DrawDebug(const VornCamera*) { TraceCall("CAIManager::DrawDebug"); }

void CAIManager::TeardownLevel() {
  TraceCall("CAIManager::ResetForLevel");
  CNavWorld::Reset(CNavWorld::Get());
  actors = 0;
  teams.clear();
}

CAITeam* CAIManager::FindTeamByName(uint32_t name_hash) const {
  NoteStandIn("CAIManager::FindTeamByName");
  for (CAITeam* team : teams)
    if (team != nullptr && team->GetNameHash() == name_hash) return team;
  return nullptr;
}

void Cellmap(CNavWorld& world) {
  TraceCall("Cellmap");
  CNavWorld::Update(&world);
}

AIScratchBuffer& AIScratchBuffer::Get() {
  static AIScratchBuffer buffer;
  return buffer;
}

AISharedRecord& AISharedRecord::Get() {
  static AISharedRecord record;
  return record;
}

void CAIManager::SetupLevel() {
  TraceCall("CAIManager::SetupLevel");
  CNavWorld::BuildLevelData(CNavWorld::Get());
}

void LoadCellmap(CNavWorld& world, void (*progress)(float)) {
  TraceCall("LoadCellmap");
  CNavWorld::Update(&world);
  if (progress != nullptr) progress(1.0f);
}

void AIScratchBuffer::Clear() {
  for (uint32_t& word : words) word = 0;
  used = 0;
}

CAITuning& CAITuning::Get() {
  static CAITuning tuning;
  return tuning;
}
void CAITuning::Read(const char* file_name) {
  TraceCall("CAITuning::Read");
  read = 1;
  // Every level starts from the defaults, so a missing file or key gives the
  // same block each time.
  cellmap_wall_order_threshold = 2.0f;
  cellmap_corner_order_threshold = 2.0f;
  cellmap_collinear_wall_threshold = 225.0f;
  formation_edge_selection_snap_distance = 0.5f;
  formation_line_formation_spacing = 0.8f;
  CFileStream stream;
  stream.Open(file_name, "br");
  if (!stream.IsOpen()) return;
  IniReadValue(stream, "[AI]", "CELLMAP_WALLORDERTHRESHOLD", " = %f", &cellmap_wall_order_threshold);
  IniReadValue(stream, "[AI]", "CELLMAP_CORNERORDERTHRESHOLD", " = %f", &cellmap_corner_order_threshold);
  IniReadValue(stream, "[AI]", "CELLMAP_COLLINEARWALLTHRESHOLD", " = %f", &cellmap_collinear_wall_threshold);
  IniReadValue(stream, "[AI]", "FORMATION_EDGESELECTIONSNAPDISTANCE", " = %f", &formation_edge_selection_snap_distance);
  IniReadValue(stream, "[AI]", "FORMATION_LINEFORMATIONSPACING", " = %f", &formation_line_formation_spacing);
}
void CAITuning::PostProcess() {
  TraceCall("CAITuning::PostProcess");
  cellmap_collinear_wall_threshold *= kDegreesToRadians;
}

CAIActionManager& CAIActionManager::Get() {
  static CAIActionManager manager;
  return manager;
}
void CAIActionManager::ResetForLevel() { TraceCall("CAIActionManager::ResetForLevel"); }

void CreatePathWaypoints(const uint8_t* record, uint32_t length) {
  TraceCall("CreatePathWaypoints");
  if (length >= 4) {
    const uint32_t hash = uint32_t(record[0]) | uint32_t(record[1]) << 8 | uint32_t(record[2]) << 16 |
                          uint32_t(record[3]) << 24;
    CScriptManager::Get().RegisterPath(hash);
  }
}
void CAIManager::Serialize(CBitStream&, int) { TraceCall("CAIManager::Serialize"); }
