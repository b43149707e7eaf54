#pragma once
// The core of a unit: the lasting identity of one civilian, soldier or
// vehicle of a level. The level's unit records ('CIVL', 'SLDR', 'VHCL') each
// become a core at the level start; the core keeps the unit's name, side,
// faction, placement, spawn parameters and counters, loadout and links, and
// creates the unit (character, AI soldier, team, script) each time it
// spawns. Everything that names a unit holds its core.
//
// Kinds: CVehicleCore (control kind 3), and under CHumanCore the
// CCivilianCore (1) and CSoldierCore (2). Every kind is "CCore" to the
// snapshot. Each core is in the table of live cores (256 entries) from its
// construction to its destruction.
#include <cstdint>

#include "characters/human_description.h"
#include "core/containers/list.h"
#include "core/math/math_types.h"
#include "core/serial/serializable.h"
#include "core/text/crc_string.h"
#include "script/npc/order_params.h"
#include "world/spawn_node.h"

class CAIActor;
class CAISoldier;
class CBitStream;
class CEntityScript;
class CGameObject;
class CHuman;
class CAITeam;
class CGroupMemberScript;
class CGroupAI;

inline constexpr uint32_t kCoreRandomNode = CrcStringConst("Random");
inline constexpr uint32_t kCoreDefaultFaction = CrcStringConst("Default");
inline constexpr uint32_t kPlayerScriptKind = CrcStringConst("Player");
inline constexpr uint32_t kTemporaryTeamName = CrcStringConst("_TEMP");
inline constexpr uint32_t kVehicleScriptClass = CrcStringConst("CVehicleScript");

inline constexpr uint32_t kCoreControlCivilian = 1;
inline constexpr uint32_t kCoreControlSoldier = 2;
inline constexpr uint32_t kCoreControlVehicle = 3;

// Spawn states.
inline constexpr uint32_t kCoreIdle = 0;
inline constexpr uint32_t kCoreQueued = 1;
inline constexpr uint32_t kCoreInWorld = 2;

// A member's fire, advance, move and aim modes (the NPC scripts read them;
// the core initialises, copies and saves the record).
struct CFireModeRecord {
  static constexpr uint32_t kNormal = CrcStringConst("Normal");
  static constexpr uint32_t kFollow = CrcStringConst("Follow");
  static constexpr uint32_t kAimAtLast = CrcStringConst("AimAtLast");
  uint32_t mode = 2;
  uint32_t advance_mode = kNormal;
  uint32_t move_modes[2] = {kNormal, kNormal};
  uint32_t aim_mode = kNormal;
  uint32_t aim_at = kAimAtLast;
  uint32_t flags = 4;
  bool operator==(const CFireModeRecord&) const = default;
};
// Mode 2, "Normal" modes, aim-at "AimAtLast", flag 4.
void InitFireModeRecord(CFireModeRecord& record);
void WriteFireModeRecord(CBitStream& stream, const CFireModeRecord& record);
void ReadFireModeRecord(CBitStream& stream, CFireModeRecord& record);

class CCore : public CSerializable {
 public:
  static constexpr uint32_t kVersion = 5;
  static constexpr int kWorkFloats = 9;
  static constexpr int kWorkWords = 7;
  // Spawn state 2: the unit is in the world.
  static constexpr uint32_t kSpawned = kCoreInWorld;

  CCore();
  // A core of no kind for an entity id, linked to an actor (tests and tools).
  CCore(uint32_t entity_id, CAIActor* actor);
  ~CCore() override;

  // --- serialisable part ---
  uint32_t GetVersion() const override { return kVersion; }
  void Serialize(CBitStream& stream, int pass) override;
  const char* GetClassName() const override { return "CCore"; }
  int GetClassIndex() const override { return -1; }

