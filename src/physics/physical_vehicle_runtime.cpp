// The rig's running side: the frame's step with its controller, the chassis
// action inside the physics step, path driving, the chassis placement and
// the driving state a snapshot keeps.
#include <cmath>

#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "physics/physical_vehicle.h"
#include "physics/physics_body.h"
#include "physics/physics_manager.h"
#include "physics/vehicle.h"
#include "physics/vehicle_controller.h"
#include "physics/vehicle_drive_controller.h"
#include "physics/vehicle_stream_player.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_world.h"

// The rig's action on its chassis: runs before each physics sub-step.
class CVehicleChassisAction final : public kit::Action {
 public:
  CVehicleChassisAction(kit::RigidBody* chassis, CPhysicalVehicle* rig) : kit::Action(chassis), rig_(rig) {}
  void ApplyAction(const kit::StepInfo&) override {
    if (rig_ != nullptr) rig_->HoldAndLimit();
  }
  void Detach() { rig_ = nullptr; }

 private:
  CPhysicalVehicle* rig_;
};

namespace {

constexpr float kHoldThrottle = 0.05f;
constexpr float kHoldSpeedKmh = 0.5f;
constexpr float kHeldShare = 0.01f;
constexpr float kMsToKmh = 3.6f;
constexpr float kKmhToMs = 0.2777778f;

}  // namespace

// --- Controllers --------------------------------------------------------------

CVehicleController::~CVehicleController() {
  if (rig_ != nullptr) rig_->ForgetController(this);
}

void CVehicleController::WriteKind(CBitStream& stream) { stream.WriteBits(kind_, 8); }

// --- The chassis action -----------------------------------------------------------

void CPhysicalVehicle::CreateChassisAction() { chassis_action_ = new CVehicleChassisAction(chassis_, this); }

void CPhysicalVehicle::AddChassisActionToWorld(kit::World* world) {
  if (chassis_action_ != nullptr && chassis_action_->GetWorld() == nullptr) world->AddAction(chassis_action_);
}

void CPhysicalVehicle::RemoveChassisActionFromWorld() {
  if (chassis_action_ != nullptr && chassis_action_->GetWorld() != nullptr)
    chassis_action_->GetWorld()->RemoveAction(chassis_action_);
}

void CPhysicalVehicle::ReleaseChassisAction() {
  if (chassis_action_ == nullptr) return;
  chassis_action_->Detach();
  chassis_action_->RemoveReference();
  chassis_action_ = nullptr;
}

void CPhysicalVehicle::ReleaseChassisAnchor() {
  if (anchored_ && chassis_ != nullptr) CPhysicsManager::Get().ReleaseAnchor(CPhysicsBody::FromEntity(chassis_));
  anchored_ = false;
  rest_time_ = 0.0f;
}

void CPhysicalVehicle::HoldAndLimit() {
  if (instance_ == nullptr || !chassis_->IsActive()) return;
  const kit::Vec3 v = chassis_->GetLinearVelocity();
  const float horizontal_kmh = std::sqrt(v.x * v.x + v.z * v.z) * kMsToKmh;
  const kit::VehicleDriverInputStatus& input = instance_->input;
  // A vehicle that nobody drives does not creep.
  if (std::fabs(input.throttleAxis) < kHoldThrottle && !input.handbrake && horizontal_kmh <= kHoldSpeedKmh) {
    chassis_->Activate();
    chassis_->SetLinearVelocity({kHeldShare * v.x, v.y, kHeldShare * v.z});
    return;
  }
  // The speed limit never slows a fall or a jump.
  if (horizontal_kmh > 1.01f * speed_limit_) {
    const float scale = speed_limit_ * kKmhToMs / (horizontal_kmh / kMsToKmh);
    chassis_->SetLinearVelocity({v.x * scale, v.y, v.z * scale});
  }
}

// --- The frame's step -------------------------------------------------------------

