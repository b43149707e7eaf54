#pragma once
// The meshes, level bounds and surfaces of a sample package, from the
// package folder's "meshes.txt" (nothing without it). One instruction a line,
// '#' starts a comment line:
//
//   mesh NAME static|skin|palette node NODE box HX HY HZ CX CY CZ
//        [indices I... | bones NAME...] [disabled]
//       a mesh record (section 4, 5 or 7) on the scene node NODE (written
//       before by the scene step; "ROOT/NODE" is the node NODE under the node
//       ROOT); "indices" lists a skinned mesh's bones or a palette mesh's
//       pieces (places in the pre-order collection of the node's tree; a
//       palette mesh's collection leaves out the palette mesh's own node);
//       "bones" names a skinned mesh's bones, looked up in that collection.
//       Each skinned bone's bind matrix is the node's world matrix times the
//       inverse of the bone's, as the scene places them.
//   bounds HX HY HZ CX CY CZ
//       a record of the level bounds table (section 6), in order.
//   surface NAME WIDTH HEIGHT R G B
//       a swizzled 32-bit surface record (section 11) of one colour, its
//       texels in the graphics block.
#include <filesystem>
#include <string>

class LevelPackageWriter;

bool AddSampleMeshes(LevelPackageWriter& writer, const std::filesystem::path& folder, std::string* error);
