/*
 * Carries a capture-mode flag from pick-up to drop or capture. Use checks CanUse, then PickUp puts
 * the flag in the core's inventory through Attach; from then on the carrier is worked out from the
 * holder and not stored. Update compares that carrier with the spawn count kept at pick-up and
 * calls Drop when it no longer fits. A dropped flag gets a cursor target and, if asked for, a
 * marker, and Attach removes both when the flag changes hands. Capture and Drop read the carrier
 * before letting go, because their triggers and log lines still need it.
 */
#include "world/flag.h"

#include "ai/ai_soldier.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "script/manual_trigger.h"
#include "script/npc/game_mode_registry.h"
#include "script/script_manager.h"
#include "world/core.h"
#include "world/objectives.h"

namespace {

void SetTrigger(uint32_t name, uint32_t entity) {
  if (!IsUnsetName(name)) CManualTrigger::SetByName(name, true, entity);
}

uint32_t EntityOf(const CCore* core) { return core != nullptr ? core->entity_id : 0u; }

// A drop marker at the point for every group, listed with the objective
// manager; the flag owns it.
CGenericObjective* MakeMarker(const Vector3& at, uint32_t key, uint32_t name) {
  auto* marker = new CGenericObjective;
  // A name of 0 keeps the one the marker was constructed with; a load passes the saved name
  // instead.
  if (name != 0) marker->name = name;
  marker->position = at;
  marker->description = key;
  marker->short_description = key;
  marker->group = kObjectiveGroupAny;
  marker->SetActive(true);
  CObjectiveManager::Get().Add(marker);
  return marker;
}

}  // namespace

void ShowFlagMessage(uint32_t message, const CCore* core) {
  CScriptManager::Get().GameModeRegistry().ShowGameModeMessage(message, core);
}

// --- CFlag -----------------------------------------------------------------

CFlag::CFlag(int32_t object_id, bool made_while_loading) : CModeItem(object_id, made_while_loading) {
  type_id = kModeFlag;
}

CFlag::~CFlag() {
  // The cursor's targets are keyed by this pointer, so they have to go before the flag does.
  CCommandCursor::Get().RemoveTargetsWithKey(this);
  ClearMarkers();
}

// The faction is not among the parameters; the stand sets it separately. Values are copied, so a
// later change to the stand's set does not reach a flag already made.
void CFlag::CopyParameters(const FlagParameters& parameters) {
  dropped_trigger = parameters.dropped_trigger;
  picked_up_trigger = parameters.picked_up_trigger;
  captured_trigger = parameters.captured_trigger;
  dropped_objective_key = parameters.dropped_objective_key;
  carried_message = parameters.carried_message;
  captured_message = parameters.captured_message;
  dropped_message = parameters.dropped_message;
  inventory_key = parameters.inventory_key;
  no_drop = parameters.no_drop;
  capture_on_collection = parameters.capture_on_collection;
  show_dropped_objective = parameters.show_dropped_objective;
}

CCore* CFlag::Carrier() const {
  const CModeContainer* holder = Holder();
  return holder != nullptr ? holder->GetOwnerCore() : nullptr;
}

void CFlag::ClearMarkers() {
  for (CGenericObjective* marker : markers) {
    // The manager lets go of the marker before it is deleted, or it would list a dead pointer.
    CObjectiveManager::Get().Remove(marker);
    delete marker;
  }
  markers.Clear();
}

void CFlag::Attach(CModeContainer* container) {
  // The holder changes first so that the trigger below gets the new carrier; with a null container
  // its entity is 0.
  SetHolder(container);
  SetTrigger(picked_up_trigger, EntityOf(Carrier()));
  CCommandCursor::Get().RemoveTargetsWithKey(this);
  ClearMarkers();
}

void CFlag::PickUp(CCore* core) {
  if (core == nullptr) return;
  Attach(core->GetInventory());
  // Update drops the flag when this differs from the core's current count, so it has to be stored
  // at every pick-up.
  carrier_slot = core->spawn_count;
  LOG_INFO("gamemode", "flag %d picked up by %08X", id, core->entity_id);
}

void CFlag::Capture() {
  if (Holder() == nullptr) return;
  // Read before Attach(nullptr), after which Carrier() could no longer find the core for the
  // trigger.
  CCore* carrier = Carrier();
  if (carrier != nullptr) ShowFlagMessage(captured_message, carrier);
  Attach(nullptr);
  Disable();
  SetTrigger(captured_trigger, EntityOf(carrier));
  // The stand's Update reads this to begin its delay for a new flag when regen_on_capture is set.
  captured = 1;
  LOG_INFO("gamemode", "flag %d captured by %08X", id, EntityOf(carrier));
}

void CFlag::Disable() {
  enabled = 0;
  Attach(nullptr);
  ClearMarkers();
}

