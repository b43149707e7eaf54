/*
 * Keeps the rule modules and game-mode objects of the running level, steps them, and saves and
 * restores them. Objects join the list through CreateObject and modules through AddModule, whether
 * a script, a command or a snapshot asks. An object's id is its index, so objects are only
 * appended and leave together in Reset. Serialize writes on passes 2 and 4 and reads on 3 and 5;
 * pass 3 has to come before pass 5, which fills in objects that pass 3 made.
 */
#include "script/npc/game_mode_registry.h"

#include <cstdio>

#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "rules/match_modules.h"
#include "rules/score_keeper.h"
#include "script/npc/default_script.h"
#include "shell/lobby_slots.h"
#include "world/capturable_spawn_node.h"
#include "world/core.h"
#include "world/cursor_trigger_object.h"
#include "world/explosives.h"
#include "world/flag.h"
#include "world/hill.h"
#include "world/mode_module.h"
#include "world/mode_object.h"
#include "world/mode_timer.h"
#include "world/timed_objective.h"
#include "world/weapon_post.h"

// Defined here because the lists destroy their elements through unique_ptr, which needs the full
// class definitions that the header only declares by name.
CGameModeRegistry::CGameModeRegistry() = default;
CGameModeRegistry::~CGameModeRegistry() = default;

void CGameModeRegistry::Update(float step_seconds) {
  // Only a positive timer counts down, so the message is cleared once, on the step that uses it
  // up: 3.0 seconds at 0.5 a step lasts six steps.
  if (message_timer_ > 0.0f) {
    message_timer_ = message_timer_ - step_seconds;
    if (message_timer_ <= 0.0f) {
      message_timer_ = 0.0f;
      message_text_[0] = '\0';
      message_key_ = 0;
    }
  }
  // Modules made during the step wait for the next, as objects do.
  const size_t module_count = modules_.size();
  // Indexing is needed because an Update may append and make the vector move its storage, which
  // would break a range-for. With the count taken beforehand, the list must not shrink during the
  // loop.
  for (size_t i = 0; i < module_count; ++i) modules_[i]->Update(step_seconds);
  // Objects made during the step (a stand's new flag) wait for the next.
  const size_t count = objects_.size();
  for (size_t i = 0; i < count; ++i) objects_[i]->Update(step_seconds);
}

namespace {

bool Refuse(const char* reason, uint32_t value) {
  LOG_ERROR("script", "game-mode registry: %s (%u)", reason, value);
  return false;
}

bool RefuseObject(const CModeObject& object, int pass) {
  LOG_ERROR("script", "game-mode registry: object %d (type %u, name %08X) refuses its share of pass %d", object.id,
            object.type_id, object.name_hash, pass);
  return false;
}

// The kinds a snapshot makes again (7 never is; a container only here).
bool IsRecreatable(uint32_t type) {
  // This list, not the factory, decides what a snapshot may bring back, so a new kind that
  // snapshots carry has to be added in both places.
  return type == kModeContainer || type == kModeUnitInventory || type == kModeCapturableNode ||
         type == kModeFlagStand || type == kModeFlag || type == kModeHill || type == kModeExplosiveTarget ||
         type == kModeExplosiveItem || type == kModeTimer || type == kModeTimedObjective || type == kModeCursorTrigger ||
         type == kModeWeaponPost;
}

}  // namespace