  // --- kinds ---
  virtual void Reset();
  // Fills the core from its level record; false (the record refused, with a
  // message naming it) when the record is too short or names what is not
  // registered.
  virtual bool FillFromRecord(const uint8_t* record, uint32_t length);
  // Creates the unit (character, AI soldier, team, script) and returns its
  // AI actor; null for kinds whose unit exists from the level start.
  virtual CAIActor* CreateUnit() { return nullptr; }
  virtual void DespawnUnit() {}
  virtual const char* GetName() const { return "#ERR:NOT SUPPORTED BY CORE TYPE"; }
  virtual const char* GetSecondName() const { return nullptr; }
  virtual bool IsNonPlayerSoldier() const { return false; }
  virtual uint32_t GetSide() const;
  virtual void SetSide(uint32_t side);
  virtual void SetFireMode(const CFireModeRecord& record);
  virtual void CopyIdentityFrom(const CCore&) {}
  // A short name of the kind for the console.
  virtual const char* KindName() const { return "core"; }
  // Live groups: joining lists the unit in the group (once) and records the
  // group; leaving takes the unit out of its group and clears it. A soldier
  // then also moves into the AI team its member script names. Taking an
  // order copies it into the unit; the unit's member script rebuilds its
  // goals from it and, while its own AI runs, decides at once.
  virtual void JoinGroup(CGroupAI* group);
  virtual void LeaveGroup();
  virtual void TakeOrder(const COrderParams& given);

  // --- accessors (null when a link on the way is missing) ---
  CAIActor* GetAIActor() const { return ai_actor; }
  // The unit's inventory, made on first need (null only when the registry
  // cannot make one).
  class CUnitInventory* GetInventory();
  // The inventory when the unit has one; never makes one.
  class CUnitInventory* FindInventory() const;
  void SetAIActor(CAIActor* actor) { ai_actor = actor; }
  CAIActor* GetAISoldier() const;
  CAIActor* GetAIVehicle() const;
  CHuman* GetHuman() const;
  CGameObject* GetVehicle() const;
  // The script for control kinds 1 and 2 only; the vehicle's for kind 3.
  CEntityScript* GetScript() const {
    return control_kind == kCoreControlCivilian || control_kind == kCoreControlSoldier ? script : nullptr;
  }
  CEntityScript* GetVehicleScript() const { return control_kind == kCoreControlVehicle ? script : nullptr; }
  CEntityScript* GetScriptAnyKind() const { return script; }
  // The script as a group member's (kinds 1 and 2); null otherwise.
  CGroupMemberScript* GetGroupMemberScript() const;
  // The group member's script only while it holds its unit (an AI state
  // other than normal: a cinematic, a vehicle's get-in); null otherwise. A
  // player's soldier, whose member script leaves him to the player, answers
  // null.
  CGroupMemberScript* GetGroupMemberScriptChecked() const;
  void SetScript(CEntityScript* value) { script = value; }
  CAITeam* GetTeam() const;
  // The node of this core's character in the member list of its AI
  // soldier's team, or null.
  CListNode<CGameObject*>* FindInTeamList() const;
  // The follow group (a group of the group manager, by id): joining puts the
  // level core of this core's name among the group's units (once) and keeps
  // the id. Leaving takes the first unit of this name out of the kept
  // group and clears the id.
  void JoinTeamRecord(uint32_t group_id);
  void LeaveTeamRecord();
  uint32_t GetNameHash() const { return entity_id; }
  uint32_t GetSpawnState() const { return spawn_state; }
  void SetSpawnState(uint32_t state) { spawn_state = state; }
  // The unit's script, once the core has its AI soldier: the script type of
  // `script_kind` ("SoldierScript" when it names none) created with the
  // unit's name hash, the AI soldier and start-enabled 1. A kind that no
  // class registered gives no script and a log line.
  CEntityScript* CreateScript(uint32_t name_hash);
  // The owner's release of the script when the unit leaves during play; no
  // script after.
  void ReleaseScript();
  // The unit's ammunition as a record of seven words: word 2 (index 1) the
  // rounds of its current weapon's bullets, word 4 (index 3) its launcher's,
  // word 5 (index 4) the frag grenades and word 6 (index 5) the smoke
  // grenades, read from the team pool its weapon draws on; the other words
  // are 0, and so is every word of a unit without a soldier, character or
  // pool.
  static constexpr int kAmmunitionWords = 7;
  static constexpr int kAmmoPrimaryWord = 1;
  static constexpr int kAmmoSecondaryWord = 3;
  static constexpr int kAmmoFragWord = 4;
  static constexpr int kAmmoSmokeWord = 5;
  void GetAmmunition(int32_t (&record)[kAmmunitionWords]) const;
  // Applies the record's differences from GetAmmunition to the pool: frag
  // and smoke end within 0..99, the rounds are added to the kinds of the
  // current weapon (the pool clamps). Nothing without a pool.
  void SetAmmunition(const int32_t (&record)[kAmmunitionWords]);
  uint32_t GetFaction() const { return faction; }
  void SetFaction(uint32_t value) { faction = value; }
  // The colour the unit carries for its faction: the colour of the faction
  // manager's faction of that name, the default faction colour while none
  // has the name. Read from the faction each time, so a saved core needs
  // nothing more than its faction's name.
  uint32_t GetFactionColour() const;
  void SetTeamHandle(uint32_t handle) { team_handle = handle; }
  float GetSpawnTimer() const { return spawn_timer; }
  void SetSpawnTimer(float seconds) { spawn_timer = seconds; }
  void CountDownSpawnTimer(float seconds) { spawn_timer = spawn_timer - seconds; }
  void RestartSpawnTimer() { spawn_timer = spawn_delay; }
  Vector3 GetPosition() const { return Vector3{placement.m[12], placement.m[13], placement.m[14]}; }
  void SetPosition(const Vector3& at);
  void SetPlacementTransform(const float values[16]);
  Vector3 GetFlatFacing() const { return Vector3{placement.m[8], 0.0f, placement.m[10]}; }
  int32_t LiveTableIndex() const { return live_index; }
  // The table of live cores leaves this core (its entries were emptied).
  void ForgetLiveIndex() { live_index = -1; }
  void SetLiveTableIndex(int32_t index) { live_index = index; }

