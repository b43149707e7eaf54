#pragma once
// The AI manager: the owner of the AI's population during a level. It keeps
// the squads (one per faction), the team table of fire teams and buddy teams
// (addressed by actor handles), and the units that belong to no team; it
// steps the action table and every actor once per game frame, answers the
// look-ups of teams, squads and units, and saves all of it with the
// whole-world snapshot.
#include <cstdint>
#include <memory>
#include <vector>

#include "ai/actions/ai_action_handle.h"
#include "ai/formation_preview.h"
#include "ai/nav/nav_obstacle_outline.h"
#include "ai/team_table.h"
#include "core/containers/list.h"
#include "core/math/math_types.h"
#include "core/messages/message_handler.h"

class CAIActor;
class CAISoldier;
class CSoldier;
class CNavCell;
class CNavRegion;
class CProp;
class CNavCellRegion;
struct TeamMoveOrderMessage;
class CAISquad;
class CAITeam;
class CBitStream;
class CGameObject;
struct CAITarget;
struct VornCamera;

class CAIManager {
 public:
  static constexpr int kUnitArraySize = 128;

  static CAIManager& Get();

  // Whole-world snapshot share: the team table, the action table, then the
  // unassigned unit list (emptied first when read). False when a read is
  // refused.
  bool Serialize(CBitStream& stream, int pass);
  // The frame step: nothing while the kill cam plays; otherwise the action
  // table's step, then every squad (and its teams) and every unassigned
  // actor in three passes (strength reset, update, strength change), then
  // the unit arrays.
  void Update(float step_seconds);
  // Near the end of every game frame, drawn or not: hands the renderer's
  // current view to the running actions of every unassigned unit's actor,
  // then of every squad (and its teams and their soldiers). Actions use it
  // for what is seen only, never for their logic.
  void LateUpdate(const VornCamera* view);
  uint32_t late_updates = 0;  // late updates that ran
  // Draws the actors' debug shapes.
  void DrawDebug(const VornCamera* camera);
  // The level end: the action table torn down, every squad and team
  // deleted, the unit lists emptied.
  void TeardownLevel();
  void ResetForLevel();
  // The level start: one squad per faction, with the faction's position in
  // the faction list as its side.
  void SetupLevel();
  void SetUpLevel() { SetupLevel(); }
  // Exclusive-or of the unassigned unit count, the unassigned actors' and
  // the squads' checksums and the soldiers' physics checksum; a
  // synchronisation value.
  uint32_t ComputeChecksum() const;

  // Look-ups (null or 0 when nothing matches).
  CAISquad* FindSquadByName(uint32_t name_hash) const;
  // "alphateam", "bravoteam" or "charlieteam" for the team of the team's
  // leader soldier (its faction's first, second or any other fire team);
  // null unless the leader unit has a soldier and the squad a squad leader.
  const char* GetTeamLabel(CAITeam* team) const;
  CAITeam* FindTeamByName(uint32_t name_hash) const;
  CAIActor* FindActorByName(uint32_t name_hash) const;
  // The soldier character of the soldier actor of that name (the voice-over
  // tables' named speakers), or null when there is none, it is not a soldier
  // or has no soldier character.
  CSoldier* FindSoldierCharacterByName(uint32_t name_hash) const;
  // Every unit whose actor is a soldier: the unassigned units, then each
  // squad's teams' members; at most `maximum`.
  int GetSoldierUnits(CGameObject** units, int maximum) const;
  // Every unassigned unit whose actor is a vehicle; at most `maximum`.
  int GetVehicleUnits(CGameObject** units, int maximum) const;
  // Every team handle of every squad, in squad order; at most `maximum`.
  int GetTeamHandles(uint32_t* handles, int maximum) const;
  // The same walks into lists, each unit (or handle) put at the head.
  void CollectSoldierUnits(CList<CGameObject*>& out) const;
  void CollectVehicleUnits(CList<CGameObject*>& out) const;
  void CollectTeamHandles(CList<uint32_t>& out) const;
  // Soldier units, then vehicle units in the room left.
  int GetAllUnits(CGameObject** units, int maximum) const;
  // Every soldier unit that is neither down nor dead, whose actor is active
  // and that stands strictly within the radius of the point.
  void CollectSoldierUnitsNear(const Vector3& point, float radius, CList<CGameObject*>& out) const;
  // The AI soldier of the named team's leader, or null.
  CAISoldier* GetTeamLeaderSoldier(uint32_t team_name) const;
  // For every soldier of the current faction's squad (the level's first
  // faction, else "FirstFaction"), the threat entry of the target is marked
  // lost and hidden with its timer at 0. Nothing without faction or squad.
  void MarkTargetLostForFaction(const CAIActor* target);
  // The switch the soldiers' target scanners read; on from the start.
  static void SetScanningEnabled(bool on);
  static bool ScanningEnabled();
  // The soldier and vehicle units as the last step (or the load) listed
  // them: what the actors' steps of the next frame look through.
  const std::vector<CGameObject*>& SoldierUnitArray() const { return soldier_units_; }
  const std::vector<CGameObject*>& VehicleUnitArray() const { return vehicle_units_; }

