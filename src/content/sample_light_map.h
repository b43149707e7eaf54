#pragma once
// The light map the data tool bakes for a level of the sample data: the
// texture a geometry source names ("lightmap NAME SIZE TILE",
// content/sample_geometry.h): whole rows of tiles for each lit ground and
// one tile a face of each lit box, in turn. A level has one light map, which
// every light-mapped material of the level draws with.
// Each texel holds the light the default sun, ambient light and sky light
// (render/level_default_light.h) give the point of the face it covers: the
// ambient and sky light everywhere, the sun's by the face's slope toward it
// where nothing of the level's collision stands between the point and the
// sun.
// Stored in grey, opaque, as the share of the light open ground has in full
// sun (255 there, at most 255), swizzled (its sides are powers of two;
// coordinates run from 0 to 1).
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "content/sample_geometry.h"
#include "content/sample_textures.h"

// Bakes the light map of `layout` over the lit boxes of `pieces`, the sun's
// rays blocked by `blockers` (triangles, three corners each).
SampleTexture BakeSampleLightMap(const SampleLightMapLayout& layout, const std::vector<SampleGeometryPiece>& pieces,
                                 const std::vector<std::array<float, 9>>& blockers);

// The light map of FOLDER/geometry.txt when it names one (false `*made`
// otherwise), its shadows cast by the first mesh of FOLDER/collision.mesh.
// False with the reason for a bad source.
bool BakeLevelLightMap(const std::filesystem::path& folder, SampleTexture* texture, bool* made, std::string* error);
