/*
 * Runs the physics of one level from start to teardown. InitLevel starts the kit, builds the world
 * and loads the static collision, and SettleWorld then simulates about a second silently before
 * play. Update steps the world, works off delayed removals and writes body transforms into the
 * scene graph. The cooldown, pending and awake lists hold one reference per entry, while the
 * register of live bodies is a linked list that owns nothing. ShutdownLevel lets go of all of
 * these in a fixed order and stops the kit last.
 */
#include "physics/physics_manager.h"

#include <algorithm>
#include <bit>

#include "app/level/level_package.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/files/package_chain.h"
#include "core/math/matrix_ops.h"
#include "core/text/crc_string.h"
#include "core/time/clock.h"
#include "effects/effects_services.h"
#include "physics/collision_layers.h"
#include "physics/physics_body.h"
#include "physics/physics_kit.h"
#include "physics/physics_listeners.h"
#include "physics/presentation_group.h"
#include "platform/physics/kit_world.h"
#include "render/level_render.h"
#include "render/scene_node.h"
#include "world/game_object.h"

namespace {

// The settling: from 1.0, steps of 1/60 while above 0 (61 steps in single
// precision).
constexpr float kSettleStep = 1.0f / 60.0f;
constexpr size_t kMaxWaitingRemovals = 31;

}  // namespace

CPhysicsManager& CPhysicsManager::Get() {
  static CPhysicsManager manager;
  return manager;
}

CPhysicsManager::~CPhysicsManager() {
  // The kit's memory may already be gone at program exit; only a level
  // still running is taken down.
  if (world_ != nullptr) ShutdownLevel();
}

// --- Level start ---

bool CPhysicsManager::InitLevel() {
  TraceCall("CPhysicsManager::InitLevel");
  StartPhysicsKit();
  // Both listeners must exist before CreateWorld, which registers contactListener_ with the new
  // world. ShutdownLevel deletes them and nulls the pointers, so each level gets fresh ones.
  if (contactListener_ == nullptr) contactListener_ = new CContactSoundListener;
  if (activation_ == nullptr) activation_ = new CPhysicsActivationListener;
  CreateWorld();
  if (filter_ == nullptr) {
    filter_ = new kit::GroupFilter;
    ApplyCollisionLayerTable(*filter_);
    world_->SetCollisionFilter(filter_);
  }
  LoadLevelCollision();
  PrepareRagdollRecord(&ragdollRecord_, CrcStringConst("ragdoll"));
  // Reserves consecutive group numbers above the filter's current one. If the filter reports 0,
  // groupA_ becomes 1, groupB_ 2 and nextSystemGroup_ 3.
  groupA_ = static_cast<uint16_t>(filter_->GetNextFreeSystemGroup() + 1);
  filter_->SetNextFreeSystemGroup(groupA_);
  groupB_ = static_cast<uint16_t>(groupA_ + 1);
  nextSystemGroup_ = static_cast<uint16_t>(groupA_ + 2);
  ResetPresentationGroups();
  on_ = false;
  // No water until the level's sky file gives it (at level start).
  RemoveWater();
  // Barrier walls the navigation placed before the world existed.
  std::vector<WallBody> waiting;
  // The swap leaves wall_bodies empty and gives the loop a list of its own, so AddBarrierWall can
  // change wall_bodies without disturbing the iteration.
  waiting.swap(wall_bodies);
  for (const WallBody& wall : waiting) {
    const Vector4 a{wall.a.x, wall.a.y, wall.a.z, 1.0f};
    const Vector4 b{wall.b.x, wall.b.y, wall.b.z, 1.0f};
    AddBarrierWall(&a, &b, wall.id);
  }
  return true;
}

// Does nothing if a world already exists, so a repeated InitLevel keeps the current one.
void CPhysicsManager::CreateWorld() {
  if (world_ != nullptr) return;
  kit::WorldCinfo info;
  info.gravity = {0.0f, -9.0f, 0.0f};
  // The box spans 1500 by 280 by 1500 units, with y from -30 to 250. Leaving it is what triggers
  // CWorldBorder, so level geometry and play must fit inside.
  info.broadPhaseExtents = {{-750.0f, -30.0f, -750.0f}, {750.0f, 250.0f, 750.0f}};
  info.collisionTolerance = 0.03f;
  info.solverIterations = 4;
  world_ = new kit::World(info);
  world_->AddCollisionListener(contactListener_);
  border_ = new CWorldBorder;
  world_->SetBroadPhaseBorder(border_);
  // Drops the creation reference, leaving the border's lifetime to the world. border_ is a
  // borrowed pointer from here on, which is why ShutdownLevel only nulls it.
  border_->RemoveReference();
}