  // A fire team with its buddy teams (when both names are given) in the
  // squad (the "DEFAULT" squad when none is given, made when there is none),
  // initialised with the side. Null when the table has no room.
  CAITeam* CreateTeam(uint32_t side, uint32_t team_name, uint32_t first_buddy_name,
                      uint32_t second_buddy_name, CAISquad* squad);
  // Puts the soldier into the team of that name, making the team in the
  // squad of the soldier's faction when it is missing. Team name 0 hands
  // the soldier back to the unassigned units. With `assign_slot` the soldier
  // takes the next free role (4, 3, 2, 1, then 0).
  void AddSoldierToTeam(CAISoldier* soldier, uint32_t team_name, bool assign_slot, bool shift_slots,
                        bool with_buddy_teams);
  // Destroys a fire team with its buddy teams.
  void DestroyTeam(CAITeam* team);
  void AddUnassignedUnit(CGameObject* unit);
  void RemoveUnassignedUnit(const CGameObject* unit);
  const CList<CGameObject*>& UnassignedUnits() const { return unassigned_; }
  const CList<CAISquad*>& Squads() const { return squads_; }
  // The navigation regions to look at again (a sliding prop's footprint,
  // switched off while it moves); a region already listed is not added
  // twice. The level teardown empties the list before the regions go.
  void AddRegionToRecheck(CNavRegion* region);
  const CList<CNavRegion*>& RegionsToRecheck() const { return recheck_regions_; }
  // Props knocked loose from their anchors that move through the level: a
  // prop adds itself when it leaves its anchor (once), the AI's frame step
  // lets each take its obstacle step (a prop that has settled or gone
  // leaves the list) and places the others' outlines, which the character
  // movers steer round. A prop that is deleted takes itself off.
  void AddObstacleProp(CProp* prop);
  void RemoveObstacleProp(const CProp* prop);
  const CList<CProp*>& ObstacleProps() const { return obstacle_props_; }
  // The outlines of the listed props as the last frame step placed them.
  const std::vector<NavObstacleOutline>& ObstacleOutlines() const { return obstacle_outlines_; }
  // The outline of a listed prop's obstacle region as placed now.
  static NavObstacleOutline ObstacleOutlineOf(const CProp& prop, const CNavCellRegion& region);

  // The sender id of every message the AI sends.
  uint32_t GetListenerId() const { return listener_id_; }
  uint32_t MessageReceiverId() const { return listener_id_; }
  // The listener group: the listener ids that hear the AI's broadcasts (the
  // script manager and its scripts). They are the forward list of the
  // manager's listener, so a message addressed to the manager that it has no
  // handler for goes on to them, in the order they joined.
  void AddListener(uint32_t id);
  void RemoveListener(uint32_t id);
  bool HasListener(uint32_t id) const;
  const std::vector<uint32_t>& Listeners() const { return listener_.ForwardList(); }

  // Handles an actions-cancelled message posted by an actor.
  int OnActionsCancelled(CMessage& message);

  // The id of the second listener, the receiver of the AI's unit events and
  // broadcasts; it passes them on to the listener group.
  uint32_t GetSecondListenerId() const { return second_listener_id_; }
  // The sixteen order messages of the game messages (team moves, fire
  // orders, ...), handed to the AI manager on every console at the turn the
  // order falls due (ai_order_messages.cpp).
  int OnOrderMessage(CMessage& message);
  // The regroup-or-split order of a team: nothing for a missing or
  // incapacitated team; answers 3.
  int OnRegroupOrder(uint32_t team_name, bool split);
  // The unit-point order of a unit held by a recruitment behaviour: nothing
  // for a unit without an AI soldier or without such a behaviour; answers 4.
  int OnUnitPointOrder(bool stay, CGameObject* unit, bool has_point, const Vector3& point);
  // The move order of a team for a target (by the team's actor handle).
  // False when no move was queued.
  bool ExecuteMoveOrder(uint32_t team_handle, CAITarget& target);
  // The squads' share of the snapshot (passes 2 to 5): the squad count, then
  // for each squad its name hash and its own passes. A squad of a name the
  // level lacks is made. False when a read is refused.
  bool SerializeSquads(CBitStream& stream, int pass);

