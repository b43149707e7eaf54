#pragma once
// Group AI and the level's save points as the game flow sees them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/math/math_types.h"
#include "script/npc/control_zones.h"
#include "script/npc/order_params.h"

class CAIActor;
class CBitStream;
class CCore;

class CControlZone;

// A live group: the units that act together under one order. It is made for
// a script group (keyed by the group's id) when an order reaches the group,
// or around a unit for an order to the units near it (a proximity group,
// keyed by the hash of "_ProxGroup_<n>"). A unit is in at most one live group
// and points at it; live groups last to the level's end, empty or not.
// Members are held by entity id and looked up when used.
// Whether the unit belongs to the local player (its roster is the HUD's).
bool IsLocalPlayersUnit(const CCore* unit);

class CGroupAI {
 public:
  static constexpr size_t kHistoryCapacity = 50;
  // Kind of a history record that claims a destination.
  static constexpr uint32_t kClaimedDestination = 3;
  struct HistoryRecord {
    Vector3 point{0.0f, 0.0f, 0.0f};
    uint32_t kind = 0;
    float time = 0.0f;  // game seconds when it was added
    uint32_t word = 0;
    uint32_t unit = 0;  // the unit's entity id
  };

  CGroupAI(uint32_t group_key, bool fire_team);

  // Takes a copy of the order (and the control zone its reserved4 word
  // names) and hands the copy to every member.
  void ApplyOrder(const COrderParams& new_order);
  bool HasMember(const CCore* unit) const;
  void RemoveMemberById(uint32_t entity_id);
  // The AI team of the first member whose AI actor has one; null for none.
  CAIActor* GetCommandingTeam() const;
  bool HasLivingOfficer() const;
  // A member other than `except_unit`, up and within `radius` of the point
  // horizontally (strictly).
  bool AnyMemberWithin(const Vector3& point, const CCore* except_unit, float radius) const;
  // The spawned members other than the asker strictly nearer the point than
  // the asker.
  int32_t CountMembersCloser(const CCore* asking_unit, const Vector3& point) const;
  // Whether every member with a group-member script stands in its order's
  // area; false for a group whose members have no script.
  bool AllMembersInOrderArea() const;
  bool IsAtMissionArea() const { return AllMembersInOrderArea(); }
  // The combat-effectiveness trigger's visit: each member soldier takes the
  // targets the others know (CMemberSoldier::ShareGroupThreats).
  void VisitMemberThreats() const;
  // The target the group shares: the fresh, unflagged primary target of
  // the last qualifying spawned member; null for none.
  CAIActor* FindGroupTarget(const CCore* asking_unit) const;
  bool TestCELevel() const { return true; }
  // A member goal claims a destination: the unit's earlier claims go, the
  // new record is appended, and a list over its capacity loses its newest
  // records (so a record added to a full list is dropped at once).
  void RecordGoalDestination(const CCore* unit, const Vector3& point);
  // Passes 2/3 carry the members (by reference, then by entity id; the
  // second list is the one kept), passes 4/5 `reserved`. A count the bits
  // left cannot hold refuses the read (false).
  bool Serialize(CBitStream& stream, int pass);
  // The member units, looked up by entity id (units no longer found are
  // left out).
  std::vector<CCore*> MemberUnits() const;

  float reserved = 0.0f;
  const CControlZone* zone = nullptr;
  std::vector<HistoryRecord> history;
  std::vector<uint32_t> members;
  COrderParams order;
  uint32_t key = 0;
  uint8_t fireTeam = 0;
};

class CGroupManager {
 public:
  static CGroupManager& Get();
  // Whole-world snapshot share: pass 0 the live groups' keys, pass 1 makes
  // them again; passes 2 to 5 every script group, then every live group.
  // False (the load refused) when a count does not fit the bits left.
  bool Serialize(CBitStream& stream, int pass);

  // The per-frame group step: the control-zone census.
  void Update(float step_seconds);
  // Level start and teardown: every live group and script group goes, the
  // proximity counter returns to 0, and the control zones go with them.
  void Reset();
  void ClearLevel() { Reset(); }

