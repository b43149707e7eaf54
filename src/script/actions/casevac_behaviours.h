#pragma once
// The level's share of casualty evacuation:
//   CActivateCasevac ("[CActivateCasevacDescriptor]") puts an evacuation and
//                    supply drop on the map (a point, an object such as the
//                    medic truck, a unit or nothing), with its medic and
//                    supply prop, and takes it off again on its trigger
//   CCASEVACHere     ("[CCASEVACHereDescriptor]") sends a named medic, from
//                    the nearest free spawn node, to a downed soldier of its
//                    faction when the player orders his evacuation
//   CCASEVACed       ("[CCASEVACedDescriptor]") mirrors, through manual
//                    triggers, whether a unit is carried and that it has been
//                    evacuated
#include <cstdint>
#include <string>

#include "rules/rules_services.h"
#include "script/npc/behaviour/behavior.h"

class CCore;
struct CSpawnNode;

// The medic truck driver-animation sets and the supply crate model.
inline constexpr uint32_t kSupplyCrateModel = CrcStringConst("GB_prp_casevacsupply_01");
bool IsMedicTruckType(uint32_t type_hash);

class CActivateCasevac final : public CBehavior {
 public:
  static const uint32_t kOnUnregisterCallback;
  static const uint32_t kOnMedicIdleKneelCallback;
  // Kinds 4 to 13 keep at most this many.
  static constexpr int32_t kAmmoCap = 99;

  CActivateCasevac();
  const char* GetClassName() const override { return "CActivateCasevac"; }
  void ReadParam(const char* key, const char* value) override;
  // The location unit, the medic with his destination and spawn place, and
  // the supply; true.
  bool OnActivate() override;
  // Places the drop, seats the medic on his truck, lists the drop (once),
  // shows the supply crate and waits for the unregister trigger.
  void Activate(bool on) override;
  // Values pass: the hidden supply (one bit), then whether the drop is
  // listed (one bit) and the listed drop's fields; a loaded drop is listed
  // again under its id.
  void Serialize(CBitStream& stream, int pass) override;
  std::string DescribeState() const override;

  bool OnUnregister();
  bool OnMedicIdleKneel();
  // Hides or shows the supply crate (and its body): the flag, or false when
  // the drop has no supply crate.
  bool SetSupplyHidden(bool hidden);
  // The drop's slot for an ammunition key, -1 for another key.
  static int AmmoSlotOfKey(const char* key);

  const CCasevacDrop& Drop() const { return drop_; }
  // The drop as the manager lists it (null while it is not listed).
  const CCasevacDrop* ListedDrop() const;
  bool Heals() const { return heals_ != 0; }
  bool GivesAmmo() const { return gives_ammo_ != 0; }
  bool SupplyHidden() const { return supply_hidden_ != 0; }

 private:
  Vector3 ResolvePosition() const;
  void SeatMedicOnTruck(CCore* medic);

  CCasevacDrop drop_{};
  int32_t listed_id_ = -1;
  uint32_t unregister_trigger_ = 0;
  uint32_t location_ = 0;
  uint32_t medic_ = 0;
  uint32_t casualty_dest_ = 0;
  uint32_t spawn_location_ = 0;
  uint32_t ammo_box_ = 0;
  uint32_t vehicle_ = 0;
  uint8_t heals_ = 0;
  uint8_t gives_ammo_ = 0;
  uint8_t supply_hidden_ = 0;
};

class CCASEVACHere final : public CBehavior {
 public:
  static const uint32_t kOnMedicSpawnedCallback;
  static const uint32_t kOnMedicDoneCallback;
  static constexpr float kNodeSearchBound = 65000.0f;

  CCASEVACHere();
  ~CCASEVACHere() override;
  const char* GetClassName() const override { return "CCASEVACHere"; }
  void ReadParam(const char* key, const char* value) override;
  void Activate(bool on) override;
  // After the behaviour's: active (one bit), the casualty (a presence bit
  // and its id), the spawn node's name (32 bits, 0 for none).
  void Serialize(CBitStream& stream, int pass) override;
  std::string DescribeState() const override;

  // A downed soldier of the faction whose evacuation the player ordered:
  // the medic is spawned at the nearest free node that takes the faction.
  // False (nothing done) otherwise.
  bool RequestMedic(CCore* casualty);
  // The nearest node (x-z distance to its first point) that is free,
  // enabled, has points and takes the casualty's faction; the first listed
  // wins a tie; null when none does.
  static CSpawnNode* FindNearestFreeNode(const CCore* casualty);
  // The point of a node's path the medic carries the casualty to.
  static int DestinationIndex(int point_count, uint32_t draw);
  bool OnMedicSpawned();
  bool OnMedicDone();

  bool Active() const { return active_ != 0; }
  CCore* Casualty() const { return casualty_; }
  const CSpawnNode* Node() const { return node_; }

 private:
  uint32_t faction_ = 0;
  uint32_t medic_ = 0;
  uint8_t active_ = 0;
  CCore* casualty_ = nullptr;
  CSpawnNode* node_ = nullptr;
};

class CCASEVACed final : public CBehavior {
 public:
  static const uint32_t kOnCASEVACedCallback;
  static const uint32_t kOnCarriedCallback;
  static const uint32_t kOnNotCarriedCallback;

  const char* GetClassName() const override { return "CCASEVACed"; }
  void ReadParam(const char* key, const char* value) override;
  bool OnActivate() override;
  // Watches the unit's evacuation and mirrors its being carried.
  void Activate(bool on) override;
  std::string DescribeState() const override;

  bool OnCASEVACed();
  bool OnCarried();
  bool OnNotCarried();
  static bool IsBeingCarried(const CCore* unit);
  CCore* Aided() const { return aided_; }
  uint32_t CarriedTrigger() const { return carried_trigger_; }

 private:
  uint32_t aided_name_ = 0;
  uint32_t set_trigger_ = 0;
  uint32_t carried_trigger_ = 0;
  CCore* aided_ = nullptr;
};
