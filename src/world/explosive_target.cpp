/*
 * Offers places for planting explosives and counts the blasts that destroy them. Enable raises the
 * active trigger and puts the target under the command cursor; Use then plants directly or starts
 * a cinematic, which Update watches until the planting can follow. Plant drops an explosive at the
 * unit and arms it by fuse or report menu. When an explosive goes off it calls CountDetonation,
 * and the last blast required disables the target and raises its destroyed trigger. While a
 * cinematic is pending, cinematic_id and planting_unit carry the plant from Use to Update, and
 * CanUse turns other units away.
 */
#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "cinematics/cinematic_manager.h"
#include "cinematics/cinematic_request.h"
#include "core/debug/log.h"
#include "core/math/vector3_arith.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "script/level_triggers.h"
#include "script/manual_trigger.h"
#include "script/npc/game_mode_registry.h"
#include "script/npc/group_member_script.h"
#include "script/script_manager.h"
#include "world/core.h"
#include "world/explosives.h"

namespace {

// Unset names are skipped, which makes the active and destroyed triggers optional for a target.
void SetTrigger(uint32_t name, bool value) {
  if (!IsUnsetName(name)) CManualTrigger::SetByName(name, value, 0);
}

// The soldier of the core is up.
bool SoldierInAction(const CCore* core) {
  // A null core or a core without an actor counts as not in action, so Update and Plant can pass
  // their unit unchecked.
  const CAIActor* actor = core != nullptr ? core->GetAIActor() : nullptr;
  return actor != nullptr && actor->AsSoldier() != nullptr && !actor->IsOutOfAction();
}

// The first explosive held by the unit's team (a unit without a team is a
// team of its own), or null.
CExplosiveItem* TeamExplosive(const CCore* core) {
  if (core == nullptr) return nullptr;
  // The search covers at most 32 members.
  CCore* members[32] = {};
  int count = 0;
  if (CAITeam* team = core->GetTeam()) count = team->CollectMemberCores(members, 32, 0);
  // Also covers a team that yields no members: the unit is then searched alone.
  if (count == 0) {
    members[0] = const_cast<CCore*>(core);
    count = 1;
  }
  for (int i = 0; i < count; ++i) {
    if (members[i] == nullptr) continue;
    if (CModeItem* item = FindItemOfType(members[i]->FindInventory(), kModeExplosiveItem))
      return static_cast<CExplosiveItem*>(item);
  }
  return nullptr;
}

}  // namespace

CExplosiveTarget::CExplosiveTarget(int32_t object_id, bool made_while_loading)
    : CModeItem(object_id, made_while_loading) {
  type_id = kModeExplosiveTarget;
  // A new target stays off the cursor and ignores blasts until Enable is called.
  enabled = 0;
}

CExplosiveTarget::~CExplosiveTarget() { CCommandCursor::Get().RemoveTargetsWithKey(this); }

int32_t CExplosiveTarget::TargetId() const { return kModeTargetIdBase + id; }

void CExplosiveTarget::Reset() {
  CModeItem::Reset();
  type_id = kModeExplosiveTarget;
  CCommandCursor::Get().RemoveTargetsWithKey(this);
  planting_unit = nullptr;
  owner_faction = kModeAnyFaction;
  plant_cinematic = report_menu_name = planted_message = reserved = 0;
  target_active_trigger = target_destroyed_trigger = cursor_area = view_area = 0;
  detonations_required = 1;
  detonations = 0;
  // -1 stands for no cinematic pending; CanUse refuses the target at any other value.
  cinematic_id = -1;
  detonation_timer = 0.0f;
  use_detonation_timer = 0;
  deplete_inventory = 1;
  can_disarm = 0;
  run_to_position = 0;
}

const CLevelBoxRecord* CExplosiveTarget::CursorBox() const {
  // The cast gives null both for an unknown name and for a record that is not a box. Each caller
  // handles that: no cursor target is added, no explosive is found near, and no blast is counted.
  return dynamic_cast<const CLevelBoxRecord*>(CScriptManager::Get().FindLevelTriggerRecord(cursor_area));
}

void CExplosiveTarget::ArmCursorTarget() {
  CCommandCursor& cursor = CCommandCursor::Get();
  // Removed before the lookup, so calling again never doubles the target and a missing area leaves
  // none behind.
  cursor.RemoveTargetsWithKey(this);
  const CLevelBoxRecord* unit_box = CursorBox();
  if (unit_box == nullptr) {
    LOG_WARN("gamemode", "explosive target %d: the level has no cursor area 0x%08X", id, cursor_area);
    return;
  }
  const auto* view_box = dynamic_cast<const CLevelBoxRecord*>(CScriptManager::Get().FindLevelTriggerRecord(view_area));
  const CursorArea unit = CursorArea::OfBox(*unit_box);
  // Without a view box the cursor area serves as both areas.
  const CursorArea view = view_box != nullptr ? CursorArea::OfBox(*view_box) : unit;
  cursor.AddTarget(this, &view, &unit, run_to_position != 0);
}

