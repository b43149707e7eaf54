#pragma once
// The mission-script manager as the game flow sees it: the per-frame tick,
// the stop flags the frame and the HUD read, its share of the recording
// checksum and the level teardown of its data.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/messages/message_handler.h"
#include "script/level_triggers.h"

class CBitStream;

class CScriptManager {
 public:
  static CScriptManager& Get();
  // Whole-world snapshot share (passes 0 to 5; even passes write, odd passes
  // read). Carries nothing until its saved state is built.
  void Serialize(CBitStream& stream, int pass);

  // The per-frame tick: pending callbacks and active triggers.
  void Update(float step_seconds);
  // Exclusive-or over the pending callbacks; one of the recording's
  // synchronisation values.
  uint32_t ComputeSyncChecksum() const;
  // Level teardown: waypoint paths, named records, triggers, callbacks and
  // the script name map.
  void ResetLevelData();
  bool IsStopped() const { return stop_flags[0] != 0 || stop_flags[1] != 0; }

  // Level start: the level's default script "Default".
  void InitLevel();
  void CreateDefaultScript() { InitLevel(); }
  // Starts the level's scripts (those not disabled).
  void RestartDisabledScripts();
  void StartScripts() { RestartDisabledScripts(); }
  // A "SPWN" record: a named point (the matrix at 0, the name hash at 0x40).
  void AddNamedPoint(const uint8_t* record, uint32_t length, uint32_t name_hash, uint32_t spare);
  void AddSpawnPoint(const uint8_t* record, uint32_t length, uint32_t name_hash, uint32_t spare) {
    AddNamedPoint(record, length, name_hash, spare);
  }
  // A "BEHV" record for the mission-script record loader.
  void LoadScriptRecord(const uint8_t* record, uint32_t length);
  // Paths by name hash (registered by the navigation's waypoint creation).
  void RegisterPath(uint32_t path_hash);
  bool FindPath(uint32_t path_hash) const;
  void AddTrigger(std::unique_ptr<CLevelTriggerRecord> trigger);
  const std::vector<std::unique_ptr<CLevelTriggerRecord>>& Triggers() const { return triggers_; }

  // The script manager's listener id (the receiver and sender of its own
  // messages from the game messages; script_game_messages.cpp).
  uint32_t ListenerId() const { return listener_id_; }
  uint32_t GetObjectField220() const { return listener_id_; }
  uint32_t MessageReceiverId() const { return listener_id_; }
  // A manual trigger set over the session (game message kind 26).
  int OnScriptEvent(CMessage& message);
  // A queued cinematic event starts on every console (game message kind 29).
  int OnStartQueuedCinematic(CMessage& message);
  // A unit event of the HUD's map (game message kind 27): starts the report
  // event of the first word and stops the map action of the unit of the
  // second.
  void OnUnitEvent(uint32_t report, uint32_t unit);
  uint32_t script_events = 0;
  uint32_t unit_events = 0;

  uint8_t loading = 0;
  uint8_t table_loading = 0;
  uint8_t stop_flags[2] = {0, 0};
  uint32_t pending_callbacks = 0;
  uint32_t level_records = 0;
  float ticked_seconds = 0.0f;
  uint8_t default_script = 0;
  uint8_t scripts_started = 0;
  std::vector<uint32_t> named_points;
  std::vector<std::vector<uint8_t>> script_records;
  std::vector<uint32_t> paths;

 private:
  std::vector<std::unique_ptr<CLevelTriggerRecord>> triggers_;
  uint32_t listener_id_ = 0;
  CMessageListener listener_;
  std::vector<std::unique_ptr<CMessageHandler>> handlers_;

  CScriptManager();
};
