#pragma once
// The civilian character: a human of the class table (so that a loaded
// snapshot can create it again), animated from the "civilian" set. It has a
// pose graph of its own (five idle poses and their transitions), walks a
// path with start, travel and stop clips, turns on the spot, keeps a turn
// layer toward the way it faces, and dies of any wound.
#include <cstdint>

#include "characters/human.h"

inline constexpr uint32_t kTypeCCivilian = CrcStringConst("CCivilian");

// The civilian's poses.
inline constexpr int32_t kCivilianPoseCount = 5;
// Gaits: walk, run, run covering, sorrowful walk.
inline constexpr int32_t kCivilianGaitCount = 4;
// Six clip slots a cell: an idle or transition (0) and five turns or starts
// (1 ahead, 2 "W", 3 "E", 4 "S_CCW", 5 "S_CW").
inline constexpr int32_t kCivilianCellSlots = 6;

// The civilian clip tables: built once a level from the civilian set (the
// first civilian's), released at the change of state.
namespace civilian_tables {
// True once the tables were built from `set`; they are rebuilt when another
// set comes.
bool Build(const AnimSet* set);
void Release();
bool Built();
// The idle-pose name hashes ("IDLE_STD" ...) and idle clip hashes of the
// five poses; -1 for a name that is no pose.
uint32_t IdleNameHash(int32_t pose);
uint32_t IdleClipHash(int32_t pose);
int32_t PoseOfIdleName(uint32_t nameHash);
// Cell (from, to), slot 0..5: an idle or turn on the diagonal, else the
// transition; null outside the table or when the set lacks the clip.
ClipHandle PoseClip(int32_t from, int32_t to, int32_t slot);
// The pose a pose passes through on its way: 0 -> -1, 1..3 -> 0, 4 -> 1.
int32_t RoutePose(int32_t pose);
ClipHandle StartClip(int32_t pose, int32_t gait, int32_t slot);
ClipHandle StopClip(int32_t pose, int32_t gait);
ClipHandle TravelClip(int32_t gait, bool female);
// The turn-layer clip: the gait's while travelling, else the pose's.
ClipHandle TurnLayerClip(bool travelling, int32_t gait, int32_t pose);
// The start heading of start direction 1..5 (0 for any other).
float DirectionAngle(int32_t direction);
// The direction class (1..5) of an angle from the heading (-pi..pi) and the
// start clip's turn scale for it.
int32_t DirectionClass(float angle, float* scale);
}  // namespace civilian_tables

// The civilian's own values in a save (after the human's): the turn layer,
// the facing, the wounded timers and the clip-end flag.
struct CivilianShare {
  float turn_amount = 0.0f;
  float turn_speed = 0.0f;
  Vector3 facing{0.0f, 0.0f, 1.0f};
  bool at_rest = true;
  float bleed_out = 60.0f;
  float repeat = 0.0f;
  bool clip_end = false;
};

class CCivilian : public CHuman {
 public:
  // The bleed-out time every civilian starts with.
  static constexpr float kBleedOutSeconds = 60.0f;
  // The most point records a path takes.
  static constexpr int32_t kMaxPathPoints = kMaxReadPathRecords;

  // The class-table factory.
  static CSerializable* Create();
  // The index the class-table registration stored; -1 before it ran.
  static int ClassIndex();
  const char* GetClassName() const override { return "CCivilian"; }
  int GetClassIndex() const override { return ClassIndex(); }
  bool IsType(uint32_t typeHash) const override { return typeHash == kTypeCCivilian || CHuman::IsType(typeHash); }
  uint32_t GetType() const override { return kTypeCCivilian; }
  void Serialize(CBitStream& stream, int pass) override;
  // Seven floats and two bits, field by field. The read refuses (false,
  // `out` untouched) a share cut short, a turn amount outside -1..1 or any
  // value that is not finite.
  static void WriteShare(CBitStream& stream, const CivilianShare& share);
  static bool ReadShare(CBitStream& stream, CivilianShare* out);

  // The set-up from the unit's spawn record: the body of model `modelHash`
  // on the "civilian" set (the clip tables built by the level's first
  // civilian), the standing idle queued, the mover, the bone handles, the
  // head of `headModelHash`, the level render's entry. False (a character
  // without bones) when the model or the set is not loaded.
  bool InitSkeleton(uint32_t modelHash, uint32_t headModelHash, bool isFemale);
  // Lets go of the clip tables (the change of state: the next level's set
  // builds them again).
  static void ReleaseAnimationTables();

