#pragma once
// The squad: the top of the AI's command hierarchy, one per faction, made by
// the AI manager at level set-up. It holds the handles of the faction's fire
// teams and buddy teams and steps them; a team that has lost its last member
// is destroyed by the squad's update.
#include <cstdint>

#include "ai/ai_actor.h"
#include "core/containers/list.h"
#include "core/containers/tree_map.h"

class CAISoldier;
class CAITeam;
class CCore;
struct CAIFormation;

class CAISquad : public CAIActor {
 public:
  explicit CAISquad(uint32_t name_hash) : CAIActor(name_hash) {}
  // A squad in engine memory (null when there is none), and its release.
  static CAISquad* New(uint32_t name_hash);
  static void Delete(CAISquad* squad);
  ~CAISquad() override {
    team_handles.Clear();
    claimed_positions.Clear();
    reserved_positions.ReleaseAll();
  }

  const char* GetClassName() const override { return "CAISquad"; }
  // Pass 2 / 3: the handle count (32 bits), each handle and the squad
  // leader; pass 4 / 5 the claimed and the reserved positions; then the base.
  // False when a read is refused (a count above 256 or the bits left).
  bool SerializeActor(CBitStream& stream, int pass) override;
  // Steps each team whose fire team has members; drops stale handles and
  // destroys teams that have none.
  void Update(float dt) override;
  void ClearStrengthChange() override;
  void ApplyStrengthChange() override;
  void BroadcastView(const VornCamera* view) override;
  bool IsHostileTo(const CAIActor*) const override { return false; }
  CAISquad* AsSquad() override { return this; }
  bool IsReady(uint32_t) const override { return false; }
  // The squad's own checksum and its teams'.
  uint32_t GetSyncChecksum() const override;
  // The sum of the fire bonuses of the teams whose handles resolve.
  float GetFireBonus() const override;

  // Appends the handle (once) and makes this the squad of the team it names.
  void AddTeamHandle(uint32_t handle);
  // Appends the soldier units of every team of the squad, each once.
  void CollectSoldierUnits(CList<CGameObject*>& out) const;
  // Writes the member cores of every fire team of the squad (with their
  // buddy teams' members, each fire team once) into the array, up to the
  // capacity; answers the count.
  int CollectMembers(CCore** out, int capacity) const;
  // Reserves each assigned slot position of the formation under the member
  // of the team (or of its buddy teams) holding that slot's fire-team slot.
  void ReserveFormationPositions(const CAIFormation& formation, CAITeam* team);
  // Calls `visit(team)` for every team handle that resolves, in list order.
  template <class Visit>
  void ForEachTeam(Visit visit) const;

  CList<uint32_t> team_handles;
  // Positions held by soldiers of the squad (standing there or going into
  // cover there), which cover searches leave out.
  CList<Vector3> claimed_positions;
  CAISoldier* squad_leader = nullptr;
  // Positions reserved for soldiers of the squad, keyed by the soldier's
  // unique id (the same on every console), in ascending key order.
  CTreeMap<Vector3> reserved_positions;
};

// The role name of a fire-team slot: "None", "rifleman", "grenadier",
// "autorifleman", "team_leader", "squad_leader"; null outside 0 to 5.
const char* GetFireTeamRoleName(int32_t slot);
// Whether a soldier that is not down, not flagged B bit 9 and not of the
// given team stands within the formation line spacing of the point.
bool CAIIsPositionOccupied(const Vector3& point, CAITeam* team);
