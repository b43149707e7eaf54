// Bodies, shapes and constraints of placed objects, from the package's
// physics templates.
#include <algorithm>
#include <cstring>

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/files/package_chain.h"
#include "core/math/matrix_ops.h"
#include "core/text/crc_string.h"
#include "physics/collision_layers.h"
#include "physics/human_ragdoll.h"
#include "physics/physics_body.h"
#include "physics/physics_listeners.h"
#include "physics/physics_manager.h"
#include "platform/physics/kit_constraints.h"
#include "platform/physics/kit_mesh.h"
#include "platform/physics/kit_shapes.h"
#include "platform/physics/kit_world.h"
#include "render/scene_node.h"
#include "world/game_object.h"

namespace {

// Bodies of nodes below one so named get kFlagInactivePiece and are kept out of the world when
// they are made.
constexpr uint32_t kInactiveNodeName = CrcStringConst("p_physics_inactive");
// A node so named takes the nearest physics root above it as its owner.
constexpr uint32_t kRootOwnedNodeName = 0x83BF27B0u;
constexpr char kMeshArchiveMarker[] = "mopparchive";  // with its 0, 12 bytes

// Compares exactly, without tolerance. The diagonal is enough for a pure rotation: its rows have
// unit length, so a 1 on the diagonal leaves 0 for the rest of the row.
bool IsIdentityPlacement(const PhysicsShapeRecord& r) {
  return r.rotation[0] == 1.0f && r.rotation[4] == 1.0f && r.rotation[8] == 1.0f && r.translation[0] == 0.0f &&
         r.translation[1] == 0.0f && r.translation[2] == 0.0f;
}

// The record holds its rotation row after row, so row 1 takes elements 3, 4 and 5.
kit::Transform PlacementOf(const PhysicsShapeRecord& r) {
  kit::Transform t;
  for (int i = 0; i < 3; ++i) t.rotation.rows[i] = {r.rotation[3 * i], r.rotation[3 * i + 1], r.rotation[3 * i + 2]};
  t.translation = {r.translation[0], r.translation[1], r.translation[2]};
  return t;
}

// Depth-first from `node` (itself first), not descending into physics roots
// below it.
VornObject* FindBodyNode(VornBaseNode* node, uint32_t hash, bool top) {
  // A node that is no VornObject ends the search on its branch, children included.
  if (node == nullptr || !node->IsType(kTypeVornObject)) return nullptr;
  // `top` exempts the starting node, which is usually a physics root itself and would otherwise
  // end the search at once. The recursion passes false.
  if (!top && IsPhysicsRootNode(node)) return nullptr;
  if (node->NameHash() == hash) return static_cast<VornObject*>(node);
  for (VornBaseNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling())
    if (VornObject* found = FindBodyNode(child, hash, false)) return found;
  return nullptr;
}

// Decides which game object a node's body is attached to. CreateBodiesForNode and the constraint
// pass both ask here, so a constraint finds the body under the same owner it was given to.
CGameObject* OwningGameObject(VornBaseNode* node) {
  if (node == nullptr) return nullptr;
  if (node->NameHash() != kRootOwnedNodeName) return CGameObject::FromNode(node);
  // The walk starts at the node itself and passes over game objects that are not physics roots.
  // With none up to the top, the body stays without an owner.
  for (VornBaseNode* up = node; up != nullptr; up = up->Parent()) {
    CGameObject* object = CGameObject::FromNode(up);
    if (object != nullptr && IsPhysicsRootNode(up)) return object;
  }
  return nullptr;
}

// The node itself counts, not just its ancestors.
bool UnderInactiveNode(VornBaseNode* node) {
  for (; node != nullptr; node = node->Parent())
    if (node->NameHash() == kInactiveNodeName) return true;
  return false;
}

// Unlike FindBodyNode this looks through nested physics roots too, so true means only that the
// branch may be worth walking. CreateBodiesForNode still stops at those roots.
bool SubtreeHasBody(const CPhysicsTemplate& from, VornBaseNode* node) {
  if (from.bodies.count(node->NameHash()) != 0) return true;
  for (VornBaseNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling())
    if (SubtreeHasBody(from, child)) return true;
  return false;
}

kit::Vec3 V(const float* v) { return {v[0], v[1], v[2]}; }

}  // namespace

