#pragma once
// The unit-state triggers: yes-or-no questions about one unit, answered
// afresh at every evaluation from the unit's AI actor, character or
// vehicle. A unit is kept by its core's entity id (a unit that has gone
// answers false).
//   CBusyTrigger           the unit (or, with include-team, its team) runs
//                          an action
//   CIdleTrigger           the unit's character has nothing queued but idle
//                          commands; a vehicle at rest and intact
//   CMovingTrigger         the soldier moves, the vehicle manoeuvres
//   COutOfAmmoTrigger      the soldier has no ammunition left
//   CDetectedTrigger       the unit was detected; it takes the unit's flag,
//                          so it is true once per detection
//   CGesticulatingTrigger  the soldier has gestures to play and is free to
//   CCoreActiveTrigger     the core is spawned (and, when asked, ready)
//   CInRoleTrigger         the soldier holds the fire-team slot of a role,
//                          or is the special unit of the role's name
//   CVehicleStreamTrigger  the vehicle of the unit's script moves
#include <cstdint>

#include "core/text/crc_string.h"
#include "script/expression.h"
#include "script/trigger.h"
#include "script/unit_trigger_refs.h"

class CCore;
class CGameObject;

// A vehicle with no current manoeuvre, or one of the rest kind, that is
// intact.
bool IsVehicleIdle(const CGameObject* vehicle);

// The base of the triggers that watch one unit.
class CUnitStateTrigger : public CExpression {
 public:
  CCore* GetWatchedCore() const;
  uint32_t WatchedId() const { return unit_; }
  uint32_t GetChecksum() const override { return CExpression::GetChecksum() ^ UnitChecksum(); }
  void Reset() override { unit_ = 0; }

 protected:
  explicit CUnitStateTrigger(uint32_t unit) : CExpression(true), unit_(unit) {}
  // The unit as a core reference in the passes given (2/3 or 4/5).
  void SerializeUnit(CBitStream& stream, int pass, int write_pass);
  uint32_t UnitChecksum() const { return unit_; }
  uint32_t unit_;
};

class CBusyTrigger final : public CUnitStateTrigger {
 public:
  TRIGGER_CLASS_IDENTITY(CBusyTrigger)
  static CTrigger Create(const CCore* core, bool include_team);
  bool Evaluate(float step_seconds) override;
  void Serialize(CBitStream& stream, int pass) override;
  void Reset() override;
  bool IncludesTeam() const { return include_team_ != 0; }

 private:
  CBusyTrigger(uint32_t unit, bool include_team) : CUnitStateTrigger(unit), include_team_(include_team ? 1 : 0) {}
  uint8_t include_team_;
};

class CIdleTrigger final : public CUnitStateTrigger {
 public:
  TRIGGER_CLASS_IDENTITY(CIdleTrigger)
  static CTrigger Create(const CCore* core, bool accept_idle_commands);
  bool Evaluate(float step_seconds) override;
  void Serialize(CBitStream& stream, int pass) override;
  void Reset() override;

 private:
  CIdleTrigger(uint32_t unit, bool accept) : CUnitStateTrigger(unit), accept_idle_commands_(accept ? 1 : 0) {}
  uint8_t accept_idle_commands_;
};

class CMovingTrigger final : public CUnitStateTrigger {
 public:
  TRIGGER_CLASS_IDENTITY(CMovingTrigger)
  static CTrigger Create(const CCore* core);
  bool Evaluate(float step_seconds) override;
  void Serialize(CBitStream& stream, int pass) override { SerializeUnit(stream, pass, 4); }

 private:
  explicit CMovingTrigger(uint32_t unit) : CUnitStateTrigger(unit) {}
};

class COutOfAmmoTrigger final : public CUnitStateTrigger {
 public:
  TRIGGER_CLASS_IDENTITY(COutOfAmmoTrigger)
  static CTrigger Create(const CCore* core);
  bool Evaluate(float step_seconds) override;
  void Serialize(CBitStream& stream, int pass) override { SerializeUnit(stream, pass, 2); }

 private:
  explicit COutOfAmmoTrigger(uint32_t unit) : CUnitStateTrigger(unit) {}
};

class CDetectedTrigger final : public CUnitStateTrigger {
 public:
  TRIGGER_CLASS_IDENTITY(CDetectedTrigger)
  static CTrigger Create(const CCore* core);
  bool Evaluate(float step_seconds) override;
  void Serialize(CBitStream& stream, int pass) override { SerializeUnit(stream, pass, 2); }

 private:
  explicit CDetectedTrigger(uint32_t unit) : CUnitStateTrigger(unit) {}
};

// Watches a soldier, kept by its core's entity id.
class CGesticulatingTrigger final : public CUnitStateTrigger {
 public:
  TRIGGER_CLASS_IDENTITY(CGesticulatingTrigger)
  // The soldier of the script's unit; a script without an AI actor gives an
  // empty trigger, no script or a unit that is no soldier a manual trigger
  // that stays false.
  static CTrigger Create(int32_t script_id);
  bool Evaluate(float step_seconds) override;
  // Passes 2/3: the soldier as a reference to its AI soldier.
  void Serialize(CBitStream& stream, int pass) override;
  uint32_t GetChecksum() const override;

 private:
  explicit CGesticulatingTrigger(uint32_t unit) : CUnitStateTrigger(unit) {}
};

class CCoreActiveTrigger final : public CUnitStateTrigger {
 public:
  TRIGGER_CLASS_IDENTITY(CCoreActiveTrigger)
  static CTrigger Create(const CCore* core, bool require_ready);
  bool Evaluate(float step_seconds) override;
  void Serialize(CBitStream& stream, int pass) override;
  CCore* GetUnit() const override { return GetWatchedCore(); }

 private:
  CCoreActiveTrigger(uint32_t unit, bool require_ready)
      : CUnitStateTrigger(unit), require_ready_(require_ready ? 1 : 0) {}
  uint8_t require_ready_;
};

class CInRoleTrigger final : public CUnitStateTrigger {
 public:
  TRIGGER_CLASS_IDENTITY(CInRoleTrigger)
  static CTrigger Create(uint32_t entity_id, uint32_t role_hash);
  // "rifleman" 1, "grenadier" 2, 0x52F3E3EC 3, 0x69E3BC5A 4, any other 0.
  static int8_t RoleCodeOf(uint32_t role_hash);
  bool Evaluate(float step_seconds) override;
  void Serialize(CBitStream& stream, int pass) override;
  void Reset() override {}
  int8_t RoleCode() const { return role_code_; }

 private:
  CInRoleTrigger(uint32_t unit, uint32_t role_hash)
      : CUnitStateTrigger(unit), role_code_(RoleCodeOf(role_hash)), role_hash_(role_hash) {}
  int8_t role_code_;
  uint32_t role_hash_;
};

class CVehicleStreamTrigger final : public CUnitStateTrigger {
 public:
  TRIGGER_CLASS_IDENTITY(CVehicleStreamTrigger)
  static CTrigger Create(const CCore* core);
  bool Evaluate(float step_seconds) override;
  void Serialize(CBitStream& stream, int pass) override { SerializeUnit(stream, pass, 2); }
  void Reset() override {}

 private:
  explicit CVehicleStreamTrigger(uint32_t unit) : CUnitStateTrigger(unit) {}
};
