/*
 * Keeps a stand supplied with a flag and hands that flag to a unit once its pick-up cinematic has
 * ended. Use starts the cinematic and notes its event id and unit; Update watches the event and
 * calls HandOver, which moves the flag from the stand's list to the unit. Update also runs the
 * delay for a replacement, started by what has become of the current flag, and arms the cursor
 * target after SetAreas or a load. The current flag is remembered by id and looked up on demand,
 * so it can still be followed after it has left the stand.
 */
#include "ai/ai_actor.h"
#include "cinematics/cinematic_manager.h"
#include "cinematics/cinematic_request.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "script/level_triggers.h"
#include "script/manual_trigger.h"
#include "script/npc/game_mode_registry.h"
#include "script/script_manager.h"
#include "world/core.h"
#include "world/flag.h"

namespace {

bool HasCinematic(uint32_t name) { return !IsUnsetName(name); }

// False for a null core, for one without a soldier and for a soldier out of action.
bool InAction(const CCore* core) {
  const CAIActor* actor = core != nullptr ? core->GetAIActor() : nullptr;
  return actor != nullptr && actor->AsSoldier() != nullptr && !actor->IsOutOfAction();
}

}  // namespace

CFlagStand::CFlagStand(int32_t object_id, bool made_while_loading) : CModeContainer(object_id, made_while_loading) {
  type_id = kModeFlagStand;
}

CFlagStand::~CFlagStand() { CCommandCursor::Get().RemoveTargetsWithKey(this); }

CFlag* CFlagStand::CurrentFlag() const {
  CModeObject* object = CScriptManager::Get().GameModeRegistry().FindById(current_flag_id);
  // The type is tested before the cast, so an id that belongs to another kind of object gives
  // null.
  return object != nullptr && object->type_id == kModeFlag ? static_cast<CFlag*>(object) : nullptr;
}

void CFlagStand::SetAreas(uint32_t pickup, uint32_t view) {
  CCommandCursor::Get().RemoveTargetsWithKey(this);
  cursor_armed = 0;
  pickup_area = pickup;
  view_area = view;
  // Update arms the target only in mode 1 and while cursor_armed is 0, so both are set here.
  cursor_mode = 1;
}

CFlag* CFlagStand::SpawnFlag() {
  // Update calls this whenever the delay runs out; with a flag still waiting in the list, the call
  // makes nothing.
  if (items.Count() > 0) return nullptr;
  auto* flag = static_cast<CFlag*>(CScriptManager::Get().GameModeRegistry().CreateObject(kModeFlag));
  if (flag == nullptr) return nullptr;
  flag->owner_faction = owner_faction;
  flag->CopyParameters(flag_parameters);
  flag->Enable();
  flag->SetPosition(GetPosition());
  // The flag waits in the stand's list; it has no holder until taken.
  items.PushBack(flag->id);
  // From here on Update judges this flag, and the one made before it no longer starts a delay.
  current_flag_id = flag->id;
  if (!IsUnsetName(stand_active_trigger)) CManualTrigger::SetByName(stand_active_trigger, true, 0);
  LOG_INFO("gamemode", "flag stand %d made flag %d", id, flag->id);
  return flag;
}

bool CFlagStand::CanUse(const CCore* core) const {
  if (core == nullptr || !IsEnabled()) return false;
  // Refuses only the unit whose cinematic is playing. Another unit gets past this line and is
  // turned away in Use.
  if (cinematic_id >= 0 && cinematic_unit == core) return false;
  if (CScriptManager::Get().GameModeRegistry().IsCarryingFlag(core)) return false;
  return items.Count() >= 1 && IsFactionAllowed(owner_faction, core->GetFaction());
}