CModeObject* CGameModeRegistry::CreateObject(uint32_t type_id) {
  // The id is the size before the append: with three objects in the list the new one gets id 3 and
  // lands at index 3.
  const int32_t id = static_cast<int32_t>(objects_.size());
  const bool placed = loading != 0;
  std::unique_ptr<CModeObject> object;
  switch (type_id) {
    case kModeContainer:
      object = std::make_unique<CModeContainer>(id, placed);
      break;
    case kModeUnitInventory:
      object = std::make_unique<CUnitInventory>(id, placed);
      break;
    case kModeItem:
      object = std::make_unique<CModeItem>(id, placed);
      break;
    case kModeCapturableNode:
      object = std::make_unique<CCapturableSpawnNode>(id, placed);
      break;
    case kModeFlagStand:
      object = std::make_unique<CFlagStand>(id, placed);
      break;
    case kModeFlag:
      object = std::make_unique<CFlag>(id, placed);
      break;
    case kModeHill:
      object = std::make_unique<CHill>(id, placed);
      break;
    case kModeTimer:
      object = std::make_unique<CModeTimer>(id, placed);
      break;
    case kModeTimedObjective:
      object = std::make_unique<CTimedObjective>(id, placed);
      break;
    case kModeCursorTrigger:
      object = std::make_unique<CCursorTriggerObject>(id, placed);
      break;
    case kModeWeaponPost:
      object = std::make_unique<CWeaponPost>(id, placed);
      break;
    case kModeExplosiveTarget:
      object = std::make_unique<CExplosiveTarget>(id, placed);
      break;
    case kModeExplosiveItem:
      object = std::make_unique<CExplosiveItem>(id, placed);
      break;
    default:
      // Type ids outside 5..17 name no kind.
      LOG_WARN("script", "game-mode registry: no object of type %u is made", type_id);
      return nullptr;
  }
  objects_.push_back(std::move(object));
  LOG_DEBUG("script", "game-mode object %d of type %u made%s", id, type_id, placed ? " (placed)" : "");
  // The list holds pointers, so this address stays good while the vector grows, until Reset
  // destroys the object.
  return objects_.back().get();
}

bool CGameModeRegistry::Serialize(CBitStream& stream, int pass) {
  switch (pass) {
    case 2: {
      stream.WriteBits(ModuleCount(), 32);
      for (const auto& module : modules_) stream.WriteBits(module->type, 32);
      uint32_t made_later = 0;
      // Placed objects are left out because the level's loading makes them again; only later ones
      // need their type written.
      for (const auto& object : objects_) made_later += object->placed == 0 ? 1 : 0;
      stream.WriteBits(made_later, 32);
      for (const auto& object : objects_)
        if (object->placed == 0) stream.WriteBits(object->type_id, 32);
      stream.WriteBits(ObjectCount(), 32);
      // Pass 3 reads objects and then modules too; changing the order here alone would hand each
      // the wrong bits.
      for (const auto& object : objects_) object->Serialize(stream, 0);
      for (const auto& module : modules_) module->Serialize(stream, 0);
      return true;
    }
    case 3: {
      if (ModeBitsLeft(stream) < 64) return Refuse("the counts are cut short", ModeBitsLeft(stream));
      const uint32_t modules = stream.ReadBits(32);
      // The types and the next count must still fit: two modules need 2 * 32 + 32 = 96 bits. The
      // sum is done in 64 bits because 134217728 * 32 would wrap to 0 in 32. Checking before the
      // clear leaves the present modules alone when the count is bad.
      if (uint64_t{modules} * 32 + 32 > ModeBitsLeft(stream)) return Refuse("the module types are cut short", modules);
      // Modules are replaced as a whole, since the snapshot lists them all; objects already
      // present are kept and added to.
      modules_.clear();
      for (uint32_t i = 0; i < modules; ++i) {
        const uint32_t type = stream.ReadBits(32);
        if (CreateModule(type) == nullptr) return Refuse("a module of this type cannot be made again", type);
      }
      const uint32_t recreated = stream.ReadBits(32);
      if (uint64_t{recreated} * 32 + 32 > ModeBitsLeft(stream)) return Refuse("the type ids are cut short", recreated);
      for (uint32_t i = 0; i < recreated; ++i) {
        const uint32_t type = stream.ReadBits(32);
        if (!IsRecreatable(type)) return Refuse("an object of this type cannot be made again", type);
        // With loading off, the new object is marked as not placed, as it was when written, so a
        // later snapshot lists it again. The old value is put back so that the restore does not
        // change how later objects are marked.
        const uint8_t was_loading = loading;
        loading = 0;
        CreateObject(type);
        loading = was_loading;
      }
      const uint32_t count = stream.ReadBits(32);
      // Shares are handed out by position in the list, so the totals must agree: 5 placed objects
      // and 2 made again need a count of 7.
      if (count != ObjectCount()) return Refuse("the object count is not the registry's", count);
      for (const auto& object : objects_)
        if (!object->Serialize(stream, 1)) return RefuseObject(*object, 1);
      for (const auto& module : modules_)
        if (!module->Serialize(stream, 1)) return Refuse("a module refuses its share", module->type);
      return true;
    }
    case 4:
      stream.WriteBits(ObjectCount(), 32);
      for (const auto& object : objects_) object->Serialize(stream, 2);
      return true;
    // References get a pass of their own because an object may refer to one further down the list;
    // by now pass 3 has made them all.
    case 5: {
      if (ModeBitsLeft(stream) < 32) return Refuse("the object count is cut short", ModeBitsLeft(stream));
      stream.ReadBits(32);  // the object count, not used
      for (const auto& object : objects_)
        if (!object->Serialize(stream, 3)) return RefuseObject(*object, 3);
      for (const auto& module : modules_) module->Serialize(stream, 3);
      return true;
    }
    default:
      return true;
  }
}