// Marks where one object's bodies end and another's begin: the searches and the body walk do not
// cross such a node from above. Null and parentless nodes count as roots.
bool IsPhysicsRootNode(VornBaseNode* node) {
  if (node == nullptr || node->Parent() == nullptr) return true;
  if (node->IsType(CrcStringConst("CProp")) || node->IsType(CrcStringConst("CAnimProp")) ||
      node->IsType(CrcStringConst("CHuman")))
    return true;
  // Either of the two bits in 0x0600 is enough.
  const CGameObject* object = CGameObject::FromNode(node);
  return object != nullptr && (object->FlagWord() & 0x0600u) != 0;
}

// Joins the record's triangles with a tree read from the archive bytes. The caller gets one
// reference to release, or null when the record is no mesh or a step fails.
kit::Shape* BuildArchivedMeshShape(const PhysicsShapeRecord& record, const uint8_t* file, size_t size) {
  if (file == nullptr || !record.IsMesh()) return nullptr;
  // Summed in 64 bits so a large offset cannot wrap past the check: 0xFFFFFFF0 + 0x20 gives
  // 0x100000010, not 0x10.
  const uint64_t end = uint64_t{record.tempOffset} + record.tempLength;
  // The entry must hold at least the 12 marker bytes, or the comparison below would read past it
  // and the reader's length would go below zero.
  if (end > size || record.tempLength < sizeof(kMeshArchiveMarker)) {
    LOG_WARN("physics", "mesh shape 0x%08X: its entry lies outside physics_temp", record.nameHash);
    return nullptr;
  }
  const uint8_t* entry = file + record.tempOffset;
  if (std::memcmp(entry, kMeshArchiveMarker, sizeof(kMeshArchiveMarker)) != 0) {
    LOG_WARN("physics", "mesh shape 0x%08X: no archive marker in physics_temp", record.nameHash);
    return nullptr;
  }
  const kit::MeshSubpart part{record.meshVertices, record.vertexCount, record.meshTriangles, record.triangleCount};
  const char* reason = nullptr;
  kit::MeshShape* mesh = kit::MeshShape::Create(&part, 1, 0.01f, kit::kDefaultSubpartBits, &reason);
  if (mesh == nullptr) {
    LOG_WARN("physics", "mesh shape 0x%08X refused: %s", record.nameHash, reason);
    return nullptr;
  }
  // The tree data follows the marker directly, so an entry of 100 bytes leaves 88 for the reader.
  kit::BinaryReader reader(entry + sizeof(kMeshArchiveMarker), record.tempLength - sizeof(kMeshArchiveMarker));
  kit::TreeCode* code = kit::ReadTreeCode(reader, &reason);
  // Without tree code no tree is tried, and `reason` still holds what the read reported. The
  // warning below therefore serves both failures.
  kit::BvTreeShape* tree = code != nullptr ? kit::BvTreeShape::Create(mesh, code, &reason) : nullptr;
  if (tree == nullptr) LOG_WARN("physics", "mesh shape 0x%08X refused: %s", record.nameHash, reason);
  // The local references to code and mesh go on success and failure alike, which leaves the caller
  // with the tree's reference alone.
  if (code != nullptr) code->RemoveReference();
  mesh->RemoveReference();
  return tree;
}

// --- Registration ---

void CPhysicsManager::AddBodyDescription(const PhysicsBodyDescription& body) {
  FindOrCreateTemplate(body.templateKey).bodies.emplace(body.nodeHash, body);
}

void CPhysicsManager::AddTemplate(const PhysicsShapeRecord& shape) {
  PhysicsShapeRecord copy = shape;
  // The cache pointer stands for a reference this store holds. One copied from the caller would
  // have none behind it, so the stored record starts empty and BuildShape fills it.
  copy.cached = nullptr;
  FindOrCreateTemplate(shape.templateKey).shapes.emplace(shape.nameHash, std::move(copy));
}