  // The move order of a team (team_move_order.cpp): answers 3 (handled or
  // dropped) or 4 (a cinematic holds the commanded actor).
  int OnMoveOrder(const TeamMoveOrderMessage& order);
  // The handlers of the other order messages (ai_order_messages.cpp): each
  // answers 3 or 4.
  int OnSoldierMap(CGameObject* unit, bool open);
  int OnFireOrder(CMessage& message);
  int OnCancelOrder(uint32_t team_name, int32_t buddy, CGameObject* unit);
  int OnGrenadeOrder(CMessage& message);
  int OnSoldierFire(CMessage& message);
  int OnTakeCoverOrder(uint32_t team_name, int32_t buddy);
  int OnFaceOrder(uint32_t team_name, const Vector3& direction);
  int OnHaltOrder(uint32_t team_name);
  int OnReviveTeam(uint32_t team_name);
  int OnPlaceTeam(uint32_t team_name, const Vector3& point, const Vector3& facing);
  int OnReloadOrder(uint32_t team_name);
  int OnPrecisionShot(CMessage& message);
  int OnCornerFire(CGameObject* unit, const Vector3& direction);
  // What the last fire order or soldier fire order did, for the log, the
  // console and the tests: the handler's answer, the voice events it posted
  // (first four) and the action it queued (slot -1: none).
  struct FireOrderRecord {
    int answer = -1;
    uint32_t voice_events[4] = {};
    int voice_count = 0;
    CAIActionHandle action;
    const char* action_class = nullptr;
  };
  FireOrderRecord last_fire_order;
  // The unit whose searches are shown (its object id, 0 for none) and the
  // candidate points its last line-of-sight search tried (console-local:
  // never saved nor checksummed).
  uint32_t watched_unit = 0;
  CList<Vector3> watched_points;
  // Posts a fire order's voice event (at the origin) and records it.
  void PostFireVoice(uint32_t event, uint32_t team_handle, const CGameObject* first);
  // Records the action a fire order queued.
  void NoteFireOrderAction(CAIActionHandle handle);
  // Queues the team halt on the team (or buddy team), channel 96; nothing
  // for null.
  void QueueTeamHalt(CAITeam* actor);
  // Every able soldier that attends to the character lets go of it (its
  // claim cleared); answers how many did.
  int ClearSoldierClaim(const CGameObject* character);
  // The team (index < 0) or its buddy team of the index (0 or 1); null for
  // any other index or a missing buddy team.
  static CAITeam* CommandedActor(CAITeam* team, int32_t buddy_index);

  // Move-destination adjustment (move_destination.cpp). Moves the point
  // beside the wall of the cell by its class; `cell` may change to the next
  // wall of a corner. A point is left as it is when no cell was chosen.
  void AdjustMoveDestination(CAISoldier* soldier, Vector3& point, CNavCell*& cell, const Vector3& nearest,
                             int kind, const Vector3* end_point, CAITeam* team, bool keep_corner);
  // Whether the leader of the other half of the team (by the split's slot
  // rule; nothing is split) stands within 1.0 of the point.
  bool IsOtherBuddyTeamInReach(int32_t buddy_index, const Vector3& point, const CGameObject* use_object,
                               CAITeam* team);
  // The fire team and side with which the commanded buddy team swaps places.
  bool FindBuddyTeamSwap(const CAITarget& target, CAISoldier* soldier, uint32_t team_handle,
                         uint32_t& out_handle, int32_t& out_side);
  bool IsCasevacDestination(const CAITarget& target, CAITeam* team);

