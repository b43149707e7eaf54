/*
 * Drops the camera into the world as a physics body and shows the view from it, with cracks
 * spreading over the lens and drops on it. Activate builds the body and picks where the cracks
 * start; Update copies the body's transform into the view, grows the cracks and ends the view when
 * the player has a unit again. Drawing is a separate call that only reads the crack lists and the
 * drop table. The body and its listener belong to this camera and are given up together in
 * ReleaseBody.
 */
#include "cinematics/prop_camera.h"

#include <cmath>

#include "cinematics/camera_system.h"
#include "core/debug/log.h"
#include "core/math/matrix_ops.h"
#include "core/text/crc_string.h"
#include "core/time/game_random.h"
#include "hud/hud_controller.h"
#include "physics/physics_body.h"
#include "physics/physics_manager.h"
#include "physics/physics_templates.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_world.h"
#include "render/debug_draw.h"
#include "world/core.h"

// The camera prop's contact listener: registered with the body, it hears
// every contact and does nothing with it.
class CPropCameraListener final : public kit::CollisionListener {
 public:
  explicit CPropCameraListener(CPropCamera* owner) : owner_(owner) {}
  void ContactPointAdded(kit::ContactPointEvent&) override {}
  CPropCamera* Owner() const { return owner_; }

 private:
  CPropCamera* owner_;
};

namespace {

constexpr float kPropFullTurn = 6.2831855f;
constexpr float kCrackTurn = 0.7853982f;
constexpr float kSegmentLength = 40.0f;
constexpr float kPropThird = 0.333f;
constexpr const char* kPropTemplate = "GB_prp_InGameCamera_physics";

CRandom& PropDraws() { return CGameRandom::Get().Generator(CGameRandom::kCamera); }

// A segment from `s` along `u` turned by a random angle: a full turn when
// wide, else a quarter of pi, toward the reverse side when asked; 40 to 80
// pixels long.
LensCrackSegment CrackSegment(float sx, float sy, float ux, float uy, bool wide, bool reverse) {
  const float range = wide ? kPropFullTurn : kCrackTurn;
  // The angle is drawn before the length, and swapping the two draws would change the cracks that
  // a given random sequence produces.
  const float a = PropDraws().NextFloat() * (reverse ? -1.0f : 1.0f) * range;
  const float c = std::cos(a), s = std::sin(a);
  const float dx = ux * c - uy * s;
  const float dy = ux * s + uy * c;
  const float length = (PropDraws().NextFloat() + 1.0f) * kSegmentLength;
  // From (100, 100) along (1, 0), an angle draw of 0 and a length draw of 0.5 give 60 pixels,
  // ending at (160, 100).
  return {sx, sy, sx + dx * length, sy + dy * length};
}

// The player has a unit to go back to: a soldier or a vehicle.
bool PlayerHasUnit() {
  CCore* unit = CHUDController::Get().ControlledUnit();
  return unit != nullptr && (unit->GetHuman() != nullptr || unit->GetVehicle() != nullptr);
}

// A body from the level's camera-prop template (its first body, made heavy
// and rough), or null when the level has none or it builds nothing.
CPhysicsBody* BodyFromTemplate(const Matrix44& start) {
  CPhysicsManager& physics = CPhysicsManager::Get();
  CPhysicsTemplate* prop = physics.FindTemplate(CrcString(0, kPropTemplate));
  if (prop == nullptr || prop->bodies.empty()) return nullptr;
  // A copy, so the new mass and friction do not alter the level's template.
  PhysicsBodyDescription description = prop->bodies.begin()->second;
  description.mass = CPropCamera::kTemplateMass;
  description.friction = CPropCamera::kTemplateFriction;
  CPhysicsBody* body = physics.BuildBody(description, *prop, 0);
  if (body != nullptr) body->SetTransformFromMatrix(start);
  return body;
}

}  // namespace

// Shared by all prop cameras and read only in Activate; changing them later does not affect a view
// already running.
bool CPropCamera::cracks_on_activate = true;
bool CPropCamera::drops_on_activate = true;

CPropCamera::CPropCamera() { OnReset(); }

CPropCamera::~CPropCamera() { ReleaseBody(); }

bool CPropCamera::OnReset() {
  world = *Mat4Identity();
  SetFlag(kActive, false);
  SetFlag(kZoomed, false);
  SetFlag(kShakeEnabled, true);
  roll = 0.0f;
  shake_scale = 0.0f;
  zoom = 1.0f;
  // A body still held goes with the reset rather than being forgotten.
  ReleaseBody();
  growing_cracks.clear();
  finished_cracks.clear();
  crack_timer = 0.0f;
  crack_origin[0] = crack_origin[1] = 0.0f;
  lens_flags = 0;
  return true;
}