  // Fields (in the order the core keeps them).
  Matrix44 placement{};
  CFireModeRecord fire_mode;
  CAIActor* ai_actor = nullptr;
  CEntityScript* script = nullptr;
  // The unit's inventory: the game-mode registry's object of this id
  // (checked for the inventory kind on every read), -1 for none yet.
  int32_t inventory_id = -1;
  uint32_t team_record = 0;  // the follow group's id, 0 for none
  int32_t player_id = -1;    // the commanding player, -1 for none
  uint32_t control_kind = 0;
  uint32_t spawn_count = 0;
  // The unit's score counters: its precision shots and the kills they made,
  // every kill it made, and the seconds the AI counts for the ratings (unit
  // time, contact time, action time as a part of unit time, time before the
  // first contact, cover time and the part of it lost, ammo time and the
  // part of it lost).
  int32_t shot_count = 0;
  int32_t kill_count = 0;
  int32_t precision_kills = 0;
  static constexpr int kScoreTimes = 8;
  enum ScoreTime { kUnitTime, kContactTime, kActionTime, kTimeBeforeContact, kCoverTime, kCoverLostTime, kAmmoTime,
                   kAmmoLostTime };
  float score_times[kScoreTimes] = {};
  float work_floats[kWorkFloats] = {};
  uint32_t work_words[kWorkWords] = {};
  uint8_t work_byte = 0;
  uint32_t spawn_state = kCoreIdle;
  uint32_t spawning_encounter = 0;
  uint32_t entity_id = 0;  // the name hash
  uint32_t spawn_node = kCoreRandomNode;
  uint32_t faction = kCoreDefaultFaction;
  int32_t spawn_weight = 1;
  int32_t spawn_order = 0;
  int32_t path_index = -1;
  uint32_t despawn_count = 0;
  float spawn_delay = 0.0f;
  float spawn_timer = 0.0f;
  uint8_t own_node_only = 0;
  uint8_t placed_at_start = 0;
  uint8_t explosive_carrier = 0;
  uint8_t lost = 0;
  uint32_t team_handle = 0;
  // The side index (0 to 31; 0xFFFF for none): the human kinds' own side.
  // The CrcString of the unit's script type name (0: none named).
  uint32_t script_kind = 0;
  // The replacement rule of the status triggers: the unit's place among its
  // group's members (a lower one is replaced first) and what it adds to the
  // group's count of members that cannot go on.
  int32_t replacement_order = 0;
  int32_t replacement_count = 0;
  // Whether a spawn is under way.
  uint8_t spawning = 0;
  uint16_t side = 0xFFFF;
  // The soldier's fire team: 0 Alpha, 1 Bravo.
  uint8_t fire_team_index = 0;
  // The live group the unit acts in (null for none; live groups last to the
  // level's end) and the order it acts under.
  CGroupAI* group_ai = nullptr;
  COrderParams order;