// The detonation count is not reset here: a target switched off at 1 of 3 still needs two more
// blasts when it is enabled again.
void CExplosiveTarget::Enable() {
  enabled = 1;
  SetTrigger(target_active_trigger, true);
  ArmCursorTarget();
  LOG_INFO("gamemode", "explosive target %d enabled (%d of %d detonations)", id, detonations, detonations_required);
}

void CExplosiveTarget::Disable() {
  enabled = 0;
  SetTrigger(target_active_trigger, false);
  CCommandCursor::Get().RemoveTargetsWithKey(this);
}

float CExplosiveTarget::NearestArmedExplosive() const {
  // Also the ceiling of the result: an explosive farther away than this is not reported.
  float nearest = 10000.0f;
  const CLevelBoxRecord* box = CursorBox();
  if (box == nullptr) return nearest;
  for (const auto& object : CScriptManager::Get().GameModeRegistry().Objects()) {
    if (object->type_id != kModeExplosiveItem) continue;
    const auto& item = static_cast<const CExplosiveItem&>(*object);
    // Held, disabled and disarmed explosives do not block a plant.
    if (item.holder_id >= 0 || !item.IsEnabled() || item.armed == 0) continue;
    if (!BoxContainsPoint(*box, item.position)) continue;
    // The area only filters; the distance is measured to the target's own position.
    const float distance = vec3::Length(vec3::Sub(item.position, position));
    if (distance < nearest) nearest = distance;
  }
  return nearest;
}

bool CExplosiveTarget::CanUse(const CCore* core) const {
  // A pending cinematic blocks everyone, so one plant runs at a time.
  if (core == nullptr || core->GetAIActor() == nullptr || !IsEnabled() || cinematic_id != -1) return false;
  const CAIActor* soldier = core->GetAIActor()->AsSoldier();
  if (soldier != nullptr && static_cast<const CAISoldier*>(soldier)->IsCarrying()) return false;
  // The player's own soldiers have no member script: they plant where they
  // stand. A unit sent to the target needs one to ask whether the spot is
  // free.
  if (run_to_position == 0) {
    // A unit without a member script is refused here, just like one whose spot is taken.
    const CGroupMemberScript* script = core->GetGroupMemberScript();
    if (script == nullptr || !script->IsDestinationFree(position)) return false;
  }
  if (!IsFactionAllowed(owner_faction, core->GetFaction())) return false;
  // An armed explosive 8.0 away still blocks and one 8.5 away does not. The 10000 returned for
  // none passes. Disarming or detonating the explosive frees the target again.
  if (NearestArmedExplosive() <= kPlantedExplosiveSpacing) return false;
  return TeamExplosive(core) != nullptr;
}

void CExplosiveTarget::Use(CCore* core) {
  // Checked again because ActivateTarget comes straight here.
  if (!CanUse(core)) return;
  // With no cinematic set, planting happens in this call, and only when run_to_position is set.
  if (IsUnsetName(plant_cinematic)) {
    if (run_to_position != 0) Plant(core);
    return;
  }
  cinematic_id = CCinematicManager::Get().StartCinematic(new CCinematicRequest(
      core, plant_cinematic, false, true, false, false, false, false, false, false, false, false, -1.0f, false, 0,
      false, true));
  // Kept for Update, which plants for this unit once the cinematic's event is gone.
  planting_unit = core;
  LOG_INFO("gamemode", "explosive target %d: plant cinematic %08X for %08X (event %d)", id, plant_cinematic,
           core->entity_id, cinematic_id);
  // A cinematic that could not start plants at once.
  if (cinematic_id < 0) {
    Plant(core);
    planting_unit = nullptr;
  }
}

void CExplosiveTarget::Plant(CCore* core) {
  // Use checked the unit before the cinematic, and by now the soldier may be down or the team's
  // explosive gone, so both are tested again.
  if (!SoldierInAction(core)) return;
  // The explosive may come from a team mate's inventory; it is still put down at the planting
  // unit.
  CExplosiveItem* carried = TeamExplosive(core);
  if (carried == nullptr) return;
  CExplosiveItem* explosive = carried;
  // With deplete_inventory clear, the carried explosive only proves that the team has one. It
  // stays in the inventory and a newly created item is planted in its place.
  if (deplete_inventory == 0) {
    explosive = static_cast<CExplosiveItem*>(CScriptManager::Get().GameModeRegistry().CreateObject(kModeExplosiveItem));
    if (explosive == nullptr) return;
    // Gives the new item a place before Drop registers its cursor target there.
    explosive->SetPosition(core->GetAIActor()->GetPosition());
  }
  explosive->Drop();
  explosive->SetPosition(core->GetAIActor()->GetPosition());
  if (use_detonation_timer == 0) {
    explosive->ArmForReport(core, report_menu_name);
  } else if (explosive->IsEnabled()) {
    explosive->ArmWithFuse(core, detonation_timer);
  }
  // Decides whether the item's CanUse accepts units at all: at 0 nobody can disarm the planted
  // explosive through Use.
  explosive->disarmable = can_disarm;
  CScriptManager::Get().GameModeRegistry().ShowGameModeMessage(planted_message, core);
  LOG_INFO("gamemode", "explosive %d planted at target %d by %08X (%s)", explosive->id, id, core->entity_id,
           use_detonation_timer != 0 ? "fuse" : "report menu");
}

