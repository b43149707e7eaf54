#pragma once
// The player's and the units' state triggers that training levels wait on.
//   CCurrentTeamTrigger        the player controls a soldier of the named
//                              fire team (any team for name 0)
//   CCameraFocusTrigger        the player's fire team is the one the trigger
//                              holds by its actor handle
//   CIssueCommandTrigger       the player just asked for, or was refused, the
//                              action of an interface-lock index
//   CGrenadeDestinationTrigger the grenade cursor's target lies in a named
//                              trigger box
//   CEquippedTrigger           a unit's soldier holds the named weapon
// The three that read this console's own controls (current team, camera
// focus, grenade destination) answer false in a multiplayer game, so a
// trigger they drive never makes the consoles' scripts part ways.
#include <cstdint>

#include "script/expression.h"
#include "script/trigger.h"
#include "script/unit_trigger_refs.h"

class CCore;
class CLevelTriggerRecord;

class CCurrentTeamTrigger final : public CExpression {
 public:
  TRIGGER_CLASS_IDENTITY(CCurrentTeamTrigger)
  static CTrigger Create(uint32_t team_name);
  bool Evaluate(float step_seconds) override;
  // Passes 4/5: the team name (32 bits).
  void Serialize(CBitStream& stream, int pass) override;
  void Reset() override { team_name_ = 0; }
  uint32_t TeamName() const { return team_name_; }

 private:
  explicit CCurrentTeamTrigger(uint32_t team_name) : CExpression(true), team_name_(team_name) {}
  uint32_t team_name_;
};

class CCameraFocusTrigger final : public CExpression {
 public:
  TRIGGER_CLASS_IDENTITY(CCameraFocusTrigger)
  // The fire team of the name, held by its actor handle (0 for none).
  static CTrigger Create(uint32_t team_name);
  bool Evaluate(float step_seconds) override;
  // Passes 2/3: the handle (a presence bit, the 8-bit slot).
  void Serialize(CBitStream& stream, int pass) override;
  // The base, the checksum of the team the handle designates.
  uint32_t GetChecksum() const override;
  void Reset() override { handle_ = 0; }
  uint32_t Handle() const { return handle_; }

 private:
  explicit CCameraFocusTrigger(uint32_t handle) : CExpression(true), handle_(handle) {}
  uint32_t handle_;
};

class CIssueCommandTrigger final : public CExpression {
 public:
  TRIGGER_CLASS_IDENTITY(CIssueCommandTrigger)
  // Turns the script manager's interface locks on (the any-lock byte) and
  // clears lock 0, so that the indexes asked for are recorded.
  static CTrigger Create(uint32_t command, uint32_t team_name, bool refused);
  bool Evaluate(float step_seconds) override;
  // Passes 4/5: the command (8 bits), the team name (32), refused (1).
  void Serialize(CBitStream& stream, int pass) override;
  void Reset() override {
    command_ = 0;
    team_name_ = 0;
    refused_ = 0;
  }

 private:
  CIssueCommandTrigger(uint32_t command, uint32_t team_name, bool refused);
  uint32_t command_;
  uint32_t team_name_;
  uint8_t refused_;
};

class CGrenadeDestinationTrigger final : public CExpression {
 public:
  TRIGGER_CLASS_IDENTITY(CGrenadeDestinationTrigger)
  static CTrigger Create(uint32_t record_name);
  bool Evaluate(float step_seconds) override;
  // Passes 4/5: the record's name (32 bits); the record is found again.
  void Serialize(CBitStream& stream, int pass) override;
  void Reset() override { record_name_ = 0; }
  uint32_t RecordName() const { return record_name_; }

 private:
  explicit CGrenadeDestinationTrigger(uint32_t record_name) : CExpression(true), record_name_(record_name) {}
  uint32_t record_name_;
};

class CEquippedTrigger final : public CExpression {
 public:
  TRIGGER_CLASS_IDENTITY(CEquippedTrigger)
  static CTrigger Create(const CCore* core, uint32_t weapon_name);
  bool Evaluate(float step_seconds) override;
  // Passes 2/3: the unit; 4/5: the weapon name (32 bits).
  void Serialize(CBitStream& stream, int pass) override;
  // The base, the unit's entity id and the weapon name.
  uint32_t GetChecksum() const override { return CExpression::GetChecksum() ^ core_ ^ weapon_name_; }
  void Reset() override {
    core_ = 0;
    weapon_name_ = 0;
  }

 private:
  CEquippedTrigger(uint32_t core, uint32_t weapon_name) : CExpression(true), core_(core), weapon_name_(weapon_name) {}
  uint32_t core_;
  uint32_t weapon_name_;
};
