#pragma once
// Animated props: placed objects with a skinned model that play an
// animation of their own (machinery, tarpaulins, grass, camera rigs), built
// from 'APRP' records through the list of prop types; and gates, animated
// barriers with an opening and a closing track whose navigation region
// blocks paths while they are shut. A gate closes only once the soldiers who
// went through it have all passed and no armed vehicle stands in it.
#include <cstdint>

#include "core/containers/list.h"
#include "world/anim_object.h"

class CNavCellRegion;
class CSoundHandle;
struct AnimPropRecord;
struct TrackRt;

inline constexpr uint32_t kTypeCAnimProp = CrcStringConst("CAnimProp");
inline constexpr uint32_t kTypeCAnimGate = CrcStringConst("CAnimGate");
inline constexpr uint32_t kTypeCBuilding = CrcStringConst("CBuilding");

// The prop types of 'APRP' records.
inline constexpr uint32_t kPropTypeGrass = CrcStringConst("grass");
inline constexpr uint32_t kPropTypeGate = CrcStringConst("anim_gate");
inline constexpr uint32_t kPropTypeAnimProp = CrcStringConst("animprop");
inline constexpr uint32_t kPropTypeAmbient = CrcStringConst("ambientanimprop");
inline constexpr uint32_t kPropTypeCinemaCam = CrcStringConst("cinema_cam");

// The gate's moving sound.
inline constexpr uint32_t kGateCue = CrcStringConst("vehicles::tank_turretstart");

class CAnimProp : public CAnimObject {
 public:
  // Animation flags.
  static constexpr uint32_t kPlaying = 0x1;
  static constexpr uint32_t kLooping = 0x2;
  static constexpr uint32_t kAmbient = 0x4;
  static constexpr uint32_t kHasBodies = 0x8;

  CAnimProp();
  ~CAnimProp() override;

  bool IsType(uint32_t typeHash) const override {
    return typeHash == kTypeCAnimProp || CAnimObject::IsType(typeHash);
  }
  uint32_t GetType() const override { return kTypeCAnimProp; }
  const char* GetClassName() const override { return "CAnimProp"; }
  // The game object's state; pass 4 adds the hidden bit, pass 5 applies it
  // through SetHidden.
  void Serialize(CBitStream& stream, int pass) override;

  void Render(uint32_t mode) override;
  // The render root first, then the prop itself.
  void SetHidden(bool hidden) override;

  // Model, set, level render, registry, tracks, flags, region, tint, bodies.
  virtual void Build(const AnimPropRecord& record);
  // Build, then the grass shader the first time in the program.
  void BuildGrass(const AnimPropRecord& record);
  // False when bit 0 already has that value.
  bool SetPlaying(bool playing);
  // False without a set or a current track.
  virtual bool Update(float dt);
  // The track named `trackHash` from `startTime` at `speed`; false (no
  // current track) when the set lacks it.
  bool PlayTrack(uint32_t trackHash, bool loop, float startTime, float speed);

  const TrackRt* CurrentTrack() const { return current_; }
  const TrackRt* MainTrack() const { return main_; }
  const TrackRt* LoopTrack() const { return loop_; }
  float Time() const { return time_; }
  float Speed() const { return speed_; }
  uint32_t AnimFlags() const { return anim_flags_; }
  // A prop whose node carries a level light animates even while hidden or
  // culled, so that the light follows it.
  void ClearAmbient() { anim_flags_ &= ~kAmbient; }
  uint32_t Tint() const { return tint_; }
  CNavCellRegion* Region() const { return region_; }
  VornObject* RenderRoot() const { return render_root_; }
  // The animation state of the saved passes (4 writes, 5 reads).
  void SerializeAnimation(CBitStream& stream, int pass);

  // Every animated prop built this level (the registry holds them).
  static CList<CAnimProp*>& GetInstanceList();
  // Lists the unit (once) with the first prop of `instances` whose volume
  // holds its position and answers true; without one, answers whether a
  // gate waiting to close still holds the unit (it has not passed yet).
  // Only gates keep a unit list; other props are passed over.
  static bool RegisterUnitAtProp(class CGameObject* unit, CList<CAnimProp*>& instances);

