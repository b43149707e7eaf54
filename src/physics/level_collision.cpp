/*
 * Turns the bytes of the level's triangle section and of "level.mopp" into up to three static mesh
 * shapes, and answers queries on the loaded result. ReadLevelCollision picks the layout from the
 * first bytes of both buffers, has the section parsed into block views, then reads the tree codes
 * in block order and hands each pair to BuildMesh. The views point into the section's bytes, so
 * those must outlive them. A refused mesh leaves a message in the report and a null shape.
 */
#include "physics/level_collision.h"

#include <string>

#include "platform/physics/kit_mesh.h"
#include "render/scene_node.h"

namespace {

uint16_t Load16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Returns a tree shape whose one reference the caller owns, or null with a message in the report.
// The block is checked first, so Create sees only vertices and indices that passed.
kit::BvTreeShape* BuildMesh(const LevelMeshBlockView& block, kit::TreeCode* code, int mesh,
                            LevelCollisionReport* report) {
  const char* reason = CheckLevelMeshBlock(block);
  kit::BvTreeShape* tree = nullptr;
  if (reason == nullptr) {
    const kit::MeshSubpart part = block.Subpart();
    kit::MeshShape* shape = kit::MeshShape::Create(&part, 1, 0.01f, kit::kDefaultSubpartBits, &reason);
    if (shape != nullptr) {
      tree = kit::BvTreeShape::Create(shape, code, &reason);
      shape->RemoveReference();
    }
  }
  if (tree == nullptr)
    report->refused.push_back("level mesh " + std::to_string(mesh + 1) + " refused: " + (reason ? reason : "?"));
  return tree;
}

}  // namespace

VornObject* FindNodeByName(VornBaseNode* node, uint32_t hash) {
  if (node == nullptr) return nullptr;
  // A node of another type is not cast, even when its hash matches, but its children are still
  // searched.
  if (node->IsType(kTypeVornObject) && node->NameHash() == hash) return static_cast<VornObject*>(node);
  for (VornBaseNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling())
    if (VornObject* found = FindNodeByName(child, hash)) return found;
  return nullptr;
}

bool LevelMeshRecord::TriangleWord(uint32_t key, uint16_t* word) const {
  if (key == kit::kInvalidShapeKey || triangles == nullptr) return false;
  // One sub-part: the triangle is the key's low 20 bits, the sub-part 0.
  if ((key >> 20) != 0) return false;
  // Key 5 with 10 triangles reads the word at bytes 46 and 47 (5 * 8 + 6); key 10 is refused.
  const uint32_t triangle = key & 0xFFFFFu;
  if (triangle >= triangleCount) return false;
  *word = Load16(triangles + size_t{triangle} * 8 + 6);
  return true;
}

void LevelMeshRecord::Resolve(VornObject* root) {
  // The flag starts out true, so whoever fills objectHashes must clear it. A null root leaves it
  // clear, and a later call can still resolve.
  if (objectsResolved || objectHashes.empty() || root == nullptr) return;
  objects.assign(objectHashes.size(), nullptr);
  for (size_t i = 0; i < objectHashes.size(); ++i) objects[i] = FindNodeByName(root, objectHashes[i]);
  objectsResolved = true;
}

// Pass a fresh report: its mesh count and messages are added to, and the result is read from that
// count. The caller owns the shapes left in `out`.
bool ReadLevelCollision(const uint8_t* section, size_t sectionSize, const uint8_t* mopp, size_t moppSize,
                        LevelCollisionMeshes* out, LevelCollisionReport* report) {
  *out = LevelCollisionMeshes{};
  report->hasFile = mopp != nullptr;
  if (mopp == nullptr) return false;
  kit::BinaryReader reader(mopp, moppSize);
  uint32_t magic = 0;
  const bool fileCurrent = reader.ReadU32(&magic) &&
                           (magic == kLevelMoppMagicThreeMeshes || magic == kLevelMoppMagicTwoMeshes);
  const bool sectionCurrent = section != nullptr && sectionSize >= 4 && section[0] == 0x00 &&
                              section[1] == 0x49 && section[2] == 0x52 && section[3] == 0x54;
  const char* reason = nullptr;
  LevelTriangleSectionView view;
  if (fileCurrent != sectionCurrent) {
    report->refused.push_back(sectionCurrent ? "level collision refused: level.mopp is of the older layout, the "
                                               "triangle section of the current one"
                                             : "level collision refused: level.mopp is of the current layout, the "
                                               "triangle section of the older one");
    return false;
  }
  if (fileCurrent) {
    if (!ReadLevelTriangleSection(section, sectionSize, &view, &reason)) {
      report->refused.push_back(std::string("level collision refused: ") + reason);
      return false;
    }
    // The section holds three blocks either way; with two meshes the third is neither copied to
    // `out` nor built.
    const int meshes = magic == kLevelMoppMagicThreeMeshes ? 3 : 2;
    uint8_t flags[kLevelMeshCount] = {0, 0, 0};
    for (int i = 0; i < meshes; ++i) {
      if (!reader.ReadU8(&flags[i])) {
        report->refused.push_back("level collision refused: level.mopp ends inside its flags");
        return false;
      }
    }
    for (int i = 0; i < meshes; ++i) {
      out->blocks[i] = view.blocks[i];
      // An unflagged mesh has no tree code in the file, so the reader must not advance for it.
      if (flags[i] == 0) continue;
      kit::TreeCode* code = kit::ReadTreeCode(reader, &reason);
      if (code == nullptr) {
        report->refused.push_back("level mesh " + std::to_string(i + 1) + " refused: " + reason);
        continue;
      }
      out->shapes[i] = BuildMesh(view.blocks[i], code, i, report);
      code->RemoveReference();
    }
  } else {
    out->older = report->older = true;
    if (!ReadOlderLevelTriangleSection(section, sectionSize, &view, &reason)) {
      report->refused.push_back(std::string("level collision refused: ") + reason);
      return false;
    }
    // The older file has no magic: its tree code starts at byte 0, and the check above has already
    // consumed four bytes.
    reader.Rewind();
    kit::TreeCode* code = kit::ReadTreeCode(reader, &reason);
    if (code == nullptr) {
      report->refused.push_back(std::string("level mesh 1 refused: ") + reason);
      return false;
    }
    out->blocks[0] = view.blocks[0];
    out->shapes[0] = BuildMesh(view.blocks[0], code, 0, report);
    code->RemoveReference();
  }
  for (int i = 0; i < kLevelMeshCount; ++i) {
    if (out->shapes[i] == nullptr) continue;
    ++report->meshes;
    report->triangles[i] = out->blocks[i].triangleCount;
    report->objects[i] = out->blocks[i].objectCount;
  }
  return report->meshes > 0;
}