void CPhysicsManager::AddConstraintDescription(const PhysicsConstraintDescription& constraint) {
  PhysicsConstraintDescription copy = constraint;
  copy.cached = nullptr;
  // The pair is ordered: (A, B) and (B, A) are two separate entries.
  FindOrCreateTemplate(constraint.templateKey)
      .constraints.emplace(std::make_pair(constraint.nodeA, constraint.nodeB), copy);
}

void CPhysicsManager::ReleaseTemplates() {
  // The cached kit objects are reached through the records, so they are dropped while the records
  // still exist.
  DropKitCaches();
  // The ragdoll record points into the templates: it goes with them, so the
  // next level prepares it again instead of reading freed memory.
  ReleaseRagdollRecord(&ragdollRecord_);
  templates_.Clear();
}

// The pointer leads into the template's map. Adding other records does not move it, but
// ReleaseTemplates ends its life.
PhysicsShapeRecord* CPhysicsManager::FindShapeRecord(uint32_t shapeHash, uint32_t key) {
  CPhysicsTemplate* found = FindTemplate(key);
  if (found == nullptr) return nullptr;
  const auto it = found->shapes.find(shapeHash);
  return it != found->shapes.end() ? &it->second : nullptr;
}

// --- Shapes ---

kit::Shape* CPhysicsManager::BuildShape(PhysicsShapeRecord& record) {
  if (record.cached != nullptr) {
    record.cached->AddReference();
    return record.cached;
  }
  const bool identity = IsIdentityPlacement(record);
  kit::Shape* shape = nullptr;
  switch (static_cast<PhysicsShapeKind>(record.kind)) {
    case PhysicsShapeKind::Box:
      shape = new kit::BoxShape(V(record.halfExtents), 0.01f);
      break;
    case PhysicsShapeKind::Sphere:
      shape = new kit::SphereShape(record.radius);
      break;
    case PhysicsShapeKind::Mesh: {
      const PackageEntry* file = FindMountedEntry(CrcStringConst("physics_temp"));
      if (file != nullptr) shape = BuildArchivedMeshShape(record, file->data, file->size);
      break;
    }
    case PhysicsShapeKind::Hull: {
      const char* reason = nullptr;
      // Vertices are three floats each, a stride of 12 bytes, and planes four. A box-like hull has
      // 24 vertex floats for 8 corners and 24 plane floats for 6 faces.
      kit::ConvexVerticesShape* hull = kit::ConvexVerticesShape::Create(
          record.hullVertices.data(), 12, static_cast<int>(record.hullVertices.size() / 3), record.hullPlanes.data(),
          static_cast<int>(record.hullPlanes.size() / 4), 0.01f, &reason);
      if (hull == nullptr) {
        LOG_WARN("physics", "hull shape 0x%08X refused: %s", record.nameHash, reason);
        break;
      }
      // The material goes on the hull itself, before a placing shape may be wrapped round it.
      if (record.material != 0) hull->SetUserData(record.material);
      // Ones on the diagonal mean no rotation, so the hull is used as it is or merely shifted.
      // Anything else needs the full transform.
      const bool diagonalOnes = record.rotation[0] == 1.0f && record.rotation[4] == 1.0f && record.rotation[8] == 1.0f;
      if (diagonalOnes) {
        if (identity) {
          shape = hull;
          // The hull's own reference passes to `shape`. Clearing the pointer keeps the release
          // below from taking it away; that release is for a hull held by a wrapper.
          hull = nullptr;
        } else {
          shape = kit::ConvexTranslateShape::Create(hull, V(record.translation));
        }
      } else {
        shape = kit::ConvexTransformShape::Create(hull, PlacementOf(record));
      }
      if (hull != nullptr) hull->RemoveReference();
      break;
    }
    default:
      break;
  }
  if (shape == nullptr) return nullptr;
  // Hulls have their material and placement by now. The other kinds get theirs here, through the
  // general TransformShape.
  if (record.kind != static_cast<uint32_t>(PhysicsShapeKind::Hull)) {
    if (record.material != 0) shape->SetUserData(record.material);
    if (!identity) {
      kit::Shape* placed = new kit::TransformShape(shape, PlacementOf(record));
      shape->RemoveReference();
      shape = placed;
    }
  }
  // Three references result: the one from creation goes to the caller, and the two added here
  // belong to the record's cache and to the shapes_ list.
  record.cached = shape;
  shape->AddReference();
  shapes_.push_back(shape);
  shape->AddReference();
  return shape;
}

