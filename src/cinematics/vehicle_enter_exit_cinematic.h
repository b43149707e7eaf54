#pragma once
// The cinematic event of a soldier, or a whole fire team, getting into or
// out of a vehicle. The seat locator names the cinematic definition of
// "common.CIN" the event binds (its animation sets are the seat clips'); the
// soldier's own AI does the move: Start queues the enter or exit action on
// the soldier (its actions cleared first) and keeps its handle, and the event
// finishes when that action is over. A kill does not stop it.
#include <cstdint>
#include <vector>

#include "ai/actions/ai_action_handle.h"
#include "cinematics/cinematic_event.h"

class CAIActor;
class CBitStream;

class CVehicleEnterExitCinematic final : public CCinematicEvent {
 public:
  // What a start made: the event (null when no definition of its name
  // exists: it is then deleted, as nothing would run or free it) and the
  // queued action ({-1, 0} when it could not be queued).
  struct Started {
    CVehicleEnterExitCinematic* event = nullptr;
    CAIActionHandle action;
    operator CAIActionHandle() const { return action; }
  };

  // Type 3, the name "EVENT_VehicleEnterExitCinematic", no action.
  CVehicleEnterExitCinematic();

  // One soldier through the vehicle's locator (its name hash): the event
  // takes the locator's definition and direction and joins the manager's
  // pending events; `seat_mode` is the walk's locomotion, `group` the group
  // whose last member sets the trigger ("FIRETEAM" the soldier's fire team,
  // 0 the soldier alone), `immediate` (the gun byte) a get-in at once.
  static Started Start(CAIActor* soldier, uint32_t vehicle, uint32_t locator, int32_t seat_mode,
                       uint32_t finished_trigger, uint32_t group, bool immediate);
  // Every member of the group (a fire team by its name, with its buddy
  // teams, else a script group), the i-th to the i-th of the four team
  // seats of the vehicle's kind; members beyond the fourth stay. Nothing
  // for a group that is neither, a vehicle that cannot be found, or a
  // vehicle kind without team seats. `gun_flag` lets the first member take
  // the gun seat (getting in to an unmanned gun, out from a manned one).
  static std::vector<Started> StartForTeam(uint32_t group, uint32_t vehicle, bool enter, int32_t seat_mode,
                                           uint32_t finished_trigger, bool gun_flag, bool immediate);

  // Whether a team's first member takes the gun seat: with `gun_flag`,
  // getting in to a gun nobody mans, getting out from a manned one.
  static bool UsesGunSeat(bool enter, bool gun_flag, bool has_gun, bool manned) {
    return gun_flag && (enter ? has_gun && !manned : has_gun && manned);
  }

  void Kill() override {}
  void Update(float frame_seconds) override { Poll(frame_seconds); }
  // Finished once the action is gone or over.
  void Poll(float frame_seconds);
  bool IsKillCam() const override { return false; }
  // After the base's part, passes 0 (write) and 1 (read): the enter flag
  // (1 bit), the action's slot and id (32 bits each). A slot read outside
  // the action table leaves the action gone. False when a read runs short.
  bool Serialize(CBitStream& stream, int pass) override;
  void Activate() override {}

  uint8_t enter = 0;
  CAIActionHandle action;

  // Starts since the program began.
  static uint32_t starts;
};

// The hash of "EVENT_VehicleEnterExitCinematic", the event's name until its
// locator names a definition.
uint32_t VehicleEventBaseNameHash();
