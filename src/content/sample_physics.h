#pragma once
// The physics templates of the sample data, from which the data tool writes
// the level package's body descriptions (section 19), shape records
// (section 20), constraint descriptions (section 21) and the loading file
// "physics_temp" that holds the trees of their mesh shapes:
//
//   FOLDER/physics.txt
//
// One instruction a line ('#' starts a comment line):
//
//   template NAME               the template key of the records that follow
//   shape NAME box HX HY HZ [OPTIONS]        a box of those half extents
//   shape NAME sphere R [OPTIONS]            a sphere
//   shape NAME hull HX HY HZ [OPTIONS]       a box-shaped convex hull (8
//                                            vertices, 6 planes)
//   shape NAME mesh X0 Y0 Z0 X1 Y1 Z1 [OPTIONS]
//                                            a box as a triangle mesh (12
//                                            triangles, facing out)
//     options: "material M" (0..15), "at X Y Z" (the placement's
//     translation), "turn DEG" (a turn about y)
//   body NODE mass M [restitution R] [friction F] [flags N] shapes S...
//   constraint A B KIND [OPTIONS]             KIND: hinge, ragdoll,
//                                            powered_hinge, powered_ragdoll,
//                                            ragdoll_value
//     options: "limited", "breakable T", "hinge LOW HIGH", "value V",
//     "ragdoll A B C D" (the limits at 0x20, 0x24, 0x30, 0x34), "vN X Y Z"
//     (N 1..6)
//
// A NAME is hashed with CrcString unless written 0x and eight hex digits.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "physics/physics_records.h"

class LevelPackageWriter;

struct SamplePhysicsMesh {
  std::vector<float> vertices;      // x, y, z each
  std::vector<uint16_t> triangles;  // v0, v1, v2, word each
};

struct SamplePhysics {
  std::vector<PhysicsBodyDescription> bodies;
  std::vector<PhysicsShapeRecord> shapes;
  std::vector<SamplePhysicsMesh> meshes;  // one per mesh shape, in order
  std::vector<PhysicsConstraintDescription> constraints;
};

bool ParseSamplePhysics(const std::string& text, const std::string& where, SamplePhysics* out, std::string* error);

// Writes the three sections (arrays placed in the image, pointer fields
// relocated) and "physics_temp" (each mesh's entry: "mopparchive", its 0,
// the tree code).
void AddSamplePhysicsRecords(LevelPackageWriter& writer, const SamplePhysics& physics);

// FOLDER/physics.txt, when there is one.
bool AddSamplePhysics(LevelPackageWriter& writer, const std::filesystem::path& folder, std::string* error);