// --- Bodies ---

CPhysicsBody* CPhysicsManager::BuildBody(const PhysicsBodyDescription& description, CPhysicsTemplate& from,
                                         uint32_t systemGroup) {
  const bool marker = IsFloatingMass(description.mass);
  // Fixed bodies are those of exactly zero mass or with flag 0x04, whatever their mass. This also
  // decides whether mesh shapes are accepted.
  const bool fixed = description.mass == 0.0f || (description.flags & 0x04) != 0;
  kit::MotionType motion = kit::MotionType::Dynamic;
  std::vector<kit::Shape*> kept;
  std::vector<uint32_t> materials;
  uint32_t material = 0;
  bool mixed = false;
  int spheres = 0;
  // The motion type only moves up in the enum's order, so the order of the shapes does not matter.
  // Reordering the enum would change the outcome.
  const auto raise = [&motion](kit::MotionType to) {
    if (static_cast<int>(to) > static_cast<int>(motion)) motion = to;
  };
  for (uint32_t hash : description.shapeHashes) {
    const auto it = from.shapes.find(hash);
    // A hash without a record drops that shape alone, and the body is built from the rest.
    if (it == from.shapes.end()) continue;
    PhysicsShapeRecord& record = it->second;
    // Meshes are used for fixed bodies only. A moving body made of nothing but meshes ends with no
    // shape, and so is not made.
    if (record.IsMesh() && !fixed) continue;
    kit::Shape* shape = BuildShape(record);
    if (shape == nullptr) continue;
    // `kept` and `materials` grow together: index i in both is the same shape, which the child
    // filters below rely on.
    kept.push_back(shape);
    materials.push_back(record.material);
    // The first non-zero material stands for the whole body. A later 11 or 14 that differs makes
    // it mixed: 5 then 11 does, 5 then 3 does not.
    if (material == 0) {
      material = record.material;
    } else if ((record.material == 11 || record.material == 14) && record.material != material) {
      mixed = true;
    }
    switch (static_cast<PhysicsShapeKind>(record.kind)) {
      case PhysicsShapeKind::Sphere:
        // One sphere keeps the sphere inertia; a second one raises the body to box inertia.
        raise(++spheres == 1 ? kit::MotionType::SphereInertia : kit::MotionType::BoxInertia);
        break;
      case PhysicsShapeKind::Box:
      case PhysicsShapeKind::Hull:
        raise(kit::MotionType::BoxInertia);
        break;
      default:
        break;
    }
  }
  if (kept.empty()) return nullptr;
  const uint32_t base = fixed ? collision_layer::kLevelMesh : collision_layer::kMovingBody;
  // Surface materials 11 and 14 come before the floating layer, and that before the base layer.
  const auto layerOf = [&](uint32_t m) {
    return m == 11   ? uint32_t{collision_layer::kLevelMeshSurface11}
           : m == 14 ? uint32_t{collision_layer::kLevelMeshSurface14}
           : marker  ? uint32_t{collision_layer::kFloatingBody}
                     : base;
  };
  // A single shape is used directly and its reference moves on with it. Several go into a list,
  // which takes their place.
  kit::Shape* shape = kept[0];
  if (kept.size() > 1) {
    kit::ListShape* list = kit::ListShape::Create(kept.data(), static_cast<int>(kept.size()));
    if (list == nullptr) {
      for (kit::Shape* s : kept) s->RemoveReference();
      return nullptr;
    }
    if (mixed)
      for (size_t i = 0; i < kept.size(); ++i)
        list->SetChildFilterInfo(static_cast<int>(i), systemGroup << 16 | layerOf(materials[i]));
    // The list holds its children from here on, so the references BuildShape gave are returned.
    for (kit::Shape* s : kept) s->RemoveReference();
    shape = list;
    if (motion == kit::MotionType::SphereInertia) motion = kit::MotionType::BoxInertia;
  }
  // In a mixed body the children carry their own layers in the list, and the body itself takes the
  // plain base layer.
  const uint32_t layer = mixed ? base : layerOf(material);
  if (fixed) motion = kit::MotionType::Fixed;
  kit::RigidBodyCinfo info;
  info.shape = shape;
  // A mass that is not positive gives the kit 1 instead, and no mass properties are computed from
  // the shape.
  info.mass = description.mass > 0.0f ? description.mass : 1.0f;
  if (description.mass > 0.0f) kit::ComputeShapeMassProperties(shape, description.mass, info);
  info.friction = description.friction;
  info.motionType = motion;
  // The system group fills the upper 16 bits and the layer the lower: group 3 on layer 5 would be
  // 0x00030005.
  info.collisionFilterInfo = systemGroup << 16 | layer;
  if (fixed) {
    info.restitution = 0.0f;
    info.linearDamping = 0.9f;
    info.angularDamping = 0.9f;
  } else {
    info.restitution = std::min(description.restitution, 1.0f);
    info.linearDamping = 0.1f;
    info.angularDamping = 0.25f;
  }
  auto* body = new CPhysicsBody(info, on_);
  shape->RemoveReference();
  // A body with one of these bits starts out Fixed, even if a moving type was chosen above, and
  // keeps the bits in flags_.
  const uint32_t wake = description.flags & 0x38u;
  if (wake != 0) {
    body->flags_ |= static_cast<uint16_t>(wake);
    body->SetMotionType(kit::MotionType::Fixed, false);
  }
  body->AddActivationListener(activation_);
  // templateBodies_ gets the added reference, while the construction reference goes to the caller,
  // who releases it.
  templateBodies_.emplace(body->GetSerial(), body);
  body->AddReference();
  ++bodies;
  return body;
}

