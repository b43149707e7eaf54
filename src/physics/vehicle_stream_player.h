#pragma once
// Recorded drives played back: the stream player (controller kind 1) holds a
// whole ".stream" file (vehicle_stream.h) in memory, keyframes the chassis
// and moves it along the recorded poses at 30 samples a second, steering the
// wheels as recorded and playing the recording's sound cues. At the end of
// the stream it is done (the rig deletes it), the chassis goes back to
// dynamic motion and the vehicle settles where the recording left it.
#include <cstdint>
#include <string>
#include <vector>

#include "physics/vehicle_controller.h"
#include "physics/vehicle_stream.h"

class CBitBuffer;

// The base of the stream controllers: the sample clock and the last sample.
// Made, it lets go of the rig's anchor and wakes the chassis; destroyed (a
// vehicle not destroyed), it stops the chassis and anchors it.
class CVehicleStreamController : public CVehicleController {
 public:
  ~CVehicleStreamController() override;
  // Pass 4 writes, pass 5 reads: the last command (18 bits), the time, the
  // period, the last position and orientation (306 bits in all).
  bool Serialize(CBitStream& stream, int pass) override;
  virtual void ResetSample();
  static constexpr uint32_t kSerializedBits = 306;

  float Time() const { return time_; }
  float Period() const { return period_; }
  const VehicleStreamSample& LastSample() const { return last_; }

 protected:
  CVehicleStreamController(CPhysicalVehicle* rig, uint8_t kind);
  // The base's share of a construction, run once the player knows it will
  // be installed (nothing happens to the rig before).
  void TakeRig();
  bool took_rig_ = false;
  float time_ = 0.0f;
  float period_ = kVehicleStreamPeriod;
  VehicleStreamSample last_;
};

class CVehicleStreamPlayer final : public CVehicleStreamController {
 public:
  static constexpr int kMaxPreviewPoints = 9;
  static constexpr int kPreviewSpacing = 20;
  static constexpr float kSnapDistanceSquared = 25.0f;

  // Opens the stream `name` (mounted packages by name, else the data root);
  // when it opens and its name is acceptable, the player is installed as
  // the rig's controller (the old one deleted), the chassis keyframed.
  // Otherwise nothing changes and Installed() is false: the creator deletes
  // the player, which then does nothing.
  CVehicleStreamPlayer(CPhysicalVehicle* rig, const char* name, bool keep_engine_sound);
  ~CVehicleStreamPlayer() override;

  void Update(float dt) override;
  int GetPreviewPoints(kit::Vec3* points, int max) override;
  // The kind, then the stream's name.
  void WriteKind(CBitStream& stream) override;
  // The base's values, then the stream's bit position (so a restored game
  // goes on where it was, not from the first sample).
  bool Serialize(CBitStream& stream, int pass) override;

  bool Installed() const { return installed_; }
  int Version() const { return version_; }
  const std::string& StreamName() const { return name_; }
  kit::Vec3 TargetPosition() const { return target_; }
  // Samples the last update read (the clock's whole periods).
  int SamplesLastUpdate() const { return samples_last_update_; }
  uint32_t BitsLeft() const;
  // The chassis snapped to the recording's pose in the last update.
  bool SnappedLastUpdate() const { return snapped_; }

 private:
  void StepSample(const VehicleStreamSample& a);
  void UpdatePreview();
  bool ReadSample(VehicleStreamSample* sample);

  CBitBuffer* stream_ = nullptr;
  int version_ = 0;
  kit::Vec3 target_{};
  std::vector<kit::Vec3> preview_;
  std::string name_;
  bool installed_ = false;
  int samples_last_update_ = 0;
  bool snapped_ = false;
};

// The bytes of the stream file `name` (the mounted packages, else the data
// root); false when the name is refused or the file does not open.
bool LoadVehicleStreamFile(const char* name, std::vector<uint8_t>* bytes);