// Goes further than OnReset, which leaves the lens material and the drop table alone. The second
// ReleaseBody, inside OnReset, finds nothing left to do.
bool CPropCamera::Clear() {
  ReleaseLensMaterial();
  ReleaseBody();
  // The drop table is the program's: a level starts with a dry lens.
  LensDrops().Reset();
  ResetBase();
  return OnReset();
}

// May be called repeatedly, since both pointers are nulled. The body leaves its world and loses
// the listener before the reference is dropped, because it may not outlive that call. The listener
// is deleted last, so the body never holds a pointer to a deleted one.
void CPropCamera::ReleaseBody() {
  if (body_ != nullptr) {
    if (kit::World* in = body_->GetWorld()) in->RemoveEntity(body_);
    if (listener_ != nullptr) body_->RemoveCollisionListener(listener_);
    body_->RemoveReference();
    body_ = nullptr;
  }
  delete listener_;
  listener_ = nullptr;
}

void CPropCamera::Activate(const Matrix44& start) {
  CCameraSystem& cameras = CCameraSystem::Get();
  // A second activation ends the running fall first. Deactivate hands the view to slot 0, so the
  // prop slot has to be selected again here.
  if (body_ != nullptr) {
    Deactivate();
    cameras.SetSlot(CCameraSystem::kProp, 3);
    cameras.SelectActiveCamera();
  }
  world = start;
  CPhysicsManager& physics = CPhysicsManager::Get();
  const char* made = "no physics world: the view holds still";
  if (physics.GetWorld() != nullptr) {
    body_ = BodyFromTemplate(start);
    made = "the camera prop template";
    // A level without a usable template still gets a falling camera in the form of a plain box.
    if (body_ == nullptr) {
      const float h = kBoxHalfExtent;
      body_ = MakeBoxBody(Vector3{h, h, h}, start, 0);
      kit::RigidBodyCinfo mass;
      kit::ComputeBoxMassProperties(kit::Vec3{h, h, h}, kBoxMass, mass);
      body_->SetMass(kBoxMass);
      // The inertia is computed for the same box and mass, so the body turns as its size and
      // weight demand.
      body_->SetInertiaLocal(mass.inertiaTensor);
      made = "a 1 m box";
    }
    // The prop's motion kind: a prop that falls.
    const kit::MotionType falls = kit::MotionTypeOfCallerKind(kit::MotionKindCaller::PropCamera, kPropMotionKind);
    if (body_->GetMotionType() != falls) body_->SetMotionType(falls, false);
    body_->SetCollisionLayer(kPropLayer);
    physics.AddEntity(body_, true);
    physics.AddActiveBody(body_);
  }
  SetFlag(kActive, true);
  // At zero, the cracks begin to grow in the first update.
  crack_timer = 0.0f;
  float width = 0.0f, height = 0.0f;
  LensScreenSize(&width, &height);
  const float r1 = PropDraws().NextFloat();
  const float r2 = PropDraws().NextFloat();
  // The origin falls in the middle third of the screen: for a width of 1200, a draw of 0 gives
  // about 400 and a draw near 1 about 799.
  crack_origin[0] = width * (1.0f + r2) * kPropThird;
  crack_origin[1] = height * (1.0f + r1) * kPropThird;
  if (cracks_on_activate) lens_flags = static_cast<uint8_t>(lens_flags | kCracksGrowing);
  if (drops_on_activate) lens_flags = static_cast<uint8_t>(lens_flags | kDropsOn);
  if (body_ != nullptr) {
    listener_ = new CPropCameraListener(this);
    body_->AddCollisionListener(listener_);
  }
  LOG_INFO("cinematics", "prop camera: falling from (%.2f, %.2f, %.2f) as %s; cracks start at (%.2f, %.2f)",
           static_cast<double>(start.m[12]), static_cast<double>(start.m[13]), static_cast<double>(start.m[14]),
           made, static_cast<double>(crack_origin[0]), static_cast<double>(crack_origin[1]));
}

// The lens flags stay set, so drops already on the lens go on running after the view has ended.
void CPropCamera::Deactivate() {
  ReleaseBody();
  growing_cracks.clear();
  finished_cracks.clear();
  SetFlag(kActive, false);
  CCameraSystem& cameras = CCameraSystem::Get();
  cameras.SetSlot(0, 3);
  cameras.SelectActiveCamera();
}

void CPropCamera::FollowBody() {
  // Without a body the matrix given to Activate remains the view.
  if (IsActive() && body_ != nullptr) world = body_->GetTransformMatrix();
}

void CPropCamera::Update(float dt) {
  // Stands before the active test so that the drops keep moving after the fall is over. Steps of a
  // millisecond or less are skipped.
  if ((lens_flags & kDropsOn) != 0 && dt > 0.001f) StepLensDrops(LensDrops(), CurrentLensView(), dt);
  if (!IsActive()) return;
  FollowBody();
  if ((lens_flags & kCracksGrowing) != 0) {
    crack_timer -= dt;
    if (crack_timer <= 0.0f) {
      // Going back to zero lets the growth run again in the next update unless something sets the
      // timer higher.
      crack_timer = 0.0f;
      GrowCracks();
    }
  }
  if (PlayerHasUnit()) {
    LOG_INFO("cinematics", "prop camera: the player has a unit again (%zu cracks drawn)",
             growing_cracks.size() + finished_cracks.size());
    // Comes last because it releases the body and empties the crack lists that the log line
    // counts.
    Deactivate();
  }
}

