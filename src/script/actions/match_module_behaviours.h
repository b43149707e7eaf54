#pragma once
// The behaviour kinds that add a match's rule modules: CAddModule_Capture
// (capture the objects), CAddModule_Explosives (destroy targets),
// CAddModule_Reserves (a faction's reserves and reserve spawning, and the
// nodes that feed it), CAddModule_Timer (a match clock with two timed
// messages) and CAddModule_KOH (nothing of its own: the hill-control module
// comes only from a snapshot). Each activation adds one more module; none
// re-arms and none saves anything beyond the behaviour base.
#include <cstdint>

#include "core/containers/list.h"
#include "rules/match_modules.h"
#include "script/npc/behaviour/behavior.h"
#include "world/mode_timer.h"

inline constexpr uint32_t kModeTimerRecordBytes = 10 * 4 + 4;
// The record from its stored bytes (little-endian), field by field; false
// for fewer than kModeTimerRecordBytes.
bool ReadModeTimerRecord(const uint8_t* bytes, uint32_t length, ModeTimerRecord* record);
void WriteModeTimerRecord(const ModeTimerRecord& record, uint8_t (&bytes)[kModeTimerRecordBytes]);

class CAddModule_Capture final : public CBehavior {
 public:
  static const uint32_t kOnStartCallback;
  const char* GetClassName() const override { return "CAddModule_Capture"; }
  void ReadParam(const char* key, const char* value) override;
  void Activate(bool on) override {
    if (on) OnStart();
  }
  // A capture module with the settings, started.
  bool OnStart();
  const CaptureModuleSettings& Settings() const { return settings_; }
  const CList<uint32_t>& Objects() const { return objects_; }

 private:
  CaptureModuleSettings settings_;
  CList<uint32_t> objects_;
};

class CAddModule_Explosives final : public CBehavior {
 public:
  static const uint32_t kOnStartCallback;
  const char* GetClassName() const override { return "CAddModule_Explosives"; }
  void ReadParam(const char* key, const char* value) override;
  void Activate(bool on) override {
    if (on) OnStart();
  }
  // An explosives module with the block and the listed targets that exist,
  // started.
  bool OnStart();
  const ExplosivesBlock& Block() const { return block_; }

 private:
  ExplosivesBlock block_;
  CList<uint32_t> targets_;
};

class CAddModule_Reserves final : public CBehavior {
 public:
  static const uint32_t kOnStartCallback;
  const char* GetClassName() const override { return "CAddModule_Reserves"; }
  void ReadParam(const char* key, const char* value) override;
  // The difficulty gates, then the set-up.
  void Activate(bool on) override;
  bool OnStart();

 private:
  uint32_t faction_ = 0;
  uint32_t mode_word_ = 0;
  uint32_t fodder_group_ = 0;
  uint8_t reserves_on_kill_ = 0;
  int32_t initial_reserves_ = 0;
  CList<uint32_t> nodes_;
};

class CAddModule_Timer final : public CBehavior {
 public:
  const char* GetClassName() const override { return "CAddModule_Timer"; }
  void ReadParam(const char* key, const char* value) override;
  // A timer object with the record.
  bool OnActivate() override;
  const ModeTimerRecord& Record() const { return record_; }

 private:
  ModeTimerRecord record_;
};

class CAddModule_KOH final : public CBehavior {
 public:
  const char* GetClassName() const override { return "CAddModule_KOH"; }
  bool OnActivate() override { return false; }
};