void CFlagStand::Use(CCore* core) {
  if (!CanUse(core) || !HasCinematic(pickup_cinematic)) return;
  // One pick-up at a time: a second use while the cinematic runs is refused.
  if (cinematic_id >= 0) {
    LOG_INFO("gamemode", "flag stand %d: pick-up of %08X refused (one is playing)", id, core->entity_id);
    return;
  }
  cinematic_id = CCinematicManager::Get().StartCinematic(new CCinematicRequest(
      core, pickup_cinematic, false, true, false, false, false, false, false, false, false, false, -1.0f, false, 0, false));
  // A negative id from StartCinematic means that nothing is playing, and Update's cinematic step
  // then skips it.
  cinematic_unit = core;
  LOG_INFO("gamemode", "flag stand %d: pick-up cinematic %08X for %08X (event %d)", id, pickup_cinematic,
           core->entity_id, cinematic_id);
  // A cinematic that could not start hands the flag over at once.
  if (cinematic_id < 0) {
    HandOver(core);
    cinematic_unit = nullptr;
  }
}

void CFlagStand::HandOver(CCore* core) {
  // Checked again at this point because the unit may have gone down during the cinematic. The flag
  // then stays in the list for the next one.
  if (!InAction(core)) return;
  CModeItem* first = GetFirstItem(this);
  if (first == nullptr || first->type_id != kModeFlag) return;
  auto* flag = static_cast<CFlag*>(first);
  // Taking the id out of the list is what lets SpawnFlag make the next flag.
  items.Remove(flag->id);
  flag->PickUp(core);
  ShowFlagMessage(flag->carried_message, core);
}

void CFlagStand::ArmCursorTarget() {
  CScriptManager& scripts = CScriptManager::Get();
  // A record that is missing or is not a box gives null in both lookups. Only the view box is
  // required; without a unit box the target is added with no unit area.
  const auto* unit_box = dynamic_cast<const CLevelBoxRecord*>(scripts.FindLevelTriggerRecord(pickup_area));
  const auto* view_box = dynamic_cast<const CLevelBoxRecord*>(scripts.FindLevelTriggerRecord(view_area));
  // Set before the view box is tested, so a level without one logs the warning once and not on
  // every update.
  cursor_armed = 1;
  if (view_box == nullptr) {
    LOG_WARN("gamemode", "flag stand %d: the level has no view area 0x%08X", id, view_area);
    return;
  }
  const CursorArea view = CursorArea::OfBox(*view_box);
  if (unit_box != nullptr) {
    const CursorArea unit = CursorArea::OfBox(*unit_box);
    CCommandCursor::Get().AddTarget(this, &view, &unit, false);
  } else {
    CCommandCursor::Get().AddTarget(this, &view, nullptr, false);
  }
}

void CFlagStand::Update(float seconds) {
  if (!IsEnabled()) return;
  CModeItem::Update(seconds);
  if (regen_pending != 0) {
    // With a regen_delay of 5 and steps of 0.5 seconds, the tenth update reaches 0 and calls
    // SpawnFlag.
    regen_timer = regen_timer - seconds;
    if (regen_timer <= 0.0f) {
      SpawnFlag();
      regen_pending = 0;
    }
  }
  if (cinematic_id >= 0) {
    CCinematicManager& cinematics = CCinematicManager::Get();
    bool waiting = false;
    // No event under this id means the cinematic is over. The unit then gets the flag unless the
    // manager has a flag set for that id.
    if (cinematics.FindEvent(cinematic_id) == nullptr) {
      if (!cinematics.IsFlagSet(cinematic_id) && cinematic_unit != nullptr) HandOver(cinematic_unit);
    } else if (InAction(cinematic_unit)) {
      waiting = true;
    }
    if (!waiting) {
      cinematic_id = -1;
      cinematic_unit = nullptr;
    }
  }
  if (cursor_mode == 1 && cursor_armed == 0) ArmCursorTarget();
  // A timer above 0 means a delay is already running, and this test keeps it from being started
  // afresh on each update.
  if (const CFlag* flag = CurrentFlag(); flag != nullptr && regen_timer <= 0.0f) {
    const CModeContainer* holder = flag->Holder();
    const bool collected = holder != nullptr && holder->GetOwnerCore() != nullptr && regen_on_collect != 0;
    // A captured flag has no holder either, so regen_on_drop covers it too.
    const bool loose = holder == nullptr && regen_on_drop != 0;
    const bool scored = flag->captured != 0 && regen_on_capture != 0;
    if (collected || loose || scored) {
      // The countdown stands earlier in this method, so even a delay of 0 brings the new flag on
      // the next update at the soonest.
      regen_timer = regen_delay;
      regen_pending = 1;
    }
  }
  // Written on every update, on or off, so it follows the list; stand_active_trigger is only ever
  // switched on here.
  if (!IsUnsetName(object_available_trigger))
    CManualTrigger::SetByName(object_available_trigger, items.Count() >= 1, 0);
}

