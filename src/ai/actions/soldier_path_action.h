#pragma once
// A soldier's walk to a destination over the navigation world: it waits for
// its moment, plans over the path graph, bends the path round its
// squad-mates, hands the points to a soldier move action (its child) and,
// while the child walks, watches the way ahead and the narrow passages on
// the route that its team shares.
#include "ai/actions/ai_action_class.h"
#include "ai/actions/soldier_motion_requests.h"
#include "ai/nav/nav_path.h"

class CAISoldier;
class CNavCell;
class CSoldier;

class CAISoldierPathAction final : public TAIAction<CAISoldierPathAction, CAISoldierPathActionRequest, 97> {
 public:
  static constexpr const char* kClassName = "CAISoldierPathAction";
  // States.
  static constexpr int32_t kWaitingToPlan = 0;
  static constexpr int32_t kFollowing = 1;
  // Path bits: squad obstacles gathered; the team waits at a passage.
  static constexpr uint32_t kObstaclesAdded = 0x1;
  static constexpr uint32_t kTeamWaiting = 0x2;
  // Way-ahead codes.
  static constexpr int kWayClear = 0;
  static constexpr int kWayBlocked = 1;
  static constexpr int kWayGate = 2;
  // Seconds blocked before a re-plan, and the re-plans allowed.
  static constexpr float kBlockedTime = 0.5f;
  static constexpr int32_t kMaxRetries = 10;
  // The most obstacles and passages a save may hold.
  static constexpr int32_t kMaxPassages = 1024;

  ~CAISoldierPathAction() override;
  CAIAction* AsSoldierPath() override { return this; }

  bool Setup();
  bool Start() override;
  bool Update(float dt) override;
  // Plans the path and queues the move child; may finish the action.
  void Plan();
  int CheckWayAhead();
  void AddSquadObstacles();
  // Links each obstacle to the other one of the same owner.
  void PairObstacles();
  // The edge cost of a search that keeps to regions with flag 0x20: the
  // distance, times 100 into a region without it.
  static float RegionPreferenceCost(uint16_t from, uint16_t to, uint16_t edge, void* user);
  // The path, the obstacles (count in passes 2 and 4), the passages, the
  // state and the passage cursor's index.
  bool SerializeOwn(CBitStream& stream, int pass);

  CNavPath path;
  CList<CNavAvoidZone> obstacles;
  int32_t state = kWaitingToPlan;
  float blocked_time = 0.0f;
  int32_t retries = 0;
  CList<CNavCell*> passages;
  CListNode<CNavCell*>* cursor = nullptr;
  int32_t own_passages = 0;
  CNavCell* current_passage = nullptr;
  uint32_t path_bits = 0;
  // Plans made (for the log and the console).
  uint32_t plans = 0;

 protected:
  void OnFinish(int interrupted) override;

 private:
  CAISoldier* Soldier() const;
  CSoldier* Character() const;
  // The team's walk past narrow passages (state 1).
  void CoordinatePassages();
  // The cursor's index in the passages, -1 when none.
  int32_t CursorIndex() const;
};

// The own-passages count of the actor's first unfinished path action, 0 when
// it has none.
int32_t AIOwnPassagesOf(const class CAIActor* actor);
// The cell belongs to the obstacle of an animated gate.
bool AIIsOnAnimGate(const CNavCell* cell);