// Called for each blast wherever it happens, so the target itself decides whether the point
// concerns it.
void CExplosiveTarget::CountDetonation(const Vector3& at) {
  if (!IsEnabled()) return;
  const CLevelBoxRecord* box = CursorBox();
  if (box == nullptr) return;
  CBoxHolder holder;
  holder.record = box;
  if (!BoxRecordContainsUnit(holder, nullptr, at)) return;
  // Height is measured from the centre of the box: with the centre at y 5.0, a blast at 6.5 counts
  // and one at 7.5 does not. A difference of exactly 2.0 still counts.
  const float height = at.y - box->Centre().y;
  if (height > kDetonationHeightTolerance || height < -kDetonationHeightTolerance) return;
  ++detonations;
  LOG_INFO("gamemode", "explosive target %d: detonation %d of %d", id, detonations, detonations_required);
  if (detonations < detonations_required) return;
  // Disabling makes later blasts stop at the check at the top, so the destroyed trigger is set
  // once. The active trigger is already false when the destroyed one turns true.
  Disable();
  SetTrigger(target_destroyed_trigger, true);
  LOG_INFO("gamemode", "explosive target %d destroyed", id);
}

void CExplosiveTarget::Update(float seconds) {
  if (!IsEnabled()) return;
  CModeItem::Update(seconds);
  if (cinematic_id < 0) return;
  CCinematicManager& cinematics = CCinematicManager::Get();
  if (cinematics.FindEvent(cinematic_id) == nullptr) {
    // The event is gone. The plant follows only if the manager has no flag set for this id.
    if (!cinematics.IsFlagSet(cinematic_id) && planting_unit != nullptr) Plant(planting_unit);
  } else if (SoldierInAction(planting_unit)) {
    return;
  }
  // Reached when the event has gone, or when the soldier went down while it was still running.
  // Back at -1, the target can be used by another unit.
  cinematic_id = -1;
  planting_unit = nullptr;
}

bool CExplosiveTarget::Serialize(CBitStream& stream, int pass) {
  if (!CModeItem::Serialize(stream, pass)) return false;
  switch (pass) {
    case 0:
      // Pass 1 reads in this same order. Twelve words, the timer and four flags make the 13 * 32 +
      // 4 bits that ValueBits adds, so a new field must be added in all three places.
      for (uint32_t word : {owner_faction, plant_cinematic, report_menu_name, planted_message, reserved,
                            target_active_trigger, target_destroyed_trigger, cursor_area, view_area,
                            static_cast<uint32_t>(detonations_required), static_cast<uint32_t>(detonations),
                            static_cast<uint32_t>(cinematic_id)})
        stream.WriteBits(word, 32);
      stream.WriteFloat(detonation_timer);
      for (uint8_t flag : {use_detonation_timer, deplete_inventory, can_disarm, run_to_position})
        stream.WriteBool(flag != 0);
      return true;
    case 1: {
      uint32_t required = 0, counted = 0, cinematic = 0;
      for (uint32_t* word : {&owner_faction, &plant_cinematic, &report_menu_name, &planted_message, &reserved,
                             &target_active_trigger, &target_destroyed_trigger, &cursor_area, &view_area, &required,
                             &counted, &cinematic})
        *word = stream.ReadBits(32);
      detonations_required = static_cast<int32_t>(required);
      detonations = static_cast<int32_t>(counted);
      // The cast restores the sign: -1 is written as 0xFFFFFFFF and comes back as -1.
      cinematic_id = static_cast<int32_t>(cinematic);
      detonation_timer = stream.ReadFloat();
      for (uint8_t* flag : {&use_detonation_timer, &deplete_inventory, &can_disarm, &run_to_position})
        *flag = stream.ReadBool() ? 1 : 0;
      return true;
    }
    case 2:
      WriteObjectRef(stream, planting_unit);
      return true;
    case 3:
      // Goes with the cinematic_id read in pass 1, so that Update can finish a plant that was
      // pending when the state was written.
      planting_unit = ReadObjectRefAs<CCore>(stream);
      // The cursor target is made again from the areas.
      CCommandCursor::Get().RemoveTargetsWithKey(this);
      // Calls ArmCursorTarget and not Enable, which would also write the active trigger.
      if (IsEnabled()) ArmCursorTarget();
      return true;
    default:
      return true;
  }
}
