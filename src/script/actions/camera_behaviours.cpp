/*
 * Lets level scripts take over the camera and hold the soldiers in a box for a cinematic. Activate
 * starts the work and schedules member callbacks on triggers, so the later steps come back through
 * the script manager. The camera behaviours share the manager's camera_behaviour, camera_priority
 * and scripted_view, and only the behaviour recorded there may give the view back. In Serialize,
 * pass 4 writes and pass 5 reads; CCinematicSpace then finishes its loading in OnAfterLoad, which
 * needs what pass 5 stored.
 */
#include "script/actions/camera_behaviours.h"

#include <cstdio>

#include "ai/ai_soldier.h"
#include "characters/human.h"
#include "cinematics/camera_system.h"
#include "cinematics/cinematic_manager.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "hud/hud_controller.h"
#include "rules/faction_manager.h"
#include "script/actions/behaviour_lookups.h"
#include "script/expression.h"
#include "script/logical_expressions.h"
#include "script/manual_trigger.h"
#include "script/npc/entity_script.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script/script_records.h"
#include "shell/shell_services.h"
#include "world/core.h"
#include "world/world_services.h"

REGISTER_SCRIPT_DESCRIPTOR(CSetCamera, "[CSetCameraDescriptor]")
SCRIPT_MEMBER_CALLBACK(CSetCamera, OnRestore);
REGISTER_SCRIPT_DESCRIPTOR(CCinematicSpace, "[CCinematicSpaceDescriptor]")
SCRIPT_MEMBER_CALLBACK(CCinematicSpace, OnUpdate);
SCRIPT_MEMBER_CALLBACK(CCinematicSpace, OnEndSpace);
REGISTER_SCRIPT_DESCRIPTOR(CResumeCinematic, "[CResumeCinematicDescriptor]")
SCRIPT_MEMBER_CALLBACK(CResumeCinematic, OnResume);

namespace {

// The bits a cinematic clears on a soldier it holds and sets again when it
// lets the soldier go.
constexpr uint32_t kHeldFirstBits = (1u << 31) | (1u << 17);
// This mask belongs to flag_b, the one above (0x80020000) to flag_a. OnUpdate clears and
// OnEndSpace sets through the same two constants, which keeps both sides in step.
constexpr uint32_t kHeldSecondBits = 1u;

}  // namespace

// --- CSetCamera -----------------------------------------------------------------------

CSetCamera::~CSetCamera() {
  CScriptManager& scripts = CScriptManager::Get();
  // The manager holds a plain pointer to the current camera behaviour. It is cleared only if it is
  // this one; otherwise it would dangle here, or another behaviour would lose its view.
  if (scripts.camera_behaviour == this) scripts.camera_behaviour = nullptr;
  slots_.Clear();
}

