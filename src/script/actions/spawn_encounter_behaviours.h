#pragma once
// The behaviour kinds through which a mission script defines spawn
// encounters and drives them on the spawn manager:
//   CCreateSpawnEncounter     defines an encounter when its record is read
//                             (enabled records only) and, without
//                             "UseTrigger", queues it on the start list;
//                             firing activates it again (difficulty gated)
//   CActivateSpawnEncounter   queues (without "UseTrigger") and activates
//   CDeactivateSpawnEncounter deactivates
//   CRequestSpawn             asks for one unit at once
//   CAlterSpawnPoolSize       sets or changes the pool
//   CChangeMaxSpawn           changes the most weight in play
//   CSetSpawnCountLimit       sets the manager's live limit (1 to 20)
//   CSpawnCharacters          brings listed characters in, on every call
//   CDespawnCharacters        takes listed characters out
//   CSpawnPointBehavior       a script without keys or visible work
// Each kind with an "OnStart" callback does its work there; its replaced
// Activate runs it on true without storing the activated flag.
#include <cstdint>

#include "core/containers/list.h"
#include "script/npc/behaviour/behavior.h"
#include "script/trigger.h"

// The "Code" of a CSetSpawnCountLimit record: the limit exclusive-or the
// level id of the game setup. The data tool writes it, the kind reads it.
int32_t EncodeSpawnCountLimit(int32_t limit, uint32_t level_id);
int32_t DecodeSpawnCountLimit(int32_t code, uint32_t level_id);

class CCreateSpawnEncounter final : public CBehavior {
 public:
  static const uint32_t kOnStartCallback;
  const char* GetClassName() const override { return "CCreateSpawnEncounter"; }
  void ReadParam(const char* key, const char* value) override;
  void OnLoaded() override;
  void Activate(bool on) override;
  bool OnStart();
  std::string DescribeState() const override;

  const CList<uint32_t>& Nodes() const { return nodes_; }
  uint32_t Group() const { return group_; }
  int32_t PoolSize() const { return pool_; }
  uint32_t AreaActivator() const { return area_activator_; }

 private:
  CList<uint32_t> nodes_;
  uint32_t group_ = 0;
  int32_t priority_ = 0;
  int32_t max_value_ = 0;
  int32_t min_value_ = 0;
  float delay_ = 0.0f;
  uint32_t area_activator_ = 0;
  uint32_t pool_empty_trigger_ = 0;
  int32_t pool_ = -1;
  uint8_t auto_spawn_off_ = 0;
  uint8_t infinite_ = 0;
};

// The kinds that name one encounter: its look-up, logged when it misses.
class CEncounterBehavior : public CBehavior {
 public:
  void ReadParam(const char* key, const char* value) override;
  // On true, OnStart; the activated flag is not stored.
  void Activate(bool on) override;
  virtual bool OnStart() = 0;
  std::string DescribeState() const override;
  uint32_t Encounter() const { return encounter_; }

 protected:
  class CSpawnEncounter* FindEncounter() const;
  uint32_t encounter_ = 0;
};

class CActivateSpawnEncounter final : public CEncounterBehavior {
 public:
  static const uint32_t kOnStartCallback;
  const char* GetClassName() const override { return "CActivateSpawnEncounter"; }
  void OnLoaded() override;
  bool OnStart() override;
};

class CDeactivateSpawnEncounter final : public CEncounterBehavior {
 public:
  static const uint32_t kOnStartCallback;
  const char* GetClassName() const override { return "CDeactivateSpawnEncounter"; }
  bool OnStart() override;
};

class CRequestSpawn final : public CEncounterBehavior {
 public:
  static const uint32_t kOnStartCallback;
  const char* GetClassName() const override { return "CRequestSpawn"; }
  bool OnStart() override;
};

class CAlterSpawnPoolSize final : public CEncounterBehavior {
 public:
  static const uint32_t kOnStartCallback;
  const char* GetClassName() const override { return "CAlterSpawnPoolSize"; }
  void ReadParam(const char* key, const char* value) override;
  bool OnStart() override;

 private:
  uint8_t set_ = 0;
  int32_t value_ = 0;
};

class CChangeMaxSpawn final : public CEncounterBehavior {
 public:
  static const uint32_t kOnStartCallback;
  const char* GetClassName() const override { return "CChangeMaxSpawn"; }
  void ReadParam(const char* key, const char* value) override;
  bool OnStart() override;

 private:
  int32_t max_value_ = 0;
};

class CSetSpawnCountLimit final : public CBehavior {
 public:
  const char* GetClassName() const override { return "CMiscBeh"; }
  // "Code" is decoded with the game setup's level id as it is read.
  void ReadParam(const char* key, const char* value) override;
  bool OnActivate() override;
  int32_t Limit() const { return limit_; }

 private:
  int32_t limit_ = 0;
};

class CSpawnCharacters final : public CBehavior {
 public:
  const char* GetClassName() const override { return "CSpawnCharacters"; }
  void ReadParam(const char* key, const char* value) override;
  // Whatever the flag.
  void Activate(bool on) override;

 private:
  CList<uint32_t> characters_;
};

class CDespawnCharacters final : public CBehavior {
 public:
  const char* GetClassName() const override { return "CDespawnCharacters"; }
  void ReadParam(const char* key, const char* value) override;
  bool OnActivate() override;

 private:
  CList<uint32_t> characters_;
  uint8_t use_nodes_ = 0;
};

class CSpawnPointBehavior final : public CScript {
 public:
  static const uint32_t kOnStartCallback;
  const char* GetClassName() const override { return "CScript"; }
  void ReadParam(const char*, const char*) override {}
  // Enabling activates (the script base's rule).
  void Activate(bool on) override;
  // The list's condition, still held once the start ran.
  std::vector<CTrigger*> HeldConditions() override { return {&trigger_}; }
  bool OnStart() { return false; }

 private:
  CList<uint32_t> first_;
  CList<uint8_t> flags_;
  CTrigger trigger_;
  uint8_t use_trigger_ = 0;
};
