#pragma once
// A fire team's (or buddy team's) casualty-evacuation order: the team goes
// to a casualty-evacuation drop of its faction in a line across its way;
// there each carrier delivers the soldier he carries (into the drop's
// vehicle, to its medic, or onto the ground), one member with free hands
// fetches supplies while the ammunition flows into the team's pool, and the
// replacements for the evacuated walk to the drop. The three run side by
// side, one step each a frame; the action ends when every carrier is done
// and the restock is over.
#include <cstdint>

#include "ai/actions/ai_action_class.h"
#include "ai/actions/team_action_requests.h"
#include "ai/formation.h"
#include "cinematics/shared_event.h"
#include "core/math/math_types.h"

class CAISoldier;
class CAITeam;
class CCore;
class CGameObject;
struct CCasevacDrop;

// The restock's ammunition flow: nothing moves in the first 2.2 seconds of
// the restock clips; then the due amount flows in over the next 2.8 seconds
// (0.3571429 of it a second, truncated toward 0), and never more than is
// due: 28 due give 0 at 2.2 s, 14 at 3.6 s and all 28 from 5.0 s on.
inline constexpr float kRestockDelay = 2.2f;
inline constexpr float kRestockRate = 0.3571429f;
int32_t CasevacRestockTarget(int32_t due, float clock);

class CAITeamCASEVACAction final : public TAIAction<CAITeamCASEVACAction, CAITeamCASEVACActionRequest, 97> {
 public:
  static constexpr const char* kClassName = "CAITeamCASEVACAction";
  static constexpr int kMaxCarriers = 4;
  // Restock states 0 to 3 run; 4 is idle.
  static constexpr int32_t kRestockIdle = 4;
  static constexpr int32_t kMainDone = 4;
  static constexpr int32_t kCarrierDone = 6;
  static constexpr int32_t kReplacementDone = 3;
  // A vehicle delivery hands its casualty over after this long whatever its
  // clip does.
  static constexpr float kLoadClock = 9.0f;
  // The marks on a soldier playing a delivery or restock clip.
  static constexpr uint32_t kCarryMarks = 0x20012000u;
  // A healed casualty rejoins his fire team within this of its leader.
  static constexpr float kRejoinDistance = 15.0f;

  CAIFormation* GetFormation() override { return &formation; }

  // The owner team must resolve and the drop be listed; the team must need
  // the drop (supplies, casualties it takes, or a member with the game-rule
  // mark) and every member find a place in the line. A local request plans
  // and finishes here.
  bool Setup();
  // The line across the way to the drop: a free spot per member (a
  // carrier's with room for the one he carries); false when one has none.
  bool PlanFormation();
  bool Start() override;
  bool Update(float dt) override;
  // An interrupted move or walk ends the whole action unless a held step
  // runs.
  void OnChildFinished(CAIAction* child, int interrupted) override;
  // A worker, supplier or carrier whose health changed is taken out of his
  // step. Answers 3.
  int OnHealthStateMessage(CGameObject* unit);
  // Passes the health change of a unit to every running evacuation (called
  // by the soldier's health-state change).
  static void NotifyHealthStateChanged(CGameObject* unit);
  // The formation; the worker, carriers and replacements (passes 2 / 3);
  // the machines' states, points, clocks, counts and clip events (passes 4
  // / 5). False when a read is refused.
  bool SerializeOwn(CBitStream& stream, int pass);
  ~CAITeamCASEVACAction() override;

  CCasevacDrop* Drop() const;

  int32_t main_state = 0;
  bool team_had_carrier = false;
  CAIFormation formation;
  Matrix44 door_matrix{};
  int32_t restock_state = kRestockIdle;
  bool team_needs_supplies = false;
  CGameObject* worker = nullptr;
  Vector3 restock_goal{0.0f, 0.0f, 0.0f};
  Vector3 restock_facing{0.0f, 0.0f, 0.0f};
  Vector3 worker_home{0.0f, 0.0f, 0.0f};
  Vector3 worker_home_facing{0.0f, 0.0f, 0.0f};
  float restock_clock = 0.0f;
  int32_t ammo_given = 0;
  int32_t ammo_due = 0;
  int32_t carrier_count = 0;
  int32_t carrier_states[kMaxCarriers] = {};
  CGameObject* carriers[kMaxCarriers] = {};
  int32_t replacement_states[kMaxCarriers] = {};
  CCore* replacements[kMaxCarriers] = {};
  Vector3 carrier_home{0.0f, 0.0f, 0.0f};
  Vector3 carrier_home_facing{0.0f, 0.0f, 0.0f};
  float load_clock = -1.0f;
  int32_t hold_count = 0;
  bool abort = false;
  bool site_used = false;
  bool site_loading = false;
  CCinematicHandle restock_event;
  CCinematicHandle drop_event;
  CCinematicHandle reinforcement_event;
  // Left side ("restockL_locator") when set, else the right.
  bool restock_left = false;
  uint32_t listener_id = 0;

 protected:
  // The drop's use, loading and busy bytes go back and the clip events are
  // let go whatever became of the team; only the team's count needs it.
  void OnFinish(int interrupted) override;

 private:
  void StepRestock(float dt, CCasevacDrop& drop);
  void StepCarrier(int i, float dt, CCasevacDrop& drop);
  void StepReplacement(int i, CCasevacDrop& drop);
  void StepMain(CCasevacDrop& drop);
  void PickWorker();
  // A carrier taken out of his delivery: his hold, marks and the vehicle's
  // loading byte go back.
  void LetGoOfCarrier(int i, CCasevacDrop& drop);
  void RemoveCarrier(int i);
  void Hold();
  void ReleaseHold();
  // A walk for the soldier, parented to this action.
  void SendTo(CAISoldier& soldier, const Vector3& point, const Vector3& facing, int32_t pose);
  bool IsIdle(const CAISoldier& soldier) const;
  void RestoreDoor(const CCasevacDrop& drop);
  void MoveAmmo(CCasevacDrop& drop, int32_t amount);
  int32_t LeaderAmmoKind() const;
  bool InOwnerTeam(const CGameObject* unit) const;
};