// Builds a fixed body for one level mesh and adds it to the world. The creation reference is
// dropped before returning, so the caller gets a borrowed pointer and must not release it.
kit::RigidBody* CPhysicsManager::MakeLevelBody(int mesh, kit::Shape* shape, uint32_t filter) {
  kit::RigidBodyCinfo info;
  info.shape = shape;
  info.motionType = kit::MotionType::Fixed;
  info.friction = 0.8f;
  info.collisionFilterInfo = filter;
  auto* body = new CPhysicsBody(info, on_);
  // Mesh indices 1 and 2 get their material through the shape's user data; index 0 keeps whatever
  // the shape already carries.
  if (mesh == 1) shape->SetUserData(kLevelMeshMaterialTwo);
  if (mesh == 2) shape->SetUserData(kLevelMeshMaterialThree);
  world_->AddEntity(body, true);
  AddActiveBody(body);
  body->RemoveReference();
  return body;
}

// Loads the static meshes once: a single loaded record makes later calls return at once. A level
// without level.mopp is accepted and simply has no static collision.
void CPhysicsManager::LoadLevelCollision() {
  for (const LevelMeshRecord& mesh : meshes_)
    if (mesh.Loaded()) return;
  const PackageEntry* file = FindMountedEntry(CrcStringConst("level.mopp"));
  if (file == nullptr) {
    LOG_INFO(logcat::kPhysics, "level collision: no level.mopp, no static collision");
    return;
  }
  const uint8_t* section = GetLevelCollisionData();
  const PackageImage& image = LevelPackageImage();
  // Only the section's start is known, so its size is taken as everything up to the end of the
  // image: a section at offset 400 in a 1000-byte image gives 600. This is an upper bound for the
  // reader, not the exact length.
  const size_t sectionSize = section != nullptr ? image.Size() - static_cast<size_t>(section - image.Base()) : 0;
  LevelCollisionMeshes meshes;
  LevelCollisionReport report;
  ReadLevelCollision(section, sectionSize, file->data, file->size, &meshes, &report);
  for (const std::string& message : report.refused) LOG_WARN(logcat::kPhysics, "%s", message.c_str());
  static constexpr uint32_t kFilters[kLevelMeshCount] = {collision_layer::kLevelMesh,
                                                         collision_layer::kLevelMeshSurface11,
                                                         collision_layer::kLevelMeshSurface14};
  for (int i = 0; i < kLevelMeshCount; ++i) {
    // A mesh without a shape is skipped and the others still load, so one missing mesh does not
    // cost the level its remaining collision.
    if (meshes.shapes[i] == nullptr) continue;
    LevelMeshRecord& record = meshes_[i];
    const LevelMeshBlockView& block = meshes.blocks[i];
    record.shape = meshes.shapes[i];
    record.triangleCount = block.triangleCount;
    record.triangles = block.triangles;
    record.vertexCount = block.vertexCount;
    record.vertices = block.vertices;
    record.objectHashes.clear();
    for (uint32_t k = 0; k < block.objectCount; ++k) record.objectHashes.push_back(block.ObjectHash(k));
    record.objects.clear();
    record.objectsResolved = false;
    // Older mesh data gets filter 0 instead of its layer. The record borrows this body but owns
    // the shape, whose reference ReleaseLevelMeshes gives back.
    record.body = MakeLevelBody(i, record.shape, meshes.older ? 0u : kFilters[i]);
    LOG_INFO(logcat::kPhysics, "level mesh %d: %u triangles, %u objects, layer %u", i + 1, block.triangleCount,
             block.objectCount, meshes.older ? 0u : kFilters[i]);
  }
  // The package entry is dropped only after the meshes are built, because the reader takes its
  // data and size from it. The file pointer must not be used past this point.
  LevelPackageForget(CrcStringConst("level.mopp"));
  LevelPackageTrim();
}