void CPhysicsManager::CreateBodiesForObject(VornObject* object, uint32_t key, int32_t systemGroup) {
  TraceCall("CPhysicsManager::CreateBodiesForObject");
  CPhysicsTemplate* from = FindTemplate(key);
  if (from == nullptr || object == nullptr || world_ == nullptr) return;
  // A systemGroup of -1 asks for a new group, taken when the first body turns up. Any other value
  // is used for all bodies of the object.
  int32_t group = systemGroup;
  CreateBodiesForNode(*from, object, &group);
  // Runs after the whole node walk, because a constraint needs both its bodies built and attached
  // to their owners.
  for (auto& [pair, description] : from->constraints) {
    CGameObject* ownerA = OwningGameObject(FindBodyNode(object, pair.first, true));
    CGameObject* ownerB = OwningGameObject(FindBodyNode(object, pair.second, true));
    CPhysicsBody* a = ownerA != nullptr ? ownerA->GetBody() : nullptr;
    CPhysicsBody* b = ownerB != nullptr ? ownerB->GetBody() : nullptr;
    // Two nodes can share one owner and therefore one body, which cannot be joined to itself.
    if (a == nullptr || b == nullptr || a == b) continue;
    const bool liveA = a->IsInWorld() && !a->IsFixed();
    const bool liveB = b->IsInWorld() && !b->IsFixed();
    kit::ConstraintInstance* constraint = CreateConstraint(description, a, b, true);
    if (constraint == nullptr) continue;
    // A constraint enters the world only when both ends are in it and can move. Otherwise it is
    // parked on both bodies.
    if (liveA && liveB) {
      world_->AddConstraint(constraint);
    } else {
      a->ParkConstraint(constraint);
      b->ParkConstraint(constraint);
    }
    // CreateConstraint left a second reference in constraints_, so the instance outlives this one.
    constraint->RemoveReference();
  }
}

