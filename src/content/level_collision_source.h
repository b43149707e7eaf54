#pragma once
// The text source of a level's static collision, from which the data tool
// writes the level package's triangle section and "level.mopp". One
// instruction a line ('#' starts a comment line):
//
//   mesh N                       the block that follows: 1 (layer 1, any
//                                material), 2 (material 11 only) or 3
//                                (material 14 only); 1 at the start
//   object NAME                  triangles that follow belong to the placed
//                                object NAME ("none": to no object)
//   material N                   their surface material, 0..15
//   triangle X Y Z  X Y Z  X Y Z
//   quad X Y Z  X Y Z  X Y Z  X Y Z      two triangles (a b c, a c d)
//   box X0 Y0 Z0  X1 Y1 Z1       the six faces of a box, facing out
//   wall X0 Z0  X1 Z1  THICK  Y0 Y1  [Y2 Y3]
//                                an upright slab along the segment from
//                                (X0, Z0) to (X1, Z1), THICK across and
//                                centred on it, from height Y0 to Y1 at its
//                                start and Y2 to Y3 at its end (Y0 to Y1
//                                again by default): the six faces of a
//                                turned box, facing out
//   grid X0 Z0  X1 Z1  Y  N      ground at height Y, N x N cells, facing up
//
// A triangle faces where (v1 - v0) x (v2 - v0) points. Equal vertices of a
// block are shared. Limits: 65,535 vertices and 2^20 triangles a block,
// 4,096 objects.
#include <string>
#include <vector>

#include "physics/level_triangle_section.h"

// A solid of the source: the eight corners of a box or a wall, corner i at
// the far end of its first edge with bit 0, at its top with bit 1 and on its
// far side with bit 2 (for a box: the high x, y and z), so that the three
// edges from corner 0 turn as x, y and z do.
struct LevelCollisionSolid {
  int mesh = 0;  // 0 to 2
  uint16_t object = 0;
  float corners[8][3] = {};
};

struct LevelCollisionSource {
  LevelMeshBlockData blocks[kLevelMeshCount];
  std::vector<std::string> objectNames[kLevelMeshCount];
  // Every box and wall, in the order of the source.
  std::vector<LevelCollisionSolid> solids;
};

// The faces of a solid: face f (0 to 5: the low and high end of its first,
// second and third edge) with its corners clockwise seen from outside and
// its outward unit normal.
void LevelCollisionSolidFace(const LevelCollisionSolid& solid, int f, float corners[4][3], float normal[3]);

// False with a reason naming the line.
bool ParseLevelCollisionSource(const std::string& text, const std::string& fileName,
                               LevelCollisionSource* out, std::string* error);

// The triangle section and "level.mopp" of a source (a block with triangles
// is flagged and has its tree code).
std::vector<uint8_t> LevelCollisionSection(const LevelCollisionSource& source);
std::vector<uint8_t> LevelCollisionMoppFile(const LevelCollisionSource& source);