// Pointers to objects and modules got earlier are dead after this, and ids start from 0 again.
// Setting loading marks the next level's objects as placed.
void CGameModeRegistry::Reset() {
  modules_.clear();
  loading = 1;
  objects_.clear();
  message_text_[0] = '\0';
  message_key_ = 0;
  message_timer_ = 0.0f;
}

CModeObject* CGameModeRegistry::FindById(int32_t id) const {
  // The id is the index, so no search is needed: with 3 objects, ids 0 to 2 are found and 3 is
  // already out of range.
  if (id < 0 || static_cast<size_t>(id) >= objects_.size()) return nullptr;
  return objects_[static_cast<size_t>(id)].get();
}

CModeObject* CGameModeRegistry::FindByName(uint32_t name_hash) const {
  for (const auto& object : objects_)
    if (object->name_hash == name_hash) return object.get();
  return nullptr;
}

const void* CGameModeRegistry::FindObjectById(int32_t id) const { return FindById(id); }
const void* CGameModeRegistry::FindObjectByHash(uint32_t name_hash) const { return FindByName(name_hash); }

bool CGameModeRegistry::IsCarryingFlag(const CCore* core) const {
  if (core == nullptr) return false;
  for (const auto& object : objects_) {
    if (object->type_id != kModeFlag) continue;
    // A flag is tied to a unit through its holder's owner, so a loose flag, which has no holder,
    // counts for nobody.
    const CModeContainer* holder = static_cast<const CFlag&>(*object).Holder();
    if (holder != nullptr && holder->GetOwnerCore() == core) return true;
  }
  return false;
}

void CGameModeRegistry::ShowGameModeMessage(uint32_t message, const CCore* core) {
  if (IsUnsetName(message)) return;
  message_key_ = message;
  // A key and a plain text exclude each other: setting the key clears the text, and SetMessageText
  // does the reverse.
  message_text_[0] = '\0';
  message_timer_ = kMessageSeconds;
  LOG_INFO("gamemode", "message %08X for %08X", message, core != nullptr ? core->entity_id : 0u);
}

void CGameModeRegistry::SetMessageText(const char* text, float seconds) {
  // Longer text is cut to 31 characters and the terminator; null gives an empty line.
  std::snprintf(message_text_, sizeof message_text_, "%s", text != nullptr ? text : "");
  message_key_ = 0;
  message_timer_ = seconds;
  LOG_INFO("gamemode", "message \"%s\" for %.1f s", message_text_, static_cast<double>(seconds));
}