void CPhysicalVehicle::SetController(CVehicleController* controller) {
  if (controller_ == controller) return;
  CVehicleController* old = controller_;
  controller_ = controller;
  delete old;
}

void CPhysicalVehicle::Stop() {
  ApplyDriveCommand(DriveCommand::Stop());
  SetController(nullptr);
}

void CPhysicalVehicle::Update(float dt) {
  if (instance_ == nullptr) return;
  const uint32_t state = vehicle_ != nullptr ? vehicle_->state_word : 0u;
  // 1. The world border fixed a chassis that left the world: the vehicle is
  // destroyed.
  if (chassis_->GetMotionType() == kit::MotionType::Fixed && state != CVehicle::kStateDestroyed) {
    if (vehicle_ != nullptr) vehicle_->ActivateBody();
    return;
  }
  // 2. The time the chassis has slept.
  const bool hidden = vehicle_ != nullptr && vehicle_->IsHidden();
  rest_time_ = !chassis_->IsActive() && !hidden ? rest_time_ + dt : 0.0f;
  if (controller_ != nullptr) {
    // 3. A vehicle abandoned or destroyed stops and drops its controller.
    if (state == CVehicle::kStateAbandoned || state == CVehicle::kStateDestroyed) {
      Stop();
      return;
    }
    if (controller_->AsDriveController() == nullptr && anchored_) ReleaseChassisAnchor();
    CVehicleController* running = controller_;
    running->Update(dt);
    // A controller that is done goes after its update returned (one that
    // replaced itself is already gone).
    if (controller_ == running && running->Finished()) SetController(nullptr);
    return;
  }
  // 4. At rest long enough: anchored.
  if (rest_time_ > kAnchorRestSeconds && state != CVehicle::kStateDestroyed && !anchored_) {
    CPhysicsManager::Get().AnchorBody(CPhysicsBody::FromEntity(chassis_));
    anchored_ = true;
  }
}

CVehicleDriveController* CPhysicalVehicle::DriveAlongPath(kit::Vec3 target, const std::vector<kit::Vec3>& path) {
  if (instance_ == nullptr) return nullptr;
  CVehicleDriveController* drive = controller_ != nullptr ? controller_->AsDriveController() : nullptr;
  if (drive == nullptr) {
    drive = new CVehicleDriveController(this);
    SetController(drive);
  }
  // A drive leaves the anchor of the rest before it.
  if (anchored_) ReleaseChassisAnchor();
  chassis_->Activate();
  drive->SetPath(target, path);
  return drive;
}

void CPhysicalVehicle::SetChassisTransform(const kit::Transform& transform) {
  if (chassis_ == nullptr) return;
  kit::Vec3 x = transform.rotation.rows[0];
  const float lx = kit::Length(x);
  x = lx > 0.0f ? x * (1.0f / lx) : kit::Vec3{1.0f, 0.0f, 0.0f};
  kit::Vec3 y = transform.rotation.rows[1];
  y = y - x * kit::Dot(x, y);
  const float ly = kit::Length(y);
  y = ly > 0.0f ? y * (1.0f / ly) : kit::Vec3{0.0f, 1.0f, 0.0f};
  kit::Transform placed;
  placed.rotation.rows[0] = x;
  placed.rotation.rows[1] = y;
  placed.rotation.rows[2] = kit::Cross(x, y);
  placed.translation = transform.translation;
  chassis_->SetTransform(placed);
}

// --- The snapshot -------------------------------------------------------------------

