/*
 * Ties a script record to a flag stand that lives in the game-mode registry. OnLoaded creates the
 * stand and copies the record's settings into it, Activate hands it its areas, and OnStart places
 * it and switches it on. The record keeps only the stand's id, and Stand turns that into a pointer
 * whenever one is needed. Loading must therefore come before activation, and a saved id is
 * accepted only if the registry knows it.
 */
#include "script/actions/object_stand_behaviour.h"

#include "ai/ai_stream.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "script/npc/entity_script.h"
#include "script/npc/game_mode_registry.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script/script_records.h"
#include "world/flag.h"
#include "world/mode_object.h"

REGISTER_SCRIPT_DESCRIPTOR(CCreateObjectStand, "[CCreateObjectStandDescriptor]")
SCRIPT_MEMBER_CALLBACK(CCreateObjectStand, OnStart);

void CCreateObjectStand::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  using K = CCreateObjectStand;
  static const ParamKey<K> kKeys[] = {
      {"Position", ParamKind::kHash, BEHAVIOUR_PARAM(K, position_)},
      {"PickupArea", ParamKind::kHash, BEHAVIOUR_PARAM(K, pickup_area_)},
      {"ViewArea", ParamKind::kHash, BEHAVIOUR_PARAM(K, view_area_)},
      {"PickupCinematic", ParamKind::kHash, BEHAVIOUR_PARAM(K, pickup_cinematic_)},
      {"Owner", ParamKind::kHash, BEHAVIOUR_PARAM(K, owner_)},
      {"ObjectAvailable", ParamKind::kHash, BEHAVIOUR_PARAM(K, object_available_)},
      {"StandActive", ParamKind::kHash, BEHAVIOUR_PARAM(K, stand_active_)},
      {"RegenOnDrop", ParamKind::kFlagOne, BEHAVIOUR_PARAM(K, regen_on_drop_)},
      {"RegenOnCap", ParamKind::kFlagOne, BEHAVIOUR_PARAM(K, regen_on_capture_)},
      {"RegenOnCollect", ParamKind::kFlagOne, BEHAVIOUR_PARAM(K, regen_on_collect_)},
      {"RegenDelay", ParamKind::kFloat, BEHAVIOUR_PARAM(K, regen_delay_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

// Looks the id up on each call, so a stand that has left the registry gives null and not a stale
// pointer. The type is checked before the static_cast because the registry holds objects of other
// kinds too.
CFlagStand* CCreateObjectStand::Stand() const {
  CModeObject* object = CScriptManager::Get().GameModeRegistry().FindById(stand_id_);
  return object != nullptr && object->type_id == kModeFlagStand ? static_cast<CFlagStand*>(object) : nullptr;
}

void CCreateObjectStand::OnLoaded() {
  auto* stand = static_cast<CFlagStand*>(CScriptManager::Get().GameModeRegistry().CreateObject(kModeFlagStand));
  // Without a stand the id stays at -1, and later activations end at the warning in Activate.
  if (stand == nullptr) return;
  stand_id_ = stand->id;
  // Switched off before its settings are filled in; OnStart is what enables it, once it has a
  // position.
  stand->Disable();
  stand->name_hash = NameHash();
  // A record that names no owner leaves the stand open to every faction:
  // an owner of 0 would let no unit take its flag.
  if (owner_ != 0) stand->owner_faction = owner_;
  stand->pickup_cinematic = pickup_cinematic_;
  stand->stand_active_trigger = stand_active_;
  stand->object_available_trigger = object_available_;
  stand->regen_delay = regen_delay_;
  stand->regen_on_drop = regen_on_drop_;
  stand->regen_on_collect = regen_on_collect_;
  stand->regen_on_capture = regen_on_capture_;
  LOG_INFO("script", "object stand %08X: stand %d made, switched off", NameHash(), stand_id_);
}

void CCreateObjectStand::Activate(bool on) {
  CFlagStand* stand = Stand();
  if (stand == nullptr) {
    // Only a record loaded enabled makes its stand.
    LOG_WARN("script", "object stand %08X: activated without a stand (the record was loaded disabled)", NameHash());
    return;
  }
  // The areas given anew: the stand's cursor targets go, its cursor mode is
  // 1 and its target is armed again at its next update.
  stand->SetAreas(pickup_area_, view_area_);
  LOG_INFO("script", "object stand %08X: stand %d areas 0x%08X/0x%08X, initial state", NameHash(), stand->id,
           pickup_area_, view_area_);
  // Activating with false still resets the areas above, but neither moves the stand nor switches
  // it off.
  if (on) OnStart();
}

bool CCreateObjectStand::OnStart() {
  // The difficulty gates alone: the cheat key is not asked here.
  if (!PassesScriptGates(Easy(), Hard(), false)) return false;
  CFlagStand* stand = Stand();
  if (stand == nullptr) return false;
  const CNamedPoint* at = CScriptManager::Get().FindNamedRecord(position_);
  if (at == nullptr) {
    // A stand at the origin would hand out flags where nobody plays.
    LOG_WARN("script", "object stand %08X: position 0x%08X names no point, the stand stays off", NameHash(),
             position_);
    return false;
  }
  // The position is set first, so that the stand is not switched on at its old place.
  stand->SetPosition(at->position);
  stand->Enable();
  LOG_INFO("script", "object stand %08X: stand %d at (%.2f, %.2f, %.2f), switched on", NameHash(), stand->id,
           static_cast<double>(at->position.x), static_cast<double>(at->position.y),
           static_cast<double>(at->position.z));
  return false;
}

void CCreateObjectStand::Serialize(CBitStream& stream, int pass) {
  CBehavior::Serialize(stream, pass);
  if (pass == 2) {
    // Stand decides, not the stored id, so a record whose stand is gone is saved as having none. A
    // present stand takes 1 + 32 = 33 bits, an absent one a single bit.
    const bool present = Stand() != nullptr;
    stream.WriteBool(present);
    if (present) stream.WriteBits(static_cast<uint32_t>(stand_id_), 32);
  } else if (pass == 3) {
    // The bits left are checked before each read, so a stream cut short is noted as a load fault
    // and nothing is read past its end.
    if (StreamBitsLeft(stream) < 1) return NoteScriptLoadFault("an object stand's presence bit");
    if (!stream.ReadBool()) {
      // The save had no stand for this record, so an id it may hold from OnLoaded is dropped.
      stand_id_ = -1;
      return;
    }
    if (StreamBitsLeft(stream) < 32) return NoteScriptLoadFault("an object stand's id");
    const auto id = static_cast<int32_t>(stream.ReadBits(32));
    CModeObject* object = CScriptManager::Get().GameModeRegistry().FindById(id);
    // The id is taken over only when it belongs to a flag stand, so the registry's objects must be
    // back before pass 3 runs. On a fault the record keeps the id it had.
    if (object == nullptr || object->type_id != kModeFlagStand) return NoteScriptLoadFault("an object stand's id");
    stand_id_ = id;
  }
}
