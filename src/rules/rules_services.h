#pragma once
// Rules, scoring and team play as the game flow sees them: factions, side
// relations and the combat rules, the cover-query cache, the score keeper
// and the casualty evacuation manager.
#include <cstdint>
#include <vector>

#include "rules/casevac_point.h"
#include "rules/cover_evaluation.h"
#include "rules/cover_query_cache.h"
#include "rules/faction_manager.h"
#include "rules/line_of_sight.h"
#include "rules/score_keeper.h"
#include "rules/side_relations.h"

class CAITeam;
class CBitStream;
class CCASEVACHere;
class CCore;

// A casualty-evacuation drop: where it stands, whose it is, how far it
// reaches, whether it is in use, whether it resupplies a fire team and
// whether it takes casualties away.
struct CCasevacDrop {
  uint32_t id = 0;
  uint32_t faction = 0;  // name hash
  Vector3 position{0.0f, 0.0f, 0.0f};
  float radius = 0.0f;
  uint8_t active = 0;
  uint8_t resupplies = 0;
  uint8_t evacuates = 0;
  // Scales the drop's marker (1 for a full-size drop).
  float size_factor = 1.0f;
  // The drop's medic: where he carries the wounded to, where a replacement
  // is spawned and where it is sent, whether a medic serves the drop now,
  // whether it spawns replacements, the cinematic a replacement starts with
  // (0 for none), the medic's unit (its object id, 0 for none) and the
  // wounded handed over to the medic (their units' object ids).
  Vector3 carry_point{0.0f, 0.0f, 0.0f};
  Vector3 replacement_spawn{0.0f, 0.0f, 0.0f};
  Vector3 replacement_point{0.0f, 0.0f, 0.0f};
  uint8_t medic_assigned = 0;
  uint8_t replaces = 0;
  uint32_t replacement_cinematic = 0;
  uint32_t medic_unit = 0;
  std::vector<uint32_t> casualties;
  // Set by a level's evacuation-point behaviour: the unit the drop stands
  // by, the object the casualties are carried to (a medic truck), the
  // object a replacement medic starts at, the second cinematic, the supply
  // prop and the unit carrying the ammunition instead (object ids, 0 for
  // none), the ammunition it gives out (current and configured, by kind),
  // whether it refills, the manual trigger set while it is in use by two
  // and how many use it (listing counts one).
  static constexpr int kAmmoKinds = 18;
  uint32_t location_unit = 0;
  uint32_t casualty_object = 0;
  uint32_t spawn_object = 0;
  uint32_t second_cinematic = 0;
  uint32_t supply_prop = 0;
  uint32_t ammo_carrier = 0;
  int32_t ammo_counts[kAmmoKinds] = {};
  int32_t ammo_configured[kAmmoKinds] = {};
  uint8_t auto_refill = 0;
  uint32_t in_use_trigger = 0;
  int32_t uses = 0;
  // A soldier restocks at the drop (one at a time).
  uint8_t busy = 0;
  // The vehicle the wounded are loaded into (its object id, 0 for none) and
  // the name hash of its driver animation set, which gives its kind; the
  // loading byte is set while one carrier walks to it and loads it.
  uint32_t vehicle = 0;
  uint32_t vehicle_set = 0;
  uint8_t loading = 0;
  // The drop heals a team that reaches it and the casualties it carries in.
  uint8_t heals = 0;
  // The drop supplies whatever its stock, supplier and prop.
  uint8_t unlimited = 0;
  // A replacement spawned beside the drop faces this way; the truck
  // replacements climb out of (object id and driver set hash, 0 for none).
  Vector3 spawn_facing{0.0f, 0.0f, 0.0f};
  uint32_t reinforcement_vehicle = 0;
  uint32_t reinforcement_set = 0;
  // The ground decal of a drop that stands by no unit (-1 for none); not
  // saved: a loaded drop puts its decal again.
  int32_t decal_id = -1;