  // The move-order steps (move_order_steps.cpp), each false when nothing was
  // carried out.
  bool MoveToCellPoint(CAITarget& target, uint32_t team_handle);
  bool MoveToDoorway(CAITarget& target, uint32_t team_handle);
  bool MoveToOpenPoint(CAITarget& target, uint32_t team_handle);
  bool OrderCoverWindow(CAITarget& target, uint32_t team_handle);
  bool OrderCoverPortal(CAITarget& target, uint32_t team_handle);
  bool OrderCasevac(CAITarget& target, uint32_t team_handle);
  bool OrderRecoverCasualty(CAITarget& target, uint32_t team_handle);
  bool OrderBuddyTeamSwap(CAITarget& target, uint32_t team_handle, uint32_t other, int32_t side);
  bool OrderBuddyTeamMove(CAITarget& target, uint32_t team_handle, uint32_t style);
  // Mode 4 of the move order: the soldier takes cover at the point; nothing
  // for a null soldier or one without a team.
  void OrderSoldierTakeCover(CAIActor* soldier, const Vector3& point);
  // A move order reached a team of one soldier: his group-member script,
  // when his core carries one, hears of it.
  void NotifySingleMemberScript(CAITeam* team);
  // Posts a voice-over event of the team at the point, with the units in the
  // event's two unit words.
  void PostOrderVoice(uint32_t event, const Vector3& point, uint32_t team_handle, const CGameObject* first,
                      const CGameObject* second);
  // The destination of the last move order that was not local.
  Vector3 last_move_destination{0.0f, 0.0f, 0.0f};
  // The stress switch: on from the program's start; while it is off, no
  // soldier's stress rises (the "AI.Stress" console command sets it).
  bool stress_switch = true;
  // What the last move order did, for the log and the console: the
  // destination kind, the distance class, the acknowledgement event and the
  // queued action (none: slot -1).
  struct MoveOrderRecord {
    int32_t kind = -1;
    int32_t distance_class = -1;
    uint32_t voice_event = 0;
    CAIActionHandle action;
  };
  MoveOrderRecord last_move_order;

  // Level set-up: the preview's layout invalid, its formation a line at the
  // origin, its points cleared.
  void ResetFormationPreview();
  // Each AI frame, after the table step: the preview of the move order of
  // the team of the soldier the player commands. Nothing (the preview keeps
  // its last state) without such a soldier or team.
  void UpdateFormationPreview();
  AIFormationPreview formation_preview;

  // Move mode 4 of a team move order: the soldier takes cover at the point
  // at once; nothing for a null soldier.
  void QueueTakeCoverAt(CAIActor* soldier, const Vector3& point);
  // What the order handling has received, by message type id: the count and
  // a copy of the last message of each type.
  uint32_t OrderMessagesReceived(uint32_t type_id) const;
  const std::vector<uint8_t>* LastOrderMessage(uint32_t type_id) const;
  uint32_t take_cover_moves = 0;

  CTeamTable team_table;
  uint32_t updates = 0;  // frame steps that ran

 private:
  // The frame step of the obstacle props: settled ones leave, the others'
  // outlines are placed and kept for the movers.
  void StepObstacleProps();
  CAIManager();
  template <class Visit>
  void ForEachStepped(Visit visit);
  void RegisterOrderHandlers();
  void RecordOrder(const CMessage& message);

  struct ReceivedOrders {
    uint32_t count = 0;
    std::vector<uint8_t> last;
  };

  uint32_t listener_id_ = 0;
  CMessageListener listener_;
  TMessageHandler<CAIManager> cancelled_handler_;
  uint32_t second_listener_id_ = 0;
  CMessageListener second_listener_;
  std::vector<std::unique_ptr<TMessageHandler<CAIManager>>> order_handlers_;
  std::vector<ReceivedOrders> received_orders_;
  CList<CGameObject*> unassigned_;
  CList<CNavRegion*> recheck_regions_;
  CList<CProp*> obstacle_props_;
  std::vector<NavObstacleOutline> obstacle_outlines_;
  CList<CAISquad*> squads_;
  std::vector<CGameObject*> soldier_units_;
  std::vector<CGameObject*> vehicle_units_;
  void ListUnits();
};

// A read of the AI's saved state met a value it cannot take; the load that
// reads it must be refused. The reason goes to the log.
// Moves the point to a usable spot beside the wall the navigation world
// finds nearest to it (in the region, or with none in the region at the
// point): the move-destination adjustment without a team or soldier. A
// point of open ground (class 2) or of a flag-12 cell (class 6), or one the
// navigation finds no wall for, stays as it is.
void AIAdjustPositionToRegion(Vector3& point, CNavRegion* region);
// The distance class of a move: 0 below MOVEMENT_SHORTDISTANCE, 1 below
// MOVEMENT_MEDIUMDISTANCE, else 2 (each distance itself is in the next
// class).
int32_t AIMoveDistanceClass(float distance);

void NoteAILoadFault(const char* what);
// True when a fault was noted since the last call; clears it.
bool TakeAILoadFault();

// Lists the used slots of the action table on the console ("AI.Actions").
void PrintActionTable();
