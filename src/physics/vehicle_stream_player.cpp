/*
 * Plays a recorded drive back on a vehicle's physics chassis. The player's constructor loads the
 * whole file into a bit buffer, replaces the rig's controller and makes the chassis keyframed.
 * Update then runs a clock, reads one sample per period and hands it to StepSample, which poses
 * the chassis between that sample and the next. The buffer's read position is shared state:
 * StepSample and UpdatePreview read ahead from it and have to put it back, since playback advances
 * through ReadSample. Destruction undoes this in two steps, the player restoring dynamic motion
 * before the base stops and anchors the chassis.
 */
#include "physics/vehicle_stream_player.h"

#include <algorithm>
#include <cmath>

#include "audio/positional_sound.h"
#include "audio/sound_system.h"
#include "core/debug/log.h"
#include "core/files/file_stream.h"
#include "core/math/quaternion_ops.h"
#include "core/serial/bit_buffer.h"
#include "physics/physical_vehicle.h"
#include "physics/physics_body.h"
#include "physics/physics_manager.h"
#include "physics/vehicle.h"
#include "platform/physics/kit_body.h"

namespace {

// The largest stream file taken (hours of recording).
constexpr uint32_t kMaxStreamBytes = 16u << 20;
// Compared with the cosine of half an angle: at 0.9999, a turn of less than about 1.6 degrees
// between two poses counts as none.
constexpr float kStillAngle = 0.9999f;

uint32_t VehicleName(const CPhysicalVehicle* rig) {
  return rig != nullptr && rig->Vehicle() != nullptr ? rig->Vehicle()->NameHash() : 0u;
}

bool Destroyed(const CPhysicalVehicle* rig) {
  return rig != nullptr && rig->Vehicle() != nullptr && rig->Vehicle()->state_word == CVehicle::kStateDestroyed;
}

kit::Vec3 Lerp(kit::Vec3 a, kit::Vec3 b, float t) { return a + (b - a) * t; }

// The Hamilton product: the result turns by `b` first and then by `a`, so swapping the operands
// changes it.
kit::Quat Multiply(kit::Quat a, kit::Quat b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// The unit quaternion, or false for a null one.
bool Normalised(kit::Quat q, kit::Quat* out) {
  const float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  // The negated test also refuses a NaN length. `out` is left unwritten on failure, so callers
  // need their own fallback.
  if (!(n > 1e-12f)) return false;
  const float k = 1.0f / std::sqrt(n);
  *out = {q.x * k, q.y * k, q.z * k, q.w * k};
  return true;
}

kit::Quat Slerp(kit::Quat a, kit::Quat b, float t) {
  // QuaternionSlerp gives its second operand at 0.
  const Quaternion qa{a.x, a.y, a.z, a.w};
  const Quaternion qb{b.x, b.y, b.z, b.w};
  Quaternion out{};
  QuaternionSlerp(&out, &qb, &qa, t);
  return {out.x, out.y, out.z, out.w};
}

// The angular velocity that turns `from` into `to` in `period`.
kit::Vec3 TurnRate(kit::Quat from, kit::Quat to, float period) {
  // For a unit quaternion the conjugate is the inverse, so `r` is the turn that, applied after
  // `from`, gives `to`.
  kit::Quat r = Multiply(to, {-from.x, -from.y, -from.z, from.w});
  // A quaternion and its negative are the same rotation; the one with w >= 0 goes the short way,
  // 10 degrees rather than 350.
  if (r.w < 0.0f) r = {-r.x, -r.y, -r.z, -r.w};
  if (std::fabs(r.w) >= kStillAngle) return {0.0f, 0.0f, 0.0f};
  const kit::Vec3 axis{r.x, r.y, r.z};
  const float length = kit::Length(axis);
  if (!(length > 0.0f)) return {0.0f, 0.0f, 0.0f};
  // w is the cosine of half the angle: 0.9962 means about 10 degrees (0.175 rad), which over 1/30
  // s is some 5.2 rad/s. Dividing by the length makes the axis a unit vector.
  return axis * (2.0f * std::acos(std::min(r.w, 1.0f)) / period / length);
}

}  // namespace

bool LoadVehicleStreamFile(const char* name, std::vector<uint8_t>* bytes) {
  if (!IsAcceptableVehicleStreamName(name)) {
    LOG_WARN(logcat::kPhysics, "vehicle stream \"%s\" refused: not a name inside the data", name != nullptr ? name : "");
    return false;
  }
  CFileStream file(name, "rb");
  if (!file.IsOpen()) {
    LOG_WARN(logcat::kPhysics, "vehicle stream %s does not open", name);
    return false;
  }
  const uint32_t size = file.GetSize();
  // Tested before the vector is sized, so a listed size above 16 MiB never becomes an allocation.
  if (size > kMaxStreamBytes) {
    LOG_WARN(logcat::kPhysics, "vehicle stream %s refused: %u bytes, at most %u", name, size, kMaxStreamBytes);
    return false;
  }
  bytes->assign(size, 0);
  // An empty file succeeds with no bytes. After a short read `bytes` is already resized, so
  // callers must go by the result and not by the vector.
  if (size > 0 && file.Read(bytes->data(), 1, size) != size) {
    LOG_WARN(logcat::kPhysics, "vehicle stream %s refused: %u bytes listed, fewer read", name, size);
    return false;
  }
  return true;
}

// --- The stream controller ----------------------------------------------------

CVehicleStreamController::CVehicleStreamController(CPhysicalVehicle* rig, uint8_t kind)
    : CVehicleController(rig, kind) {}

// Uses the rig unchecked: the caller must know that it exists and is built. Setting took_rig_ is
// what later entitles the destructor to touch the chassis.
void CVehicleStreamController::TakeRig() {
  CPhysicalVehicle* rig = Rig();
  took_rig_ = true;
  rig->ReleaseAnchor();
  rig->Chassis()->Activate();
}

// A controller that never took the rig, such as a player whose file did not open, leaves the
// chassis alone here. So does one whose vehicle was destroyed or whose rig is coming apart.
CVehicleStreamController::~CVehicleStreamController() {
  CPhysicalVehicle* rig = Rig();
  if (!took_rig_ || rig == nullptr || !rig->IsBuilt() || rig->Destroying() || Destroyed(rig)) return;
  kit::RigidBody* chassis = rig->Chassis();
  chassis->Activate();
  chassis->SetLinearVelocity({0.0f, 0.0f, 0.0f});
  chassis->SetAngularVelocity({0.0f, 0.0f, 0.0f});
  if (!rig->Anchored()) {
    CPhysicsManager::Get().AnchorBody(CPhysicsBody::FromEntity(chassis));
    rig->SetAnchored(true);
  }
}

// The zero orientation is no rotation at all; Normalised refuses such a value. The period is kept.
void CVehicleStreamController::ResetSample() {
  time_ = 0.0f;
  last_.command = DriveCommand::Make(0, 0, false, false);
  last_.steering = 0.0f;
  last_.position = {0.0f, 0.0f, 0.0f};
  last_.orientation = {0.0f, 0.0f, 0.0f, 0.0f};
}

bool CVehicleStreamController::Serialize(CBitStream& stream, int pass) {
  if (pass == 4) {
    // The order has to match pass 5 below: 18 bits of command, two floats, then three and four
    // more, 18 + 64 + 96 + 128 = 306.
    last_.command.Serialize(stream, true);
    stream.WriteFloat(time_);
    stream.WriteFloat(period_);
    const float p[3] = {last_.position.x, last_.position.y, last_.position.z};
    stream.WriteVector3(p);
    const float q[4] = {last_.orientation.x, last_.orientation.y, last_.orientation.z, last_.orientation.w};
    stream.WriteVector4(q);
    return true;
  }
  if (pass != 5) return true;
  if (BitsLeftIn(stream) < kSerializedBits) return false;
  // Everything is read into locals and copied over only after the checks, so refused data leaves
  // the clock and the last sample as they were. The steering is not stored by itself but taken
  // from the command.
  VehicleStreamSample last;
  last.command.Serialize(stream, false);
  last.steering = last.command.SteeringInput();
  const float time = stream.ReadFloat();
  const float period = stream.ReadFloat();
  float p[3];
  float q[4];
  stream.ReadVector3(p);
  stream.ReadVector4(q);
  // A clock that would never run out, or a pose that is no place.
  bool finite = std::isfinite(time) && time >= 0.0f && std::isfinite(period) && period > 0.001f && time < period * 2;
  for (float v : p) finite = finite && std::isfinite(v);
  for (float v : q) finite = finite && std::isfinite(v);
  if (!finite) return false;
  last.position = {p[0], p[1], p[2]};
  last.orientation = {q[0], q[1], q[2], q[3]};
  time_ = time;
  period_ = period;
  last_ = last;
  return true;
}

// --- The player ---------------------------------------------------------------------

CVehicleStreamPlayer::CVehicleStreamPlayer(CPhysicalVehicle* rig, const char* name, bool keep_engine_sound)
    : CVehicleStreamController(rig, kKindStreamPlayer), name_(name != nullptr ? name : "") {
  // Nothing is touched before the file opened.
  if (rig == nullptr || !rig->IsBuilt()) return;
  std::vector<uint8_t> bytes;
  if (!LoadVehicleStreamFile(name_.c_str(), &bytes)) return;
  // Owned by the player and deleted in its destructor. It stays null after the early returns
  // above.
  stream_ = new CBitBuffer(bytes.size());
  if (!bytes.empty()) std::copy(bytes.begin(), bytes.end(), stream_->Data());
  // A recorded run plays without its engine unless asked to keep it.
  if (!keep_engine_sound && rig->Vehicle() != nullptr) rig->Vehicle()->Effects().engine_sound = 0;
  target_ = {0.0f, 0.0f, 0.0f};
  // The header comes before the samples, and its version is passed to each later sample read.
  version_ = ReadVehicleStreamHeader(*stream_);
  // The old controller goes first (a stream player before this one lets the
  // chassis go dynamic and anchors it as it goes), then this one takes the
  // chassis.
  installed_ = true;
  rig->SetController(this);
  TakeRig();
  rig->Chassis()->SetMotionType(kit::MotionType::Keyframed, true);
  LOG_INFO(logcat::kPhysics, "vehicle %08X plays stream %s (version %d, %zu bytes)", VehicleName(rig), name_.c_str(),
           version_, bytes.size());
}

CVehicleStreamPlayer::~CVehicleStreamPlayer() {
  CPhysicalVehicle* rig = Rig();
  // A rig that is being taken apart (the level's end) keeps its chassis as
  // it is, and the level's soldiers may be gone already.
  if (installed_ && rig != nullptr && rig->IsBuilt() && !rig->Destroying()) {
    // Has to happen here, because the base destructor runs next and stops and anchors the chassis.
    rig->Chassis()->SetMotionType(kit::MotionType::Dynamic, true);
    if (rig->Vehicle() != nullptr) {
      rig->Vehicle()->Effects().engine_sound = 1;
      rig->Vehicle()->KillDownedSoldiersInside();
    }
    LOG_INFO(logcat::kPhysics, "vehicle %08X: stream %s let go", VehicleName(rig), name_.c_str());
  }
  delete stream_;
}

uint32_t CVehicleStreamPlayer::BitsLeft() const { return stream_ != nullptr ? BitsLeftIn(*stream_) : 0u; }

bool CVehicleStreamPlayer::ReadSample(VehicleStreamSample* sample) {
  // Noted before the read moves the position, so that the warning names where the sample began.
  // With no bits left the end is an ordinary one and nothing is logged.
  const uint32_t at = stream_->GetPosition();
  const uint32_t left = BitsLeftIn(*stream_);
  if (ReadVehicleStreamSample(*stream_, version_, sample)) return true;
  if (left > 0)
    LOG_WARN(logcat::kPhysics, "vehicle stream %s: the sample at bit %u is cut short or holds no number (%u bits "
             "left); the stream ends",
             name_.c_str(), at, left);
  return false;
}

void CVehicleStreamPlayer::Update(float dt) {
  samples_last_update_ = 0;
  snapped_ = false;
  if (!installed_) return;
  // Tested before the clock moves, so the pose of the last sample stands until the following
  // update.
  if (BitsLeft() < kVehicleStreamMinSampleBits || Destroyed(Rig())) {
    LOG_INFO(logcat::kPhysics, "vehicle %08X: stream %s ended", VehicleName(Rig()), name_.c_str());
    Finish();
    return;
  }
  if (std::isfinite(dt) && dt > 0.0f) time_ += dt;
  // With a period of 1/30 s, an update of 0.05 s from zero reads one sample and keeps about 0.0167
  // s, which places the chassis halfway to the next one.
  while (time_ >= period_) {
    time_ -= period_;
    VehicleStreamSample a = last_;
    // Nothing more to read: the next update ends the player.
    if (!ReadSample(&a)) {
      time_ = 0.0f;
      break;
    }
    ++samples_last_update_;
    last_ = a;
    StepSample(a);
  }
  UpdatePreview();
}

void CVehicleStreamPlayer::StepSample(const VehicleStreamSample& a) {
  CPhysicalVehicle* rig = Rig();
  kit::RigidBody* chassis = rig->Chassis();
  // The cue of the sample, from where the vehicle is.
  if (a.cue != 0) {
    CSoundSystem* sound = CSoundSystem::Get();
    const kit::Vec3 at = chassis->GetTransform().translation;
    CSoundSource* source = sound != nullptr ? sound->GetPointSource(Vector3{at.x, at.y, at.z}, 1) : nullptr;
    if (source != nullptr) source->PlayCue(a.cue);
  }
  kit::Vec3 position = a.position;
  float steering = a.steering;
  kit::Quat orientation = a.orientation;
  bool interpolated = false;
  VehicleStreamSample b = a;
  if (time_ > 0.0f) {
    // The next sample is only peeked at: the position goes back to the mark, or the clock's next
    // period would skip it.
    const uint32_t mark = stream_->GetPosition();
    if (ReadVehicleStreamSample(*stream_, version_, &b)) {
      const float t = time_ / period_;
      position = Lerp(a.position, b.position, t);
      steering = a.steering + (b.steering - a.steering) * t;
      orientation = Slerp(a.orientation, b.orientation, t);
      interpolated = true;
    }
    stream_->SetPosition(mark);
  }
  target_ = position;
  const float clamped = std::clamp(steering, -1.0f, 1.0f);
  // The command takes whole steps from -60 to 60, cut towards zero: a steering of 0.5 gives 30,
  // and 0.99 gives 59.
  rig->ApplyDriveCommand(DriveCommand::Make(static_cast<int>(clamped * 60.0f), 0, false, false));
  const kit::Transform now = chassis->GetTransform();
  kit::Quat rotation;
  // A recording without an orientation keeps the chassis's.
  if (!Normalised(orientation, &rotation)) rotation = kit::QuatFromMatrix(now.rotation);
  const kit::Vec3 off = now.translation - position;
  // More than 5 units off, the chassis is put in place with no velocity, so that the jump does not
  // turn into motion.
  if (kit::Dot(off, off) > kSnapDistanceSquared) {
    chassis->SetTransform(kit::MakeTransform(position, rotation));
    chassis->SetLinearVelocity({0.0f, 0.0f, 0.0f});
    chassis->SetAngularVelocity({0.0f, 0.0f, 0.0f});
    snapped_ = true;
    return;
  }
  // Without a next sample to head for, the velocities stay as they were and only the pose is set.
  if (interpolated) {
    chassis->SetLinearVelocity((b.position - position) * (1.0f / period_));
    kit::Quat next;
    chassis->SetAngularVelocity(Normalised(b.orientation, &next) ? TurnRate(rotation, next, period_)
                                                                  : kit::Vec3{0.0f, 0.0f, 0.0f});
  }
  chassis->SetTransform(kit::MakeTransform(position, rotation));
}

// Looks ahead without playing: one point every 20 samples, at most 9, so up to 180 samples or
// about 6 s at 30 a second. The read position is restored at the end.
void CVehicleStreamPlayer::UpdatePreview() {
  const uint32_t mark = stream_->GetPosition();
  preview_.clear();
  VehicleStreamSample sample = last_;
  int in_group = 0;
  while (static_cast<int>(preview_.size()) < kMaxPreviewPoints) {
    if (!ReadVehicleStreamSample(*stream_, version_, &sample)) {
      // A group cut short by the end still gives a point: 50 samples left make three, at 20, 40
      // and the end.
      if (in_group > 0) preview_.push_back(sample.position);
      break;
    }
    if (++in_group == kPreviewSpacing) {
      preview_.push_back(sample.position);
      in_group = 0;
    }
  }
  stream_->SetPosition(mark);
}

int CVehicleStreamPlayer::GetPreviewPoints(kit::Vec3* points, int max) {
  // A negative `max` counts as zero; `points` must have room for `max` entries.
  const int count = std::min(static_cast<int>(preview_.size()), std::max(max, 0));
  for (int i = 0; i < count; ++i) points[i] = preview_[static_cast<size_t>(i)];
  return count;
}

void CVehicleStreamPlayer::WriteKind(CBitStream& stream) {
  CVehicleController::WriteKind(stream);
  stream.WriteString(name_.c_str());
}

bool CVehicleStreamPlayer::Serialize(CBitStream& stream, int pass) {
  if (!CVehicleStreamController::Serialize(stream, pass)) return false;
  if (pass == 4) {
    // Written as 0 without a stream, so the layout is the same either way.
    stream.WriteBits(stream_ != nullptr ? stream_->GetPosition() : 0u, 32);
    return true;
  }
  if (pass != 5) return true;
  if (BitsLeftIn(stream) < 32) return false;
  const uint32_t position = stream.ReadBits(32);
  // Fails when no stream was opened or the buffer refuses the position.
  return stream_ != nullptr && stream_->SetPosition(position);
}