// Lets the new level's bodies fall into place before play. Without a world it only sets on_, so
// the rest of the game can proceed.
void CPhysicsManager::SettleWorld() {
  TraceCall("CPhysicsManager::SettleWorld");
  if (world_ == nullptr) {
    on_ = true;
    return;
  }
  VornObject* root = CLevelRender::Get().world_object;
  for (LevelMeshRecord& mesh : meshes_)
    if (mesh.Loaded()) mesh.Resolve(root);
  // Contacts made while bodies settle would otherwise all sound at once, and would start cooldowns
  // that carry over into play.
  contactSoundsOn_ = false;
  int steps = 0;
  for (float t = 1.0f; t > 0.0f; t -= kSettleStep) {
    world_->StepFixed(kSettleStep);
    ++steps;
  }
  // Timers advance by a single step of 1/60, not by the whole settling time, so a removal delay of
  // 0.5 is still almost entirely left when play begins.
  UpdateContactSoundCooldowns(kSettleStep);
  UpdatePendingRemovals(kSettleStep);
  SyncActiveBodies();
  contactSoundsOn_ = true;
  on_ = true;
  // Bodies already awake are listed only now, after on_ has been set.
  for (const auto& [serial, body] : awake_) AddActiveBody(body);
  LOG_INFO(logcat::kPhysics,
           "physics world settled: %d steps, %zu template bodies, %zu constraints, %zu awake, %d listed (%zu "
           "physics templates, %zu shapes)",
           steps, templateBodies_.size(), constraints_.size(), awake_.size(), ActiveBodyCount(), templates_.Count(),
           shapes_.size());
}

// --- Frame ---

void CPhysicsManager::Update(float dt) {
  TraceCall("CPhysicsManager::Update");
  // Cooldowns run down before the step, so a body whose time is up can sound in this frame, and
  // one that sounds during the step keeps its full 0.5 until the next frame.
  UpdateContactSoundCooldowns(dt);
  if (dt > 0.0f) {
    // At a clock scale of 0.1 or less the frame is one step; otherwise it is split into four. With
    // dt 0.02 that means one step of 0.02 or four of 0.005.
    const bool slowMotion = CClock::GetGameClock().GetScale() <= 0.1f;
    last_world_step = dt;
    last_substep = slowMotion ? dt : dt / 4.0f;
    ++world_steps;
    if (world_ != nullptr) world_->StepSubsteps(dt, slowMotion ? 1 : 4);
  }
  // Runs even when dt is 0 and the world stands still, so overfull removal lists still shrink and
  // nodes still follow their bodies.
  UpdatePendingRemovals(dt);
  SyncActiveBodies();
}

// Starts or restarts a body's silence. A body already listed only has its timer reset, which keeps
// it at one entry and one reference.
void CPhysicsManager::ListCooldown(CPhysicsBody* body) {
  if (std::find(cooldowns_.begin(), cooldowns_.end(), body) == cooldowns_.end()) {
    body->AddReference();
    cooldowns_.push_back(body);
  }
  body->SetSoundCooldown(0.5f);
}

void CPhysicsManager::UpdateContactSoundCooldowns(float dt) {
  size_t kept = 0;
  for (CPhysicsBody* body : cooldowns_) {
    const float left = std::max(0.0f, body->SoundCooldown() - dt);
    body->SetSoundCooldown(left);
    // A count of 1 means this list is the last holder, so the body is let go early instead of
    // being kept alive for its timer. With dt 0.2, a cooldown of 0.5 goes to 0.3, then 0.1, then
    // 0, and is released on the third call.
    if (left > 0.0f && body->GetReferenceCount() > 1) {
      // Survivors are packed to the front in place; kept never passes the read position, so no
      // unread entry is overwritten.
      cooldowns_[kept++] = body;
    } else {
      body->RemoveReference();
    }
  }
  cooldowns_.resize(kept);
}

// Queues a body for delayed removal and takes a reference for the queue. It does not check for
// duplicates, so a body must not be added while it is still pending.
void CPhysicsManager::AddPending(CPhysicsBody* body) {
  body->flags_ |= CPhysicsBody::kFlagPending;
  body->AddReference();
  pending_.push_back(body);
}