// Makes a fixed number of attempts per call. Each one extends a random growing crack or starts a
// new one, until the maximum is reached; after that only existing cracks are extended.
void CPropCamera::GrowCracks() {
  const size_t before = finished_cracks.size();
  for (int attempt = 0; attempt < kGrowthAttempts && (lens_flags & kCracksGrowing) != 0; ++attempt) {
    const size_t total = growing_cracks.size() + finished_cracks.size();
    bool grow = false;
    if (total < static_cast<size_t>(kMaxCracks)) {
      // An empty list skips the draw and always starts a crack. Otherwise the chances are even.
      grow = !growing_cracks.empty() && PropDraws().NextFloat() >= 0.5f;
      if (!grow) StartCrack();
    } else if (growing_cracks.empty()) {
      // The maximum is reached and no crack is left to extend, so clearing the flag ends this loop
      // and all growth in later updates.
      lens_flags = static_cast<uint8_t>(lens_flags & ~kCracksGrowing);
      LOG_INFO("cinematics", "prop camera: the lens is cracked through (%zu cracks)", finished_cracks.size());
    } else {
      grow = true;
    }
    if (!grow) continue;
    // The list cannot be empty here, because grow is set only when a crack is still growing, so
    // the pick is always valid.
    const uint32_t pick = PropDraws().NextBelow(static_cast<uint32_t>(growing_cracks.size()));
    if (GrowCrack(growing_cracks[pick])) {
      // Moved to the finished list before its emptied slot is erased.
      finished_cracks.push_back(std::move(growing_cracks[pick]));
      growing_cracks.erase(growing_cracks.begin() + pick);
    }
  }
  if (finished_cracks.size() != before)
    LOG_DEBUG("cinematics", "prop camera: %zu cracks reached the edge, %zu growing", finished_cracks.size(),
              growing_cracks.size());
}

void CPropCamera::StartCrack() {
  LensCrack crack;
  // The first segment may point in any direction from the common origin, so the cracks spread out
  // from one spot like a star.
  crack.segments.push_back(CrackSegment(crack_origin[0], crack_origin[1], 1.0f, 0.0f, true, false));
  growing_cracks.push_back(std::move(crack));
}

bool CPropCamera::GrowCrack(LensCrack& crack) {
  if (crack.segments.empty()) return false;
  // A copy, because push_back below may move the segments and would leave a reference dangling.
  const LensCrackSegment last = crack.segments.back();
  float ux = last.x1 - last.x0, uy = last.y1 - last.y0;
  const float length = std::sqrt(ux * ux + uy * uy);
  if (length > 0.0f) {
    ux /= length;
    uy /= length;
  } else {
    // A segment of zero length has no direction, so the x axis is used instead of dividing by
    // zero.
    ux = 1.0f;
    uy = 0.0f;
  }
  const LensCrackSegment next = CrackSegment(last.x1, last.y1, ux, uy, false, crack.alternate != 0);
  crack.segments.push_back(next);
  // Flipping the side for each new segment makes the crack zigzag rather than curl round.
  crack.alternate = crack.alternate != 0 ? 0 : 1;
  float width = 0.0f, height = 0.0f;
  LensScreenSize(&width, &height);
  // True once the tip has left the screen, which makes GrowCracks retire it. A tip exactly on the
  // border still counts as inside: on a width of 1280, 1280 goes on and 1281 is finished.
  return next.x1 < 0.0f || next.x1 > width || next.y1 < 0.0f || next.y1 > height;
}

void CPropCamera::DrawLensEffects(const VornCamera* camera) {
  // Drawn ahead of the active test, in step with Update, which also keeps the drops going without
  // an active view.
  if ((lens_flags & kDropsOn) != 0 && LensMaterial() != nullptr) DrawLensDrops(LensDrops());
  if (!IsActive()) return;
  static constexpr float kOffsets[3] = {-1.0f, 0.0f, 1.0f};
  for (const std::vector<LensCrack>* list : {&growing_cracks, &finished_cracks}) {
    for (const LensCrack& crack : *list) {
      for (const LensCrackSegment& s : crack.segments) {
        // Each segment is drawn three times, shifted diagonally by one pixel and each time in its
        // own colour, which gives the thin line width and an edge.
        for (int i = 0; i < 3; ++i) {
          const float o = kOffsets[i];
          CDebugDraw::ScreenLine(s.x0 + o, s.y0 + o, s.x1 + o, s.y1 + o, 0.0f, camera, g_LensCrackColours[i]);
        }
      }
    }
  }
}