void CFlag::Drop() {
  CCore* carrier = Carrier();
  if (carrier != nullptr && IsEnabled()) ShowFlagMessage(dropped_message, carrier);
  CModeItem::Drop();
  SetTrigger(dropped_trigger, EntityOf(carrier));
  // A no-drop flag ends here, without the marker and cursor target that would let another unit
  // fetch it.
  if (no_drop != 0) {
    Disable();
    LOG_INFO("gamemode", "flag %d dropped by %08X: gone (no drop)", id, EntityOf(carrier));
    return;
  }
  ClearMarkers();
  if (show_dropped_objective != 0) markers.PushBack(MakeMarker(position, dropped_objective_key, 0));
  CCommandCursor& cursor = CCommandCursor::Get();
  cursor.RemoveTargetsWithKey(this);
  cursor.AddTargetAt(this, position, kDroppedFlagReach, kDroppedFlagReach, false);
  LOG_INFO("gamemode", "flag %d dropped by %08X at (%.1f, %.1f, %.1f)", id, EntityOf(carrier), position.x, position.y,
           position.z);
}

bool CFlag::CanUse(const CCore* core) const {
  // A holder id of 0 or more means the flag is already held.
  if (core == nullptr || !IsEnabled() || holder_id >= 0) return false;
  if (core->control_kind != kCoreControlSoldier) return false;
  if (owner_faction == kModeNoFaction || !IsFactionAllowed(owner_faction, core->GetFaction())) return false;
  return !CScriptManager::Get().GameModeRegistry().IsCarryingFlag(core);
}

void CFlag::Use(CCore* core) {
  if (!CanUse(core)) return;
  PickUp(core);
  if (capture_on_collection != 0) {
    Capture();
  } else if (Carrier() != nullptr) {
    ShowFlagMessage(carried_message, Carrier());
  }
}

void CFlag::Update(float seconds) {
  if (!IsEnabled()) return;
  CModeItem::Update(seconds);
  CCore* carrier = Carrier();
  if (carrier == nullptr) return;
  CAIActor* actor = carrier->GetAIActor();
  auto* soldier = actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
  // A missing actor, or one that is not a soldier, counts as a lost carrier as well.
  bool keeps = soldier != nullptr && carrier->spawn_count == carrier_slot;
  if (keeps && soldier->IsOutOfAction()) {
    // A downed carrier who is being carried off keeps the flag.
    keeps = (soldier->flag_a & kSoldierCarried) != 0 || soldier->Character() == nullptr;
  }
  if (!keeps) {
    Drop();
    return;
  }
  // A flag that is kept has a soldier, and that needs an actor, so the pointer is not null here.
  position = actor->GetPosition();
}

bool CFlag::Serialize(CBitStream& stream, int pass) {
  if (!CModeItem::Serialize(stream, pass)) return false;
  switch (pass) {
    case 0:
      // These ten words and four flags are the 10 * 32 + 4 bits that ValueBits adds. Pass 1 reads
      // them in the same order, so a new field has to go into both passes and into ValueBits.
      for (uint32_t word : {picked_up_trigger, dropped_trigger, captured_trigger, owner_faction, dropped_objective_key,
                            captured_message, carried_message, dropped_message, inventory_key, carrier_slot})
        stream.WriteBits(word, 32);
      for (uint8_t flag : {no_drop, capture_on_collection, captured, show_dropped_objective}) stream.WriteBool(flag != 0);
      return true;
    case 1:
      for (uint32_t* word : {&picked_up_trigger, &dropped_trigger, &captured_trigger, &owner_faction,
                             &dropped_objective_key, &captured_message, &carried_message, &dropped_message,
                             &inventory_key, &carrier_slot})
        *word = stream.ReadBits(32);
      for (uint8_t* flag : {&no_drop, &capture_on_collection, &captured, &show_dropped_objective})
        *flag = stream.ReadBool() ? 1 : 0;
      return true;
    case 2:
      stream.WriteBits(static_cast<uint32_t>(markers.Count()), 32);
      for (const CGenericObjective* marker : markers) stream.WriteBits(marker->name, 32);
      return true;
    case 3: {
      if (ModeBitsLeft(stream) < 32) return false;
      const uint32_t count = stream.ReadBits(32);
      // The product is taken in 64 bits: a count of 0x08000000 times 32 would wrap to 0 in 32 bits
      // and pass. The test comes before ClearMarkers, so a refused count leaves the present
      // markers alone.
      if (uint64_t{count} * 32 > ModeBitsLeft(stream)) return false;
      ClearMarkers();
      // The markers are made again under their saved names.
      for (uint32_t i = 0; i < count; ++i) markers.PushBack(MakeMarker(position, dropped_objective_key, stream.ReadBits(32)));
      // Cursor targets are not in the stream, so a loose, enabled flag gets its target back here.
      if (IsEnabled() && holder_id < 0)
        CCommandCursor::Get().AddTargetAt(this, position, kDroppedFlagReach, kDroppedFlagReach, false);
      return true;
    }
    default:
      return true;
  }
}