namespace {

// The gear in 8 bits (one above the gear, so reverse is 0), the engine's
// speed and torque, the main steering angle, then per wheel its spin angle
// and speed, steering angle, suspension length and force, skid and contact.
void WriteRunState(CBitStream& stream, const kit::VehicleRunState& run) {
  stream.WriteBits(static_cast<uint32_t>(run.gear + 1), 8);
  stream.WriteFloat(run.rpm);
  stream.WriteFloat(run.torque);
  stream.WriteFloat(run.mainSteeringAngle);
  for (int i = 0; i < kit::kVehicleWheels; ++i) {
    stream.WriteFloat(run.spinAngle[i]);
    stream.WriteFloat(run.spinVelocity[i]);
    stream.WriteFloat(run.steeringAngle[i]);
    stream.WriteFloat(run.currentLength[i]);
    stream.WriteFloat(run.suspensionForce[i]);
    stream.WriteFloat(run.skid[i]);
    stream.WriteBool(run.inContact[i]);
  }
}

kit::VehicleRunState ReadRunState(CBitStream& stream) {
  kit::VehicleRunState run;
  run.gear = static_cast<int>(stream.ReadBits(8)) - 1;
  run.rpm = stream.ReadFloat();
  run.torque = stream.ReadFloat();
  run.mainSteeringAngle = stream.ReadFloat();
  for (int i = 0; i < kit::kVehicleWheels; ++i) {
    run.spinAngle[i] = stream.ReadFloat();
    run.spinVelocity[i] = stream.ReadFloat();
    run.steeringAngle[i] = stream.ReadFloat();
    run.currentLength[i] = stream.ReadFloat();
    run.suspensionForce[i] = stream.ReadFloat();
    run.skid[i] = stream.ReadFloat();
    run.inContact[i] = stream.ReadBool();
  }
  return run;
}

}  // namespace

CVehicleController* CPhysicalVehicle::ReadController(CBitStream& stream, int pass) {
  const uint32_t kind = stream.ReadBits(8);
  CVehicleController* controller = nullptr;
  if (kind == CVehicleController::kKindDrive) controller = new CVehicleDriveController(this);
  if (kind == CVehicleController::kKindStreamPlayer) {
    // The stream comes back by its name, played from the saved place.
    char name[256] = {};
    stream.ReadString(name, sizeof name);
    auto* player = new CVehicleStreamPlayer(this, name, true);
    if (!player->Installed()) {
      LOG_WARN(logcat::kPhysics, "vehicle snapshot refused: its stream \"%s\" does not play", name);
      delete player;
      return nullptr;
    }
    controller = player;
  }
  if (controller == nullptr) {
    LOG_WARN(logcat::kPhysics, "vehicle snapshot refused: controller kind %u is none of 1 and 3", kind);
    return nullptr;
  }
  if (!controller->Serialize(stream, pass)) {
    LOG_WARN(logcat::kPhysics, "vehicle snapshot refused: its kind %u controller does not read", kind);
    delete controller;
    return nullptr;
  }
  return controller;
}

bool CPhysicalVehicle::Serialize(CBitStream& stream, int pass) {
  if (pass == 4) {
    last_command_.Serialize(stream, true);
    stream.WriteBool(anchored_);
    stream.WriteFloat(rest_time_);
    WriteRunState(stream, instance_->GetRunState());
    stream.WriteBool(controller_ != nullptr);
    if (controller_ != nullptr) {
      controller_->WriteKind(stream);
      controller_->Serialize(stream, pass);
    }
    return true;
  }
  if (pass != 5) return true;
  if (BitsLeftIn(stream) < kSavedDrivingStateBits) return false;
  DriveCommand command;
  command.Serialize(stream, false);
  last_command_ = command;
  anchored_ = stream.ReadBool();
  rest_time_ = stream.ReadFloat();
  if (!std::isfinite(rest_time_) || rest_time_ < 0.0f) rest_time_ = 0.0f;
  const kit::VehicleRunState run = ReadRunState(stream);
  if (!instance_->SetRunState(run)) {
    LOG_WARN(logcat::kPhysics, "vehicle snapshot refused: its rig's gear %d or a wheel's spin is out of range", run.gear);
    return false;
  }
  // The driver's input goes on as the last command left it.
  SetDriverInput(command);
  SetController(nullptr);
  if (!stream.ReadBool()) return true;
  CVehicleController* controller = ReadController(stream, pass);
  if (controller == nullptr) return false;
  SetController(controller);
  return true;
}
