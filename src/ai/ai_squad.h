#pragma once
// The squad: the top of the AI's command hierarchy, one per faction, made by
// the AI manager at level set-up. It holds the handles of the faction's fire
// teams and buddy teams and steps them; a team that has lost its last member
// is destroyed by the squad's update.
#include <cstdint>

#include "ai/ai_actor.h"
#include "core/containers/list.h"

class CAISoldier;

class CAISquad : public CAIActor {
 public:
  explicit CAISquad(uint32_t name_hash) : CAIActor(name_hash) {}
  ~CAISquad() override {
    team_handles.Clear();
    claimed_positions.Clear();
  }

  const char* GetClassName() const override { return "CAISquad"; }
  // Pass 2 / 3: the handle count (32 bits) and each handle; then the base.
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

  // Appends the handle (once) and makes this the squad of the team it names.
  void AddTeamHandle(uint32_t handle);
  // Appends the soldier units of every team of the squad, each once.
  void CollectSoldierUnits(CList<CGameObject*>& out) const;
  // Calls `visit(team)` for every team handle that resolves, in list order.
  template <class Visit>
  void ForEachTeam(Visit visit) const;

  CList<uint32_t> team_handles;
  // Positions held by soldiers of the squad (standing there or going into
  // cover there), which cover searches leave out.
  CList<Vector3> claimed_positions;
  CAISoldier* squad_leader = nullptr;
};