void CPhysicsManager::RemovePending(CPhysicsBody* body) {
  const auto it = std::find(pending_.begin(), pending_.end(), body);
  if (it == pending_.end()) return;
  pending_.erase(it);
  body->flags_ &= static_cast<uint16_t>(~CPhysicsBody::kFlagPending);
  // The release comes last because it may destroy the body, and the flag must be written before
  // that.
  body->RemoveReference();
}

void CPhysicsManager::UpdatePendingRemovals(float dt) {
  // At most 31 keep waiting: the first ones in list order go at once.
  int64_t budget = static_cast<int64_t>(pending_.size()) - static_cast<int64_t>(kMaxWaitingRemovals) - 1;
  // The loop walks a detached list, so bodies that keep waiting, or are queued during a removal,
  // go into pending_ without upsetting the iteration.
  std::vector<CPhysicsBody*> list;
  list.swap(pending_);
  for (CPhysicsBody* body : list) {
    const float left = body->RemovalDelay() - dt;
    // With 33 entries the budget starts at 1, so the first two go early (1, then 0) and 31 can
    // stay.
    const bool early = budget >= 0;
    --budget;
    if (left > 0.0f && !early) {
      body->SetRemovalDelay(left);
      pending_.push_back(body);
      continue;
    }
    CGameObject* owner = body->GetOwner();
    if (owner != nullptr && (owner->FlagWord() & 0x10000u) != 0) owner->SetHidden(true);
    body->flags_ |= CPhysicsBody::kFlagRemoved;
    body->flags_ &= static_cast<uint16_t>(~CPhysicsBody::kFlagPending);
    if (body->GetWorld() != nullptr) body->GetWorld()->RemoveEntity(body);
    // awake_ takes its reference before the pending one is released, so the body outlives its
    // removal from the world.
    InsertAwake(body);
    body->RemoveReference();
  }
}

void CPhysicsManager::InsertAwake(CPhysicsBody* body) {
  // The reference is taken only when a new entry is made, so repeated calls with the same serial
  // do not leak one.
  if (awake_.emplace(body->GetSerial(), body).second) body->AddReference();
}

// --- Sync ---

namespace {

constexpr uint32_t kSyncMark = 0x200000u;

// Moves the owner's node to the body's transform, with the body's offset as the left factor if it
// has one. The body must have an owner.
void CopyBodyToOwner(CPhysicsBody* body) {
  CGameObject* owner = body->GetOwner();
  Matrix44 matrix = body->GetTransformMatrix();
  if ((body->Flags() & CPhysicsBody::kFlagOffset) != 0) {
    Matrix44 product;
    MatrixMultiply(&product, &body->Offset(), &matrix);
    matrix = product;
  }
  PlaceNodeAtWorldMatrix(owner, matrix);
}

// Gathers the bodies owned by nodes anywhere below the given node, descending through nodes that
// are not game objects as well. The sync flag marks a body as taken, so awake bodies and those
// found through another ancestor are not added twice.
void CollectChildBodies(VornBaseNode* node, std::vector<CPhysicsBody*>& out) {
  for (VornBaseNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling()) {
    if (CGameObject* object = CGameObject::FromNode(child)) {
      CPhysicsBody* body = object->GetBody();
      if (body != nullptr && body->IsInWorld() && (body->Flags() & CPhysicsBody::kFlagSyncMark) == 0 &&
          body->GetOwner() == object) {
        body->SetFlags(body->Flags() | CPhysicsBody::kFlagSyncMark);
        out.push_back(body);
      }
    }
    CollectChildBodies(child, out);
  }
}

}  // namespace