// Makes a new node even if the name is taken, and FindCaptureZone then still answers the older
// one; call that first to reuse a node.
CCapturableSpawnNode* CGameModeRegistry::AddCaptureZone(uint32_t name_hash) {
  auto* zone = static_cast<CCapturableSpawnNode*>(CreateObject(kModeCapturableNode));
  zone->name_hash = name_hash;
  LOG_INFO("script", "capturable node object 0x%08X added (%zu objects)", name_hash, objects_.size());
  return zone;
}

// The type is tested along with the name, since an object of another kind may share the name and
// the cast would not notice.
CCapturableSpawnNode* CGameModeRegistry::FindCaptureZone(uint32_t name_hash) {
  for (const auto& object : objects_)
    if (object->type_id == kModeCapturableNode && object->name_hash == name_hash)
      return static_cast<CCapturableSpawnNode*>(object.get());
  return nullptr;
}

CModule* CGameModeRegistry::AddModule(std::unique_ptr<CModule> module) {
  if (module == nullptr) return nullptr;
  module->owner = this;
  modules_.push_back(std::move(module));
  LOG_INFO("script", "game-mode module of type %u added (%zu modules)", modules_.back()->type, modules_.size());
  return modules_.back().get();
}

CModule_Capture* CGameModeRegistry::AddCaptureModule() {
  return static_cast<CModule_Capture*>(AddModule(std::make_unique<CModule_Capture>(this)));
}

CModule_Explosives* CGameModeRegistry::AddExplosivesModule() {
  return static_cast<CModule_Explosives*>(AddModule(std::make_unique<CModule_Explosives>(this)));
}

// Going through AddModule keeps the modules in the order in which the snapshot names them, which
// the reading of their shares relies on.
CModule* CGameModeRegistry::CreateModule(uint32_t type) {
  switch (type) {
    case kModuleExplosives:
      return AddExplosivesModule();
    case kModuleCapture:
      return AddCaptureModule();
    case kModuleHillControl:
      return AddModule(std::make_unique<CKOHModule>(this));
    default:
      return nullptr;
  }
}

CHill* CGameModeRegistry::AddHill(uint32_t name_hash, const HillSettings& settings) {
  auto* hill = static_cast<CHill*>(CreateObject(kModeHill));
  hill->name_hash = name_hash;
  hill->Configure(settings);
  LOG_INFO("script", "hill object 0x%08X added (%zu objects)", name_hash, objects_.size());
  return hill;
}

void CGameModeRegistry::StartModules() {
  // Unlike Update, this walks the live list, so a Start must not add modules. A second call starts
  // each module again.
  for (const auto& module : modules_) module->Start();
  LOG_INFO("script", "game-mode registry: %u modules started", ModuleCount());
}

const char* CGameModeRegistry::ApplyCommand(uint32_t value) {
  const char* effect = "nothing";
  switch (value) {
    case 0:
      StartModules();
      effect = "modules started";
      break;
    case 3: {
      const Vector3 at{kCommand3Position[0], kCommand3Position[1], kCommand3Position[2]};
      auto* explosive = static_cast<CExplosiveItem*>(CreateObject(kModeExplosiveItem));
      if (explosive != nullptr) ArmDroppedExplosive(*explosive, at);
      effect = explosive != nullptr ? "armed explosive dropped" : "no explosive made";
      break;
    }
    case 4: {
      CLobbySlots* lobby = CLobbySlots::Get();
      std::vector<uint32_t> winners;
      // Without a lobby the winner list is passed on empty.
      if (lobby != nullptr) winners.push_back(lobby->rows[0].faction);
      if (CDefaultScript* script = CDefaultScript::Get())
        script->EndGame(0, 0, 1.0f, 0, false, winners);
      effect = "game ended";
      break;
    }
    case 6:
      // The lobby may be absent; both score-keeper flags are set either way.
      if (CLobbySlots* lobby = CLobbySlots::Get()) lobby->host_ended = 1;
      CScoreKeeper::Get().aborted[0] = 1;
      CScoreKeeper::Get().aborted[1] = 1;
      effect = "match aborted";
      break;
    default:
      break;
  }
  LOG_INFO("script", "game command %u: %s", value, effect);
  return effect;
}
