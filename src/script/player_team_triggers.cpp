/*
 * Answers questions about the player's controls and a unit's weapon at the moment a trigger is
 * evaluated. The triggers hold names, ids or handles instead of object pointers, and Evaluate
 * looks the live object up again on each call. The Create functions build triggers for scripts;
 * the CreateForLoad ones build blanks whose fields Serialize then fills. Even passes write and odd
 * ones read: references travel in passes 2 and 3, plain values in 4 and 5.
 */
#include "script/player_team_triggers.h"

#include "ai/actor_handle.h"
#include "ai/ai_actor.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "characters/human.h"
#include "core/serial/bit_stream.h"
#include "hud/unit_selection.h"
#include "input/order_cursors.h"
#include "script/level_triggers.h"
#include "script/script_manager.h"
#include "script/script_registries.h"
#include "ui/ui_manager.h"
#include "world/core.h"
#include "world/weapon.h"

REGISTER_EXPRESSION_FACTORY(CCurrentTeamTrigger)
REGISTER_EXPRESSION_FACTORY(CCameraFocusTrigger)
REGISTER_EXPRESSION_FACTORY(CIssueCommandTrigger)
REGISTER_EXPRESSION_FACTORY(CGrenadeDestinationTrigger)
REGISTER_EXPRESSION_FACTORY(CEquippedTrigger)

namespace {

constexpr uint32_t kCommandBits = 8;

// The fire team of the unit this console's player controls, or null.
CAITeam* ControlledFireTeam() { return GetSelectedUnitTeam(); }

// The player controls a soldier of the fire team of the name.
bool ControlledTeamIs(uint32_t team_name) {
  const CAITeam* team = ControlledFireTeam();
  return team != nullptr && team->GetNameHash() == team_name;
}

}  // namespace

// --- current team -------------------------------------------------------------------

CTrigger CCurrentTeamTrigger::Create(uint32_t team_name) { return CTrigger(new CCurrentTeamTrigger(team_name)); }

// Name 0 is a placeholder that pass 5 replaces; until then the trigger would accept any team.
CExpression* CCurrentTeamTrigger::CreateForLoad(CBitStream&) { return new CCurrentTeamTrigger(0); }

bool CCurrentTeamTrigger::Evaluate(float) {
  // Tested before the name, so even the any-team form answers false in a multiplayer game.
  if (IsMultiplayerGame()) return false;
  // Name 0 answers true without a look at the controlled team, so it also holds when the player
  // controls none.
  return team_name_ == 0 || ControlledTeamIs(team_name_);
}

void CCurrentTeamTrigger::Serialize(CBitStream& stream, int pass) {
  CExpression::Serialize(stream, pass);
  if (pass == 4) {
    stream.WriteBits(team_name_, 32);
  } else if (pass == 5) {
    team_name_ = stream.ReadBits(32);
  }
}

// --- camera focus -------------------------------------------------------------------

CTrigger CCameraFocusTrigger::Create(uint32_t team_name) {
  // The name is resolved once, here. A team that does not exist yet gives handle 0, the same as
  // name 0, and is not looked for again later.
  const CAITeam* team = team_name != 0 ? CAIManager::Get().FindTeamByName(team_name) : nullptr;
  return CTrigger(new CCameraFocusTrigger(team != nullptr ? CActorHandle::FromActor(team) : 0u));
}

CExpression* CCameraFocusTrigger::CreateForLoad(CBitStream&) { return new CCameraFocusTrigger(0); }

bool CCameraFocusTrigger::Evaluate(float) {
  // The teams are compared by address, so another team that carries the same name does not match.
  if (IsMultiplayerGame()) return false;
  // A handle whose team is gone and no controlled team: both none, true.
  return ControlledFireTeam() == CActorHandle::Resolve(handle_);
}

void CCameraFocusTrigger::Serialize(CBitStream& stream, int pass) {
  CExpression::Serialize(stream, pass);
  if (pass == 2) {
    CActorHandle::Write(stream, handle_);
  } else if (pass == 3) {
    CActorHandle::Read(stream, handle_);
  }
}

uint32_t CCameraFocusTrigger::GetChecksum() const {
  const CAITeam* team = CActorHandle::Resolve(handle_);
  // A handle that no longer resolves adds 0, which leaves the base checksum as it is.
  return CExpression::GetChecksum() ^ (team != nullptr ? team->GetChecksum() : 0u);
}

// --- issue command ------------------------------------------------------------------

CIssueCommandTrigger::CIssueCommandTrigger(uint32_t command, uint32_t team_name, bool refused)
    : CExpression(true), command_(command), team_name_(team_name), refused_(refused ? 1 : 0) {
  // The locks are consulted from now on (the any-lock byte), lock 0 open.
  CScriptManager::Get().SetUILock(0, false);
}