void CPhysicsManager::CreateBodiesForNode(CPhysicsTemplate& from, VornObject* node, int32_t* group) {
  const auto it = from.bodies.find(node->NameHash());
  if (it != from.bodies.end()) {
    // Taken at the first body, so an object without any uses up no number. Later nodes see it
    // through the pointer and share it.
    if (*group == -1) *group = TakeSystemGroup();
    CPhysicsBody* body = BuildBody(it->second, from, static_cast<uint32_t>(*group) & 0xFFFFu);
    if (body != nullptr) {
      // The body must be placed first: the offset below is worked out from its transform.
      body->SetTransformFromMatrix(node->world);
      if (UnderInactiveNode(node)) body->flags_ |= CPhysicsBody::kFlagInactivePiece;
      if (CGameObject* owner = OwningGameObject(node)) {
        if (owner != static_cast<VornBaseNode*>(node)) {
          const Matrix44 transform = body->GetTransformMatrix();
          Matrix44 inverse;
          transform.Inverse(&inverse);
          Matrix44 offset;
          // The owner's placement relative to the body. Without rotation, a body at x = 5 and an
          // owner at x = 3 give an offset of -2.
          MatrixMultiply(&offset, &owner->world, &inverse);
          body->SetOffset(offset);
        }
        owner->SetBody(body);
        body->SetOwner(owner);
        // An inactive piece is tied to its owner but not put into the world, so constraints on it
        // are parked.
        if ((body->Flags() & CPhysicsBody::kFlagInactivePiece) == 0) AddEntity(body, true);
      }
      body->RemoveReference();
    }
  }
  for (VornBaseNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling()) {
    // Nested physics roots are left out of this walk, and branches without a described node are
    // skipped early.
    if (!child->IsType(kTypeVornObject) || IsPhysicsRootNode(child) || !SubtreeHasBody(from, child)) continue;
    CreateBodiesForNode(from, static_cast<VornObject*>(child), group);
  }
}

// --- Constraints ---

kit::ConstraintInstance* CPhysicsManager::CreateConstraint(PhysicsConstraintDescription& d, CPhysicsBody* a,
                                                           CPhysicsBody* b, bool useCache) {
  kit::ConstraintData* data = nullptr;
  // The data is given in the bodies' own spaces, not in the world's, so one cached object can
  // serve each pair built from this description.
  if (useCache && d.cached != nullptr) {
    data = d.cached;
    data->AddReference();
  } else {
    switch (d.kind) {
      case 0:
        if (!d.limited) {
          auto* hinge = new kit::HingeData;
          hinge->SetInBodySpace(V(d.v[0]), V(d.v[3]), V(d.v[1]), V(d.v[4]));
          data = hinge;
          break;
        }
        // A limited hinge of kind 0 is built like kind 3, only without the powered type.
        [[fallthrough]];
      case 3: {
        kit::LimitedHingeData* hinge = d.kind == 3 ? new kit::PoweredHingeData : new kit::LimitedHingeData;
        hinge->SetInBodySpace(V(d.v[0]), V(d.v[3]), V(d.v[1]), V(d.v[4]), V(d.v[2]), V(d.v[5]));
        hinge->minAngle = d.hingeHigh - d.hingeLow;
        hinge->maxAngle = d.hingeHigh;
        hinge->maxFrictionTorque = d.value;
        data = hinge;
        break;
      }
      case 2:
      case 4:
      case 5: {
        // Kind 4 is the powered joint. Kinds 2 and 5 share the plain type, but 5 also takes the
        // friction torque.
        kit::RagdollData* joint = d.kind == 4 ? new kit::PoweredRagdollData : new kit::RagdollData;
        joint->SetLimits(d.ragdoll[2], d.ragdoll[3], d.ragdoll[0], d.ragdoll[1]);
        joint->SetInBodySpace(V(d.v[0]), V(d.v[3]), V(d.v[1]), V(d.v[4]), V(d.v[2]), V(d.v[5]));
        if (d.kind != 2) joint->maxFrictionTorque = d.value;
        data = joint;
        break;
      }
      default:
        // An unknown kind leaves nothing cached, and the caller skips the constraint.
        return nullptr;
    }
    if (d.breakable) {
      auto* breakable = new kit::BreakableData(data, d.threshold);
      breakable->removeWhenBroken = true;
      data->RemoveReference();
      data = breakable;
    }
    // Cached after the wrapping, so a breakable description hands out its breakable form on later
    // calls too.
    if (useCache) {
      d.cached = data;
      data->AddReference();
    }
  }
  auto* instance = new kit::ConstraintInstance(a, b, data, 1);
  data->RemoveReference();
  // As with bodies, the registry takes the added reference and the caller the one from
  // construction.
  constraints_.emplace(instance->GetSerial(), instance);
  instance->AddReference();
  return instance;
}
