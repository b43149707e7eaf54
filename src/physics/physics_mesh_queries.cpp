/*
 * Clips mesh triangles to an oriented box, finds the world matrix of a shape nested inside a body,
 * and gathers the meshes of a template's moving bodies. For the clipping, the tree supplies
 * candidate triangles, each is moved into box space at the end of the caller's buffer and cut
 * there by the six faces, and the finished vertices go back to world space together.
 * CollectMovingMeshes yields tree shapes of the kind the clipper accepts, and each entry holds a
 * reference until ReleaseMovingMeshes gives it back.
 */
#include "physics/physics_mesh_queries.h"

#include "physics/physics_body.h"
#include "physics/physics_manager.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_mesh.h"
#include "platform/physics/kit_shapes.h"
#include "render/scene_node.h"

namespace {

// Surfaces a decal never lands on unless asked for by name.
constexpr int32_t kNettingMaterial = 11;
constexpr int32_t kCameraScreenMaterial = 14;

float& Axis(Vector3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// The point where the edge from `in` to `out` meets the plane at `face` on
// `axis`.
Vector3 Cut(const Vector3& in, const Vector3& out, int axis, float face) {
  Vector3 a = in, b = out;
  // The divisor is not zero, because callers pass one vertex from each side of the face and the
  // outside test puts a vertex lying on the face on one side only. With in at 0, out at 4 and the
  // face at 1, t is 0.25.
  const float t = (face - Axis(a, axis)) / (Axis(b, axis) - Axis(a, axis));
  return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
}

// The count moves in threes, so triangle n fills slots 3n to 3n+2. The source triangle being
// clipped and its pieces sit at the tail of the buffer.
struct ClipState {
  Vector3* out;
  int32_t count;  // vertices
  int32_t capacity;
  bool wholeSeen = false;  // a face test has left a triangle whole
};

// Clips the triangles from vertex `first` on against one face of the box
// (`positive`: coordinates above `half` are outside; else those at or below
// -half), the last triangle first. False when a split needs a slot beyond
// the capacity.
bool ClipAgainstFace(ClipState& s, int32_t first, int axis, float half, bool positive) {
  const float face = positive ? half : -half;
  // Going backwards keeps both edits below harmless: a split appends a piece that already lies
  // inside this face, and a removal pulls in a triangle this loop has already handled.
  for (int32_t tri = s.count / 3 - 1; tri >= first / 3; --tri) {
    Vector3* v = s.out + 3 * tri;
    int code = 0;
    for (int k = 0; k < 3; ++k) {
      const float c = Axis(v[k], axis);
      // A vertex exactly on the positive face counts as inside, one exactly on the negative face
      // as outside. Bit k marks vertex k, so code 5 means vertices 0 and 2 are out.
      if (positive ? c > half : c <= -half) code |= 1 << k;
    }
    switch (code) {
      case 0:
        s.wholeSeen = true;
        break;
      case 1:
      case 2:
      case 4: {
        // One vertex out: the quadrilateral left becomes two triangles,
        // both in the source's winding.
        if (s.count + 3 > s.capacity) return false;
        const int a = code == 1 ? 0 : code == 2 ? 1 : 2;
        // b and c follow a in winding order: with vertex 1 out, a, b, c are 1, 2, 0. The old
        // triangle becomes ab, b, c and the added one ab, c, ac.
        const int b = (a + 1) % 3, c = (a + 2) % 3;
        const Vector3 ab = Cut(v[b], v[a], axis, face);
        const Vector3 ac = Cut(v[c], v[a], axis, face);
        const Vector3 vc = v[c];
        v[a] = ab;
        Vector3* added = s.out + s.count;
        added[0] = ab;
        added[1] = vc;
        added[2] = ac;
        s.count += 3;
        break;
      }
      case 3:
      case 5:
      case 6: {
        // Two vertices out: both slide along their edges to the face.
        const int in = code == 3 ? 2 : code == 5 ? 1 : 0;
        for (int k = 0; k < 3; ++k)
          if (k != in) v[k] = Cut(v[in], v[k], axis, face);
        break;
      }
      default: {
        // All out: the last triangle of the output takes its place.
        const Vector3* last = s.out + s.count - 3;
        if (last != v)
          for (int k = 0; k < 3; ++k) v[k] = last[k];
        s.count -= 3;
        break;
      }
    }
  }
  return true;
}

// The material is the top four bits of the triangle's word, so it ranges from 0 to 15: 0xB000
// gives 11. When ok comes back false the result means nothing, so callers must check it.
int32_t TriangleMaterial(const kit::MeshShape* mesh, uint32_t key, kit::Vec3 vertices[3], bool* ok) {
  uint16_t word = 0;
  *ok = mesh->GetTriangle(key, vertices, &word);
  return static_cast<int32_t>(word >> 12);
}

}  // namespace

int32_t CollectMoppTrianglesInBox(Vector3* vertices, const kit::Shape* shape, const Matrix44& boxMatrix,
                                  const Vector3& halfExtents, int32_t capacity, int32_t* material,
                                  bool onlyThisMaterial) {
  if (vertices == nullptr || shape == nullptr || shape->GetType() != kit::ShapeType::BvTree) return 0;
  const kit::MeshShape* mesh = static_cast<const kit::BvTreeShape*>(shape)->GetMeshShape();
  if (mesh == nullptr) return 0;
  // Without a material to match there is nothing to filter by.
  if (material == nullptr) onlyThisMaterial = false;
  // In box space the box is centred on the origin with its sides along the axes, so each face test
  // compares a single coordinate with a half extent.
  const kit::Transform box = TransformOfMatrix(boxMatrix);
  const float half[3] = {halfExtents.x, halfExtents.y, halfExtents.z};

  std::vector<uint32_t> keys;
  kit::QueryBvTreeAabb(static_cast<const kit::BvTreeShape*>(shape), box,
                       kit::Vec3{halfExtents.x, halfExtents.y, halfExtents.z}, keys);
  kit::Vec3 source[3];
  bool ok = false;
  if (onlyThisMaterial) {
    // Swap-removal: the key moved into a removed slot is tested in turn.
    for (size_t i = 0; i < keys.size();) {
      // The call on the left runs first, so ok is already set when the right side reads it.
      if (TriangleMaterial(mesh, keys[i], source, &ok) != *material || !ok) {
        keys[i] = keys.back();
        keys.pop_back();
      } else {
        ++i;
      }
    }
  }

  ClipState s{vertices, 0, capacity < 0 ? 0 : capacity};
  bool materialFixed = false;
  for (const uint32_t key : keys) {
    const int32_t triangleMaterial = TriangleMaterial(mesh, key, source, &ok);
    if (!ok) continue;
    if (!onlyThisMaterial) {
      if (triangleMaterial == kNettingMaterial || triangleMaterial == kCameraScreenMaterial) continue;
      if (material != nullptr && !materialFixed) *material = triangleMaterial;
    }
    if (s.capacity - s.count < 3) break;
    const int32_t first = s.count;
    for (int k = 0; k < 3; ++k) {
      const kit::Vec3 local = kit::InverseTransformPoint(box, source[k]);
      vertices[s.count++] = {local.x, local.y, local.z};
    }
    bool fits = true;
    // Faces 0 to 2 are the positive x, y and z faces, 3 to 5 the negative ones: face 4 clips y at
    // -half[1]. Once all pieces are gone, the remaining faces have nothing to visit.
    for (int face = 0; fits && face < 6; ++face) {
      s.wholeSeen = false;
      fits = ClipAgainstFace(s, first, face % 3, half[face % 3], face < 3);
      if (s.wholeSeen && !onlyThisMaterial) materialFixed = true;
    }
    // Splits and removals stay at or above first, so cutting the count back loses nothing of the
    // earlier triangles.
    if (!fits) {
      // Out of room: keep only the triangles finished before this one.
      s.count = first;
      break;
    }
  }
  // An early break also ends up here, so a partial result is in world space too.
  for (int32_t i = 0; i < s.count; ++i) {
    const kit::Vec3 world = kit::TransformPoint(box, kit::Vec3{vertices[i].x, vertices[i].y, vertices[i].z});
    vertices[i] = {world.x, world.y, world.z};
  }
  return s.count;
}

// Searches depth first with an explicit stack, carrying the composed transform down in each frame.
// A shape that sits in the tree more than once gives the matrix of the first place reached.
void GetSubShapeWorldMatrix(Matrix44* out, const kit::RigidBody* body, const kit::Shape* target) {
  if (out == nullptr) return;
  *out = MatrixOfTransform(kit::Transform{});
  if (body == nullptr || body->GetShape() == nullptr || target == nullptr) return;
  struct Frame {
    const kit::Shape* shape;
    int next;
    kit::Transform transform;
  };
  constexpr int kMaxDepth = 64;
  Frame stack[kMaxDepth];
  int depth = 0;
  stack[depth++] = {body->GetShape(), 0, body->GetTransform()};
  // The loop compares only children with the target, so the root needs its own test.
  if (body->GetShape() == target) {
    *out = MatrixOfTransform(stack[0].transform);
    return;
  }
  while (depth > 0) {
    Frame& frame = stack[depth - 1];
    const kit::Shape* child = nullptr;
    kit::Transform local;
    switch (frame.shape->GetType()) {
      case kit::ShapeType::Transform:
        // next counts the children already handed out: a wrapper gives its one child on the first
        // visit and none on the second, which pops its frame.
        if (frame.next++ == 0) {
          const auto* shape = static_cast<const kit::TransformShape*>(frame.shape);
          child = shape->GetChildShape();
          local = shape->GetTransform();
        }
        break;
      case kit::ShapeType::ConvexTransform:
        if (frame.next++ == 0) {
          const auto* shape = static_cast<const kit::ConvexTransformShape*>(frame.shape);
          child = shape->GetChildShape();
          local = shape->GetTransform();
        }
        break;
      case kit::ShapeType::ConvexTranslate:
        if (frame.next++ == 0) {
          const auto* shape = static_cast<const kit::ConvexTranslateShape*>(frame.shape);
          child = shape->GetChildShape();
          local.translation = shape->GetTranslation();
        }
        break;
      case kit::ShapeType::List: {
        const auto* shape = static_cast<const kit::ListShape*>(frame.shape);
        if (frame.next < shape->GetNumChildren()) child = shape->GetChildShape(frame.next++);
        break;
      }
      default:
        break;
    }
    if (child == nullptr) {
      --depth;
      continue;
    }
    const kit::Transform composed = kit::Multiply(local, frame.transform);
    if (child == target) {
      *out = MatrixOfTransform(composed);
      return;
    }
    // With the root at level 0, a shape at level 64 is still compared with the target, but its
    // children are not searched.
    if (depth < kMaxDepth) stack[depth++] = {child, 0, composed};
  }
}

void CPhysicsManager::CollectMovingMeshes(uint32_t key, VornObject* root,
                                          std::vector<MovingMeshRecord>* list) {
  CPhysicsTemplate* from = FindTemplate(key);
  if (from == nullptr || list == nullptr) return;
  for (auto& [nodeHash, body] : from->bodies) {
    if (body.mass == 0.0f || (body.flags & 0x04) != 0) continue;
    VornObject* node = FindNodeByName(root, nodeHash);
    if (node == nullptr) node = root;
    for (const uint32_t shapeHash : body.shapeHashes) {
      const auto found = from->shapes.find(shapeHash);
      if (found == from->shapes.end() || !found->second.IsMesh()) continue;
      PhysicsShapeRecord& record = found->second;
      // The mesh is cut in its body's frame.
      for (float& t : record.translation) t = 0.0f;
      // Indices 0, 4 and 8 form the diagonal. The record is a reference into the template, so this
      // identity placement stays there after the call.
      for (int i = 0; i < 9; ++i) record.rotation[i] = i % 4 == 0 ? 1.0f : 0.0f;
      kit::Shape* shape = BuildShape(record);
      if (shape == nullptr) continue;
      // A rejected shape gives its reference back here; an accepted one hands it to the list
      // entry.
      if (shape->GetType() != kit::ShapeType::BvTree) {
        shape->RemoveReference();
        continue;
      }
      MovingMeshRecord moving;
      moving.mesh.shape = static_cast<kit::BvTreeShape*>(shape);
      moving.mesh.triangleCount = record.triangleCount;
      moving.mesh.triangles = record.meshTriangles;
      moving.mesh.vertexCount = record.vertexCount;
      moving.mesh.vertices = record.meshVertices;
      moving.mesh.objectsResolved = false;
      moving.node = node;
      list->push_back(std::move(moving));
    }
  }
}

void ReleaseMovingMeshes(std::vector<MovingMeshRecord>& list) {
  for (MovingMeshRecord& moving : list)
    if (moving.mesh.shape != nullptr) moving.mesh.shape->RemoveReference();
  // Clearing right after the release keeps a second call from dropping the same references again.
  list.clear();
}
