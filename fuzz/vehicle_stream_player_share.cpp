// Untrusted changes to a rig's saved share while a recorded ".stream" run
// plays on it: the first byte is how many frames the run plays before the
// save, the rest is laid over the saved share bit for bit (exclusive or),
// so that the stream player's and the driving controller's shares (its
// kind, stream name, clock, period, last sample and stream position) come
// in every shape. The share is read back into the rig: a refused read
// leaves a rig that still steps, an accepted one writes and reads again
// alike, and the chassis stays where numbers are for the frames after.
// Everything is freed again afterwards, so leaks show.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "content/sample_vehicles.h"
#include "content/vehicle_stream_writer.h"
#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "fuzz_support.h"
#include "physics/physical_vehicle.h"
#include "physics/vehicle_drive_tuning.h"
#include "physics/vehicle_stream.h"
#include "physics/vehicle_stream_player.h"
#include "platform/physics/kit.h"
#include "platform/physics/kit_flat_ground.h"

namespace {

std::vector<uint8_t> RecordedRun() {
  std::vector<VehicleStreamSample> samples;
  for (int i = 0; i < 60; ++i) {
    VehicleStreamSample s;
    s.position = {0.1f * static_cast<float>(i), 0.8f, 0.02f * static_cast<float>(i)};
    s.orientation = {0.0f, 0.0f, 0.0f, 1.0f};
    s.command = DriveCommand::Make(i % 9 - 4, 12, false, false);
    s.steering = s.command.SteeringInput();
    s.cue = i == 30 ? 0x1234u : 0u;
    samples.push_back(s);
  }
  return WriteVehicleStream(3, samples);
}

bool ChassisIsFinite(const kit::RigidBody* chassis) {
  const kit::Vec3 p = chassis->GetPosition();
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1024) return 0;
  SetLogLevel(LogLevel::Off);
  g_driveTuning = DriveTuning{};
  const std::vector<uint8_t> run = RecordedRun();
  {
    const MountedFuzzFile file("run.stream", run.data(), run.size());
    kit::FlatGroundScene scene(1000.0f, {0.0f, 0.8f, 0.0f}, 100.0f);
    {
      CPhysicalVehicle rig;
      std::string why;
      if (!rig.Build(SampleJeepPhysics(), scene.chassis, &why)) std::abort();
      auto* player = new CVehicleStreamPlayer(&rig, "run.stream", true);
      if (!player->Installed()) std::abort();
      for (int frame = 0; frame < (data[0] & 31); ++frame) {
        rig.Update(0.033f);
        scene.world->StepSubsteps(0.033f, 4);
      }
      CBitBuffer saved(4096);
      if (!rig.Serialize(saved, 4)) std::abort();
      for (size_t i = 1; i < size && i - 1 < 4096; ++i) saved.Data()[i - 1] ^= data[i];
      saved.SetPosition(0);
      if (rig.Serialize(saved, 5)) {
        CBitBuffer again(4096);
        if (!rig.Serialize(again, 4)) std::abort();
        const uint32_t written = again.GetPosition();
        again.SetPosition(0);
        if (!rig.Serialize(again, 5) || again.GetPosition() != written) std::abort();
      }
      for (int frame = 0; frame < 10; ++frame) {
        rig.Update(0.033f);
        scene.world->StepSubsteps(0.033f, 4);
        if (!ChassisIsFinite(scene.chassis)) std::abort();
      }
    }
    if (scene.world->GetNumPhantoms() != 0) std::abort();
  }
  return 0;
}