// Copies awake bodies to their nodes, then the bodies found beneath those nodes, and finally
// refreshes bounds once per collected root. The marks on nodes and bodies are temporary and are
// cleared before it returns.
void CPhysicsManager::SyncActiveBodies() {
  for (auto it = awake_.begin(); it != awake_.end();) {
    // A body without an owner has no node to move, so its entry and reference are dropped here.
    // The later loops rely on this and use the owner unchecked.
    if (it->second->GetOwner() == nullptr) {
      it->second->RemoveReference();
      it = awake_.erase(it);
    } else {
      it->second->flags_ |= CPhysicsBody::kFlagSyncMark;
      ++it;
    }
  }
  std::vector<VornObject*> roots;
  std::vector<VornObject*> marked;
  std::vector<CPhysicsBody*> children;
  const auto mark = [&marked](VornObject* object) {
    object->flags |= kSyncMark;
    marked.push_back(object);
  };
  for (const auto& [serial, body] : awake_) {
    CGameObject* owner = body->GetOwner();
    CopyBodyToOwner(body);
    // This test has to come before mark, which sets the very flag it reads.
    if (owner->Parent() == nullptr && (owner->flags & kSyncMark) == 0) roots.push_back(owner);
    if ((owner->flags & kSyncMark) == 0) mark(owner);
    for (VornBaseNode* up = owner->Parent(); up != nullptr && up->IsType(kTypeVornObject); up = up->Parent()) {
      auto* object = static_cast<VornObject*>(up);
      // A marked ancestor was already reached from another body, so the climb from there need not
      // be repeated.
      if ((object->flags & kSyncMark) != 0) break;
      mark(object);
      if (IsPhysicsRootNode(up)) {
        VornBaseNode* parent = up->Parent();
        // A root directly under a marked object is left out, since that object belongs to a branch
        // already being handled.
        if (parent == nullptr || !parent->IsType(kTypeVornObject) ||
            (static_cast<VornObject*>(parent)->flags & kSyncMark) == 0)
          roots.push_back(object);
        break;
      }
    }
    CollectChildBodies(owner, children);
  }
  // Cleared only after all subtrees have been searched; clearing earlier would let an awake body
  // be collected again as a child.
  for (const auto& [serial, body] : awake_) body->flags_ &= static_cast<uint16_t>(~CPhysicsBody::kFlagSyncMark);
  // Child bodies are copied after every awake owner has moved, so a node carried along by its
  // parent is put back where its own body is.
  for (CPhysicsBody* body : children) {
    CopyBodyToOwner(body);
    body->flags_ &= static_cast<uint16_t>(~CPhysicsBody::kFlagSyncMark);
  }
  for (VornObject* root : roots) root->UpdateBounds(true, true);
  for (VornObject* object : marked) object->flags &= ~kSyncMark;
}

// --- Teardown ---

void CPhysicsManager::ReleaseLevelMeshes() {
  for (LevelMeshRecord& mesh : meshes_) {
    if (mesh.shape != nullptr) mesh.shape->RemoveReference();
    // Resetting the record also forgets the body pointer, which needs no release because the
    // record never held a reference to it.
    mesh = LevelMeshRecord{};
  }
}

// Releases the kit shapes and constraints cached in the templates but keeps the templates
// themselves. The nulled pointers mark the caches as empty once the kit's memory is gone.
void CPhysicsManager::DropKitCaches() {
  for (auto& [key, physicsTemplate] : templates_.All()) {
    for (auto& [hash, shape] : physicsTemplate.shapes) {
      if (shape.cached != nullptr) shape.cached->RemoveReference();
      shape.cached = nullptr;
    }
    for (auto& [pair, constraint] : physicsTemplate.constraints) {
      if (constraint.cached != nullptr) constraint.cached->RemoveReference();
      constraint.cached = nullptr;
    }
  }
}