CTrigger CIssueCommandTrigger::Create(uint32_t command, uint32_t team_name, bool refused) {
  return CTrigger(new CIssueCommandTrigger(command, team_name, refused));
}

// This runs the same constructor, so creating a trigger for a load also makes the SetUILock call
// that opens lock 0.
CExpression* CIssueCommandTrigger::CreateForLoad(CBitStream&) { return new CIssueCommandTrigger(0, 0, false); }

bool CIssueCommandTrigger::Evaluate(float) {
  const CScriptManager& manager = CScriptManager::Get();
  // The refused form looks at the saved index alone, the other form accepts either the last lock
  // or the last radial index. With command 5, last lock 3 and last radial 5 the plain form passes
  // this step, while a refused one with saved index 3 answers false.
  if (refused_ != 0) {
    if (command_ != manager.SavedLockIndex()) return false;
  } else if (command_ != manager.LastLockIndex() && command_ != manager.LastRadialIndex()) {
    return false;
  }
  return team_name_ == 0 || ControlledTeamIs(team_name_);
}

void CIssueCommandTrigger::Serialize(CBitStream& stream, int pass) {
  CExpression::Serialize(stream, pass);
  if (pass == 4) {
    // Only the low 8 bits are kept, so a command has to lie in 0 to 255 to survive a save; 260
    // would come back as 4.
    stream.WriteBits(command_ & ((1u << kCommandBits) - 1u), kCommandBits);
    stream.WriteBits(team_name_, 32);
    stream.WriteBool(refused_ != 0);
  } else if (pass == 5) {
    // The reads mirror the writes, 8 + 32 + 1 = 41 bits. A width or order changed on one side
    // alone would shift everything read after it.
    command_ = stream.ReadBits(kCommandBits);
    team_name_ = stream.ReadBits(32);
    refused_ = stream.ReadBool() ? 1 : 0;
  }
}

// --- grenade destination ------------------------------------------------------------

CTrigger CGrenadeDestinationTrigger::Create(uint32_t record_name) {
  return CTrigger(new CGrenadeDestinationTrigger(record_name));
}

CExpression* CGrenadeDestinationTrigger::CreateForLoad(CBitStream&) { return new CGrenadeDestinationTrigger(0); }

bool CGrenadeDestinationTrigger::Evaluate(float) {
  if (IsMultiplayerGame() || record_name_ == 0) return false;
  // The record is looked up by name on each evaluation and no pointer is kept. The cast turns both
  // a missing record and one that is not a box into null, so the next line answers false for
  // either.
  const auto* box = dynamic_cast<const CLevelBoxRecord*>(CScriptManager::Get().FindLevelTriggerRecord(record_name_));
  if (box == nullptr) return false;
  const float* target = CGrenadeCursor::Get().target;
  return BoxContainsPoint(*box, Vector3{target[0], target[1], target[2]});
}

void CGrenadeDestinationTrigger::Serialize(CBitStream& stream, int pass) {
  CExpression::Serialize(stream, pass);
  if (pass == 4) {
    stream.WriteBits(record_name_, 32);
  } else if (pass == 5) {
    record_name_ = stream.ReadBits(32);
  }
}

// --- equipped -----------------------------------------------------------------------

CTrigger CEquippedTrigger::Create(const CCore* core, uint32_t weapon_name) {
  // The unit is kept by id, so the trigger holds no pointer that could outlive the core.
  return CTrigger(new CEquippedTrigger(UnitIdOf(core), weapon_name));
}

CExpression* CEquippedTrigger::CreateForLoad(CBitStream&) { return new CEquippedTrigger(0, 0); }

bool CEquippedTrigger::Evaluate(float) {
  // Each link from id to core, soldier, character and weapon is followed afresh, so a weapon
  // change shows at the next evaluation. A missing soldier, character or weapon answers false.
  const CAISoldier* soldier = CoreSoldier(FindUnitCore(core_));
  const CHuman* character = soldier != nullptr ? soldier->Character() : nullptr;
  return character != nullptr && character->weapon != nullptr && character->weapon->NameHash() == weapon_name_;
}

void CEquippedTrigger::Serialize(CBitStream& stream, int pass) {
  CExpression::Serialize(stream, pass);
  SerializeUnitRef(stream, pass, 2, core_);
  if (pass == 4) {
    stream.WriteBits(weapon_name_, 32);
  } else if (pass == 5) {
    weapon_name_ = stream.ReadBits(32);
  }
}