bool CFlagStand::Serialize(CBitStream& stream, int pass) {
  if (!CModeContainer::Serialize(stream, pass)) return false;
  FlagParameters& p = flag_parameters;
  switch (pass) {
    // Sixteen words, two floats and seven flags make up the 18 * 32 + 7 bits that ValueBits adds,
    // and pass 1 has to read them in this order. A cinematic_id of -1 travels as 0xFFFFFFFF and
    // comes back as -1.
    case 0:
      for (uint32_t word : {pickup_area, view_area, owner_faction, pickup_cinematic, static_cast<uint32_t>(cursor_mode),
                            static_cast<uint32_t>(cinematic_id), stand_active_trigger, object_available_trigger})
        stream.WriteBits(word, 32);
      stream.WriteFloat(regen_delay);
      stream.WriteFloat(regen_timer);
      for (uint32_t word : {p.dropped_trigger, p.picked_up_trigger, p.captured_trigger, p.dropped_objective_key,
                            p.carried_message, p.captured_message, p.dropped_message, p.inventory_key})
        stream.WriteBits(word, 32);
      for (uint8_t flag : {p.no_drop, p.capture_on_collection, p.show_dropped_objective, regen_on_drop,
                           regen_on_capture, regen_on_collect, regen_pending})
        stream.WriteBool(flag != 0);
      return true;
    case 1: {
      uint32_t mode = 0, cinematic = 0;
      for (uint32_t* word : {&pickup_area, &view_area, &owner_faction, &pickup_cinematic, &mode, &cinematic,
                             &stand_active_trigger, &object_available_trigger})
        *word = stream.ReadBits(32);
      cursor_mode = static_cast<int32_t>(mode);
      cinematic_id = static_cast<int32_t>(cinematic);
      regen_delay = stream.ReadFloat();
      regen_timer = stream.ReadFloat();
      for (uint32_t* word : {&p.dropped_trigger, &p.picked_up_trigger, &p.captured_trigger, &p.dropped_objective_key,
                             &p.carried_message, &p.captured_message, &p.dropped_message, &p.inventory_key})
        *word = stream.ReadBits(32);
      for (uint8_t* flag : {&p.no_drop, &p.capture_on_collection, &p.show_dropped_objective, &regen_on_drop,
                            &regen_on_capture, &regen_on_collect, &regen_pending})
        *flag = stream.ReadBool() ? 1 : 0;
      // The cursor target is added again on the next update.
      CCommandCursor::Get().RemoveTargetsWithKey(this);
      // This field is not saved, so clearing it is what makes Update arm the target from the
      // loaded areas.
      cursor_armed = 0;
      return true;
    }
    case 2:
      WriteObjectRef(stream, cinematic_unit);
      stream.WriteBits(static_cast<uint32_t>(current_flag_id), 32);
      return true;
    case 3: {
      cinematic_unit = ReadObjectRefAs<CCore>(stream);
      if (ModeBitsLeft(stream) < 32) return false;
      const int32_t flag_id = static_cast<int32_t>(stream.ReadBits(32));
      current_flag_id = flag_id;
      // The current flag must be a flag: another kind refuses the load.
      return flag_id < 0 || CurrentFlag() != nullptr;
    }
    default:
      return true;
  }
}
