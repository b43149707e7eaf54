#pragma once
// What drives a vehicle's rig: a controller makes one DriveCommand a frame
// and hands it to CPhysicalVehicle::ApplyDriveCommand. Two kinds: the
// vehicle-stream player (1) and the drive controller that follows a path
// (3). The rig owns its controller; a controller that is done (a stream at
// its end) says so and the rig deletes it after its update returns.
#include <cstdint>

#include "core/serial/bit_stream.h"
#include "platform/physics/kit_math.h"

class CPhysicalVehicle;
class CVehicleDriveController;

class CVehicleController {
 public:
  static constexpr uint8_t kKindStreamPlayer = 1;
  static constexpr uint8_t kKindDrive = 3;

  CVehicleController(CPhysicalVehicle* rig, uint8_t kind) : rig_(rig), kind_(kind) {}
  // Leaves the rig without a controller when it is the rig's.
  virtual ~CVehicleController();
  CVehicleController(const CVehicleController&) = delete;
  CVehicleController& operator=(const CVehicleController&) = delete;

  virtual void Update(float dt) = 0;
  virtual void DebugDraw() {}
  virtual CVehicleDriveController* AsDriveController() { return nullptr; }
  // Up to `max` points ahead of the vehicle; the count filled.
  virtual int GetPreviewPoints(kit::Vec3* points, int max) = 0;
  // Pass 4 writes, pass 5 reads; false when a read is refused (the stream
  // cannot be read on).
  virtual bool Serialize(CBitStream& stream, int pass) = 0;
  // The kind in 8 bits (the stream player adds its stream's name).
  virtual void WriteKind(CBitStream& stream);

  uint8_t Kind() const { return kind_; }
  CPhysicalVehicle* Rig() const { return rig_; }
  // Set by a controller whose work is over; the rig then deletes it.
  bool Finished() const { return finished_; }

 protected:
  void Finish() { finished_ = true; }

 private:
  CPhysicalVehicle* rig_;
  uint8_t kind_;
  bool finished_ = false;
};

// The bits a read may still take from the stream.
inline uint32_t BitsLeftIn(const CBitStream& stream) {
  return stream.GetPosition() < stream.GetSize() ? stream.GetSize() - stream.GetPosition() : 0;
}
