#pragma once
// A casualty-evacuation point: a place where the wounded of a faction are
// treated and where fire teams take ammunition. It is served by a medic, an
// aid vehicle, a supply crate or a mix of them, and holds an ammunition stock
// in the 18-kind form of the fire teams' pools. Units and objects are held by
// their object ids (0 for none), so a point can be copied and saved as is.
#include <cstdint>
#include <vector>

#include "core/math/math_types.h"
#include "world/ammo_pool.h"

class CAISoldier;
class CAITeam;
class CBitStream;

// Point kinds as the HUD and radar show them.
enum CasevacPointKind : int32_t {
  kCasevacPointPlain = 0,
  kCasevacPointAttendant = 1,
  kCasevacPointUtilityVehicle = 2,
  kCasevacPointTransport = 3,
  kCasevacPointKind4 = 4,
  kCasevacPointSupplyCrate = 5,
};

class CCasevacPoint {
 public:
  // The most wounded one point keeps queued (a saved share that counts more
  // is refused).
  static constexpr uint32_t kMaxWounded = 32;

  // State 0, id -1 and everything cleared except the position and radius.
  void Reset();
  // State 0; copies the id, position, stock, medic, auto-heal byte, supply
  // object, always-stocked byte and active byte.
  void CopyFrom(const CCasevacPoint& other);
  void SetActive(bool on);
  // State + 1; reaching 2 sets the point's trigger (when it has one).
  void AdvanceState();

  // The stock is available: always stocked, a live attendant, or a supply
  // object that still has hit points.
  bool CanRestock() const;
  bool HasLiveMedic() const;
  // A live medic, auto heal, or a vehicle.
  bool CanHeal() const;
  bool IsBusy() const;
  int32_t GetKind() const;
  bool IsQueued(uint32_t unit_id) const;
  bool HasMedicalTruck() const;
  bool IsTruck() const;
  bool IsBus() const;
  bool IsUtilityVehicle() const;
  CAISoldier* GetMedicSoldier() const;
  CAISoldier* GetAttendantSoldier() const;

  // Queues a wounded AI soldier at the front (only while the medic lives, and
  // not one who is being carried); false when refused.
  bool AddWounded(uint32_t unit_id);
  // The queued unit nearest the position in three dimensions, or 0.
  uint32_t NearestWounded(const Vector3& position) const;

  // Ammunition of kind `kind` (0 to 17) into a destination pool: the
  // destination's want (its maximum less its count) limited by the point's
  // count. GetTransferable answers 0 when the point cannot restock or the
  // amount is not positive.
  int32_t GetTransferable(const CAmmoPool& pool, int kind) const;
  bool HasTransferable(const CAmmoPool& pool, int kind) const;
  // Move the amount (Transfer only when the point can restock; TransferUpTo
  // at most `limit`, without that test). Only positive amounts move: a pool
  // above its maximum gives nothing back. Answers what moved.
  int32_t Transfer(CAmmoPool& pool, int kind);
  int32_t TransferUpTo(CAmmoPool& pool, int kind, int32_t limit);
  // Transfer for each kind (when the point can restock); answers the total.
  int32_t RestockPool(CAmmoPool& pool);
  bool CanRestockPool(const CAmmoPool& pool) const;
  // Restocks the fire team: each member's short magazine is filled from
  // the team's shared pool, then the pool from the point; false when the
  // team has no pool or the point cannot restock. Answers what moved from
  // the point in `moved` (may be null).
  bool RestockTeam(CAITeam* team, int32_t* moved = nullptr);
  // The point heals and a soldier of the team carries a casualty.
  bool TeamNeedsHealing(CAITeam* team) const;
  // The point restocks, a soldier of the team has his hands free (carries
  // nobody), and the point has ammunition the team's pool takes or a
  // member's magazine is short. (The grenade-kind item rule waits for the
  // units' restock flag.)
  bool TeamNeedsRestock(CAITeam* team) const;

  // The point's share of the world snapshot, written or read (`write`
  // false). A read that runs short or counts too many wounded answers false
  // and leaves the point unchanged.
  bool Serialize(CBitStream& stream, bool write);

  int32_t state = 0;
  int32_t id = -1;
  uint32_t faction = 0;  // name hash
  Vector3 position{0.0f, 0.0f, 0.0f};
  uint32_t follow_unit = 0;
  uint32_t follow_object = 0;
  float radius = 0.0f;
  uint8_t active = 0;
  float fade = 0.0f;
  uint32_t medic = 0;
  uint8_t treating = 0;
  uint32_t vehicle = 0;
  uint8_t flags[2] = {0, 0};
  uint32_t second_vehicle = 0;
  uint32_t cinematics[2] = {0, 0};
  uint8_t auto_heal = 0;
  std::vector<uint32_t> wounded;
  uint32_t supply_object = 0;
  uint32_t attendant = 0;
  CAmmoPool stock;
  uint8_t always_stocked = 0;
  uint8_t flag = 0;
  uint32_t trigger = 0;  // manual trigger name hash, 0 for none
};

// The kind a supply object's model name hash gives a point without an
// attendant.
int32_t CasevacKindOfModel(uint32_t model_hash);