 protected:
  // The base's passes (every kind runs them first).
  void SerializeBase(CBitStream& stream, int pass);

 private:
  int32_t live_index = -1;
};

class CVehicleCore final : public CCore {
 public:
  CVehicleCore();
  ~CVehicleCore() override;
  void Reset() override;
  // The vehicle, its AI vehicle and its "CVehicleScript" at once; spawn
  // state 2.
  bool FillFromRecord(const uint8_t* record, uint32_t length) override;
  uint32_t GetSide() const override;
  void SetSide(uint32_t side) override;
  const char* KindName() const override { return "vehicle"; }
};

class CHumanCore : public CCore {
 public:
  static constexpr uint32_t kFirstNameBytes = 60;
  static constexpr uint32_t kSecondNameBytes = 68;

  void Reset() override;
  void Serialize(CBitStream& stream, int pass) override;
  // The unit: character and AI soldier, the "_TEMP" team, the script.
  CAIActor* CreateUnit() override;
  void DespawnUnit() override;
  const char* GetName() const override { return first_name; }
  const char* GetSecondName() const override { return second_name; }
  void SetSide(uint32_t value) override;

  uint32_t character_template = 0;
  uint32_t character_variant = 0;
  char first_name[kFirstNameBytes] = {};
  char second_name[kSecondNameBytes] = {};
  // The description record the unit's character is made from (its name is
  // the unit's first name); it lives with the core.
  CHumanDescription description;

 protected:
  // Copies the two texts from `at` on, bounded by the record's end and by
  // the fields (truncated, always terminated).
  void CopyNames(const uint8_t* record, uint32_t length, uint32_t at);
  // The fields both human records open with (placement, name, template,
  // variant); false, with a message naming the record, when the record is
  // shorter than `needed`.
  bool ReadRecordHead(const uint8_t* record, uint32_t length, const char* tag, uint32_t needed);
  // The spawn fields both human records carry from `at` on: weight, node,
  // path, order, delay, start flag, own-node flag.
  void ReadSpawnFields(const uint8_t* record, uint32_t at);
  // Stands a character just made where the placement puts it, facing the
  // placement's flat forward direction (its heading as placed; a placement
  // without one leaves the heading as it is).
  void PlaceCharacter(CHuman* character) const;
  // The unit's two object ids in pass 0, the re-creation in pass 1.
  void SerializeUnit(CBitStream& stream, int pass);
  // Creates the character and the AI soldier (steps 1-3 of the unit
  // creation); `restoring` passes 1 to the set-up as a snapshot read does.
  CAISoldier* BuildUnit(bool restoring);
  // Links a new character and AI soldier to each other and to the core.
  CAISoldier* LinkUnit(CHuman* character, CAISoldier* soldier);
  // Steps of BuildUnit that differ by kind.
  virtual CHuman* CreateCharacter(bool restoring) = 0;
  virtual void InitActor(CAISoldier* soldier) = 0;
  // What the unit brings to the team it has just joined (nothing here).
  virtual void BringToTeam() {}
};

class CCivilianCore final : public CHumanCore {
 public:
  CCivilianCore();
  void Reset() override;
  bool FillFromRecord(const uint8_t* record, uint32_t length) override;
  void Serialize(CBitStream& stream, int pass) override;
  const char* KindName() const override { return "civilian"; }
  void SetVehicleSeat(int32_t seat, const Vector3* position, const Vector3* direction);
  void ReactTo(CGameObject* source);
  CGameObject* GetReactionSource() const { return reaction_source; }