// The base class reads its own keys first, then the table sends each remaining key to a member.
// GenericString fills slots_, the faction slots whose players get to see the view.
void CSetCamera::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CSetCamera> kKeys[] = {
      {"EndOnTrigger", ParamKind::kHash, BEHAVIOUR_PARAM(CSetCamera, end_trigger_)},
      {"Location", ParamKind::kHash, BEHAVIOUR_PARAM(CSetCamera, location_)},
      {"Direction", ParamKind::kHash, BEHAVIOUR_PARAM(CSetCamera, direction_)},
      {"BlendFactor", ParamKind::kFloat, BEHAVIOUR_PARAM(CSetCamera, blend_factor_)},
      {"Priority", ParamKind::kFloat, BEHAVIOUR_PARAM(CSetCamera, priority_)},
      {"GenericString", ParamKind::kHashList, BEHAVIOUR_PARAM(CSetCamera, slots_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

bool CSetCamera::IsCurrent() const { return CScriptManager::Get().camera_behaviour == this; }

// Decides whether the view concerns the player at this machine. One matching slot is enough; an
// empty list, or names that find no slot, give false.
bool CSetCamera::AppliesHere() const {
  CFactionManager& factions = CFactionManager::Get();
  CPlayerManager& players = CPlayerManager::Get();
  const CPlayerRecord* local = players.GetLocalPlayer();
  const bool spectating = SpectatorState() == CHUDController::kPermanentSpectator;
  // This can be null when the followed unit belongs to no slot. That never counts as a match,
  // because the loop skips null slots before comparing.
  const CFactionSlot* spectated = spectating ? factions.FindSlotOfUnit(CHUDController::Get().FollowedUnit()) : nullptr;
  for (uint32_t name : slots_) {
    const CFactionSlot* slot = factions.FindSlot(name);
    if (slot == nullptr) continue;
    const CPlayerRecord* owner = players.FindPlayerOfSlot(slot);
    if (owner != nullptr && owner == local) return true;
    // With no local player, a slot that no player owns counts as a match. The test above needs an
    // owner, so two nulls do not match there.
    if (owner == nullptr && local == nullptr) return true;
    if (spectating && slot == spectated) return true;
  }
  return false;
}

void CSetCamera::Activate(bool on) {
  SetActivated(on);
  if (on) OnActivate();
  CScriptManager& scripts = CScriptManager::Get();
  // The comparison is strict, so a view of equal priority does not replace the one that is on:
  // against a current 2.0, another 2.0 is refused and 3.0 takes over.
  if (AppliesHere() && priority_ > scripts.camera_priority) {
    const CNamedPoint* eye = scripts.FindNamedRecord(location_);
    const CNamedPoint* target = scripts.FindNamedRecord(direction_);
    // A view needs two distinct points; without them the view that is on
    // stays.
    if (eye == nullptr || target == nullptr || (eye->position.x == target->position.x &&
                                                eye->position.y == target->position.y &&
                                                eye->position.z == target->position.z)) {
      LOG_WARN(logcat::kScript, "set camera 0x%08X: points 0x%08X and 0x%08X give no view; the view stays",
               NameHash(), location_, direction_);
    } else {
      // Taking the view changes all three shared fields. Overwriting camera_behaviour also strips
      // the former owner: when its end trigger fires, its OnRestore finds another behaviour
      // recorded and leaves this view alone.
      scripts.camera_priority = priority_;
      CCameraSystem::Get().SetScriptCamera(eye->position, target->position, blend_factor_, -1.0f, 0.0f);
      scripts.scripted_view = 1;
      scripts.camera_behaviour = this;
      LOG_INFO(logcat::kScript, "set camera 0x%08X: view from 0x%08X toward 0x%08X at priority %.2f", NameHash(),
               location_, direction_, static_cast<double>(priority_));
    }
  }
  // The end trigger is armed even when the view was not taken, since OnRestore checks the
  // ownership itself. If the name gives no trigger, no callback is scheduled and OnRestore does
  // not run for this activation.
  ReplaceHeldTrigger(end_, scripts.GetTrigger(end_trigger_));
  if (!end_.IsEmpty()) ScheduleCallback(kOnRestoreCallback, end_, 0.0f);
}

// Gives the view back, but only while this behaviour still owns it. A call after another camera
// has taken over changes nothing.
bool CSetCamera::OnRestore() {
  CScriptManager& scripts = CScriptManager::Get();
  if (scripts.camera_behaviour != this) return false;
  scripts.camera_behaviour = nullptr;
  scripts.scripted_view = 0;
  // At -1 a behaviour of priority 0 can pass the strict test in Activate again.
  scripts.camera_priority = -1.0f;
  CCameraSystem& cameras = CCameraSystem::Get();
  CCore* unit = CHUDController::Get().ControlledUnit();
  cameras.SetSlot(0, 4);
  // The target is whatever the player controls now, not what was controlled when the view began: a
  // human first, then a vehicle, else no soldier. The active camera is selected after the target
  // has been set.
  if (unit != nullptr && unit->GetHuman() != nullptr) {
    cameras.SetSoldier(unit->GetHuman(), 0.0f);
  } else if (unit != nullptr && unit->GetVehicle() != nullptr) {
    cameras.SetTarget(unit->GetVehicle());
  } else {
    cameras.SetSoldier(nullptr, 0.0f);
  }
  cameras.SelectActiveCamera();
  LOG_INFO(logcat::kScript, "set camera 0x%08X: view given back", NameHash());
  return false;
}

// Only one bit is saved, whether this behaviour owns the view. The priority is not in the stream;
// on loading it comes from priority_, so the record's parameters must have been read before.
void CSetCamera::Serialize(CBitStream& stream, int pass) {
  CBehavior::Serialize(stream, pass);
  if (pass == 4) {
    stream.WriteBits(IsCurrent() ? 1u : 0u, 1);
  } else if (pass == 5) {
    // The sum is done in 64 bits so that it cannot wrap. A stream with no bit left is noted as a
    // load fault, and the shared fields stay as they were.
    if (uint64_t{stream.GetPosition()} + 1 > stream.GetSize()) return NoteScriptLoadFault("a camera behaviour");
    if (stream.ReadBits(1) != 0) {
      CScriptManager& scripts = CScriptManager::Get();
      scripts.camera_behaviour = this;
      scripts.scripted_view = 1;
      scripts.camera_priority = priority_;
    }
  }
}

std::string CSetCamera::DescribeState() const {
  char line[120];
  std::snprintf(line, sizeof line, "camera priority %.2f%s", static_cast<double>(priority_),
                IsCurrent() ? ", its view is on" : "");
  return line;
}

// --- CCinematicSpace ------------------------------------------------------------------

CCinematicSpace::~CCinematicSpace() {
  box_ = CTrigger();
  taken_.clear();
}

void CCinematicSpace::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CCinematicSpace> kKeys[] = {
      {"CinematicBox", ParamKind::kHash, BEHAVIOUR_PARAM(CCinematicSpace, box_name_)},
      {"KillTrigger", ParamKind::kHash, BEHAVIOUR_PARAM(CCinematicSpace, kill_trigger_)},
      {"EndTrigger", ParamKind::kHash, BEHAVIOUR_PARAM(CCinematicSpace, end_trigger_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

// Sets up two callbacks: the kill trigger leads to OnEndSpace, and the check of the box to
// OnUpdate. The first is scheduled before the box is looked up, so it is in place even when the
// box is not found.
void CCinematicSpace::Activate(bool on) {
  SetActivated(on);
  if (on) OnActivate();
  CScriptManager& scripts = CScriptManager::Get();
  const CTrigger kill = scripts.GetTrigger(kill_trigger_);
  if (!kill.IsEmpty()) ScheduleCallback(kOnEndSpaceCallback, kill, 0.0f);
  ReplaceHeldTrigger(box_, scripts.GetTrigger(box_name_));
  if (box_.IsEmpty() || box_.Get()->GetUnitList() == nullptr) {
    LogUnresolvedName(*this, "CinematicBox", box_name_, "box trigger");
    return;
  }
  // Joining the box with an always-true trigger keeps OnUpdate running when the box itself does
  // not fire, which is needed to notice units leaving. The box must stay the first operand,
  // because OnAfterLoad takes it back from First().
  const CTrigger always = CManualTrigger::Create(true, true, 0);
  ScheduleCallback(kOnUpdateCallback, CTrigger(MakeOrExpression(box_, always)), 0.0f);
  LOG_INFO(logcat::kScript, "cinematic space 0x%08X: watches box 0x%08X", NameHash(), box_name_);
}

// Takes in each unit newly found in the box, then ends the space as soon as one has left. It
// returns true only while the check is to go on.
bool CCinematicSpace::OnUpdate() {
  CList<CCore*>* inside = box_.IsEmpty() ? nullptr : box_.Get()->GetUnitList();
  if (inside == nullptr) return false;
  CCinematicManager& manager = CCinematicManager::Get();
  for (CCore* unit : *inside) {
    if (unit == nullptr) continue;
    bool known = false;
    for (uint32_t id : taken_) known = known || id == unit->entity_id;
    if (known) continue;
    // The id is stored before the soldier test, so units that are not soldiers are counted too.
    // The comparison below needs this, since the box's count includes them.
    taken_.push_back(unit->entity_id);
    CAISoldier* soldier = AISoldierOfCore(unit);
    if (soldier == nullptr) continue;
    soldier->flag_a &= ~kHeldFirstBits;
    soldier->flag_b &= ~kHeldSecondBits;
    manager.SetSoldierHeld(soldier, true);
    LOG_INFO(logcat::kScript, "cinematic space 0x%08X holds unit 0x%08X", NameHash(), unit->entity_id);
  }
  // Newcomers have been added by now, so more ids than units inside means that someone left. With
  // three taken and one gone, 3 > 2 ends the space; if another enters in the same update, 4 > 3
  // still does.
  if (taken_.size() > static_cast<size_t>(inside->Count())) {
    // Cancelling this behaviour's pending entries first keeps the kill trigger from calling
    // OnEndSpace a second time.
    CScriptManager::Get().CancelEntriesFor(this);
    OnEndSpace();
    return false;
  }
  return true;
}

// Looks every unit up again by id, because a taken unit may no longer exist. Those not found, and
// units that are not soldiers, are skipped, yet the logged number still includes them.
bool CCinematicSpace::OnEndSpace() {
  CCinematicManager& manager = CCinematicManager::Get();
  for (uint32_t id : taken_) {
    CCore* unit = CSpawnManager::Get().FindCore(id);
    CAISoldier* soldier = AISoldierOfCore(unit);
    if (soldier == nullptr) continue;
    soldier->flag_a |= kHeldFirstBits;
    soldier->flag_b |= kHeldSecondBits;
    manager.SetSoldierHeld(soldier, false);
  }
  LOG_INFO(logcat::kScript, "cinematic space 0x%08X hands back %zu units", NameHash(), taken_.size());
  return false;
}

// Writes a 32-bit count, then 33 bits per unit: the id and a held bit. Three units take 32 + 3 *
// 33 = 131 bits. Both passes must keep this layout and order.
void CCinematicSpace::Serialize(CBitStream& stream, int pass) {
  CBehavior::Serialize(stream, pass);
  if (pass == 4) {
    stream.WriteBits(static_cast<uint32_t>(taken_.size()), 32);
    for (uint32_t id : taken_) {
      // The held bit is the soldier's state at the time of saving; a unit that is gone or is no
      // soldier is written as 0.
      const CAISoldier* soldier = AISoldierOfCore(CSpawnManager::Get().FindCore(id));
      stream.WriteBits(id, 32);
      stream.WriteBits(soldier != nullptr && soldier->in_cinematic_space != 0 ? 1u : 0u, 1);
    }
  } else if (pass == 5) {
    if (uint64_t{stream.GetPosition()} + 32 > stream.GetSize()) return NoteScriptLoadFault("a cinematic space");
    const uint32_t count = stream.ReadBits(32);
    // The count is checked against the bits left before anything is cleared or read, so a bad one
    // neither starts a huge loop nor touches taken_. The product needs 64 bits, as a large count
    // times 33 overflows 32.
    if (uint64_t{stream.GetPosition()} + uint64_t{count} * 33 > stream.GetSize())
      return NoteScriptLoadFault("a cinematic space");
    taken_.clear();
    // Runs parallel to taken_, one entry per id, and is needed only until OnAfterLoad has applied
    // it.
    loaded_held_.clear();
    for (uint32_t i = 0; i < count; ++i) {
      taken_.push_back(stream.ReadBits(32));
      loaded_held_.push_back(static_cast<uint8_t>(stream.ReadBits(1)));
    }
  }
}

void CCinematicSpace::OnAfterLoad() {
  CBehavior::OnAfterLoad();
  // The per-update check needs its box: the very box its restored
  // condition (the box or always) holds, else the box taken again by name.
  CScriptManager& scripts = CScriptManager::Get();
  // Whether the space was still checking is seen from its pending OnUpdate callback. Without one
  // the box stays empty, and DescribeState leaves out ", checking".
  const CPendingCallback* update =
      scripts.FindPendingCallback(this, CScriptManager::FindCallback(kOnUpdateCallback), false);
  const auto* either = update != nullptr ? dynamic_cast<const CExpBinary*>(update->trigger) : nullptr;
  if (either != nullptr && either->First() != nullptr) {
    box_ = CTrigger(either->First());
  } else if (update != nullptr) {
    box_ = scripts.GetTrigger(box_name_);
  } else {
    box_ = CTrigger();
  }
  // Both lengths bound the loop, because loaded_held_ is empty when no list was read. A held bit
  // of 0 leaves the soldier's flag as it is.
  for (size_t i = 0; i < taken_.size() && i < loaded_held_.size(); ++i) {
    CAISoldier* soldier = AISoldierOfCore(CSpawnManager::Get().FindCore(taken_[i]));
    if (soldier != nullptr && loaded_held_[i] != 0) soldier->in_cinematic_space = 1;
  }
  loaded_held_.clear();
}

std::string CCinematicSpace::DescribeState() const {
  char line[120];
  std::snprintf(line, sizeof line, "box 0x%08X, %zu units taken%s", box_name_, taken_.size(),
                box_.IsEmpty() ? "" : ", checking");
  return line;
}

// --- CResumeCinematic -----------------------------------------------------------------

CResumeCinematic::~CResumeCinematic() {
  triggers_.Clear();
  condition_ = CTrigger();
}

void CResumeCinematic::ReadParam(const char* key, const char* value) {
  static const ParamKey<CResumeCinematic> kKeys[] = {
      {"Trigger", ParamKind::kTriggerEntry, BEHAVIOUR_PARAM(CResumeCinematic, triggers_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

// The flag is ignored: each call builds the condition anew from the listed triggers, and it
// replaces the one held before. If the list builds an empty condition, nothing is scheduled.
void CResumeCinematic::Activate(bool) {
  ReplaceHeldTrigger(condition_, triggers_.Build(NameHash()));
  if (!condition_.IsEmpty()) ScheduleCallback(kOnResumeCallback, condition_, 0.0f);
}