 protected:
  void StartTrack(const TrackRt* track);
  const TrackRt* TrackAt(int32_t index) const;
  CNavCellRegion* region_ = nullptr;

 private:
  void ChooseRenderRoot();
  const TrackRt* current_ = nullptr;
  const TrackRt* main_ = nullptr;
  const TrackRt* loop_ = nullptr;
  float time_ = 0.0f;
  float speed_ = 1.0f;
  uint32_t anim_flags_ = kPlaying | kLooping;
  uint32_t tint_ = 0;
  VornObject* render_root_ = nullptr;
};

class CAnimGate : public CAnimProp {
 public:
  // States.
  static constexpr int32_t kShut = 0;
  static constexpr int32_t kClosing = 1;
  static constexpr int32_t kOpen = 2;
  static constexpr int32_t kOpening = 3;
  static constexpr int32_t kCloseRequested = 4;
  // Commands.
  static constexpr int32_t kCommandClose = 0;
  static constexpr int32_t kCommandOpen = 2;

  CAnimGate();
  ~CAnimGate() override;

  bool IsType(uint32_t typeHash) const override {
    return typeHash == kTypeCAnimGate || CAnimProp::IsType(typeHash);
  }
  uint32_t GetType() const override { return kTypeCAnimGate; }
  // CAnimProp's, the animation state, both unit lists (passes 2 and 3) and
  // the state (4 and 5; the region's mode follows it).
  void Serialize(CBitStream& stream, int pass) override;

  // CAnimProp's, then the gate enters the gate list.
  void Build(const AnimPropRecord& record) override;
  bool Update(float dt) override;
  // 2 opens a shut gate, 0 asks an open gate to close; false otherwise.
  bool Command(int32_t command);
  bool RequestState(int32_t command) { return Command(command); }
  int32_t GetState() const { return state_; }

  // The movement actions' question for a unit: true when it has to wait.
  // A unit inside a gate's region is listed in that gate's gateway
  // (RegisterUnitAtProp over every animated prop).
  static bool CheckUnit(class CGameObject* unit);
  // Whether the point lies in the gate's region (also while it is off).
  bool RegionContains(const Vector3& point) const;
  // Both lists emptied and every gate of the list forgotten (teardown).
  static CList<CAnimGate*>& GateList();
  static void ResetGateList();

  // The object ids of the units in the gateway and of those that passed.
  CList<uint32_t>& InGateway() { return in_gateway_; }
  CList<uint32_t>& Passed() { return passed_; }
  CSoundHandle* Sound() const { return sound_; }
  bool GatewayClear() const;

 private:
  friend class CAnimProp;
  void SetState(int32_t state);
  void StartSound();
  void StopSound();
  void TellPathsChanged();
  void SetRegionMode(bool blocking);

  int32_t state_ = kShut;
  CList<uint32_t> in_gateway_;
  CList<uint32_t> passed_;
  CSoundHandle* sound_ = nullptr;
};

// The prop types: each descriptor names a type and its create function,
// which builds the object from the record and returns it with one reference
// for the caller.
struct CPropTypeDescriptor {
  CAnimProp* (*create)(const AnimPropRecord& record) = nullptr;
  uint32_t name_hash = 0;
  CPropTypeDescriptor* next = nullptr;
  CPropTypeDescriptor(const char* name, CAnimProp* (*creator)(const AnimPropRecord&));
};
// The head of the list (the last registered first).
CPropTypeDescriptor* PropTypeList();

// An animated prop from an 'APRP' record body: null (nothing created) for a
// record shorter than 94 bytes or an unknown type. The caller holds the
// creation reference.
CAnimProp* CreatePropFromRecord(const uint8_t* record, uint32_t length);
// The grass shader, made by the first grass prop; it outlives the levels.
bool GrassShaderCreated();