  // The kinds of a vehicle by its driver set.
  static bool IsTruckSet(uint32_t set);
  static bool IsHumveeSet(uint32_t set);
  static bool IsBusSet(uint32_t set);
  bool IsTruck() const;
  bool IsHumvee() const;
  bool IsBus() const;
  bool IsReinforcementTruck() const;
  // The vehicle object (null when none is listed or it is gone).
  class CGameObject* Vehicle() const;
  // Where supplies come from: 1 a supplier soldier; else by the restock
  // object's driver or model set: 2 a Humvee, 3 an M923 transport, 4 the
  // cache model 0x241653DD, 5 the supply crate; 0 for anything else.
  int32_t GetRestockKind() const;
  // The supplier's and the medic's AI soldiers (null without one).
  class CAISoldier* GetSupplierAI() const;
  class CAISoldier* GetMedicAI() const;
  bool IsMedicAlive() const;
  // Unlimited, a live supplier, or a restock object with hit points left.
  bool CanSupply() const;
  // A live medic, the heal byte, or a vehicle.
  bool TakesCasualties() const;
  bool CanTakeTeamCasualties(const CAITeam* team) const;
  // The drop can supply and the team needs it: a member carries a soldier,
  // the team's pool has room the drop can fill, or a magazine is short.
  bool TeamNeedsSupplies(const CAITeam* team) const;
  // The lesser of the drop's count of the kind and the pool's room; 0 when
  // the drop cannot supply or the kind is outside 0..17.
  int32_t GetAmmoNeed(const class CAmmoPool& pool, int kind) const;
  // Moves up to `amount` of the kind into the pool (limited by the drop's
  // count and the pool's room); answers what moved.
  int32_t TransferAmmo(class CAmmoPool& pool, int kind, int32_t amount);
  // Every member's magazine reloaded, then every kind topped up from the
  // drop as far as it allows (nothing when it cannot supply or the team has
  // no pool); answers what moved.
  int32_t ResupplyTeam(CAITeam* team);
  // The casualty goes on the medic's list (only while the medic lives, and
  // once); false otherwise.
  bool QueueForMedic(const class CGameObject* casualty);
  // One use less; the last use takes the drop off the list (this record is
  // then gone).
  void Release();

  // One more soldier uses the drop; the second use sets the in-use trigger.
  void AddUse();
  // The wounded unit a soldier carried in is the drop's: listed for its
  // medic, who is sent to serve the drop (false without a unit).
  bool AcceptCasualty(const class CGameObject* unit);

  // The listed casualty whose unit stands nearest the point (0 when none is
  // listed or none is found any more).
  uint32_t NearestCasualty(const Vector3& point) const;
  void RemoveCasualty(uint32_t unit_id);
  // The drop's fields, written or read (`write` false) field by field; a
  // read that runs short or lists more casualties than a drop keeps answers
  // false and leaves the drop unchanged.
  static constexpr uint32_t kMaxSavedCasualties = 64;
  bool Serialize(CBitStream& stream, bool write);
};

class CCasevacManager {
 public:
  static constexpr int kMaxDrops = 16;
  static constexpr int kMaxPoints = 16;
  // A heal point must be nearer than this (horizontally) to be found.
  static constexpr float kHealPointReach = 100000.0f;
  // A point is at a drop when it is within the drop's radius horizontally
  // and less than this above or below it.
  static constexpr float kDropHeight = 2.0f;

