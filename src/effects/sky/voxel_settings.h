#pragma once
// The sky file's "VoxelInfo" block as the volumetric materials hold it now.
#include <string>

// The "Voxel" sub-blocks of every entry a sub-block has loaded, in the sky
// file's text (the three keys known by their hashes only are given in a
// comment line); empty when none is loaded.
std::string WriteVoxelInfo();
