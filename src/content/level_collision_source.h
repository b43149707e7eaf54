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
//   grid X0 Z0  X1 Z1  Y  N      ground at height Y, N x N cells, facing up
//
// A triangle faces where (v1 - v0) x (v2 - v0) points. Equal vertices of a
// block are shared. Limits: 65,535 vertices and 2^20 triangles a block,
// 4,096 objects.
#include <string>
#include <vector>

#include "physics/level_triangle_section.h"

struct LevelCollisionSource {
  LevelMeshBlockData blocks[kLevelMeshCount];
  std::vector<std::string> objectNames[kLevelMeshCount];
};

// False with a reason naming the line.
bool ParseLevelCollisionSource(const std::string& text, const std::string& fileName,
                               LevelCollisionSource* out, std::string* error);

// The triangle section and "level.mopp" of a source (a block with triangles
// is flagged and has its tree code).
std::vector<uint8_t> LevelCollisionSection(const LevelCollisionSource& source);
std::vector<uint8_t> LevelCollisionMoppFile(const LevelCollisionSource& source);