  ClipHandle FindClip(uint32_t clipHash) override;
  CHuman* AsCivilianHuman() override { return this; }
  const char* GetSoundPrefix() const override { return "Animation::anm_civ"; }
  // Wounded timers, the animation (or the limp body) and the body's detail.
  void Update(float dt) override;
  // The queue step, the turn layer's amount and the path step.
  void UpdateAnimation(float dt) override;
  // An action clip of the "civilian" set (refused while walking), from the
  // start pose and then into the idle of the end pose; false when the set
  // lacks the clip.
  bool PlayActionClip(uint32_t clip, uint32_t fallbackSet, int32_t startPose, int32_t endPose, bool blendIn,
                      bool blendOut, float* length) override;
  // Poses 0..4 only (any other id is refused and logged); while only an idle
  // loop plays the civilian changes to the pose's idle.
  void SetPose(int32_t pose) override;
  // Queues the commands from pose `from` to pose `to` (through the routing
  // pose where no transition links them), a turn on the spot from slots A
  // and B of the pose's cell with `mix` when the two are one pose, then the
  // idle loop of `to`.
  void ChangePose(int32_t from, int32_t to, int32_t turnSlotA, int32_t turnSlotB, float mix, float blend);
  // Walks the points in `gait` (0..3), taking `endPose` at the end (-1 the
  // pose it has) and facing `endFacing`. Refused when wounded or already
  // walking; a path of under 0.05 in all only sets the end pose and facing
  // and answers false.
  bool SetPath(const Vector3* points, int32_t count, int32_t gait, int32_t endPose, const Vector3& endFacing);
  // The time a walk to `point` in `gait` would take: its start clip and the
  // travel cycle's speed (the start clip's length alone when the cycle has
  // no length or travel).
  float EstimateTravelTime(const Vector3& point, int32_t gait);
  // One step along the path: passed points dropped, the heading steered to
  // the next point, the start, the travel cycles and the stop planned so
  // that the clips end on the path's end.
  virtual void StepPath(float dt);
  void StopMoving() override;
  bool IsMoving() const;
  // 2 leaves the civilian dead at once (no limp); 4 goes limp and dead;
  // any other state is ignored.
  void SetHealthState(int32_t state) override;
  void OnRagdollStarted() override;
  void Activate() override;
  void Deactivate() override;
  void SetIdlePose() override;
  // The way the civilian faces (its heading, and the turn layer's aim).
  void SetFacingDirection(const Vector3& direction) override;
  void SetAimDirection(bool hold, float x, float y, float z, float aimSpeed);
  Vector3 GetAimTargetDirection() const { return facing_; }
  Vector3 GetAimDirection() const;
  void ResetAim() { at_rest_ = 1; }
  bool IsAimSettled() const;
  uint32_t GetAnimationChecksum() const override;

  float TurnAmount() const { return turn_amount_; }
  float TurnSpeed() const { return turn_speed_; }
  const Vector3& Facing() const { return facing_; }
  bool AtRest() const { return at_rest_ != 0; }
  float BleedOutTimer() const { return bleed_out_; }
  float RepeatTimer() const { return repeat_timer_; }
  int32_t Gait() const { return movement_kind_; }
  bool IsStopping() const { return three_flags_[1] != 0; }
  // The start, travel and stop clips begun on the way (for the log and the
  // program's checks).
  uint32_t StartsPlayed() const { return starts_played_; }
  uint32_t StopsPlayed() const { return stops_played_; }

  // The spawn record's female flag (the female travel cycles).
  bool female = false;

 protected:
  // The facing turn on the spot while an idle loop plays.
  void UpdateTurn() override;

 private:
  void UpdateTurnAmount(float dt);
  // The pose a stop in the civilian's gait ends in for `pose`.
  int32_t GoalPoseFor(int32_t pose) const;
  // The pose the queue ends in (its last command's), else the pose.
  int32_t LastQueuedPose() const;
  // Plans the travel cycles or the stop; the distance the clips cover.
  float PlanTravel(float toGo, float left);
  void StartFromIdle(const HumanPathRecord& next);

  float turn_amount_ = 0.0f;
  float turn_speed_ = 0.0f;
  Vector3 facing_{0.0f, 0.0f, 1.0f};
  uint8_t at_rest_ = 1;
  float bleed_out_ = kBleedOutSeconds;
  float repeat_timer_ = 0.0f;
  uint8_t clip_end_flag_ = 0;
  uint32_t starts_played_ = 0;
  uint32_t stops_played_ = 0;
};
