#include "world/core.h"

#include <cstdio>
#include <cstring>

#include "ai/actor_handle.h"
#include "ai/ai_actor.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/ai_vehicle.h"
#include "ai/core_registry.h"
#include "characters/civilian.h"
#include "characters/human.h"
#include "characters/soldier.h"
#include "cinematics/camera_system.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "core/serial/serializable.h"
#include "foundation/level/package_format.h"
#include "physics/vehicle.h"
#include "rules/faction_manager.h"
#include "script/npc/entity_script.h"
#include "script/npc/group_manager.h"
#include "script/npc/group_member_script.h"
#include "script/script.h"
#include "script/script_manager.h"
#include "script/script_messages.h"
#include "script/script_records.h"
#include "script/npc/game_mode_registry.h"
#include "world/ammo_pool.h"
#include "world/mode_object.h"
#include "world/weapon.h"
#include "world/weapon_record.h"
#include "world/world_services.h"

namespace {

float FloatOfBits(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}
uint32_t BitsOfFloat(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

int32_t I32(const uint8_t* record, uint32_t at) { return static_cast<int32_t>(LoadLE32(record + at)); }

void ReadPlacement(const uint8_t* record, Matrix44& placement) {
  for (int i = 0; i < 16; ++i) placement.m[i] = LoadLEF32(record + 4 * i);
}

// The script of a kind for an actor, named by the unit; null (and a line in
// the log) when the kind's class is not registered.
CEntityScript* CreateUnitScript(uint32_t kind, uint32_t name_hash, CAIActor* actor) {
  if (kind == 0) return nullptr;
  CScript* created = CreateScriptByType(kind, name_hash, actor, 1);
  auto* script = dynamic_cast<CEntityScript*>(created);
  if (script == nullptr) {
    LOG_INFO("world", "unit %08X: no script of kind %08X is registered; the unit runs without one", name_hash, kind);
    if (created != nullptr) {
      int32_t id = 0;
      created->Release(id);
    }
  }
  return script;
}

// The actor's side with the masks the side relations give it.
void SetActorSide(CAIActor* actor, uint32_t side) {
  if (actor == nullptr) return;
  actor->side = static_cast<uint16_t>(side);
  actor->threat_list.SetSide(side);
}

}  // namespace

// --- fire-mode record -------------------------------------------------------

void InitFireModeRecord(CFireModeRecord& record) { record = CFireModeRecord{}; }

void WriteFireModeRecord(CBitStream& stream, const CFireModeRecord& record) {
  stream.WriteBits(record.mode, 32);
  stream.WriteBits(record.advance_mode, 32);
  stream.WriteBits(record.move_modes[0], 32);
  stream.WriteBits(record.move_modes[1], 32);
  stream.WriteBits(record.aim_mode, 32);
  stream.WriteBits(record.aim_at, 32);
  stream.WriteBits(record.flags, 32);
}

void ReadFireModeRecord(CBitStream& stream, CFireModeRecord& record) {
  record.mode = stream.ReadBits(32);
  record.advance_mode = stream.ReadBits(32);
  record.move_modes[0] = stream.ReadBits(32);
  record.move_modes[1] = stream.ReadBits(32);
  record.aim_mode = stream.ReadBits(32);
  record.aim_at = stream.ReadBits(32);
  record.flags = stream.ReadBits(32);
}

// --- CCore -------------------------------------------------------------------

CCore::CCore() {
  placement = Matrix44{};
  InitFireModeRecord(fire_mode);
  CCore::Reset();
  live_index = CCoreRegistry::Add(this);
}

CCore::CCore(uint32_t id, CAIActor* actor) : CCore() {
  entity_id = id;
  ai_actor = actor;
}

CCore::~CCore() {
  if (live_index != -1) {
    CCoreRegistry::Remove(this);
    live_index = -1;
  }
}

void CCore::Reset() {
  for (int i = 0; i < 16; ++i) placement.m[i] = i % 5 == 0 ? 1.0f : 0.0f;
  ai_actor = nullptr;
  script = nullptr;
  team_record = 0;
  player_id = -1;
  control_kind = 0;
  spawn_state = kCoreIdle;
  spawning_encounter = 0;
  entity_id = 0;
  spawn_node = kCoreRandomNode;
  faction = kCoreDefaultFaction;
  spawn_weight = 1;
  spawn_order = 0;
  path_index = -1;
  despawn_count = 0;
  shot_count = 0;
  kill_count = 0;
  precision_kills = 0;
  for (float& seconds : score_times) seconds = 0.0f;
  spawn_delay = 0.0f;
  own_node_only = 0;
  placed_at_start = 0;
  explosive_carrier = 0;
  lost = 0;
  team_handle = 0;
  group_ai = nullptr;
  InitOrderParams(order);
}

bool CCore::FillFromRecord(const uint8_t*, uint32_t) { return false; }

uint32_t CCore::GetSide() const { return side; }
void CCore::SetSide(uint32_t value) {
  side = static_cast<uint16_t>(value);
  SetActorSide(ai_actor, value);
}

void CCore::SetFireMode(const CFireModeRecord& record) {
  fire_mode = record;
  if (fire_mode.mode == 5) {
    fire_mode.flags |= 4;
    fire_mode.advance_mode = CFireModeRecord::kFollow;
    fire_mode.move_modes[0] = fire_mode.move_modes[1] = CFireModeRecord::kNormal;
    fire_mode.aim_mode = CFireModeRecord::kNormal;
    fire_mode.aim_at = CFireModeRecord::kAimAtLast;
  } else if (fire_mode.mode == 6 || fire_mode.mode == 7) {
    fire_mode.mode = 0;
  }
}

CAIActor* CCore::GetAISoldier() const { return ai_actor != nullptr ? ai_actor->AsSoldier() : nullptr; }
CAIActor* CCore::GetAIVehicle() const { return ai_actor != nullptr ? ai_actor->AsVehicle() : nullptr; }

CHuman* CCore::GetHuman() const {
  CAIActor* soldier = GetAISoldier();
  CGameObject* unit = soldier != nullptr ? soldier->GetUnit() : nullptr;
  return unit != nullptr ? dynamic_cast<CHuman*>(unit) : nullptr;
}

CGameObject* CCore::GetVehicle() const {
  CAIActor* vehicle = GetAIVehicle();
  return vehicle != nullptr ? vehicle->GetUnit() : nullptr;
}

CAITeam* CCore::GetTeam() const { return CActorHandle::Resolve(team_handle); }

CListNode<CGameObject*>* CCore::FindInTeamList() const {
  const auto* soldier = dynamic_cast<const CAISoldier*>(GetAISoldier());
  CAITeam* team = soldier != nullptr ? soldier->GetTeam() : nullptr;
  const CGameObject* unit = GetHuman();
  if (team == nullptr || unit == nullptr) return nullptr;
  for (CListNode<CGameObject*>* node = team->members.Head(); node != nullptr; node = node->next)
    if (node->value == unit) return node;
  return nullptr;
}

void CCore::JoinGroup(CGroupAI* group) {
  if (group == nullptr) return;
  if (!group->HasMember(this)) group->members.push_back(entity_id);
  group_ai = group;
}

void CCore::LeaveGroup() {
  if (group_ai != nullptr) group_ai->RemoveMemberById(entity_id);
  group_ai = nullptr;
}

void CCore::TakeOrder(const COrderParams& given) {
  order = given;
  CGroupMemberScript* member = GetGroupMemberScript();
  if (member == nullptr) return;
  member->ResetGoals();
  if (member->GetControlMode() == kControlOwnAI) member->OnNewOrder();
}

// A soldier in a live group fights in his group's AI team when the group is
// a fire team, else in one of his own; leaving moves him to his own.
void CSoldierCore::JoinGroup(CGroupAI* group) {
  CCore::JoinGroup(group);
  if (CGroupMemberScript* member = GetGroupMemberScript()) member->JoinTeam(member->GetFireTeamKey());
}

void CSoldierCore::LeaveGroup() {
  CCore::LeaveGroup();
  if (CGroupMemberScript* member = GetGroupMemberScript()) member->JoinTeam(member->GetFireTeamKey());
}

void CCore::JoinTeamRecord(uint32_t group_id) {
  const CCore* level_core = group_id != 0 ? CSpawnManager::Get().FindCore(entity_id) : nullptr;
  if (level_core != nullptr) CGroupManager::Get().AddUnitToGroup(group_id, level_core);
  team_record = group_id;
}

void CCore::LeaveTeamRecord() {
  if (team_record == 0) return;
  for (CGroupManager::Group& group : CGroupManager::Get().groups) {
    if (group.name_hash != team_record) continue;
    for (auto it = group.units.begin(); it != group.units.end(); ++it) {
      if (*it != nullptr && (*it)->entity_id == entity_id) {
        group.units.erase(it);
        break;
      }
    }
    break;
  }
  team_record = 0;
}

uint32_t CCore::GetFactionColour() const {
  const CFaction* record = CFactionManager::Get().FindFaction(faction);
  return record != nullptr ? record->colour : kDefaultFactionColour;
}

void CCore::SetPosition(const Vector3& at) {
  placement.m[12] = at.x;
  placement.m[13] = at.y;
  placement.m[14] = at.z;
  placement.m[15] = 1.0f;
}

void CCore::SetPlacementTransform(const float values[16]) {
  for (int i = 0; i < 16; ++i) placement.m[i] = values[i];
}

void CCore::Serialize(CBitStream& stream, int pass) { SerializeBase(stream, pass); }

void CCore::SerializeBase(CBitStream& stream, int pass) {
  switch (pass) {
    case 0:
      stream.WriteBits(spawn_state, 32);
      stream.WriteBits(faction, 32);
      stream.WriteBits(BitsOfFloat(spawn_timer), 32);
      stream.WriteBits(spawning_encounter, 32);
      stream.WriteBits(despawn_count, 32);
      stream.WriteBits(spawn_count, 32);
      stream.WriteBits(static_cast<uint32_t>(shot_count), 32);
      stream.WriteBits(static_cast<uint32_t>(kill_count), 32);
      stream.WriteBits(static_cast<uint32_t>(precision_kills), 32);
      for (float seconds : score_times) stream.WriteBits(BitsOfFloat(seconds), 32);
      for (float value : work_floats) stream.WriteBits(BitsOfFloat(value), 32);
      for (uint32_t word : work_words) stream.WriteBits(word, 32);
      stream.WriteBool(work_byte != 0);
      WriteFireModeRecord(stream, fire_mode);
      stream.WriteBool(explosive_carrier != 0);
      stream.WriteBool(lost != 0);
      break;
    case 1:
      spawn_state = stream.ReadBits(32);
      if (spawn_state > kCoreInWorld) spawn_state = kCoreIdle;
      faction = stream.ReadBits(32);
      spawn_timer = FloatOfBits(stream.ReadBits(32));
      spawning_encounter = stream.ReadBits(32);
      despawn_count = stream.ReadBits(32);
      spawn_count = stream.ReadBits(32);
      shot_count = static_cast<int32_t>(stream.ReadBits(32));
      kill_count = static_cast<int32_t>(stream.ReadBits(32));
      precision_kills = static_cast<int32_t>(stream.ReadBits(32));
      for (float& seconds : score_times) seconds = FloatOfBits(stream.ReadBits(32));
      for (float& value : work_floats) value = FloatOfBits(stream.ReadBits(32));
      for (uint32_t& word : work_words) word = stream.ReadBits(32);
      work_byte = stream.ReadBool() ? 1 : 0;
      ReadFireModeRecord(stream, fire_mode);
      explosive_carrier = stream.ReadBool() ? 1 : 0;
      lost = stream.ReadBool() ? 1 : 0;
      break;
    case 2:
      WriteObjectRef(stream, ai_actor);
      WriteObjectRef(stream, script);
      CActorHandle::Write(stream, team_handle);
      stream.WriteBits(static_cast<uint32_t>(FindInventory() != nullptr ? inventory_id : -1), 32);
      stream.WriteBool(player_id >= 0);
      if (player_id >= 0) stream.WriteBits(static_cast<uint32_t>(player_id), 32);
      break;
    case 3: {
      ai_actor = ReadObjectRefAs<CAIActor>(stream);
      script = ReadObjectRefAs<CEntityScript>(stream);
      CActorHandle::Read(stream, team_handle);
      // The id is checked for the unit-inventory kind on every read, so a
      // damaged one reads as none.
      inventory_id = static_cast<int32_t>(stream.ReadBits(32));
      if (inventory_id < 0) inventory_id = -1;
      player_id = stream.ReadBool() ? static_cast<int32_t>(stream.ReadBits(32) & 0x7FFFFFFF) : -1;
      break;
    }
    case 4:
      stream.WriteBits(team_record, 32);
      order.Serialize(stream, 0);
      break;
    case 5:
      team_record = stream.ReadBits(32);
      order.Serialize(stream, 1);
      break;
    default:
      break;
  }
}

// --- CVehicleCore -------------------------------------------------------------

CVehicleCore::CVehicleCore() { CVehicleCore::Reset(); }

CVehicleCore::~CVehicleCore() {
  if (ai_actor != nullptr && ai_actor->GetUnit() != nullptr)
    CAIManager::Get().RemoveUnassignedUnit(ai_actor->GetUnit());
  if (script != nullptr) {
    CScriptManager::Get().CancelEntriesFor(script);
    // The list's, the group's and the owner's references go together, so the
    // script and its query listener die with the vehicle.
    ReleaseScript();
  }
}

void CVehicleCore::Reset() {
  CCore::Reset();
  control_kind = kCoreControlVehicle;
}

uint32_t CVehicleCore::GetSide() const { return ai_actor != nullptr ? ai_actor->side : 0; }
void CVehicleCore::SetSide(uint32_t side) { SetActorSide(ai_actor, side); }

bool CVehicleCore::FillFromRecord(const uint8_t* record, uint32_t length) {
  if (record == nullptr || length < kVehicleRecordBytes) {
    LOG_WARN("world", "'VHCL' record of %u bytes refused: it needs %u", length, kVehicleRecordBytes);
    return false;
  }
  // 1.-2. The name and the vehicle of the record's type.
  entity_id = LoadLE32(record + core_record::kName);
  const uint32_t type_hash = LoadLE32(record + core_record::kVehicleType);
  const CVehicleType* type = FindVehicleType(type_hash);
  if (type == nullptr) {
    LOG_WARN("world", "'VHCL' record %08X refused: vehicle type %08X is not registered", entity_id, type_hash);
    return false;
  }
  ReadPlacement(record, placement);
  CVehicle* vehicle = type->create(record, length);
  if (vehicle == nullptr) {
    LOG_WARN("world", "'VHCL' record %08X refused: its vehicle could not be made", entity_id);
    return false;
  }
  // 3. The AI vehicle, linked both ways.
  CAIVehicle* actor = CAIVehicle::CreateNamed(entity_id);
  if (actor == nullptr) {
    LOG_WARN("world", "'VHCL' record %08X: no memory for its AI vehicle", entity_id);
    vehicle->Release();
    return false;
  }
  actor->Init(LoadLE16(record + core_record::kVehicleSide));
  SetActorSide(actor, LoadLE16(record + core_record::kVehicleSide));
  actor->InitVehicle(vehicle);
  // 4. The core's link; a turreted vehicle sees all around; active; one of
  // the unassigned units.
  ai_actor = actor;
  actor->core = this;
  if (vehicle->HasTurretNode()) actor->view_cone = CAIVehicle::kTurretViewCone;
  actor->actor_flags |= kActorActive;
  CAIManager::Get().AddUnassignedUnit(vehicle);
  // 5. The vehicle script, named by the vehicle.
  script = CreateUnitScript(kVehicleScriptClass, vehicle->NameHash(), actor);
  // 6. In the world from the level start.
  spawn_state = kCoreInWorld;
  // 7. The world and the actor keep their references.
  vehicle->Release();
  return true;
}

// --- CHumanCore ---------------------------------------------------------------

void CHumanCore::Reset() {
  CCore::Reset();
  character_template = 0;
  character_variant = 0;
  side = 0xFFFF;
  script_kind = 0;
  first_name[0] = '\0';
  second_name[0] = '\0';
}

void CHumanCore::SetSide(uint32_t value) {
  side = static_cast<uint16_t>(value);
  SetActorSide(ai_actor, value);
}

void CHumanCore::DespawnUnit() {
  // The unit leaves the world: no team, AI pass, script or frame step sees
  // it again, and its character is hidden. Its script is released; the
  // character and the AI soldier stay with the level (others may still hold
  // them) and go with its teardown; the core makes a new unit when it
  // spawns again.
  CAIActor* actor = ai_actor;
  CGameObject* unit = actor != nullptr ? actor->GetUnit() : nullptr;
  CHuman* human = GetHuman();
  CAIManager& ai = CAIManager::Get();
  if (unit != nullptr) {
    // No soldier attends to the character that goes.
    ai.ClearSoldierClaim(unit);
    if (auto* soldier = dynamic_cast<CAISoldier*>(actor->AsSoldier())) {
      if (CAITeam* team = soldier->GetTeam()) {
        const bool led = team->GetLeaderSoldier() == soldier;
        team->RemoveMember(soldier, false, true);
        // A team that loses its leader this way takes another.
        if (led && team->GetLeaderSoldier() == nullptr) team->ChooseLeader();
      }
      soldier->ClearTeamHandle();
      // Nothing steps the soldier's voice once the unit is out of the world,
      // and the soldier itself goes with the engine heap without being
      // destroyed: the line it is speaking stops and its sound handle, which
      // lives outside that heap, is let go now; the lines waiting go too.
      soldier->voice.Destroy();
    }
    ai.RemoveUnassignedUnit(unit);
    WithdrawScriptUnit(unit);
  }
  if (actor != nullptr) {
    actor->threat_list.Clear();
    actor->actor_flags &= ~kActorActive;
  }
  const bool had_script = script != nullptr;
  if (had_script) {
    // The unit's script goes with the unit: off, its pending callbacks
    // cancelled, out of the script list and released, with its query
    // listener. A later spawn of the core makes a new one.
    script->SetEnabled(false);
    CScriptManager::Get().CancelEntriesFor(script);
    ReleaseScript();
  }
  if (human != nullptr) {
    // The cameras stop following or looking at the character that goes.
    CCameraSystem::Get().ForgetObject(CameraObjectId(human));
    human->SetHidden(true);
    human->Deactivate();
  }
  // Nothing reads the unit back from a snapshot: no core names it any more,
  // and a level started from the snapshot never had it. Its character and
  // AI soldier leave the id scheme, so a snapshot does not list them among
  // the level's objects, and a reference to them reads back as none.
  // The level's teardown finds its soldiers through that scheme to stop
  // their health listeners: this one stops now.
  if (human != nullptr) CSerializable::UnlinkFromLiveList(human);
  if (actor != nullptr) {
    if (auto* soldier = dynamic_cast<CAISoldier*>(actor->AsSoldier())) soldier->StopHealthListener();
    CSerializable::UnlinkFromLiveList(actor);
  }
  if (actor != nullptr)
    LOG_INFO("world", "core %08X: its unit is out of the world%s", entity_id, had_script ? ", its script released" : "");
  ai_actor = nullptr;
  team_handle = 0;
  spawn_state = kCoreIdle;
}

bool CHumanCore::ReadRecordHead(const uint8_t* record, uint32_t length, const char* tag, uint32_t needed) {
  using namespace core_record;
  if (record == nullptr || length < needed) {
    LOG_WARN("world", "'%s' record %08X refused: %u bytes, shorter than its fields (%u)", tag,
             record != nullptr && length >= kName + 4 ? LoadLE32(record + kName) : 0u, length, needed);
    return false;
  }
  ReadPlacement(record, placement);
  entity_id = LoadLE32(record + kName);
  character_template = LoadLE32(record + kTemplate);
  character_variant = LoadLE32(record + kVariant);
  return true;
}

void CHumanCore::ReadSpawnFields(const uint8_t* record, uint32_t at) {
  spawn_weight = I32(record, at);
  spawn_node = LoadLE32(record + at + 4);
  path_index = I32(record, at + 8);
  spawn_order = I32(record, at + 12);
  spawn_delay = static_cast<float>(I32(record, at + 16));
  placed_at_start = spawn_weight < 1 && record[at + 20] != 0 ? 1 : 0;
  own_node_only = record[at + 21];
}

void CHumanCore::PlaceCharacter(CHuman* character) const {
  const Vector3 facing = GetFlatFacing();
  if (facing.x != 0.0f || facing.z != 0.0f) character->SetFacingDirection(facing);
  character->SetPositionAndHeading(GetPosition());
  // Where it stands reads at once (its nav region and its first orders are
  // worked out from it), not only from its first update. Its bones follow
  // at that update, as the cameras expect of a character just placed.
  character->UpdateWorldMatrix(false);
}

void CHumanCore::CopyNames(const uint8_t* record, uint32_t length, uint32_t at) {
  auto copy = [&](char* field, uint32_t size) {
    uint32_t n = 0;
    while (at < length && record[at] != 0) {
      if (n + 1 < size) field[n++] = static_cast<char>(record[at]);
      ++at;
    }
    field[n] = '\0';
    if (at < length) ++at;  // the terminator
  };
  copy(first_name, kFirstNameBytes);
  copy(second_name, kSecondNameBytes);
}

void CHumanCore::Serialize(CBitStream& stream, int pass) {
  SerializeBase(stream, pass);
  if (pass == 4) stream.WriteBits(side, 16);
  if (pass == 5) side = static_cast<uint16_t>(stream.ReadBits(16));
}

CAISoldier* CHumanCore::BuildUnit(bool restoring) {
  CHuman* character = CreateCharacter(restoring);
  if (character == nullptr) return nullptr;
  CSerializable::SetFlag(character, true);
  return LinkUnit(character, static_cast<CAISoldier*>(CAISoldier::Create()));
}

CAISoldier* CHumanCore::LinkUnit(CHuman* character, CAISoldier* soldier) {
  if (soldier == nullptr) {
    character->Release();
    return nullptr;
  }
  soldier->name_hash = entity_id;
  CSerializable::SetFlag(soldier, true);
  soldier->core = this;
  ai_actor = soldier;
  character->faction_hash = faction;
  // The character's description record: the unit's name, and its voice:
  // the record's second text (the default voice when it has none).
  std::snprintf(description.character_name, sizeof description.character_name, "%s", first_name);
  description.SetSpeakerName(second_name);
  character->SetDescription(&description);
  soldier->SetUnit(character);
  // His body faces the way the character was placed: what he sees, and the
  // way he turns from, start from there, not from the north.
  soldier->body_yaw = character->Heading();
  InitActor(soldier);
  // The mission's unit triggers walk the script manager's list of soldiers.
  AnnounceScriptUnit(character);
  // The world registry steps the character every frame.
  CWorldRegistry::Get().AddCharacter(character);
  character->Release();
  return soldier;
}

CAIActor* CHumanCore::CreateUnit() {
  CAISoldier* soldier = BuildUnit(false);
  if (soldier == nullptr) return nullptr;
  CAIManager::Get().AddSoldierToTeam(soldier, kTemporaryTeamName, false, false, false);
  team_handle = soldier->team_handle;
  BringToTeam();
  script = CreateUnitScript(script_kind, entity_id, soldier);
  return soldier;
}

void CHumanCore::SerializeUnit(CBitStream& stream, int pass) {
  if (pass == 0) {
    CAIActor* actor = ai_actor;
    CGameObject* unit = actor != nullptr ? actor->GetUnit() : nullptr;
    stream.WriteBool(unit != nullptr);
    if (unit != nullptr) {
      stream.WriteBits(CSerializable::GetId(unit), 32);
      stream.WriteBits(CSerializable::GetId(actor), 32);
    }
    return;
  }
  if (pass != 1 || !stream.ReadBool()) return;
  const uint32_t character_id = stream.ReadBits(32);
  const uint32_t actor_id = stream.ReadBits(32);
  // Without object ids no unit can take the ids it was written with.
  if (!CSerializable::IdsOn()) return;
  if (character_id < 2 || character_id >= CSerializable::kMaxId || actor_id < 2 || actor_id >= CSerializable::kMaxId ||
      CSerializable::FindById(character_id) != nullptr || CSerializable::FindById(actor_id) != nullptr) {
    LOG_ERROR("world", "core %08X: the saved unit's ids %u and %u are out of range or taken", entity_id,
              character_id, actor_id);
    return;
  }
  // Both objects receive exactly the ids they were written with.
  const uint32_t saved = CSerializable::HighestId();
  CHuman* character = nullptr;
  CSerializable::SetHighestId(character_id - 1);
  character = CreateCharacter(true);
  if (character == nullptr) {
    if (CSerializable::HighestId() < saved) CSerializable::SetHighestId(saved);
    return;
  }
  CSerializable::SetFlag(character, true);
  CSerializable::SetHighestId(actor_id - 1);
  auto* soldier = static_cast<CAISoldier*>(CAISoldier::Create());
  if (CSerializable::HighestId() < saved) CSerializable::SetHighestId(saved);
  LinkUnit(character, soldier);
}

// --- CCivilianCore -------------------------------------------------------------

CCivilianCore::CCivilianCore() { CCivilianCore::Reset(); }

void CCivilianCore::Reset() {
  CHumanCore::Reset();
  control_kind = kCoreControlCivilian;
  reaction_source = nullptr;
  seat_index = -1;
  seat_given = 0;
  civilian_flag = 0;
}

bool CCivilianCore::FillFromRecord(const uint8_t* record, uint32_t length) {
  using namespace core_record;
  if (!ReadRecordHead(record, length, "CIVL", kCivilianNames)) return false;
  side = LoadLE16(record + kCivilianSide);
  script_kind = LoadLE32(record + kCivilianScript);
  ReadSpawnFields(record, kCivilianWeight);
  civilian_flag = record[kCivilianFlag];
  CopyNames(record, length, kCivilianNames);
  return true;
}

CHuman* CCivilianCore::CreateCharacter(bool) {
  auto* civilian = static_cast<CCivilian*>(CGameObject::FromSerializable(CCivilian::Create()));
  if (civilian == nullptr) return nullptr;
  civilian->SetNameHash(entity_id);
  civilian->unit_kind = kUnitCivilian;
  // The template and variant name the body and head models; the record's
  // civilian flag is the female flag.
  civilian->InitSkeleton(character_template, character_variant, civilian_flag != 0);
  PlaceCharacter(civilian);
  return civilian;
}

void CCivilianCore::InitActor(CAISoldier* soldier) { soldier->InitSoldier(side, 0); }


void CCivilianCore::SetVehicleSeat(int32_t seat, const Vector3* position, const Vector3* direction) {
  seat_index = seat;
  if (seat >= 0) {
    if (position != nullptr) {
      seat_position = *position;
      seat_given = 1;
    }
    if (direction != nullptr) seat_direction = *direction;
  }
}

void CCivilianCore::ReactTo(CGameObject* source) { reaction_source = source; }

void CCivilianCore::Serialize(CBitStream& stream, int pass) {
  CHumanCore::Serialize(stream, pass);
  switch (pass) {
    case 0:
    case 1:
      SerializeUnit(stream, pass);
      break;
    case 2:
      WriteObjectRef(stream, reaction_source);
      break;
    case 3:
      reaction_source = ReadObjectRefAs<CGameObject>(stream);
      break;
    case 4:
      stream.WriteBits(static_cast<uint32_t>(seat_index), 32);
      stream.WriteBool(seat_given != 0);
      if (seat_given != 0) {
        for (float v : {seat_position.x, seat_position.y, seat_position.z, seat_direction.x, seat_direction.y,
                        seat_direction.z})
          stream.WriteBits(BitsOfFloat(v), 32);
      }
      break;
    case 5:
      seat_index = static_cast<int32_t>(stream.ReadBits(32));
      seat_given = stream.ReadBool() ? 1 : 0;
      if (seat_given != 0) {
        float* values[6] = {&seat_position.x,  &seat_position.y,  &seat_position.z,
                            &seat_direction.x, &seat_direction.y, &seat_direction.z};
        for (float* v : values) *v = FloatOfBits(stream.ReadBits(32));
      }
      break;
    default:
      break;
  }
}

// --- CSoldierCore ----------------------------------------------------------------

CSoldierCore::CSoldierCore() { CSoldierCore::Reset(); }

void CSoldierCore::Reset() {
  CHumanCore::Reset();
  control_kind = kCoreControlSoldier;
  soldier_value = 0;
  team_slot = 4;
  for (int32_t& count : loadout) count = 0;
  soldier_flags = 0;
  identity_copied = 0;
}

bool CSoldierCore::FillFromRecord(const uint8_t* record, uint32_t length) {
  using namespace core_record;
  if (!ReadRecordHead(record, length, "SLDR", kSoldierNames)) return false;
  soldier_flags = LoadLE32(record + kSoldierFlags);
  soldier_value = LoadLE32(record + kSoldierValue);
  side = LoadLE16(record + kSoldierSide);
  team_slot = LoadLE32(record + kSoldierSlot);
  script_kind = LoadLE32(record + kSoldierScript);
  for (int i = 0; i < kLoadoutCounts; ++i) loadout[i] = I32(record, kSoldierLoadout + 4 * static_cast<uint32_t>(i));
  ReadSpawnFields(record, kSoldierWeight);
  CopyNames(record, length, kSoldierNames);
  InitFireModeRecord(fire_mode);
  return true;
}

CHuman* CSoldierCore::CreateCharacter(bool restoring) {
  auto* soldier = static_cast<CSoldier*>(CGameObject::FromSerializable(CSoldier::Create()));
  if (soldier == nullptr) return nullptr;
  soldier->SetNameHash(entity_id);
  soldier->unit_kind = kUnitSoldier;
  // The template and variant name the body and head models; a set-up that
  // finds no model leaves a character without bones.
  // A soldier created again by a load gets its weapon from the load.
  if (!soldier->InitSkeleton(character_template, character_variant, loadout, restoring)) {
    LOG_INFO("world", "soldier %08X: models %08X/%08X are not loaded%s", entity_id, character_template,
             character_variant, restoring ? " (restored)" : "");
  }
  PlaceCharacter(soldier);
  return soldier;
}

void CSoldierCore::InitActor(CAISoldier* soldier) {
  soldier->InitSoldier(side, static_cast<int32_t>(team_slot));
  // The record's seven option bits.
  soldier->flag_a |= soldier_flags & 0x7Fu;
  soldier->UpdateNavRegion();
}

void CSoldierCore::BringToTeam() {
  CHuman* human = GetHuman();
  if (human != nullptr && human->IsType(kTypeCSoldier)) static_cast<CSoldier*>(human)->GiveAmmunition(loadout);
}

void CSoldierCore::SetFireMode(const CFireModeRecord& record) { CCore::SetFireMode(record); }

void CSoldierCore::CopyIdentityFrom(const CCore& lost_core) {
  const auto* other = dynamic_cast<const CSoldierCore*>(&lost_core);
  if (other == nullptr) return;
  for (int i = 0; i < kLoadoutCounts; ++i) loadout[i] = other->loadout[i];
  team_slot = other->team_slot;
  spawning_encounter = other->spawning_encounter;
  faction = other->faction;
  fire_mode = other->fire_mode;
  side = other->side;
  script_kind = other->script_kind;
  identity_copied = 1;
}

void CSoldierCore::SetLoadout(const int32_t counts[kLoadoutCounts]) {
  int32_t change[kLoadoutCounts];
  for (int i = 0; i < kLoadoutCounts; ++i) {
    change[i] = counts[i] - loadout[i];
    loadout[i] = counts[i];
  }
  // A soldier in the world carries the change into his team's pool: the
  // grenades (each kept within 0 to 99), then the rounds of his weapon.
  const auto* actor = dynamic_cast<const CAISoldier*>(GetAISoldier());
  const auto* soldier = actor != nullptr ? dynamic_cast<const CSoldier*>(GetHuman()) : nullptr;
  const CAITeam* team = soldier != nullptr ? actor->GetTeam() : nullptr;
  CAmmoPool* pool = team != nullptr ? team->GetAmmoPool() : nullptr;
  if (pool == nullptr) return;
  pool->Add(CAmmoPool::kFragGrenades, change[4]);
  pool->Add(CAmmoPool::kSmokeGrenades, change[5]);
  const CWeapon* weapon = soldier->Weapon();
  if (weapon == nullptr || weapon->record == nullptr) return;
  const int32_t first = weapon->record->bulletAmmoKind;
  const int32_t second = weapon->record->launcherAmmoKind;
  if (second == 6) {
    pool->Add(first, change[1]);
    pool->Add(6, change[3]);
  } else {
    pool->Add(first != -1 ? first : second, change[1]);
  }
}

void CSoldierCore::Serialize(CBitStream& stream, int pass) {
  CHumanCore::Serialize(stream, pass);
  if (pass == 0) {
    stream.WriteBool(identity_copied != 0);
    if (identity_copied != 0) {
      for (int index : kLoadoutOrder) stream.WriteBits(static_cast<uint32_t>(loadout[index]), 32);
      stream.WriteBits(team_slot, 32);
      stream.WriteBits(spawning_encounter, 32);
      stream.WriteBits(faction, 32);
      stream.WriteBits(side, 16);
      stream.WriteBits(script_kind, 32);
    }
    SerializeUnit(stream, pass);
  } else if (pass == 1) {
    identity_copied = stream.ReadBool() ? 1 : 0;
    if (identity_copied != 0) {
      for (int index : kLoadoutOrder) loadout[index] = static_cast<int32_t>(stream.ReadBits(32));
      team_slot = stream.ReadBits(32);
      spawning_encounter = stream.ReadBits(32);
      faction = stream.ReadBits(32);
      side = static_cast<uint16_t>(stream.ReadBits(16));
      script_kind = stream.ReadBits(32);
    }
    SerializeUnit(stream, pass);
  }
}

CUnitInventory* CCore::FindInventory() const {
  return AsInventory(CScriptManager::Get().GameModeRegistry().FindById(inventory_id));
}

CUnitInventory* CCore::GetInventory() {
  CUnitInventory* inventory = FindInventory();
  if (inventory != nullptr && inventory->owner == this) return inventory;
  inventory = AsInventory(CScriptManager::Get().GameModeRegistry().CreateObject(kModeUnitInventory));
  if (inventory == nullptr) return nullptr;
  inventory->owner = this;
  inventory_id = inventory->id;
  return inventory;
}