  static CCasevacManager& Get();
  // Whole-world snapshot share: pass 4 writes the next drop id and the
  // evacuation points, pass 5 reads them. A read that runs short or counts
  // more points than the manager holds answers false (the snapshot is
  // refused) and leaves the points as they were.
  bool Serialize(CBitStream& stream, int pass);
  // Lists a copy of the drop under the next id and answers that id; -1 while
  // no level runs casualty evacuation or when every entry is taken (logged).
  int32_t RegisterDrop(const CCasevacDrop& drop);
  int DropCount() const { return drop_count; }
  const CCasevacDrop* DropAt(int index) const { return index >= 0 && index < drop_count ? &drops[index] : nullptr; }
  // One use of the listed drop ends; the last one takes it off the list
  // (false when no drop has the id).
  bool ReleaseDrop(uint32_t id);
  // A loaded drop back in the list under its own id (in place of a drop
  // with that id, whose decal it keeps; a drop that stands by no unit puts
  // its decal again); false when every entry is taken or the drop has no
  // use (a listed drop has its registration's).
  bool RestoreDrop(const CCasevacDrop& drop);
  // The places that send a medic to a casualty, each listed once for the
  // level; the casualty is offered to them in list order until one takes
  // it (false when none does).
  void AddMedicRequestPoint(CCASEVACHere* point);
  void RemoveMedicRequestPoint(const CCASEVACHere* point);
  bool RequestMedicForCasualty(CCore* casualty);
  const std::vector<CCASEVACHere*>& MedicRequestPoints() const { return medic_points_; }
  // The listed drop with that id, or null.
  const CCasevacDrop* FindDrop(uint32_t id) const;
  CCasevacDrop* FindDrop(uint32_t id);
  // Hands a wounded unit to the drop's medic: listed once, and the medic
  // (when the drop has one) is sent to serve the drop. False when the drop
  // or the unit is missing.
  bool QueueForMedic(uint32_t drop_id, const class CGameObject* unit);
  // The active drop of the team leader's faction that holds the point (see
  // kDropHeight), or null; also null for a null team, a team without a
  // leader soldier, or one whose faction is not found.
  const CCasevacDrop* FindDropAt(const CAITeam* team, const Vector3& point) const;
  // The position of the faction's (by name hash) first active drop: false
  // while it has none.
  bool FindDropPoint(uint32_t faction, Vector3* point) const;
  // The active drop of the faction that holds the point, or null.
  const CCasevacDrop* FindDropNear(uint32_t faction, const Vector3& point) const;
  // Evacuation points. AddPoint lists a copy (its id kept) and answers the
  // listed point; null while no level runs casualty evacuation or when every
  // entry is taken (logged). RemovePoint unlists the point with that id.
  CCasevacPoint* AddPoint(const CCasevacPoint& point);
  bool RemovePoint(int32_t id);
  int PointCount() const { return point_count; }
  CCasevacPoint* PointAt(int index) { return index >= 0 && index < point_count ? &points[index] : nullptr; }
  // The first point with that id / whose supply object is that object / the
  // first active one whose medic or attendant is that unit; null when none.
  CCasevacPoint* FindPoint(int32_t id);
  CCasevacPoint* FindPointByObject(uint32_t object_id);
  CCasevacPoint* FindPointByUnit(uint32_t unit_id);
  // The faction's active point that can heal nearest the position
  // horizontally (nearer than kHealPointReach; the first wins a tie).
  CCasevacPoint* FindNearestHealPoint(uint32_t faction, const Vector3& position);
  // The faction's first active point that holds the position: horizontally
  // within its radius and less than kDropHeight above or below.
  CCasevacPoint* FindPointAt(uint32_t faction, const Vector3& position);
  // The same for the faction of the fire team's leader (null without one).
  // (The heal point nearest the leader.)
  CCasevacPoint* FindNearestHealPointForTeam(const CAITeam* team);
  CCasevacPoint* FindPointAtForTeam(const CAITeam* team, const Vector3& position);
  // Once a frame: a point in service that can neither restock nor heal
  // leaves it; points follow their unit or object; fades move by dt.
  void UpdatePoints(float dt);

  // The level's start and end: no evacuation under way and no drop listed;
  // ids count from 0 again.
  void SetUpLevel();
  void ResetLevel();
  bool LevelActive() const { return level_active != 0; }
  // The HUD draw of the bobbing markers over the drops of the controlled
  // unit's faction (casevac_markers.cpp); answers how many were drawn.
  int DrawMarkers(float elapsed);
  // Once a frame from the HUD: the markers' clock (their rise over the
  // level's first second) and spin.
  void UpdateMarkers(float dt);
  // How far the markers have risen (0 to 1): 0 at the level's start.
  float marker_phase = 1.0f;
  // The markers' turn, twice the level's time.
  float marker_spin = 0.0f;
  // How many markers the last HUD draw drew.
  int markers_drawn = 0;
  uint8_t level_active = 0;
  uint8_t evacuating = 0;
  // A level evacuation-point behaviour was built.
  uint8_t level_point_present = 0;

 private:
  CCasevacDrop drops[kMaxDrops];
  int drop_count = 0;
  uint32_t next_drop_id = 0;
  CCasevacPoint points[kMaxPoints];
  int point_count = 0;
  std::vector<CCASEVACHere*> medic_points_;
  void ClearPoints();
  CCasevacManager() = default;
};
