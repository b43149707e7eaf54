#pragma once
// The material records of a sample package (sections 12 and 13), from the
// package folder's "materials.txt" (nothing without it). One material a
// line, '#' starts a comment line:
//
//   material NAME KIND [light=L] [byte2=N] [byte3=N] [options=HEX]
//            [section=13] [animation=HEX] [speeds=HEX,HEX] [TEXTURE...]
//
// KIND names the kind: fixed, surface, cutout, cutout6, cutout7, additive,
// object, layer, translucent, preset, flipbook, extralayer, projected,
// reorder, selfdraw, water, volume. L is the lighting mode (0-3, flags bits
// 0-1); byte2 and byte3 are bytes 2 and 3 of the flags word; options the
// options word. TEXTURE names a texture of the package (section 1 through
// the named textures) or a surface (section 11); the count is the number
// named. Section 13 records carry the surface kind's animation words.
#include <filesystem>
#include <string>

class LevelPackageWriter;

bool AddSampleMaterials(LevelPackageWriter& writer, const std::filesystem::path& folder, std::string* error);
// The type byte of a kind name, or -1.
int SampleMaterialType(const std::string& kind);
