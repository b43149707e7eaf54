#pragma once
// A fire team climbs (or goes down) a staircase: it moves in formation to a
// point just past the stair opening, its members may cover the stairs on the
// way, the stair region is reserved for the fire team while its leader is
// close, and the two point men (formation slots 3 and 2) play the stair
// breach as they reach the opening, firing into the room beyond through the
// breach clips' strike event.
#include <cstdint>

#include "ai/actions/ai_action_class.h"
#include "ai/actions/team_action_requests.h"
#include "ai/formation.h"

class CAISoldier;
class CAITeam;
class CNavCell;
class CNavRegion;

// The edge that leads into the region beyond the cell: its neighbour's cell
// with the cell's twin index; null when the neighbour lacks it.
CNavCell* AITwinEdge(const CNavCell* cell);
// The edge across the region beyond the cell from where the cell enters it,
// as seen from the region past that: the twin of the neighbour's edge two
// places on from the entry. Null when a neighbour or twin on the way is
// missing.
CNavCell* AIEdgeAcrossRegion(const CNavCell* cell);

class CAITeamClimbStairsAction final
    : public TAIAction<CAITeamClimbStairsAction, CAITeamClimbStairsActionRequest, 0> {
 public:
  static constexpr const char* kClassName = "CAITeamClimbStairsAction";
  CAIFormation* GetFormation() override { return &GetRequest().formation; }

  // State bits: the stair region is reserved for the fire team; the slot-3
  // and the slot-2 soldier have breached (or were passed over for good).
  static constexpr uint32_t kRegionReserved = 0x8;
  static constexpr uint32_t kRightBreachDone = 0x10;
  static constexpr uint32_t kLeftBreachDone = 0x20;
  static constexpr uint32_t kKnownStateBits = kRegionReserved | kRightBreachDone | kLeftBreachDone;
  // The leader must come nearer than this (horizontally) to the stair cell
  // before the stair region is reserved.
  static constexpr float kReserveDistance = 10.0f;
  // How close a point man must come to the opening to breach.
  static constexpr float kBreachReach = 0.5f;
  // The breaching soldier's check point lies this far along the stair edge.
  static constexpr float kBreachCheckOffset = 2.0f;
  // The covering fire aims this far above the stair point.
  static constexpr float kCoverAimHeight = 1.4f;

  // The edge the team makes for and the point just past it: with `across`
  // the edge on the far side of the stair region beyond the cell, else the
  // cell itself; the point is the middle of the edge moved into its region
  // by FORMATION_EDGESELECTIONSNAPDISTANCE. False, leaving the outputs, when
  // a neighbour or twin on the way is missing.
  static bool GetStairPoint(const CNavCell* cell, bool across, CNavCell*& out_edge, Vector3& out_point);
  // Whether the stairs from the cell across its region beyond go up (the
  // height step from the cell to the stair edge); down when they do not.
  static bool StairsGoUp(const CNavCell* stair_cell, const CNavCell* stair_edge);

  bool Setup();
  bool Start() override;
  bool Update(float dt) override;
  // The main handle; passes 4 / 5 the stair cell's and stair edge's ids, the
  // stair point and the state bits (an unknown cell id or state bit is
  // refused).
  bool SerializeOwn(CBitStream& stream, int pass);

  // The team the breach asks for its slot-3 soldier: the fire team, or its
  // buddy team of the goal's index.
  CAITeam* OperatingTeam() const;

  CNavCell* stair_cell = nullptr;
  CNavCell* stair_edge = nullptr;
  Vector3 stair_point{0.0f, 0.0f, 0.0f};
  CAIActionHandle main_action;
  uint32_t state = 0;

 protected:
  // Releases the stair region when this action reserved it, whether or not
  // the team still exists (a claim another living team holds stays).
  void OnFinish(int interrupted) override;

 private:
  // The reservation step of Update; false when the action finished.
  bool UpdateReservation();
  // One point man's breach: the soldier of the slot, his check point offset
  // along the edge and the clip's hand.
  void TryBreach(CAITeam* team, uint16_t slot, float check_offset, bool left, uint32_t done_bit);
  // The stair cell's region.
  CNavRegion* StairRegion() const;
};