  CGameObject* reaction_source = nullptr;
  Vector3 seat_position{0.0f, 0.0f, 0.0f};
  Vector3 seat_direction{0.0f, 0.0f, 0.0f};
  int32_t seat_index = -1;
  uint8_t seat_given = 0;
  uint8_t civilian_flag = 0;

 protected:
  CHuman* CreateCharacter(bool restoring) override;
  void InitActor(CAISoldier* soldier) override;
};

class CSoldierCore final : public CHumanCore {
 public:
  static constexpr int kLoadoutCounts = 7;
  // The order the snapshot carries the loadout in.
  static constexpr int kLoadoutOrder[kLoadoutCounts] = {0, 2, 4, 6, 1, 3, 5};

  CSoldierCore();
  void Reset() override;
  bool FillFromRecord(const uint8_t* record, uint32_t length) override;
  void Serialize(CBitStream& stream, int pass) override;
  bool IsNonPlayerSoldier() const override { return script_kind != kPlayerScriptKind; }
  void SetFireMode(const CFireModeRecord& record) override;
  void CopyIdentityFrom(const CCore& lost_core) override;
  const char* KindName() const override { return "soldier"; }
  void JoinGroup(CGroupAI* group) override;
  void LeaveGroup() override;
  const int32_t* GetLoadout() const { return loadout; }
  // Stores the seven counts; a soldier in the world also carries the change
  // into his team's pool (grenades, then his weapon's rounds).
  void SetLoadout(const int32_t counts[kLoadoutCounts]);

  uint32_t soldier_value = 0;
  uint32_t team_slot = 4;
  int32_t loadout[kLoadoutCounts] = {};
  uint32_t soldier_flags = 0;
  uint8_t identity_copied = 0;

 protected:
  CHuman* CreateCharacter(bool restoring) override;
  void InitActor(CAISoldier* soldier) override;
  // The loadout's rounds go to the team's pool: at its equipment the
  // soldier had no team yet.
  void BringToTeam() override;
};

// Record layouts (offsets from the start of the record body).
namespace core_record {
inline constexpr uint32_t kName = 64;
inline constexpr uint32_t kTemplate = 68;
inline constexpr uint32_t kVariant = 72;
// 'CIVL'
inline constexpr uint32_t kCivilianSide = 76;
inline constexpr uint32_t kCivilianScript = 80;
inline constexpr uint32_t kCivilianWeight = 84;
inline constexpr uint32_t kCivilianNode = 88;
inline constexpr uint32_t kCivilianPath = 92;
inline constexpr uint32_t kCivilianOrder = 96;
inline constexpr uint32_t kCivilianDelay = 100;
inline constexpr uint32_t kCivilianStart = 104;
inline constexpr uint32_t kCivilianOwnNode = 105;
inline constexpr uint32_t kCivilianFlag = 106;
inline constexpr uint32_t kCivilianNames = 112;
// 'SLDR'
inline constexpr uint32_t kSoldierFlags = 76;
inline constexpr uint32_t kSoldierValue = 80;
inline constexpr uint32_t kSoldierSide = 84;
inline constexpr uint32_t kSoldierSlot = 88;
inline constexpr uint32_t kSoldierScript = 92;
inline constexpr uint32_t kSoldierLoadout = 96;
inline constexpr uint32_t kSoldierWeight = 124;
inline constexpr uint32_t kSoldierNode = 128;
inline constexpr uint32_t kSoldierPath = 132;
inline constexpr uint32_t kSoldierOrder = 136;
inline constexpr uint32_t kSoldierDelay = 140;
inline constexpr uint32_t kSoldierStart = 144;
inline constexpr uint32_t kSoldierOwnNode = 145;
inline constexpr uint32_t kSoldierNames = 160;
// 'VHCL'
inline constexpr uint32_t kVehicleType = 112;
inline constexpr uint32_t kVehicleSide = 120;
}  // namespace core_record
// The core whose AI actor this is, or null.
CCore* FindCoreOfActor(const CAIActor* actor);
// The core of a unit's AI actor (a soldier's or a vehicle's); null for no
// unit or a unit without an AI actor.
const CCore* CoreOfUnit(const CGameObject* unit);
// Posts the "SpawnStart" event for the core.
void SendSpawnStartEvent(CCore* core);
