#pragma once
// The occluder mesh of a sample package, "level.occ", from the package
// folder's "occluders.txt" (nothing without it): one box a line ('#' starts
// a comment line),
//
//   box X0 Y0 Z0 X1 Y1 Z1
//   solids OBJECT        a box of the bounds of each box and wall of the
//                        object OBJECT of the folder's collision.mesh
//
// each written as the 12 triangles of its six faces into an "OCC1" file
// among the package's loading files.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class LevelPackageWriter;

// The "OCC1" bytes of boxes given as {x0, y0, z0, x1, y1, z1}.
std::vector<uint8_t> BuildOccluderMeshFile(const std::vector<std::vector<float>>& boxes);

bool AddSampleOccluders(LevelPackageWriter& writer, const std::filesystem::path& folder, std::string* error);