// Takes the level down in dependency order: list references first, then owners, the world,
// constraints, template bodies and shapes, and the kit at the very end. Every release needs the
// kit still running, so nothing that touches kit objects may move below StopPhysicsKit.
void CPhysicsManager::ShutdownLevel() {
  TraceCall("CPhysicsManager::ShutdownLevel");
  RemoveWater();
  // Ragdolls still held by characters give their bodies back first.
  CHumanRagdoll::DestroyAll();
  for (CPhysicsBody* body : cooldowns_) body->RemoveReference();
  cooldowns_.clear();
  for (CPhysicsBody* body : active_) {
    // The flag is cleared before the release, which may destroy the body.
    body->flags_ &= static_cast<uint16_t>(~CPhysicsBody::kFlagListed);
    body->RemoveReference();
  }
  active_.clear();
  for (const auto& [serial, body] : awake_) body->RemoveReference();
  awake_.clear();
  for (CPhysicsBody* body : pending_) {
    body->flags_ &= static_cast<uint16_t>(~CPhysicsBody::kFlagPending);
    body->RemoveReference();
  }
  pending_.clear();
  for (WallBody& wall : wall_bodies)
    if (wall.body != nullptr) wall.body->RemoveReference();
  wall_bodies.clear();
  // Anchors and parked constraints go while their bodies live.
  for (const auto& [serial, body] : templateBodies_) {
    if (body->IsAnchored()) ReleaseAnchor(body);
    body->DropParkedConstraints();
  }
  // Owners let go of their bodies now, while the kit that made them runs.
  for (CPhysicsBody* body = live_head_; body != nullptr;) {
    // The next link is read first, because releasing the body may destroy it and unlink it from
    // the register.
    CPhysicsBody* next = body->nextLive_;
    if (CGameObject* owner = body->GetOwner()) {
      // If the owner has since taken another body, only this body's back pointer is cleared, and
      // the owner's current body is left alone.
      if (owner->GetBody() == body) {
        CGameObject::ReleaseBody(owner, false);
      } else {
        body->SetOwner(nullptr);
      }
    }
    body = next;
  }
  ReleaseLevelMeshes();
  if (world_ != nullptr) {
    // Filter, border and listener are detached before the world is released, so a world kept alive
    // by another reference no longer calls into objects freed below.
    world_->SetCollisionFilter(nullptr);
    world_->SetBroadPhaseBorder(nullptr);
    world_->RemoveCollisionListener(contactListener_);
    world_->RemoveReference();
    world_ = nullptr;
  }
  border_ = nullptr;
  if (filter_ != nullptr) filter_->RemoveReference();
  filter_ = nullptr;
  for (const auto& [serial, constraint] : constraints_) constraint->RemoveReference();
  constraints_.clear();
  for (const auto& [serial, body] : templateBodies_) {
    body->SetOwner(nullptr);
    // The listener must come off each template body before activation_ is deleted further down.
    body->RemoveActivationListener(activation_);
    body->RemoveReference();
  }
  templateBodies_.clear();
  for (kit::Shape* shape : shapes_) shape->RemoveReference();
  shapes_.clear();
  DropKitCaches();
  ReleaseRagdollRecord(&ragdollRecord_);
  delete contactListener_;
  contactListener_ = nullptr;
  delete activation_;
  activation_ = nullptr;
  on_ = false;
  groupA_ = groupB_ = 0;
  // Body ids restart at 1 because FindTemplateBodyById treats 0 as no body.
  nextBodyId_ = 1;
  nextSystemGroup_ = 1;
  ResetPresentationGroups();
  bodies = 0;
  if (PhysicsKitRunning() && live_count_ != 0)
    LOG_WARN(logcat::kPhysics, "%d physics bodies still held at the level's end", live_count_);
  // Bodies still held go with the kit's memory: the register forgets them,
  // so the next level's first body never links to one.
  live_head_ = nullptr;
  live_count_ = 0;
  StopPhysicsKit();
}

// --- Register of live bodies ---

void CPhysicsManager::EnterLiveBody(CPhysicsBody* body) {
  body->prevLive_ = nullptr;
  body->nextLive_ = live_head_;
  if (live_head_ != nullptr) live_head_->prevLive_ = body;
  live_head_ = body;
  ++live_count_;
}

void CPhysicsManager::LeaveLiveBody(CPhysicsBody* body) {
  if (body->prevLive_ != nullptr) {
    body->prevLive_->nextLive_ = body->nextLive_;
  } else if (live_head_ == body) {
    live_head_ = body->nextLive_;
  } else {
    // A body with no predecessor that is not the head is not in the register; returning here keeps
    // live_count_ from being lowered twice for the same body.
    return;
  }
  if (body->nextLive_ != nullptr) body->nextLive_->prevLive_ = body->prevLive_;
  body->prevLive_ = body->nextLive_ = nullptr;
  --live_count_;
}

// Searches all live bodies, newest first, so if two share an id the later one is found. The result
// is borrowed, and null means no match.
CPhysicsBody* CPhysicsManager::FindTemplateBodyById(uint16_t id) const {
  if (id == 0) return nullptr;
  for (CPhysicsBody* body = live_head_; body != nullptr; body = body->nextLive_)
    if (body->Id() == id) return body;
  return nullptr;
}

uint32_t ComputeSoldierPhysicsChecksum(const CPhysicsManager& manager) {
  return manager.ComputeSoldierPhysicsChecksum();
}