  // A script group named by its hash ("GRPD"), created when it does not
  // exist yet: its members' entity ids as the level lists them (kept after
  // the level start), and its member units: those ids resolved at the level
  // start (ResolveGroupMembers) and the units that joined since.
  struct Group {
    uint32_t name_hash = 0;
    // The fire-team byte: the group is a fire team.
    uint8_t byte = 0;
    std::vector<uint32_t> members;
    std::vector<const CCore*> units;
    // Set when a member was added or removed during play; the snapshot then
    // carries the member units.
    uint8_t changed = 0;
    // The team that commands the group: GetGroupTeam, else the fire team of
    // the first member unit with one, else the AI team of the group's name.
    CAIActor* GetCommandingTeam() const;
    // Whether the group lists the entity id among its members.
    bool HasMember(uint32_t entity_id) const;
    bool ContainsUnit(const CCore* unit) const;
    // A unit added twice is listed twice; removing takes the first entry.
    void AddUnit(const CCore* unit);
    void RemoveUnit(const CCore* unit);
    bool Serialize(CBitStream& stream, int pass);
  };
  Group& GetOrCreateGroup(uint32_t name_hash);
  // Sets the group's changed byte and appends the unit to its member units.
  void MarkChanged(Group& group, const CCore* unit) { group.AddUnit(unit); }
  // Reads one "GRPD" payload: group id, fire-team byte, member count, member
  // entity ids. A payload under 12 bytes is refused (false, the reason in
  // `why`); a count larger than the payload holds is cut to what it holds.
  bool ReadGroupChunk(const uint8_t* payload, uint32_t length, std::string* why);
  // Puts the script group with that id under command (the faction manager's
  // level set-up); an id without a group is ignored.
  void AddUnitToGroup(uint32_t group_id);
  // The unit's member script moves its soldier into the AI team of its fire
  // team (the spawn hand-over).
  void JoinFireTeam(CCore* unit);
  // The unit joins the script group's member units (the group is marked
  // changed); false when there is no such group. A unit already listed is
  // not listed twice.
  bool AddUnitToGroup(uint32_t group_id, const CCore* unit);
  // The unit leaves the group's member units; false when it was not listed.
  bool RemoveUnitFromGroup(uint32_t group_id, const CCore* unit);
  // The ids handed to AddUnitToGroup this level, in call order.
  std::vector<uint32_t> commanded_groups;

  // --- Orders and live groups ---
  // Hands the order to a group as its kind says: 5 a proximity group around
  // the unit `followedEntity` names, 6 that unit's live group, 7 that unit
  // alone (it leaves its live group), any other the script group `id`.
  // False when nobody receives it.
  bool GiveOrder(uint32_t id, const COrderParams& order);
  bool AssignUnit(uint32_t group_name, const COrderParams& order) { return GiveOrder(group_name, order); }
  // The live group of script group `id`, made when it does not exist, with
  // the script group's members moved into it; null when there is no such
  // group or a member is a vehicle.
  CGroupAI* BuildGroupAI(uint32_t id);
  // A new live group of the units (each leaves its group first).
  CGroupAI* CreateGroupAI(uint32_t key, const std::vector<CCore*>& units);
  // A new live group of the spawned units of the faction strictly within
  // 20.0 of the point; the counter rises even when nobody qualifies (null).
  CGroupAI* CreateProximityGroup(const Vector3& point, uint32_t faction);
  CGroupAI* FindGroupAI(uint32_t key) const;
  CGroupAI* FindFollowGroup(uint32_t key) const { return FindGroupAI(key); }
  // The AI fire team that commands the group (its live group's, else its
  // first member's), or null.
  CAIActor* GetGroupTeam(uint32_t key) const;

  // The script group whose id (its name hash) is `group_id`, or null.
  const Group* FindGroup(uint32_t group_id) const;
  Group* FindGroup(uint32_t group_id);
  // Whether the script group with the id lists the unit among its member
  // units; false for a null unit, for group id 0 and when there is no such
  // group.
  bool IsUnitInGroup(uint32_t group_id, const CCore* unit) const;
  bool IsUnitInGroup(const CCore* unit, uint32_t group_id) const { return IsUnitInGroup(group_id, unit); }

  // Parses one "STDA" payload into the control zones (bounded by its length;
  // a record running past it is logged, naming the chunk).
  void AddControlZones(const uint8_t* payload, uint32_t length);
  // Level start, after the objects exist: every group's listed member ids
  // whose core exists join its units (not marked changed).
  void ResolveGroupMembers();
  void SetUpGroup() { ResolveGroupMembers(); }
  // Then the control zones' graphs and point positions.
  void InitZones();
  void SetUpMembers() { InitZones(); }
  CControlZoneSet& Zones() { return zones; }

