#pragma once
// What a sample package's meshes draw: each mesh's subsets, a render
// primitive (a piece of the package's geometry) and a material each, from
// the package folder's "mesh_subsets.txt" (nothing without it). One line a
// mesh ('#' starts a comment line):
//
//   subsets MESH PRIMITIVE MATERIAL [PRIMITIVE MATERIAL ...]
//
// MESH names a mesh record (sections 4, 5 and 7), PRIMITIVE a render
// primitive (section 9: the geometry's pieces are named by their kind
// and their line's place, "ground0", "box1", "skin10", ...), MATERIAL a material record
// (sections 12 and 13). Runs after the meshes, the geometry and the
// materials are written.
#include <filesystem>
#include <string>

class LevelPackageWriter;

bool AddSampleMeshSubsets(LevelPackageWriter& writer, const std::filesystem::path& folder, std::string* error);
