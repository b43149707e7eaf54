#pragma once
// Group AI and the level's save points as the game flow sees them.
#include <cstdint>
#include <vector>

#include "script/npc/order_params.h"

class CAIActor;
class CBitStream;
class CCore;

class CGroupManager {
 public:
  static CGroupManager& Get();
  // Whole-world snapshot share (passes 0 to 5; even passes write, odd passes
  // read). Carries nothing until its saved state is built.
  void Serialize(CBitStream& stream, int pass);

  // The per-frame group step.
  void Update(float step_seconds);
  // Level teardown: deletes the entries of both lists and clears the current
  // group and the two flags.
  void ClearLevel();

  // A group named by its hash ("GRPD"), created when it does not exist yet:
  // its members' entity ids as the level lists them (kept after the level
  // start), and its member units: those ids resolved at the level start
  // (ResolveGroupMembers) and the units that joined since.
  struct Group {
    uint32_t name_hash = 0;
    // The fire-team byte: the group is a fire team.
    uint8_t byte = 0;
    std::vector<uint32_t> members;
    std::vector<const CCore*> units;
    // Set when a member was added since the group's last update.
    uint8_t changed = 0;
    // The order the group was given last (when `has_order` is set).
    COrderParams order;
    uint8_t has_order = 0;
    // The team that commands the group, or null.
    CAIActor* GetCommandingTeam() const;
    // False when no member has a script or some member is not at its
    // mission area.
    bool IsAtMissionArea() const;
    // Visits the threats of the group's spawned members.
    void VisitMemberThreats() const;
    // Whether the group lists the entity id among its members.
    bool HasMember(uint32_t entity_id) const;
  };
  Group& GetOrCreateGroup(uint32_t name_hash);
  // Sets the group's changed byte and appends the unit to its member units.
  void MarkChanged(Group& group, const CCore* unit);
  // Puts the script group with that id under command (the faction manager's
  // level set-up); an id without a group is ignored.
  void AddUnitToGroup(uint32_t group_id);
  // A soldier unit in the world whose core's follow group is a fire-team
  // group joins the AI team of the group's name; any other unit is left as
  // it is.
  void JoinFireTeam(CCore* unit);
  // The unit joins the script group's member units (the group is marked
  // changed); false when there is no such group. A unit already listed is
  // not listed twice.
  bool AddUnitToGroup(uint32_t group_id, const CCore* unit);
  // The unit leaves the group's member units; false when it was not listed.
  bool RemoveUnitFromGroup(uint32_t group_id, const CCore* unit);
  // The ids handed to AddUnitToGroup this level, in call order.
  std::vector<uint32_t> commanded_groups;
  // A group order: the script group of the name keeps a copy of the record
  // for its units (stand-in: no AI group runs it yet); false, logged, when
  // no script group has the name.
  bool AssignUnit(uint32_t group_name, const COrderParams& order);
  // The script group whose id (its name hash) is `group_id`, or null.
  const Group* FindGroup(uint32_t group_id) const;
  // The follow group of a faction's group (by the group's name hash), or null.
  Group* FindFollowGroup(uint32_t group_hash);
  // Whether the script group with the id (its name hash) lists the unit among
  // its member units; false for a null unit, for group id 0 and when there is
  // no such group.
  bool IsUnitInGroup(uint32_t group_id, const CCore* unit) const;
  // A control zone of a "STDA" chunk: its path name hash and its points, each
  // a list of region ids. Several chunks append to the same list.
  struct ControlZone {
    uint32_t path_hash = 0;
    std::vector<std::vector<uint32_t>> points;
  };
  // Parses one "STDA" payload (its counts already checked against its length).
  void AddControlZones(const uint8_t* payload, uint32_t length);
  // Level start, after the objects exist: every group's listed member ids
  // whose core exists join its units (not marked changed), then the zones.
  void ResolveGroupMembers();
  void SetUpGroup() { ResolveGroupMembers(); }
  void InitZones();
  void SetUpMembers() { InitZones(); }

  std::vector<Group> groups;
  std::vector<ControlZone> zones;
  uint32_t script_groups = 0;
  uint32_t proximity_groups = 0;
  uint32_t current_group = 0;
  uint8_t flags[2] = {0, 0};

 private:
  CGroupManager() = default;
};

// The level's save points; the game frame draws them once per frame.
class CSavePointManager {
 public:
  static CSavePointManager& Get();
  // Whole-world snapshot share (passes 0 to 5; even passes write, odd passes
  // read). Carries nothing until its saved state is built.
  void Serialize(CBitStream& stream, int pass);
  void Draw();
  // The frame's step of the NPC scripts is the save points' drawing.
  void Update() { Draw(); }
  uint32_t draws = 0;
  // The current NPC-script state; its hold byte makes the command cursor
  // show a script hold. Null while no state is current.
  struct State {
    uint8_t hold = 0;
  };
  const State* CurrentState() const;

  // The save points the level's save behaviours register, keyed by their
  // save trigger's name (the trigger is their condition, looked up when it
  // is asked); at most one is active. State: 0 idle, 1 prompted, 3
  // requested.
  struct SavePoint {
    uint32_t name = 0;
    uint32_t key = 0;
    uint8_t active = 0;
    uint16_t word = 0xFFFF;
    int32_t state = 0;
    float timer = 0.0f;
  };
  // False when a save point with the key exists; otherwise it is appended
  // and, when active, every other one becomes inactive.
  bool RegisterSavePoint(uint32_t key, bool active, uint32_t name);
  SavePoint* FindSavePoint(uint32_t key);
  std::vector<SavePoint>& SavePoints() { return save_points_; }
  // The key of the save point that asked for the last save (0: none).
  uint32_t current_save_point = 0;

  // The NPC scripts' level state: active from the level start, with its
  // counters at 0, to the level's end; the save points are the level's.
  void Activate();
  void Deactivate();
  bool IsActive() const { return active != 0; }
  uint8_t active = 0;
  uint32_t words[2] = {0, 0};
  float timer = 0.0f;
  uint8_t flag = 0;

 private:
  CSavePointManager() = default;
  std::vector<SavePoint> save_points_;
};
using CNPCStateManager = CSavePointManager;

// The script system's holder of placed weapons: it takes the weapon props
// whose attachment query it answers.
class CPlacedWeaponHolder {
 public:
  bool Accepts(const void* prop) const { return prop != nullptr; }
  void Hold(const void* prop) { held.push_back(prop); }
  std::vector<const void*> held;
};
CPlacedWeaponHolder& GetPlacedWeaponHolder();