  std::vector<Group> groups;
  std::vector<std::unique_ptr<CGroupAI>> groupAIs;
  uint32_t proxGroupCounter = 0;
  CControlZoneSet zones;

 private:
  CGroupManager() = default;
  void DropGroupAIs();
};
using CGroup = CGroupManager::Group;

// The level's save points; the game frame draws them once per frame.
class CSavePointManager {
 public:
  static CSavePointManager& Get();
  // Whole-world snapshot share: pass 4 writes the cycling index and the
  // records (at most kMaxSaved), pass 5 reads them back in place of the
  // list. False when a read runs short or counts more than it holds.
  bool Serialize(CBitStream& stream, int pass);
  // The rings of the active save points, once a game frame.
  void Draw();
  uint32_t draws = 0;
  // The rings drawn by the last Draw.
  uint32_t rings_drawn = 0;
  // The NPC-script states are the save points: the current state is the
  // current save point (Current), null while there is none. A state that
  // holds makes the command cursor show a script hold.
  struct SavePoint;
  using State = SavePoint;
  const State* CurrentState();

  // The save points the level's save behaviours register, keyed by their
  // save trigger's name (the trigger is their condition and area, looked up
  // when it is asked); at most one is active after a registration. State: 0
  // idle, 1 prompted, 3 requested.
  struct SavePoint {
    uint32_t name = 0;
    uint32_t key = 0;
    uint8_t active = 0;
    uint16_t word = 0xFFFF;
    int32_t state = 0;
    float timer = 0.0f;
    // The cycling index (-1 none).
    int16_t index = -1;
    // The ring: 0 to 1 it fades in, above 1 it shrinks towards the area.
    float fade = 0.0f;
    // Seconds active with the trigger evaluated.
    float live_time = 0.0f;
    // The save behaviour holds the squad at the point while a save is
    // prompted or requested there (any state but idle).
    bool Holds() const { return state != 0; }
  };
  // False when a save point with the key exists; otherwise it is appended
  // and, when active, every other one becomes inactive.
  bool RegisterSavePoint(uint32_t key, bool active, uint32_t name);
  SavePoint* FindSavePoint(uint32_t key);
  std::vector<SavePoint>& SavePoints() { return save_points_; }
  // Switches a point on (its ring fades in again) or off.
  static void SetActive(SavePoint& point, bool on);
  // The save point under a position, walking the list from its head: the
  // first whose area holds the position or, `with_ring`, the first active
  // one whose trigger has been evaluated and is true and whose shrinking
  // ring (fade above 1) reaches past the position's horizontal distance
  // from the area's centre. Null when none; a point without an area is
  // never found.
  SavePoint* FindAt(const Vector3& position, bool with_ring);
  // The key of the save point that asked for the last save (0: none).
  uint32_t current_save_point = 0;
  // The last save request: who raised it, and why it writes nothing (empty:
  // it writes); for the console.
  std::string last_request;
  std::string last_no_write;

  // A level's bracket, from the HUD's initialisation and teardown: Begin
  // empties whatever a level left behind and starts the cycling at 0; End
  // empties the list.
  void Begin();
  void End();
  bool IsActive() const { return active != 0; }
  uint8_t active = 0;
  // The NPC-script state's counters, 0 from Begin.
  uint32_t words[2] = {0, 0};
  float timer = 0.0f;
  uint8_t flag = 0;

  // Cycling through the points: Next and Previous move the index by one and
  // mark the point found there (Next with the index, Previous with -1);
  // SetIndex marks the selected point and clears the marks at or above.
  // A position that holds no point is skipped.
  SavePoint* Next();
  SavePoint* Previous();
  void SetIndex(int32_t n);
  // The first active point whose trigger is true, else the selected one,
  // else the one marked with the current index.
  SavePoint* Current();
  int32_t current_index = 0;
  // The point at which the last save started (its key, 0 none).
  uint32_t selected = 0;

  // The ring clock and every active point's fade.
  void Update(float seconds);
  float pulse_time = 0.0f;

  // The ring of a point with the half extents at the fade and pulse time:
  // radius, width and alpha of its first colour.
  struct Ring {
    float radius = 0.0f;
    float width = 0.0f;
    uint32_t alpha = 0;
    float base_radius = 0.0f;
  };
  static Ring RingOf(const Vector3& half_extents, float fade, float pulse_time);
  // The most records the snapshot holds.
  static constexpr uint32_t kMaxSaved = 255;

 private:
  CSavePointManager() = default;
  SavePoint* AtPosition(int32_t n);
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
