#pragma once
// A soldier (or civilian) gets into a vehicle seat or out of it. Getting in:
// the soldier walks to (or is put at) the seat's entry locator, plays the
// seat's get-in clip and finishes seated. Getting out: after a short delay it
// is put at the seat's exit locator, plays the get-out clip and leaves the
// vehicle's crew. The last of its group to finish turns the vehicle's doors
// and sets the group's manual trigger; one that ends on the vehicle's gun
// starts firing along the vehicle's axis. Queued by the vehicle enter/exit
// cinematic.
//
// A seat is the name hash of its locator on the vehicle model; the seat
// tables (vehicle_seat_tables.cpp) turn it into the clip, the locator the
// character is put at, the poses around a seat change, the exit delay and
// the test that ends a get-in.
#include <cstdint>

#include "ai/actions/ai_action_class.h"
#include "ai/actions/soldier_action_requests.h"

class CAISoldier;
class CHuman;
class CVehicle;

class CAISoldierEnterExitVehicleAction final
    : public TAIAction<CAISoldierEnterExitVehicleAction, CAISoldierEnterExitVehicleActionRequest, 96> {
 public:
  static constexpr const char* kClassName = "CAISoldierEnterExitVehicleAction";

  enum State : uint32_t {
    kWaitForCinematic = 0,
    kBegin = 1,
    kExitDelay = 2,
    kGetOut = 3,
    kGetIn = 4,
    kWaitToSit = 5,
    kWaitToStand = 6,
  };
  // The group of the soldier's own fire team and its buddy teams.
  static constexpr uint32_t kFireTeamGroup = CrcStringConst("FIRETEAM");
  // The soldier's second-flags bit of a gunner that fires along the axis.
  static constexpr uint32_t kGunnerFiring = 0x400;
  static constexpr int32_t kPoseIdleStand = 0;
  static constexpr int32_t kPoseGunnerSeat = 27;
  static constexpr float kShortExitDelay = 0.5f;
  static constexpr float kGunnerAimReach = 3.0f;
  static constexpr float kGunnerRayLength = 100.0f;

  // --- The seat tables ---
  // The clip a character plays at the seat (the civilian's own clip where
  // the seat has one); null for a seat the table does not know.
  static const char* GetSeatClip(uint32_t seat, bool civilian);
  // The locator the character is put at: the seat's own hash unless the
  // seat names another; 0 for the seat changes inside a vehicle (no
  // placement).
  static uint32_t GetLocatorHash(uint32_t seat);
  // The poses around a seat change: the gunner seat's pose (27) before the
  // gunner-to-driver changes and after the driver-to-gunner ones, else 0.
  static int32_t SeatStartPose(uint32_t seat);
  static int32_t SeatEndPose(uint32_t seat);
  int32_t GetSeatStartPose() const { return SeatStartPose(request_.seat); }
  int32_t GetSeatEndPose() const { return SeatEndPose(request_.seat); }
  // The get-out's wait before its clip: half a second for the three left
  // back exits, else the draw (in [0, 1)).
  static bool HasShortExitDelay(uint32_t seat);
  // A get-out at the left gun exit turns the character to face away from
  // the locator's axis.
  static bool NegatesExitAxis(uint32_t seat) { return seat == CrcStringConst("LB_EXIT_GUN"); }
  // The end of a get-in: seated (the gunner-to-driver changes), on the
  // vehicle's gun (the driver-to-gunner changes), either (every other seat).
  static bool IsSeatedAt(uint32_t seat, bool seated, bool on_gun);
  // Whether the seat's clip gets the character in (or changes its seat
  // inside the vehicle) rather than out; false for a seat the table does
  // not know.
  static bool IsEntrySeat(uint32_t seat);
  // The four seats a team takes, in member order, getting in or out of a
  // vehicle; the first is the left gun seat when `gun_seat`.
  static void TeamSeats(bool enter, bool gun_seat, uint32_t (&seats)[4]);
  bool IsSeated() const;

  // State 0; the character's AI on; NO_CANCEL; the entering (or exiting)
  // flag; the group-member script held in state 2 (its state kept).
  bool Setup();
  bool Start() override { return CAIAction::Start(); }
  bool Update(float dt) override;
  // Passes 4 / 5: the path child (slot, id), state, timer, saved script
  // state.
  bool SerializeOwn(CBitStream& stream, int pass);

  CAISoldier* Soldier() const;
  CHuman* Character() const;
  // The vehicle under the request's hash in the world registry, or null.
  CVehicle* Vehicle() const;
  // The seat clip for this character and the animation set (the cinematic's
  // civilian or soldier set; 0 without a cinematic).
  const char* SeatClip() const;
  uint32_t GetAnimSet() const;
  // When the soldier drives the vehicle, the driver's seat is given up.
  void ReleaseDriverSeat(CVehicle* vehicle) const;
  // Whether any unit of the request's group still gets in or out.
  bool IsGroupBusy() const;

  uint32_t state = kWaitForCinematic;
  float timer = 0.0f;
  CAIActionHandle path_child;
  int32_t saved_script_state = -1;

 protected:
  void OnFinish(int interrupted) override;

 private:
  // Puts the character at the vehicle's locator node; false when the
  // vehicle has none.
  bool PlaceAtLocator(CVehicle* vehicle, uint32_t locator, bool negate_axis) const;
  void StartGunnerFire(CAISoldier* soldier, CVehicle* vehicle);
};
