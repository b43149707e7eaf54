#pragma once
// The text form of a level's navigation, from which the data tool writes
// "level.cell" and the package's table of navigation outlines.
//
// One instruction a line; '#' starts a comment line:
//
//   region NAME [height H] [flags F]   a floor region; its corners follow
//   outline NAME                        an object's footprint (key: the name's
//                                       hash); its corners follow
//   corner X Z [flags F] [height V] [wall] [id NAME]
//                                       a corner and the edge from it to the
//                                       next corner (the last edge closes the
//                                       polygon): its cell flags, height value
//                                       and, in an outline, its cell id (the
//                                       default is the hash of NAME_i)
//   end                                 ends the region or outline
//
// Corners go round counter-clockwise with x to the right and z up, so that
// cross(B - A, P - A) >= 0 inside, for outlines as for regions (the obstacle
// cells made from an outline run the other way). An edge of a region that
// another region holds reversed, bit for bit, becomes a portal into it,
// unless either side marks it "wall". Numbers may be written in decimal or,
// for flags, as 0x...
#include <cstdint>
#include <string>
#include <vector>

#include "ai/nav/nav_cell_file.h"

class LevelPackageWriter;

struct NavOutlineEdgeSource {
  float x0 = 0.0f, z0 = 0.0f, x1 = 0.0f, z1 = 0.0f;
  float heightValue = 0.0f;
  uint32_t flags = 0;
  uint32_t cellId = 0;
};

struct NavOutlineSource {
  std::string name;
  uint32_t key = 0;
  std::vector<NavOutlineEdgeSource> edges;
};

struct NavSource {
  NavCellFile cells;
  std::vector<NavOutlineSource> outlines;
};

// Reads the text and links the regions' shared edges. False with a reason
// naming the line when an instruction is malformed.
bool ParseNavSource(const std::string& text, const std::string& fileName, NavSource* out, std::string* error);
// Everything the level's regions and outlines must keep to and do not (the
// cell file's thorough check, and closed outlines of 3 to 255 edges wound
// like a region); empty when sound.
void CheckNavSource(const NavSource& source, std::vector<std::string>* findings);
// An outline's edges as the package stores them (36 bytes each).
std::vector<uint8_t> NavOutlineEdgeBytes(const NavOutlineSource& outline);
// Enters the outline table (section 31) with its edges into a package.
void AddNavOutlinesToPackage(LevelPackageWriter& writer, const std::vector<NavOutlineSource>& outlines);
// Reads, checks and compiles a source: the bytes of "level.cell" and the
// outlines. False with every finding in `error` when it does not check.
bool CompileNavSource(const std::string& text, const std::string& fileName, std::vector<uint8_t>* cellFile,
                      std::vector<NavOutlineSource>* outlines, std::string* error);
